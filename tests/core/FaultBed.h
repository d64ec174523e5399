#pragma once

#include <QString>
#include <QStringList>

#include "AnswerAllUser.h"
#include "PrivateServer.h"
#include "TestServer.h"
#include "tables/TableList.h"

namespace tablemill::test {

// A database on a private server, made on construction (the server goes with its test).
class PrivateDatabase {
  public:
    PrivateDatabase(const PrivateServer& server, const QString& name,
                    const QString& charset = QStringLiteral("utf8mb4"));
    const QString& name() const { return name_; }
    ConnectionProfile profile() const { return server_.profile(name_); }
    QString connectionString() const { return server_.connectionString(name_); }
    DatabaseSession& session();
    void exec(const QString& sql) { session().execute(sql); }
    QString scalar(const QString& sql);
    // Drops the session (after the server was stopped under it).
    void reconnect() { session_.reset(); }

  private:
    const PrivateServer& server_;
    QString name_;
    std::unique_ptr<DatabaseSession> session_;
};

// `rows` rows (id 1..rows, then `bytes` bytes of text and a NULL every seventh row) in `table`.
QString FillStatement(const QString& table, int rows, int bytes);

// Fills `list` from the database and selects exactly `names`.
void ListAndSelect(TableList& list, const QString& connectionString, const QStringList& names);

// The destination holds exactly rows 1..n of the source for some n (maybe 0): no gap, no
// duplicate, no changed value. Returns n, or -1 when it does not.
qint64 PrefixRows(DatabaseSession& source, DatabaseSession& destination, const QString& table);

}  // namespace tablemill::test
