#pragma once

#include <QHash>
#include <functional>
#include <optional>

#include "CommandLine.h"
#include "app/UserInterface.h"

namespace tablemill::cli {

class Console;
class Terminal;

// How the overwrite question about a table was answered.
enum class AnswerSource {
    Option,       // by --overwrite, -y or -n
    Person,       // on the terminal, or on standard input with --overwrite=ask
    NoTerminal,   // nobody to ask: skipped
    Interrupted,  // a signal came while the question waited
};

// The user interface of tablemill-cli. A failure is one line: the database it concerns, the
// server's text and its number; the window program's box as it is (routine, step, e-mail
// request) only with --verbose. The overwrite question goes to the terminal, or is answered as
// --overwrite says; the input box (the new name of a rename) returns the name given on the
// command line.
class ConsoleUserInterface : public UserInterface {
  public:
    ConsoleUserInterface(Console& console, Terminal& terminal, std::optional<Overwrite> overwrite,
                         bool verbose);

    void setInputAnswer(const QString& text) { inputAnswer_ = text; }
    // How a failure names the side whose session failed ("MySQL #2 (host:3306/shop)").
    void setSideLabel(std::function<QString(Side)> label) { sideLabel_ = std::move(label); }
    // During a send the table lines tell the statement runner's refusals and the send's own
    // notes; without --verbose they are not repeated as lines of their own.
    void setSending(bool sending) { sending_ = sending; }
    // Whether the overwrite question can be put to a person on the terminal.
    bool canAsk() const;
    // How many messages so far reported something that did not happen.
    int errorLines() const { return errorLines_; }
    // How the question about `table` was answered; nothing when it was not asked.
    std::optional<AnswerSource> answerFor(const QString& table) const;

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer askOverwrite(const QString& table) override;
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
    std::optional<bool> readAnswer(const QString& prompt);

    Console& console_;
    Terminal& terminal_;
    std::optional<Overwrite> overwrite_;
    bool verbose_;
    bool sending_ = false;
    QString inputAnswer_;
    std::function<QString(Side)> sideLabel_;
    QHash<QString, AnswerSource> answers_;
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
