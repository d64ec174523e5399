#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "connection/ConnectionProfile.h"
#include "connection/DatabaseSession.h"

namespace tablemill::test {

// The throwaway MariaDB server that the test run started (scripts/mariadb-sandbox), as its env
// file or the TABLEMILL_TEST_* variables describe it.
struct ServerAddress {
    QString host;
    QString port;
    QString user;
    QString password;
    QString socket;
    QString sslCa = {};  // the certificate authority of a server started with TLS
};

const ServerAddress& TestServerAddress();

// A profile for the test server's account on `database`.
ConnectionProfile ProfileFor(const QString& database);
QString ConnectionStringFor(const QString& database,
                            ConnectionStringStyle style = ConnectionStringStyle::Standard);

// A database of its own for one test, dropped when the object goes.
class ScratchDatabase {
  public:
    explicit ScratchDatabase(const QString& hint = QStringLiteral("t"));
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& name() const { return name_; }
    ConnectionProfile profile() const { return ProfileFor(name_); }
    QString connectionString(ConnectionStringStyle style = ConnectionStringStyle::Standard) const {
        return ConnectionStringFor(name_, style);
    }

    // Runs statements in this database (on a session of its own, opened on first use).
    void exec(const QString& sql);
    // The first column of every row of a query, as text ("NULL" for NULL).
    QStringList column(const QString& sql);
    // One value.
    QString scalar(const QString& sql);
    QStringList tables();
    DatabaseSession& session();

  private:
    QString name_;
    std::unique_ptr<DatabaseSession> session_;
};

// Profiles held in memory, as the login screen's fields hold them.
class FixedProfiles : public ProfileSource {
  public:
    FixedProfiles(ConnectionProfile one, ConnectionProfile two)
        : one_(std::move(one)), two_(std::move(two)) {}
    ConnectionProfile profile(Side side) const override { return side == Side::One ? one_ : two_; }
    ConnectionProfile& operator[](Side side) { return side == Side::One ? one_ : two_; }

  private:
    ConnectionProfile one_;
    ConnectionProfile two_;
};

}  // namespace tablemill::test
