#include "SendProgress.h"

#include <QAbstractItemModel>
#include <utility>

#include "Console.h"
#include "ConsoleUserInterface.h"
#include "tables/TableList.h"

namespace tablemill::cli {

namespace {
constexpr qint64 kRedrawMs = 100;
const QString kOverwritePrefix = QStringLiteral("Would you like to overwrite ");

QString Rate(qint64 rows, qint64 ms) {
    return ms > 0 ? QString::number(rows * 1000 / ms) : QStringLiteral("-");
}
}  // namespace

SendProgress::SendProgress(Console& console, ConsoleUserInterface& ui, TableList& destination,
                           QString destinationName, QStringList order,
                           QHash<QString, qint64> rowCounts)
    : console_(console),
      ui_(ui),
      destinationName_(std::move(destinationName)),
      pending_(std::move(order)),
      rowCounts_(std::move(rowCounts)),
      errorsAtStart_(ui.errorLines()) {
    ui_.onProgress([this](double percent) { progress(percent); });
    ui_.onQuestionAnswered([this](const QString& q, Answer a) { answered(q, a); });
    // A name reaches the list as an inserted row that is then given its text.
    QObject::connect(destination.model(), &QAbstractItemModel::dataChanged, &connections_,
                     [this, &destination](const QModelIndex& top, const QModelIndex& bottom) {
                         for (int row = top.row(); row <= bottom.row(); ++row) {
                             added(destination.text(row));
                         }
                     });
    tableTimer_.start();
    redrawTimer_.start();
}

SendProgress::~SendProgress() {
    ui_.onProgress({});
    ui_.onQuestionAnswered({});
    console_.clearStatus();
}

void SendProgress::progress(double percent) {
    if (pending_.isEmpty() || !console_.isTerminal()) return;
    if (redrawTimer_.elapsed() < kRedrawMs && percent < 100.0) return;
    redrawTimer_.restart();
    const QString& table = pending_.first();
    const qint64 total = rowCounts_.value(table, -1);
    QString text = table + QStringLiteral(": ");
    if (total >= 0) {
        const auto rows = static_cast<qint64>(percent * static_cast<double>(total) / 100.0 + 0.5);
        text += QStringLiteral("%1/%2 rows, %3%, %4 rows/s")
                    .arg(rows)
                    .arg(total)
                    .arg(static_cast<int>(percent))
                    .arg(Rate(rows, tableTimer_.elapsed()));
    } else {
        text += QStringLiteral("%1%").arg(static_cast<int>(percent));
    }
    console_.status(text);
}

void SendProgress::answered(const QString& question, Answer answer) {
    if (answer != Answer::No || !question.startsWith(kOverwritePrefix)) return;
    const QString table = question.mid(kOverwritePrefix.size()).chopped(1);  // drop the "?"
    pending_.removeOne(table);
    tableTimer_.restart();
}

void SendProgress::added(const QString& table) {
    console_.clearStatus();
    pending_.removeOne(table);
    if (ui_.errorLines() > errorsAtStart_) {
        console_.line(QStringLiteral("%1: added to the %2 list, but not copied completely (see "
                                     "the errors above)")
                          .arg(table, destinationName_));
    } else {
        const qint64 ms = tableTimer_.elapsed();
        const qint64 rows = rowCounts_.value(table, -1);
        const QString count = rows >= 0 ? QString::number(rows) : QStringLiteral("all");
        console_.line(QStringLiteral("%1: %2 rows sent to %3 in %4 s (%5 rows/s)")
                          .arg(table, count, destinationName_,
                               QString::number(static_cast<double>(ms) / 1000.0, 'f', 1),
                               rows >= 0 ? Rate(rows, ms) : QStringLiteral("-")));
    }
    tableTimer_.restart();
}

}  // namespace tablemill::cli
