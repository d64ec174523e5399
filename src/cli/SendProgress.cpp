/*
 * Watches a send and shows every table still in progress on one status line through the Console,
 * handing failures, reconnections and ends to the caller's Hands. tableStarted adds an entry,
 * rowsExpected and rowsWritten update it, and tableEnded removes it. An event that prints first
 * clears the status line, then calls its hand, then redraws, so printed lines never mix with the
 * status. With live false nothing is drawn, but the hands are still called.
 */
#include "SendProgress.h"

#include <algorithm>
#include <utility>

#include "Console.h"
#include "Quantities.h"

namespace tablemill::cli {

namespace {
// This limit applies to rowsWritten only; other events draw at once.
constexpr qint64 kRedrawMs = 100;
// text tries from this count down to none.
constexpr int kFigures = 4;  // rows, bytes, rate, ETA
}  // namespace

SendProgress::SendProgress(Console& console, bool live, Hands hands)
    : console_(console), live_(live), hands_(std::move(hands)) {
    // The clock starts here, so a rowsWritten call in the first 100 ms does not draw.
    redrawClock_.start();
}

SendProgress::~SendProgress() {
    // The status line is cleared when the observer goes.
    console_.clearStatus();
}

// The pointer points into running_, so it is valid only until the next push_back or erase. With a
// repeated name, the first match is returned.
SendProgress::Running* SendProgress::find(const QString& table) {
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [&](const Running& each) { return each.table == table; });
    return found == running_.end() ? nullptr : &*found;
}

void SendProgress::failed(const SendFailure& failure) {
    console_.clearStatus();
    // failed, tableEnded and objectEnded are called unchecked, so these hands must be set;
    // reconnecting may be left empty.
    hands_.failed(failure);
    draw();
}

void SendProgress::tableStarted(const TableStart& start) {
    Running table;
    table.table = start.table;
    table.index = start.index;
    table.count = start.count;
    table.clock.start();
    running_.push_back(std::move(table));
    draw();
}

void SendProgress::rowsExpected(const QString& table, qint64 rows) {
    // The estimate stays -1 until this arrives, and the ETA shows only when it exceeds the rows.
    if (Running* running = find(table)) running->estimate = rows;
}

void SendProgress::rowsWritten(const QString& table, qint64 rows, qint64 bytes) {
    Running* running = find(table);
    if (!running) return;
    running->rows = rows;
    running->bytes = bytes;
    // The figures above are always stored; only drawing is held back, so the next draw shows the
    // latest.
    if (redrawClock_.elapsed() < kRedrawMs) return;
    redrawClock_.restart();
    draw();
}

void SendProgress::tableEnded(const TableOutcome& outcome) {
    console_.clearStatus();
    // Every entry with the ended table's name is removed.
    std::erase_if(running_, [&](const Running& each) { return each.table == outcome.table; });
    hands_.tableEnded(outcome);
    draw();
}

void SendProgress::reconnecting(const Reconnection& reconnection) {
    console_.clearStatus();
    if (hands_.reconnecting) hands_.reconnecting(reconnection);
    draw();
}

void SendProgress::objectEnded(const ObjectOutcome& outcome) {
    console_.clearStatus();
    // No redraw follows here; the line stays clear until the next event that draws.
    hands_.objectEnded(outcome);
}

QString SendProgress::part(const Running& table, int figures) {
    const qint64 ms = table.clock.isValid() ? table.clock.elapsed() : 0;
    QStringList shown{QStringLiteral("%1 rows").arg(table.rows), Bytes(table.bytes)};
    // The rate is bytes per second over the whole time so far: 2,000,000 bytes in 4000 ms gives
    // 500,000 per second.
    if (ms > 0) shown.append(Bytes(table.bytes * 1000 / ms) + QStringLiteral("/s"));
    if (table.estimate > table.rows && table.rows > 0 && ms > 0) {
        // The ETA is the rows left at the average pace so far: estimate 1000, rows 250 and ms 5000
        // give 750 * 5000 / 250 / 1000 = 15 s.
        shown.append(QStringLiteral("ETA ") +
                     Clock((table.estimate - table.rows) * ms / table.rows / 1000));
    }
    // The most telling figures first: rows, bytes, then the ETA before the rate.
    if (shown.size() == kFigures) shown.swapItemsAt(2, 3);
    const QString head =
        QStringLiteral("[%1/%2] %3").arg(table.index).arg(table.count).arg(table.table);
    if (figures <= 0) return head;
    return head + QStringLiteral("  ") + shown.mid(0, figures).join(QStringLiteral("  "));
}

// Every table gets the same number of figures. If even the names alone are too wide, FitToWidth
// cuts the line to `columns`.
QString SendProgress::text(int columns) const {
    if (running_.empty()) return {};
    // The figures that fit, the most telling first; then the tables' names are cut.
    for (int figures = kFigures; figures >= 0; --figures) {
        QStringList parts;
        for (const Running& table : running_) parts.append(part(table, figures));
        const QString whole = parts.join(QStringLiteral("  |  "));
        if (DisplayWidth(whole) <= columns) return whole;
    }
    QStringList heads;
    for (const Running& table : running_) heads.append(part(table, 0));
    return FitToWidth(heads.join(QStringLiteral("  |  ")), columns);
}

void SendProgress::draw() {
    if (!live_ || running_.empty()) return;
    const int width = console_.columns();
    // The line is kept one column short of the width; a width of 1 or less uses 79.
    console_.status(text(width > 1 ? width - 1 : 79));
}

}  // namespace tablemill::cli
