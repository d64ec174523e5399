#pragma once

#include <functional>
#include <optional>

#include "CommandLine.h"
#include "app/UserInterface.h"

namespace tablemill::cli {

class Console;
class Terminal;

// The user interface of tablemill-cli. A failure is one line: the database it concerns, the
// server's text and its number; the window program's box as it is (routine, step, e-mail
// request) only with --verbose. A question goes to the terminal; the input box (the new name of
// a rename) returns the name given on the command line.
class ConsoleUserInterface : public UserInterface {
  public:
    ConsoleUserInterface(Console& console, Terminal& terminal, bool verbose);

    void setInputAnswer(const QString& text) { inputAnswer_ = text; }
    // How a failure names the side whose session failed ("MySQL #2 (host:3306/shop)").
    void setSideLabel(std::function<QString(Side)> label) { sideLabel_ = std::move(label); }
    // Whether a question can be put to a person on the terminal.
    bool canAsk() const;
    bool verbose() const { return verbose_; }
    // How many messages so far reported something that did not happen.
    int errorLines() const { return errorLines_; }
    // Asks `prompt` until the answer is yes or no: on the terminal, or else on standard input.
    // Nothing at the end of the input or when a signal came.
    std::optional<bool> readAnswer(const QString& prompt);

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer detailedMessageBox(const QString& text, const QString& title, Buttons buttons, Icon icon,
                              const QString& details) override;
    void errorBox(const ErrorDetails& error) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override { pointer_ = pointer; }
    Pointer pointer() const override { return pointer_; }
    void setProgress(double /*value*/) override {}
    void processEvents() override;

  private:
    Answer ask(const QString& question);

    Console& console_;
    Terminal& terminal_;
    bool verbose_;
    QString inputAnswer_;
    std::function<QString(Side)> sideLabel_;
    Pointer pointer_ = Pointer::Default;
    int errorLines_ = 0;
};

// A box's text as console lines: the title first when the box has one of its own, then each
// line of the text; the box's line breaks ("\r\n", and "\r\r" before the contact line) become
// indented continuation lines.
QString ConsoleText(const QString& text, const QString& title);

// "label: description (number)", the one line of a failure.
QString FailureLine(const QString& label, unsigned number, const QString& description);

}  // namespace tablemill::cli
