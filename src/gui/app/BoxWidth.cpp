#include "BoxWidth.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace tablemill {

namespace {

// QMessageBox gives up on word boundaries and wraps anywhere once its content is wider than
// this; the unbroken lines stop short of it.
int WrapAnywhereWidth(const QScreen& screen) {
    const int width = screen.availableGeometry().width();
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

}  // namespace

int UnbrokenLinesWidth(const QString& text, const QFontMetrics& metrics) {
    static const QRegularExpression unbroken(
        QStringLiteral(R"(https?://|www\.|\S@\S+\.\S|\bat line \d)"));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(unbroken)) widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

void KeepAddressLinesWhole(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid || !box.screen()) return;
    box.ensurePolished();  // a style sheet may change the label's font
    // One pixel more covers the rounding of fractional glyph widths.
    const int needed = UnbrokenLinesWidth(label->text(), label->fontMetrics()) + 1;
    if (needed == 1) return;
    // The label's column, not the label itself: a minimum width on the label would hide its
    // natural width from the box, which then would not wrap the other lines.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    const int besideLabel = grid->totalMinimumSize().width() - label->minimumSizeHint().width();
    const int room = std::max(0, WrapAnywhereWidth(*box.screen()) - besideLabel);
    grid->setColumnMinimumWidth(column, std::min(needed, room));
}

}  // namespace tablemill
