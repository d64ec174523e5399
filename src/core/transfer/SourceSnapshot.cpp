#include "SourceSnapshot.h"

#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
constexpr unsigned kParseError = 1064;  // ER_PARSE_ERROR: a server without READ ONLY here
}  // namespace

SourceCatalog ReadSourceCatalog(DatabaseSession& source) {
    SourceCatalog catalog;
    RowSet rows = source.query(
        QStringLiteral("SELECT t.TABLE_NAME, t.TABLE_TYPE = 'VIEW' FROM information_schema.TABLES "
                       "t LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE "
                       "t.TABLE_SCHEMA = DATABASE() AND (t.TABLE_TYPE = 'VIEW' OR "
                       "COALESCE(e.TRANSACTIONS, 'NO') <> 'YES')"),
        ResultMode::Buffered);
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.field(0).text();
        if (rows.field(1).text() == QLatin1String("1"))
            catalog.views.insert(name);
        else
            catalog.withoutSnapshot.insert(name);
    }
    return catalog;
}

void StartSnapshot(DatabaseSession& source) {
    source.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    try {
        source.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"));
    } catch (const DatabaseError& e) {
        if (e.number() != kParseError) throw;
        source.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    }
}

}  // namespace tablemill
