/*
 * Helpers for the send tests: filling both lists from their databases, selecting entries by name,
 * and counting rows that match exactly between two databases.
 */
#include "TransferTestBed.h"

#include "tables/MySQLTables.h"

namespace tablemill::test {

void SendBed::listBoth() {
    // A separate scripted user, so listing leaves nothing in the bed's own user.
    ScriptedUser lister;
    AddTablesToMySQLList(lister, list1, one.connectionString());
    AddTablesToMySQLList(lister, list2, two.connectionString());
}

void SendBed::select(TableList& list, const QStringList& names) {
    for (int i = 0; i < list.count(); ++i) list.setSelected(i, names.contains(list.text(i)));
    // The first entry becomes current, or none when the list is empty.
    list.setCurrentIndex(list.count() > 0 ? 0 : -1);
}

qint64 MatchingRows(ScratchDatabase& a, ScratchDatabase& b, const QString& table,
                    const QStringList& columns) {
    QStringList conditions;
    for (const QString& c : columns) {
        // <=> treats two NULLs as equal, and the binary comparison also rejects values the
        // collation calls equal, such as 'a' and 'A'.
        conditions.append(
            QStringLiteral(
                "x.`%1` <=> y.`%1` AND CAST(x.`%1` AS BINARY) <=> CAST(y.`%1` AS BINARY)")
                .arg(c));
    }
    return a
        .scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%3` x JOIN `%2`.`%3` y ON %4")
                    .arg(a.name(), b.name(), table, conditions.join(QStringLiteral(" AND "))))
        .toLongLong();
}

}  // namespace tablemill::test
