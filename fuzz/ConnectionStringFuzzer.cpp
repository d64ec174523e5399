// The connection-string reader on any text, and Build -> Read on any profile: reading never
// crashes, a profile comes back field for field unless one of its values holds ";KEY=", and then
// the reader says a key repeats (so a session refuses rather than connect with cut values).
#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "connection/ConnectionProfile.h"
#include "connection/ConnectionString.h"

using namespace tablemill;

namespace {

// An independent spelling of "the value holds ';' + a key + '='", ASCII letters in any case.
bool HoldsAKey(const QString& value) {
    QString upper = value;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    }
    for (const char* key : {"DRIVER", "SERVER", "DATABASE", "USER", "PASSWORD", "PORT"}) {
        if (upper.contains(QLatin1Char(';') + QLatin1String(key) + QLatin1Char('='))) return true;
    }
    return false;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadConnectionString(QString::fromUtf8(bytes));

    // The input's NUL bytes cut it into the five fields of a profile.
    QList<QByteArray> parts = bytes.split('\0');
    while (parts.size() < 5) parts.append(QByteArray());
    const ConnectionProfile profile{QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]),
                                    QString::fromUtf8(parts[2]), QString::fromUtf8(parts[3]),
                                    QString::fromUtf8(parts[4])};
    const bool ambiguous = HoldsAKey(profile.server) || HoldsAKey(profile.user) ||
                           HoldsAKey(profile.password) || HoldsAKey(profile.database) ||
                           HoldsAKey(profile.port);
    for (auto style : {ConnectionStringStyle::Standard, ConnectionStringStyle::UserBeforeDatabase,
                       ConnectionStringStyle::MixedCaseDriver}) {
        const ConnectionParameters read =
            ReadConnectionString(BuildConnectionString(profile, style));
        if (ambiguous) {
            Check(!read.repeatedKeys.isEmpty());
            continue;
        }
        Check(read.repeatedKeys.isEmpty());
        Check(read.driver == QLatin1String("{MySQL ODBC 5.1 Driver}"));
        Check(read.server == profile.server);
        Check(read.user == profile.user);
        Check(read.password == profile.password);
        Check(read.database == profile.database);
        Check(read.port == profile.port);
    }
    return 0;
}
