#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "app/UserInterface.h"

namespace tablemill::test {

// A person at the keyboard who follows a script: every box or input box the code shows must be
// the next expected one, and is answered as scripted. An unexpected prompt fails the test (and
// is answered Ok / No / cancel, so nothing ever hangs); an answer left unused at the end fails
// it too. Every call is recorded for the test to inspect.
class ScriptedUser : public UserInterface {
  public:
    struct Box {
        QString text;
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString details = {};  // the box's "Show Details..." text; empty when it has none
    };

    ScriptedUser() = default;
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // An exact box: text, title, buttons, icon; answered with `answer`.
    ScriptedUser& expectBox(const QString& text, const QString& title, Buttons buttons, Icon icon,
                            Answer answer);
    // An OK box without icon under the application title ("Connection successful.", ...).
    ScriptedUser& expectMessage(const QString& text);
    // The uniform error box of a routine's step, whatever the failure's description.
    ScriptedUser& expectError(const QString& locationText, int stepNumber);
    // A "Run-time error: " box of the statement runner whose text contains `fragment`.
    ScriptedUser& expectRuntimeError(const QString& fragment = {});
    // The overwrite question for `table`, answered Yes or No.
    ScriptedUser& expectOverwrite(const QString& table, Answer answer);
    // Any box whose text satisfies `match`, with a description for failure messages.
    ScriptedUser& expectBoxWhere(const QString& description, std::function<bool(const Box&)> match,
                                 Answer answer = Answer::Ok);
    // An input box with this prompt; `typed` is returned ("" = cancel).
    ScriptedUser& expectInput(const QString& prompt, const QString& typed);

    // Called on every processEvents, for tests that act in the middle of an operation.
    void onProcessEvents(std::function<void()> hook) { eventsHook_ = std::move(hook); }

    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<Pointer>& pointerHistory() const { return pointers_; }
    const std::vector<double>& progressHistory() const { return progress_; }
    int eventsProcessed() const { return events_; }
    int pendingExpectations() const { return static_cast<int>(script_.size()); }

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer detailedMessageBox(const QString& text, const QString& title, Buttons buttons, Icon icon,
                              const QString& details) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override;
    Pointer pointer() const override { return pointer_; }
    void setProgress(double value) override { progress_.push_back(value); }
    void processEvents() override;

    // The default texts an input box was opened with, in order.
    const QStringList& inputDefaults() const { return inputDefaults_; }

  private:
    struct Expectation {
        bool input = false;
        QString description;
        std::function<bool(const Box&)> match;
        Answer answer = Answer::Ok;
        QString typed;
    };

    std::deque<Expectation> script_;
    std::vector<Box> boxes_;
    std::vector<Pointer> pointers_;
    std::vector<double> progress_;
    QStringList inputDefaults_;
    std::function<void()> eventsHook_;
    Pointer pointer_ = Pointer::Default;
    int events_ = 0;
};

}  // namespace tablemill::test
