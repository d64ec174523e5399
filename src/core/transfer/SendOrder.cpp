/*
 * Orders a full-structure send from the destination's foreign keys and the source catalog.
 * Sequences come first, then tables, each after every table that points at it, then views after
 * what they read. StartsAlone then marks which positions must wait for all earlier tables when
 * several are written at once.
 */
#include "SendOrder.h"

#include "connection/DatabaseSession.h"

namespace tablemill {

References ReadReferences(DatabaseSession& destination) {
    References references;
    // Both schema conditions keep only keys whose two tables lie in the session's current
    // database; each constraint gives one pair, so several keys between two tables give repeated
    // pairs.
    RowSet rows = destination.query(
        QStringLiteral("SELECT TABLE_NAME, REFERENCED_TABLE_NAME FROM "
                       "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = "
                       "DATABASE() AND UNIQUE_CONSTRAINT_SCHEMA = DATABASE()"),
        ResultMode::Buffered);
    for (; !rows.eof(); rows.moveNext())
        references.append({rows.field(0).text(), rows.field(1).text()});
    return references;
}

namespace {

// `views` so that each comes after the views of the send it reads; views that read each other
// keep their order.
QStringList ViewOrder(QStringList views, const QHash<QString, QSet<QString>>& reads) {
    QStringList order;
    while (!views.isEmpty()) {
        // Stays 0 when no remaining view is ready, as when views read each other, so the first
        // remaining one is taken and the loop always ends. Example: [a, b] where a reads b gives
        // b, then a.
        qsizetype next = 0;
        for (qsizetype i = 0; i < views.size(); ++i) {
            bool ready = true;
            for (const QString& read : reads.value(views[i]))
                ready = ready && (read == views[i] || !views.contains(read));
            if (ready) {
                next = i;
                break;
            }
        }
        order.append(views.takeAt(next));
    }
    return order;
}

}  // namespace

QStringList FullStructureOrder(const QStringList& tables, const SourceCatalog& catalog,
                               const References& references) {
    QStringList waiting;
    QStringList later;
    QStringList order;
    for (const QString& table : tables) {
        // Sequences are checked first, so a name listed as both a sequence and a view goes with
        // the sequences.
        if (catalog.sequences.contains(table))
            order.append(table);
        else
            (catalog.views.contains(table) ? later : waiting).append(table);
    }
    // Whether a table of the send that points at `table` has still to come.
    const auto pointedAtFromWaiting = [&](const QString& table) {
        for (const auto& [from, to] : references) {
            if (to == table && from != table && waiting.contains(from)) return true;
        }
        return false;
    };
    while (!waiting.isEmpty()) {
        qsizetype next = 0;  // tables that point at each other keep their order
        for (qsizetype i = 0; i < waiting.size(); ++i) {
            // Example: with (orders, customers) among the references and waiting [customers,
            // orders], customers is pointed at by waiting orders, so orders is taken first, then
            // customers.
            if (!pointedAtFromWaiting(waiting[i])) {
                next = i;
                break;
            }
        }
        order.append(waiting.takeAt(next));
    }
    return order + ViewOrder(later, catalog.views);
}

std::vector<bool> StartsAlone(const QStringList& order, const SourceCatalog& catalog,
                              const References& references) {
    std::vector<bool> alone(static_cast<size_t>(order.size()), false);
    // k starts at 1, so the first position is never marked.
    for (qsizetype k = 1; k < order.size(); ++k) {
        const QString& table = order[k];
        bool waits = catalog.sequences.contains(order[k - 1]) && !catalog.sequences.contains(table);
        for (const auto& [from, to] : references)
            waits = waits || (to == table && from != table && order.contains(from));
        alone[static_cast<size_t>(k)] = waits;
    }
    return alone;
}

}  // namespace tablemill
