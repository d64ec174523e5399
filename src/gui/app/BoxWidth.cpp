#include "BoxWidth.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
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
    if (!label || !box.layout() || !box.screen()) return;
    box.ensurePolished();  // a style sheet may change the label's font
    // One pixel more covers the rounding of fractional glyph widths.
    const int needed = UnbrokenLinesWidth(label->text(), label->fontMetrics());
    if (needed == 0) return;
    const int besideLabel =
        box.layout()->totalMinimumSize().width() - label->minimumSizeHint().width();
    label->setMinimumWidth(std::min(needed + 1, WrapAnywhereWidth(*box.screen()) - besideLabel));
}

}  // namespace tablemill
