#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include "app/ErrorReport.h"

namespace tablemill::test {

namespace {
std::string Show(const QString& text) {
    return text.toStdString();
}
}  // namespace

// Each expectation still queued is a prompt the code never showed; each one gets its own non-fatal
// failure, so every missing prompt is listed.
ScriptedUser::~ScriptedUser() {
    for (const Expectation& e : script_) {
        ADD_FAILURE() << "Scripted answer never used: " << Show(e.description);
    }
}

ScriptedUser& ScriptedUser::expectBoxWhere(const QString& description,
                                           std::function<bool(const Box&)> match, Answer answer) {
    // `input` is false, so only a message box can use this entry; the typed text stays empty.
    script_.push_back({false, description, std::move(match), answer, {}});
    return *this;
}

ScriptedUser& ScriptedUser::expectBox(const QString& text, const QString& title, Buttons buttons,
                                      Icon icon, Answer answer) {
    return expectBoxWhere(
        QStringLiteral("box \"%1\" titled \"%2\"").arg(text, title),
        [=](const Box& b) {
            // All four fields must be equal; the details text is not compared.
            return b.text == text && b.title == title && b.buttons == buttons && b.icon == icon;
        },
        answer);
}

ScriptedUser& ScriptedUser::expectMessage(const QString& text) {
    return expectBox(text, kAppTitle, Buttons::Ok, Icon::None, Answer::Ok);
}

ScriptedUser& ScriptedUser::expectError(const QString& locationText, int stepNumber) {
    const QString where = QStringLiteral("\r\n") + locationText + QStringLiteral("at line ") +
                          QString::number(stepNumber) + QStringLiteral("\r\r");
    return expectBoxWhere(
        QStringLiteral("error box \"%1at line %2\"").arg(locationText).arg(stepNumber),
        [=](const Box& b) {
            return b.title == kErrorReportTitle && b.icon == Icon::Warning &&
                   b.buttons == Buttons::Ok && b.text.contains(where);
        });
}

ScriptedUser& ScriptedUser::expectRuntimeError(const QString& fragment) {
    return expectBoxWhere(QStringLiteral("Run-time error containing \"%1\"").arg(fragment),
                          [=](const Box& b) {
                              // With the default empty fragment, `contains` always succeeds, so
                              // any run-time error box in this form is accepted.
                              return b.text.startsWith(QStringLiteral("Run-time error: ")) &&
                                     b.text.contains(fragment) && b.title == kAppTitle &&
                                     b.icon == Icon::None && b.buttons == Buttons::Ok;
                          });
}

ScriptedUser& ScriptedUser::expectOverwrite(const QString& table, Answer answer) {
    return expectBox(QStringLiteral("Would you like to overwrite ") + table + QStringLiteral("?"),
                     QStringLiteral("Overwrite?"), Buttons::YesNo, Icon::None, answer);
}

ScriptedUser& ScriptedUser::expectInput(const QString& prompt, const QString& typed) {
    Expectation e;
    e.input = true;
    e.description = QStringLiteral("input box \"%1\"").arg(prompt);
    // Only the prompt and the application title are compared; the default text is recorded
    // separately in inputDefaults_.
    e.match = [=](const Box& b) { return b.text == prompt && b.title == kAppTitle; };
    e.typed = typed;
    script_.push_back(std::move(e));
    return *this;
}

Answer ScriptedUser::messageBox(const QString& text, const QString& title, Buttons buttons,
                                Icon icon) {
    // Passes empty details, so both kinds of message box are matched and recorded in the same way.
    return detailedMessageBox(text, title, buttons, icon, {});
}

Answer ScriptedUser::detailedMessageBox(const QString& text, const QString& title, Buttons buttons,
                                        Icon icon, const QString& details) {
    const Box box{text, title, buttons, icon, details};
    // The box is recorded before it is matched, so boxes() also holds unexpected ones.
    boxes_.push_back(box);
    // An unexpected Yes/No question is declined; any other box gets Ok, so the code under test can
    // always go on.
    const Answer fallback = buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    // Only the front entry is tried, so order matters: a queued input expectation makes every
    // message box unexpected. On a mismatch the entry stays queued and is reported again by the
    // destructor.
    if (script_.empty() || script_.front().input || !script_.front().match(box)) {
        ADD_FAILURE() << "Unexpected box \"" << Show(text) << "\" titled \"" << Show(title)
                      << "\"; expected: "
                      << (script_.empty() ? std::string("nothing")
                                          : Show(script_.front().description));
        return fallback;
    }
    const Answer answer = script_.front().answer;
    script_.pop_front();
    return answer;
}

QString ScriptedUser::inputBox(const QString& prompt, const QString& title,
                               const QString& defaultText) {
    // The default is recorded even when the box turns out to be unexpected.
    inputDefaults_.append(defaultText);
    const Box box{prompt, title, Buttons::Ok, Icon::None};
    if (script_.empty() || !script_.front().input || !script_.front().match(box)) {
        ADD_FAILURE() << "Unexpected input box \"" << Show(prompt) << "\"; expected: "
                      << (script_.empty() ? std::string("nothing")
                                          : Show(script_.front().description));
        // An empty string is what a cancelled input box returns.
        return {};
    }
    const QString typed = script_.front().typed;
    script_.pop_front();
    return typed;
}

void ScriptedUser::setPointer(Pointer pointer) {
    pointer_ = pointer;
    pointers_.push_back(pointer);
}

void ScriptedUser::processEvents() {
    ++events_;
    // The count is raised before the hook runs, so a hook that calls eventsProcessed() sees its
    // own call counted.
    if (eventsHook_) eventsHook_();
}

}  // namespace tablemill::test
