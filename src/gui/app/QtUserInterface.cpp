/*
 * Shows one main window's boxes, pointer and progress with Qt widgets. Message boxes go through
 * detailedMessageBox, which builds a QMessageBox with SetUpMessageBox, runs it modally and maps
 * the pressed button to an Answer. Input boxes use a QInputDialog in the same way. A box has the
 * window as its parent only while the window is visible. Pointer calls go to the WindowPointer,
 * and progress goes to a bar that setProgressBar may never have supplied.
 */
#include "QtUserInterface.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QWidget>
#include <cmath>

#include "BoxWidth.h"

namespace tablemill {

namespace {

// Icon::None and any value outside the enum both give NoIcon.
QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString DisplayText(const QString& text) {
    QString shown = text;
    // CRLF must be replaced first; otherwise each "\r\n" would become two breaks. Example:
    // "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QtUserInterface::QtUserInterface(QWidget& window) : window_(window), pointer_(window) {}

// A hidden window (the login screen during start-up) cannot carry a box.
QWidget* QtUserInterface::boxParent() const {
    return window_.isVisible() ? &window_ : nullptr;
}

void SetUpMessageBox(QMessageBox& box, const QString& text, const QString& title, Buttons buttons,
                     Icon icon) {
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);  // table names and server messages are never markup
    box.setText(DisplayText(text));
    box.setIcon(ToQt(icon));
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // A question with a warning (trust this SSH host?) is not answered Yes by a stray Enter.
        box.setDefaultButton(icon == Icon::Warning ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Done last, because it measures the label's final text and the grid as the icon and buttons
    // have laid it out.
    KeepAddressLinesWhole(box);
}

Answer QtUserInterface::messageBox(const QString& text, const QString& title, Buttons buttons,
                                   Icon icon) {
    return detailedMessageBox(text, title, buttons, icon, {});
}

Answer QtUserInterface::detailedMessageBox(const QString& text, const QString& title,
                                           Buttons buttons, Icon icon, const QString& details) {
    QMessageBox box(boxParent());
    SetUpMessageBox(box, text, title, buttons, icon);
    // The box's own "Show Details..." button opens it; the message and its OK stay as they are.
    if (!details.isEmpty()) box.setDetailedText(details);
    const int pressed = box.exec();
    // An OK box always answers Ok, however it was closed; a Yes/No box answers No for anything but
    // Yes, including Escape.
    if (buttons == Buttons::Ok) return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtUserInterface::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) {
    QInputDialog dialog(boxParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // Prompts and titles are shown literally, as they are in message boxes.
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // Cancel gives an empty string, the same as accepting an empty field.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue();
}

void QtUserInterface::setProgress(double value) {
    // Rounds to the nearest whole percent, so 49.5 shows as 50; without a bar, the value is
    // dropped.
    if (progress_) progress_->setValue(static_cast<int>(std::lround(value)));
}

void QtUserInterface::processEvents() {
    QCoreApplication::processEvents();
}

}  // namespace tablemill
