#pragma once

#include <QString>
#include <QTemporaryDir>

#include "TestServer.h"

namespace tablemill::test {

// A MariaDB server of one test's own (scripts/mariadb-sandbox), for tests that stop the server
// or need it started differently. The shared server of the test run is never stopped: other
// tests use it at the same time.
class PrivateServer {
  public:
    enum class Transport { Plain, Tls };

    explicit PrivateServer(Transport transport = Transport::Plain);
    // A server set up the way real ones often are: `zone` for its SYSTEM time zone (TZ),
    // `options` passed to mariadbd (--sql-mode=..., --character-set-server=..., say), `hosted`
    // the sandbox's own hosted settings (--hosted=PATTERN, --ed25519, --read-only, ...).
    PrivateServer(const QString& zone, const QStringList& options, const QStringList& hosted = {});
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const ServerAddress& address() const { return address_; }
    ConnectionProfile profile(const QString& database) const;
    QString connectionString(const QString& database) const;
    // The account of --hosted: rights on its own databases only.
    ConnectionProfile hostedProfile(const QString& database) const;

    // Stops the server and keeps its files; resume() starts it again on the same port.
    void halt();
    void resume();

  private:
    void start(const QStringList& arguments);
    void run(const QString& action, const QStringList& extra = {});

    QTemporaryDir dir_;  // in memory where the machine has /dev/shm: DDL-heavy tests stay quick
    QString serverDir_;
    ServerAddress address_;
    QString hostedUser_;
    QString hostedPassword_;
};

// A test's own session on a server set up the hostile or hosted way writes and reads in UTF-8
// and UTC, permissively, commits what it writes and sees every row, whatever the server's
// defaults, so that the values a table holds are the ones the test put there.
void PinTestSession(DatabaseSession& session);

}  // namespace tablemill::test
