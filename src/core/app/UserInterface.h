#pragma once

#include <QString>

namespace tablemill {

struct ErrorDetails;

enum class Buttons { Ok, YesNo };
enum class Icon { None, Warning, Information, Critical };
enum class Answer { Ok, Yes, No };

// The mouse pointer values of a window: default, busy (hourglass) and custom (the hand).
enum class Pointer { Default = 0, Busy = 11, Custom = 99 };

// Application title: the caption of every box that is given no title of its own.
inline const QString kAppTitle = QStringLiteral("Tablemill");

// Everything an operation needs from a person and a window. The windows, the command-line
// program and the tests each provide one, so every operation runs the same code.
class UserInterface {
  public:
    virtual ~UserInterface() = default;

    // A modal message box; returns the button pressed (Ok for an Ok-only box).
    virtual Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                              Icon icon) = 0;
    // A message box with a longer explanation the person may open ("Show Details..."): the
    // server's own reason behind a fixed message. A face without such a box shows the message.
    virtual Answer detailedMessageBox(const QString& text, const QString& title, Buttons buttons,
                                      Icon icon, const QString& details) {
        static_cast<void>(details);
        return messageBox(text, title, buttons, icon);
    }
    // The overwrite question about `name` (a table, or "procedure p"), Yes or No. A face may
    // answer it its own way (the command line: --overwrite); the windows show the box.
    virtual Answer askOverwrite(const QString& name) {
        return messageBox(QStringLiteral("Would you like to overwrite ") + name + QLatin1Char('?'),
                          QStringLiteral("Overwrite?"), Buttons::YesNo, Icon::None);
    }
    // A modal input box; returns the typed text, or the empty text on cancel.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
    virtual void setPointer(Pointer pointer) = 0;
    virtual Pointer pointer() const = 0;
    // Progress of a transfer, 0..100.
    virtual void setProgress(double value) = 0;
    // Let pending window events run (repaint, clicks) in the middle of long work.
    virtual void processEvents() = 0;
    // The uniform error box of a failed step (ErrorReport). A face that writes failures its own
    // way (the command line: one line with the error's number) overrides it.
    virtual void errorBox(const ErrorDetails& error);
};

}  // namespace tablemill
