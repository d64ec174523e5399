/*
 * confirm opens the session on first use, counts the target's rows and compares the count with
 * rowsRead, filling failure on any error or mismatch.
 */
#include "ArrivalCheck.h"

#include "SqlText.h"

namespace tablemill {

ArrivalCheck::ArrivalCheck(std::function<void(DatabaseSession&)> open) : open_(std::move(open)) {}

bool ArrivalCheck::confirm(const QString& table, const QString& target, qint64 rowsRead,
                           StatementFailure& failure) {
    // A failed open puts the table's name in front of the failure's description, so the box says
    // which copy could not be counted.
    if (!session_.isOpen() && !TryRun(failure, [&] { open_(session_); })) {
        failure.description = QStringLiteral(
                                  "The copy of %1 could not be counted from a second "
                                  "session: %2")
                                  .arg(table, failure.description);
        return false;
    }
    qint64 shown = 0;
    if (!TryQueryNumber(session_, QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(target),
                        shown, failure))
        return false;
    // A mismatch is reported with number 0 and the session's side. For example, 100 read against
    // 98 shown names both numbers.
    if (shown == rowsRead) return true;
    failure = {0,
               QStringLiteral("The copy of %1 does not hold what was sent: read %2 rows, the "
                              "destination shows %3.")
                   .arg(table)
                   .arg(rowsRead)
                   .arg(shown),
               session_.side()};
    return false;
}

}  // namespace tablemill
