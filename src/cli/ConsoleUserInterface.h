#pragma once

#include <functional>

#include "CommandLine.h"
#include "app/UserInterface.h"

namespace tablemill::cli {

class Console;

// The user interface of tablemill-cli: every message box is a line on standard error with the
// box's own words, the overwrite question is answered as --overwrite says, and the input box
// (the new name of a rename) returns the name given on the command line.
class ConsoleUserInterface : public UserInterface {
  public:
    ConsoleUserInterface(Console& console, Overwrite overwrite);

    void setInputAnswer(const QString& text) { inputAnswer_ = text; }
    void onProgress(std::function<void(double)> hook) { progressHook_ = std::move(hook); }
    void onQuestionAnswered(std::function<void(const QString&, Answer)> hook) {
        answerHook_ = std::move(hook);
    }
    // How many messages so far reported something that did not happen.
    int errorLines() const { return errorLines_; }

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override { pointer_ = pointer; }
    Pointer pointer() const override { return pointer_; }
    void setProgress(double value) override;
    void processEvents() override;

  private:
    Answer ask(const QString& question);

    Console& console_;
    Overwrite overwrite_;
    QString inputAnswer_;
    std::function<void(double)> progressHook_;
    std::function<void(const QString&, Answer)> answerHook_;
    Pointer pointer_ = Pointer::Default;
    int errorLines_ = 0;
};

// A box's text as console lines: the title first when the box has one of its own, then each
// line of the text; the box's line breaks ("\r\n", and "\r\r" before the contact line) become
// indented continuation lines.
QString ConsoleText(const QString& text, const QString& title);

}  // namespace tablemill::cli
