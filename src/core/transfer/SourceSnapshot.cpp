/*
 * Reads once what a send must know of the source database's views, sequences and tables without
 * snapshots, and opens the read-only consistent snapshot the source session reads in.
 * ReadSourceCatalog takes one buffered query, then searches each view's definition for the other
 * views it reads.
 */
#include "SourceSnapshot.h"

#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

constexpr unsigned kParseError = 1064;  // ER_PARSE_ERROR: a server without READ ONLY here

// The views among `views` that `definition` reads: the server writes each name it reads with
// its database, `db`.`name`.
QSet<QString> ViewsRead(const QString& definition, const QString& database,
                        const QHash<QString, QSet<QString>>& views) {
    QSet<QString> read;
    for (auto it = views.constBegin(); it != views.constEnd(); ++it) {
        if (definition.contains(QuoteIdentifier(database) + QLatin1Char('.') +
                                QuoteIdentifier(it.key())))
            read.insert(it.key());
    }
    return read;
}

}  // namespace

SourceCatalog ReadSourceCatalog(DatabaseSession& source) {
    SourceCatalog catalog;
    // Returns one row per view, sequence or non-transactional table. A table with no engine row
    // counts as non-transactional through COALESCE, and column 4 comes back as 1 for those tables.
    RowSet rows = source.query(
        QStringLiteral("SELECT t.TABLE_NAME, t.TABLE_TYPE, v.VIEW_DEFINITION, DATABASE(), "
                       "COALESCE(e.TRANSACTIONS, 'NO') <> 'YES' FROM "
                       "information_schema.TABLES t LEFT JOIN information_schema.ENGINES e ON "
                       "e.ENGINE = t.ENGINE LEFT JOIN information_schema.VIEWS v ON "
                       "v.TABLE_SCHEMA = t.TABLE_SCHEMA AND v.TABLE_NAME = t.TABLE_NAME WHERE "
                       "t.TABLE_SCHEMA = DATABASE() AND (t.TABLE_TYPE IN ('VIEW', 'SEQUENCE') OR "
                       "COALESCE(e.TRANSACTIONS, 'NO') <> 'YES')"),
        ResultMode::Buffered);
    QHash<QString, QString> definitions;
    QString database;
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.field(0).text();
        const QString type = rows.field(1).text();
        database = rows.field(3).text();
        if (type == QLatin1String("VIEW")) {
            catalog.views.insert(name, {});
            definitions.insert(name, rows.field(2).text());
            continue;
        }
        if (type == QLatin1String("SEQUENCE")) catalog.sequences.insert(name);
        if (rows.field(4).text() == QLatin1String("1")) catalog.withoutSnapshot.insert(name);
    }
    // The definitions are searched only after the loop, so every view is already a key of
    // catalog.views when ViewsRead looks for it.
    for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it)
        catalog.views[it.key()] = ViewsRead(it.value(), database, catalog.views);
    return catalog;
}

void StartSnapshot(DatabaseSession& source) {
    // This is set first because a consistent snapshot holds only under REPEATABLE READ, whatever
    // the session's isolation level was before.
    source.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    try {
        source.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"));
    } catch (const DatabaseError& e) {
        // Only a parse error falls back to the plain form; any other error reaches the caller.
        if (e.number() != kParseError) throw;
        source.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    }
}

}  // namespace tablemill
