#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "TestServer.h"
#include "connection/DatabaseSession.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The cipher of the session's own connection: empty when it is not encrypted.
QString SessionCipher(const QString& connectionString) {
    DatabaseSession session;
    session.open(connectionString);
    RowSet rows = session.query(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'"));
    return rows.eof() ? QString() : rows.field(1).text();
}

}  // namespace

TEST(Transport, ASessionUsesTlsWhenTheServerOffersIt) {
    PrivateServer server(PrivateServer::Transport::Tls);
    const QString cipher = SessionCipher(server.connectionString(QString()));
    EXPECT_FALSE(cipher.isEmpty()) << "the session is not encrypted";
}

TEST(Transport, AServerWithoutTlsStillConnectsInPlainText) {
    // The shared test server runs without TLS.
    EXPECT_EQ(SessionCipher(ConnectionStringFor(QString())), QString());
}
