/*
 * Wraps another UserInterface so that calls from several threads reach it one at a time. Every
 * method takes the one mutex, forwards the call unchanged and returns the wrapped interface's
 * answer.
 */
#include "SerialUserInterface.h"

namespace tablemill {

Answer SerialUserInterface::messageBox(const QString& text, const QString& title, Buttons buttons,
                                       Icon icon) {
    std::lock_guard lock(mutex_);
    return ui_.messageBox(text, title, buttons, icon);
}

Answer SerialUserInterface::detailedMessageBox(const QString& text, const QString& title,
                                               Buttons buttons, Icon icon, const QString& details) {
    std::lock_guard lock(mutex_);
    return ui_.detailedMessageBox(text, title, buttons, icon, details);
}

// The lock is held while the question waits for its answer, so any other thread's call, even
// setProgress, waits until the answer is given.
Answer SerialUserInterface::askOverwrite(const QString& name) {
    std::lock_guard lock(mutex_);
    return ui_.askOverwrite(name);
}

QString SerialUserInterface::inputBox(const QString& prompt, const QString& title,
                                      const QString& defaultText) {
    std::lock_guard lock(mutex_);
    return ui_.inputBox(prompt, title, defaultText);
}

void SerialUserInterface::setPointer(Pointer pointer) {
    std::lock_guard lock(mutex_);
    ui_.setPointer(pointer);
}

// The mutex is mutable so that this const reader can still lock it.
Pointer SerialUserInterface::pointer() const {
    std::lock_guard lock(mutex_);
    return ui_.pointer();
}

void SerialUserInterface::setProgress(double value) {
    std::lock_guard lock(mutex_);
    ui_.setProgress(value);
}

void SerialUserInterface::errorBox(const ErrorDetails& error) {
    std::lock_guard lock(mutex_);
    ui_.errorBox(error);
}

}  // namespace tablemill
