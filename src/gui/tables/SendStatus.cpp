/*
 * Formats the progress and outcome texts of a send and carries progress from the sending thread to
 * the window. The observer callbacks run on the send's thread: each one updates the shared fields
 * under mutex_ and then calls update, which keeps at most one refresh pending. That refresh reads
 * the fields under the lock and formats them on the window's thread, so when several callbacks
 * arrive between two refreshes, only the latest state is shown.
 */
#include "SendStatus.h"

#include <QLocale>

namespace tablemill {

namespace {

QString Count(qint64 n) {
    // The English locale groups thousands with commas whatever the system locale, so 1234567
    // becomes 1,234,567.
    return QLocale(QLocale::English).toString(n);
}

QString Seconds(qint64 milliseconds) {
    // One decimal place: 12340 ms becomes "12.3 s".
    return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1) +
           QStringLiteral(" s");
}

}  // namespace

QString ProgressText(const QString& table, int index, int count, qint64 rows, qint64 expected,
                     qint64 milliseconds) {
    QString text =
        QStringLiteral("%1 (%2 of %3): %4")
            .arg(table)
            .arg(index)
            .arg(count)
            .arg(expected > 0 ? QStringLiteral("%1 of %2 rows").arg(Count(rows), Count(expected))
                              : QStringLiteral("%1 rows").arg(Count(rows)));
    // A pace needs a moment of copying behind it.
    if (rows <= 0 || milliseconds < 500) return text;
    // Example: 50,000 rows in 2,000 ms give 25,000 rows/s. With 120,000 expected, the 70,000 left
    // take 2.8 s, which truncates to 2 and is shown as "3 s left"; the +1 keeps a remainder from
    // reading as 0.
    const double perSecond = static_cast<double>(rows) * 1000.0 / static_cast<double>(milliseconds);
    text += QStringLiteral(", %1 rows/s").arg(Count(static_cast<qint64>(perSecond)));
    if (expected > rows) {
        const auto left = static_cast<qint64>(static_cast<double>(expected - rows) / perSecond);
        text += QStringLiteral(", %1 s left").arg(Count(left + 1));
    }
    return text;
}

QString OutcomeText(const SendReport& report, qint64 milliseconds) {
    int counts[4] = {0, 0, 0, 0};
    qint64 rows = 0;
    bool synced = false;
    SyncCounts changes;
    for (const TableOutcome& outcome : report.tables) {
        ++counts[static_cast<int>(outcome.result)];
        rows += outcome.rows;
        // Change counts are summed only over tables sent as changes only, and the changes clause
        // appears only when at least one such table exists.
        if (!outcome.synced) continue;
        synced = true;
        changes.inserted += outcome.changes.inserted;
        changes.updated += outcome.changes.updated;
        changes.deleted += outcome.changes.deleted;
        changes.unchanged += outcome.changes.unchanged;
    }
    const QString changed =
        synced ? QStringLiteral("; changes only: %1 inserted, %2 updated, %3 deleted, %4 unchanged")
                     .arg(Count(changes.inserted), Count(changes.updated), Count(changes.deleted),
                          Count(changes.unchanged))
               : QString();
    return QStringLiteral("%1: %2 copied, %3 skipped, %4 failed, %5 not sent (%6 rows in %7%8)")
        .arg(report.interrupted ? QStringLiteral("Stopped") : QStringLiteral("Sent"))
        .arg(counts[static_cast<int>(TableResult::Copied)])
        .arg(counts[static_cast<int>(TableResult::Skipped)])
        .arg(counts[static_cast<int>(TableResult::Failed)])
        .arg(counts[static_cast<int>(TableResult::NotSent)])
        .arg(Count(rows), Seconds(milliseconds), changed);
}

SendStatus::SendStatus(std::function<void(std::function<void()>)> post,
                       std::function<void(const QString&)> show)
    : post_(std::move(post)), show_(std::move(show)) {}

void SendStatus::tableStarted(const TableStart& start) {
    {
        // A new table resets the rows, the expected count (-1, so ProgressText shows no "of" part)
        // and the clock, but keeps note_ until rowsRead reports a different count.
        const std::lock_guard lock(mutex_);
        table_ = start.table;
        index_ = start.index;
        count_ = start.count;
        rows_ = 0;
        expected_ = -1;
        clock_.start();
    }
    update();
}

void SendStatus::rowsExpected(const QString& table, qint64 rows) {
    {
        const std::lock_guard lock(mutex_);
        // A report about a table other than the current one is dropped.
        if (table != table_) return;
        expected_ = rows;
    }
    update();
}

void SendStatus::rowsRead(const QString& table, qint64 rows) {
    {
        const std::lock_guard lock(mutex_);
        if (table != table_) return;
        // The reconnect note is cleared only once the row count moves, not when the same count is
        // reported again.
        if (rows != rows_) note_.clear();
        rows_ = rows;
    }
    update();
}

void SendStatus::reconnecting(const Reconnection& reconnection) {
    {
        const std::lock_guard lock(mutex_);
        note_ = QStringLiteral("; connection to %1 lost, connecting again (try %2 of %3)")
                    .arg(reconnection.side == Side::One ? QStringLiteral("MySQL #1")
                                                        : QStringLiteral("MySQL #2"))
                    .arg(reconnection.attempt)
                    .arg(reconnection.attempts);
    }
    update();
}

void SendStatus::update() {
    // exchange returns the old flag; if a refresh is already queued, nothing more is posted,
    // because that refresh will read the newest fields.
    if (posted_.exchange(true)) return;
    post_([this] {
        // Cleared before the fields are read, so a change that arrives while this refresh is
        // formatting posts another one.
        posted_ = false;
        QString text;
        {
            const std::lock_guard lock(mutex_);
            text = ProgressText(table_, index_, count_, rows_, expected_, clock_.elapsed()) + note_;
        }
        // show_ runs outside the lock, so the window's work never holds mutex_ against the sending
        // thread.
        show_(text);
    });
}

}  // namespace tablemill
