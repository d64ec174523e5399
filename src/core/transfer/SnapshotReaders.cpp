#include "SnapshotReaders.h"

#include "SourceSnapshot.h"
#include "SqlText.h"
#include "WriterPolicy.h"
#include "connection/DatabaseError.h"

namespace tablemill {

namespace {

// The tables among `tables` large enough to be split, by the server's estimate, whose engine
// keeps snapshots (the others are read as they stand anyway).
QStringList LargeTables(DatabaseSession& main, const QStringList& tables) {
    RowSet rows;
    try {
        rows = main.query(
            QStringLiteral("SELECT t.TABLE_NAME FROM information_schema.TABLES t JOIN "
                           "information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE "
                           "t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE = 'BASE TABLE' AND "
                           "e.TRANSACTIONS = 'YES' AND t.TABLE_ROWS >= %1")
                .arg(WriterPolicy::kParallelRows),
            ResultMode::Buffered);
    } catch (const DatabaseError&) {
        return {};  // the tables are read by the send's session alone
    }
    QStringList large;
    for (; !rows.eof(); rows.moveNext()) {
        if (tables.contains(rows.field(0).text())) large.append(rows.field(0).text());
    }
    return large;
}

}  // namespace

bool SnapshotReaders::hold(DatabaseSession& lock, const QStringList& tables, int extra,
                           const Open& open) {
    try {
        for (int i = 0; i < extra; ++i) {
            readers_.push_back(std::make_unique<DatabaseSession>());
            open(*readers_.back());
        }
        open(lock);
        QStringList names;
        for (const QString& table : tables) names.append(QuoteIdentifier(table) + " READ");
        lock.execute(QStringLiteral("LOCK TABLES ") + names.join(QStringLiteral(", ")));
        return true;
    } catch (const DatabaseError&) {
        readers_.clear();  // no privilege or no session: the send's session reads alone
        return false;
    }
}

void SnapshotReaders::start(DatabaseSession& main, const QStringList& tables, int extra,
                            const Open& open) {
    DatabaseSession lock;  // holds the large tables until it closes, at the end of this call
    const QStringList large = extra > 0 ? LargeTables(main, tables) : QStringList();
    const bool shared = !large.isEmpty() && hold(lock, large, extra, open);
    StartSnapshot(main);
    if (!shared) return;
    try {
        for (const auto& reader : readers_) StartSnapshot(*reader);
    } catch (const DatabaseError&) {
        readers_.clear();
        return;
    }
    held_ = QSet<QString>(large.begin(), large.end());
}

std::vector<DatabaseSession*> SnapshotReaders::readersOf(const QString& table) const {
    std::vector<DatabaseSession*> readers;
    if (!held_.contains(table)) return readers;
    for (const auto& reader : readers_) readers.push_back(reader.get());
    return readers;
}

}  // namespace tablemill
