#include "SendProgress.h"

#include <utility>

#include "Console.h"
#include "Quantities.h"

namespace tablemill::cli {

namespace {
constexpr qint64 kRedrawMs = 100;
}  // namespace

SendProgress::SendProgress(Console& console, bool live,
                           std::function<void(const TableOutcome&, bool)> finished)
    : console_(console), live_(live), finished_(std::move(finished)) {}

SendProgress::~SendProgress() {
    console_.clearStatus();
}

void SendProgress::tableStarted(const QString& table, int index, int count, qint64 estimatedRows) {
    table_ = table;
    index_ = index;
    count_ = count;
    estimate_ = estimatedRows;
    rows_ = 0;
    bytes_ = 0;
    started_ = true;
    tableClock_.start();
    redrawClock_.start();
    draw();
}

void SendProgress::rowsWritten(qint64 rows, qint64 bytes) {
    rows_ = rows;
    bytes_ = bytes;
    if (redrawClock_.elapsed() < kRedrawMs) return;
    redrawClock_.restart();
    draw();
}

void SendProgress::tableFinished(const TableOutcome& outcome) {
    console_.clearStatus();
    // Whether this table's copy had begun: tableStarted names the table it begins.
    const bool started = started_ && table_ == outcome.table;
    started_ = false;
    finished_(outcome, started);
}

QString SendProgress::text(int columns) const {
    const qint64 ms = tableClock_.isValid() ? tableClock_.elapsed() : 0;
    const QString head = QStringLiteral("[%1/%2] ").arg(index_).arg(count_);
    QStringList figures{QStringLiteral("%1 rows").arg(rows_), Bytes(bytes_)};
    if (ms > 0) figures.append(Bytes(bytes_ * 1000 / ms) + QStringLiteral("/s"));
    if (estimate_ > rows_ && rows_ > 0 && ms > 0)
        figures.append(QStringLiteral("ETA ") + Clock((estimate_ - rows_) * ms / rows_ / 1000));
    // The figures that fit, the most telling first; then the table's name is cut.
    while (!figures.isEmpty()) {
        const QString whole =
            head + table_ + QStringLiteral("  ") + figures.join(QStringLiteral("  "));
        if (DisplayWidth(whole) <= columns) return whole;
        figures.removeAt(figures.size() > 2 ? 2 : figures.size() - 1);
    }
    return FitToWidth(head + table_, columns);
}

void SendProgress::draw() {
    if (!live_) return;
    const int width = console_.columns();
    console_.status(text(width > 1 ? width - 1 : 79));
}

}  // namespace tablemill::cli
