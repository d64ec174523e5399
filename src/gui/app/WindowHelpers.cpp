/*
 * Shared window chores: centring a window by its outer size, painting a window and its labels,
 * frames, check boxes and option buttons in one colour, and loading the login screen's optional
 * style sheet.
 */
#include "WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

#include "FramePlacement.h"

namespace tablemill {

namespace {

// Each kind of control paints its background from its own palette role (a check box from
// Button, a frame from Window).
void SetBackground(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), color);
    widget.setPalette(palette);
    // Without automatic fill the widget leaves its background unpainted, and the palette colour
    // would never show.
    widget.setAutoFillBackground(true);
}

bool TakesWindowColors(const QWidget* widget) {
    return qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

void Paint(QWidget& window, const QColor& color) {
    SetBackground(window, color);
    // findChildren searches recursively, so controls inside frames are painted too.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (TakesWindowColors(child)) SetBackground(*child, color);
    }
}

}  // namespace

void CenterForm(QWidget& window) {
    const QMargins frame = ExpectedFrame(window);
    PlaceCentred(window, window.size().grownBy(frame));
    CentreAgainWhenFramed(window, window.size(), frame);
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

QColor SystemFaceColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void UseSystemFaceColors(QWidget& window) {
    Paint(window, SystemFaceColor());
}

void UseDesignColors(QWidget& window) {
    Paint(window, Qt::white);
}

void ApplySkin(QWidget& loginScreen, const QString& programFolder) {
    const QString path = programFolder + QStringLiteral("/x/o.cjs");
    // A folder or a missing path leaves the screen untouched.
    if (!QFileInfo(path).isFile()) return;
    UseSystemFaceColors(loginScreen);
    QFile skin(path);
    // The face colours stay applied even when the file then fails to open.
    if (!skin.open(QIODevice::ReadOnly)) return;
    // The sheet set on the login screen also reaches every control in it.
    loginScreen.setStyleSheet(QString::fromUtf8(skin.readAll()));
}

}  // namespace tablemill
