#pragma once

#include "WindowPointer.h"
#include "app/UserInterface.h"

class QMessageBox;
class QProgressBar;
class QWidget;

namespace tablemill {

// The boxes, pointer and progress of one main window, shown with Qt widgets.
class QtUserInterface : public UserInterface {
  public:
    explicit QtUserInterface(QWidget& window);

    void setProgressBar(QProgressBar* bar) { progress_ = bar; }
    void setCustomCursor(const QCursor& cursor) { pointer_.setCustomCursor(cursor); }

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer detailedMessageBox(const QString& text, const QString& title, Buttons buttons, Icon icon,
                              const QString& details) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override { pointer_.set(pointer); }
    Pointer pointer() const override { return pointer_.value(); }
    void setProgress(double value) override;
    void processEvents() override;

  private:
    QWidget* boxParent() const;

    QWidget& window_;
    WindowPointer pointer_;
    QProgressBar* progress_ = nullptr;  // a control of the same window
};

// Gives the box its title, text, icon and buttons, wide enough that no line with an address or a
// step number breaks.
void SetUpMessageBox(QMessageBox& box, const QString& text, const QString& title, Buttons buttons,
                     Icon icon);

// Line breaks as the messages write them (carriage returns, with or without line feeds) shown
// as line breaks on this platform.
QString DisplayText(const QString& text);

}  // namespace tablemill
