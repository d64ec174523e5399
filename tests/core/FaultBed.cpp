/*
 * Helpers for fault tests on a private server: a database created on construction with a session
 * opened on first use, a statement that fills a table with numbered rows, listing and selecting
 * tables, and a check that a destination holds an unbroken prefix of the source's rows. Query
 * results are read through Rows, which flattens each row into one string.
 */
#include "FaultBed.h"

#include "ScriptedUser.h"
#include "tables/MySQLTables.h"

namespace tablemill::test {

namespace {

// Each row becomes its fields joined by '|', with NULL written as the text NULL, so callers can
// compare whole rows or cut one field out with section.
QStringList Rows(DatabaseSession& session, const QString& sql) {
    RowSet rows = session.query(sql, ResultMode::Buffered);
    QStringList values;
    for (; !rows.eof(); rows.moveNext()) {
        QStringList row;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const FieldValue v = rows.field(i);
            row.append(v.isNull() ? QStringLiteral("NULL") : v.text());
        }
        values.append(row.join(QLatin1Char('|')));
    }
    return values;
}

}  // namespace

PrivateDatabase::PrivateDatabase(const PrivateServer& server, const QString& name,
                                 const QString& charset)
    : server_(server), name_(name) {
    DatabaseSession admin;
    // Connects without a database name, because the database being created does not exist yet.
    admin.open(server.connectionString(QString()));
    admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2").arg(name, charset));
}

DatabaseSession& PrivateDatabase::session() {
    // The session is opened on first use and kept; reconnect drops it so the next call opens a new
    // one.
    if (!session_) {
        session_ = std::make_unique<DatabaseSession>();
        session_->open(connectionString());
    }
    return *session_;
}

QString PrivateDatabase::scalar(const QString& sql) {
    const QStringList rows = Rows(session(), sql);
    return rows.isEmpty() ? QString() : rows.first();
}

QString FillStatement(const QString& table, int rows, int bytes) {
    // For rows = 3 and bytes = 2, row 2 gets '2:CC' (CHAR(65 + 2)), and every id divisible by 7
    // gets NULL; the ids come from the server's seq_1_to_N sequence table.
    return QStringLiteral(
               "INSERT INTO `%1` SELECT seq, IF(MOD(seq, 7) = 0, NULL, "
               "CONCAT(seq, ':', REPEAT(CHAR(65 + MOD(seq, 26)), %3))) FROM seq_1_to_%2")
        .arg(table)
        .arg(rows)
        .arg(bytes);
}

void ListAndSelect(TableList& list, const QString& connectionString, const QStringList& names) {
    ScriptedUser lister;
    AddTablesToMySQLList(lister, list, connectionString);
    // Each listed table is selected exactly when its name is in names, so any earlier selection is
    // cleared.
    for (int i = 0; i < list.count(); ++i) list.setSelected(i, names.contains(list.text(i)));
}

qint64 PrefixRows(DatabaseSession& source, DatabaseSession& destination, const QString& table) {
    const QString digest = QStringLiteral(
                               "SELECT COUNT(*), COUNT(DISTINCT id), IFNULL(MAX(id), 0), "
                               "IFNULL(SUM(CRC32(CONCAT_WS('|', id, IFNULL(v, '<null>')))), 0) "
                               "FROM `%1` WHERE id <= %2")
                               .arg(table);
    // The destination digest has no real bound and yields its row count n; the source is then
    // digested over id <= n only.
    const QStringList there = Rows(destination, digest.arg(QStringLiteral("1 << 62")));
    const qint64 count = there.first().section(QLatin1Char('|'), 0, 0).toLongLong();
    const QStringList here = Rows(source, digest.arg(count));
    if (there != here) return -1;
    // Equal digests mean the same rows. If MAX(id) also equals n, the ids are 1..n: a destination
    // with ids 1, 2, 4 has count 3 but max 4 and gives -1. An empty destination gives 0.
    return there.first().section(QLatin1Char('|'), 2, 2).toLongLong() == count ? count : -1;
}

}  // namespace tablemill::test
