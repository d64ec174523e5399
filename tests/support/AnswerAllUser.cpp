/*
 * A test user that answers each dialog at once and records its text; processEvents counts calls
 * and runs the optional hook.
 */
#include "AnswerAllUser.h"

namespace tablemill::test {

QStringList AnswerAllUser::textsStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& text : texts_) {
        if (text.startsWith(prefix)) found.append(text);
    }
    return found;
}

Answer AnswerAllUser::messageBox(const QString& text, const QString&, Buttons buttons, Icon) {
    texts_.append(text);
    // Only Yes/No boxes take the configurable answer; any other button set gets Ok.
    return buttons == Buttons::YesNo ? overwrite : Answer::Ok;
}

QString AnswerAllUser::inputBox(const QString& prompt, const QString&, const QString& defaultText) {
    texts_.append(prompt);
    // Without a typed function, every input box returns an empty string.
    return typed ? typed(defaultText) : QString();
}

void AnswerAllUser::processEvents() {
    ++events_;
    if (hook_) hook_();
}

}  // namespace tablemill::test
