/*
 * Carries the calls that work on another thread makes to a window's user interface over to the
 * thread that owns `context_`, which is the thread that built this object. run blocks the caller
 * through a blocking queued call and brings exceptions back. post queues the work without waiting.
 * On the window's own thread, both call the work directly, because a blocking queued call to one's
 * own thread would never return. Every method that returns an answer goes through run, so boxes
 * appear one at a time.
 */
#include "GuiThreadUserInterface.h"

#include <QThread>
#include <exception>

namespace tablemill {

GuiThreadUserInterface::GuiThreadUserInterface(UserInterface& window) : window_(window) {}

bool GuiThreadUserInterface::onWindowThread() const {
    return QThread::currentThread() == context_.thread();
}

void GuiThreadUserInterface::run(const std::function<void()>& work) const {
    if (onWindowThread()) {
        work();
        return;
    }
    // An exception cannot cross threads by itself; it is caught on the window's thread, kept here,
    // and rethrown in the caller's thread once the blocking call returns.
    std::exception_ptr thrown;
    QMetaObject::invokeMethod(
        &context_,
        [&] {
            try {
                work();
            } catch (...) {
                thrown = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (thrown) std::rethrow_exception(thrown);
}

void GuiThreadUserInterface::post(std::function<void()> work) {
    if (onWindowThread())
        work();
    else
        QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

Answer GuiThreadUserInterface::messageBox(const QString& text, const QString& title,
                                          Buttons buttons, Icon icon) {
    // The initial value is always overwritten by run, or run throws instead.
    Answer answer = Answer::Ok;
    run([&] { answer = window_.messageBox(text, title, buttons, icon); });
    return answer;
}

Answer GuiThreadUserInterface::askOverwrite(const QString& name) {
    Answer answer = Answer::No;
    run([&] { answer = window_.askOverwrite(name); });
    return answer;
}

QString GuiThreadUserInterface::inputBox(const QString& prompt, const QString& title,
                                         const QString& defaultText) {
    QString text;
    run([&] { text = window_.inputBox(prompt, title, defaultText); });
    return text;
}

void GuiThreadUserInterface::setPointer(Pointer pointer) {
    post([this, pointer] { window_.setPointer(pointer); });
}

Pointer GuiThreadUserInterface::pointer() const {
    Pointer pointer = Pointer::Default;
    run([&] { pointer = window_.pointer(); });
    return pointer;
}

void GuiThreadUserInterface::setProgress(double value) {
    progress_ = value;
    // One update on its way at a time: a row's progress costs the work no wait.
    if (progressPosted_.exchange(true)) return;
    post([this] {
        // The flag is cleared before the value is read, so a value stored after the read posts a
        // new update instead of being lost.
        progressPosted_ = false;
        window_.setProgress(progress_);
    });
}

void GuiThreadUserInterface::processEvents() {
    // Called from another thread, this does nothing.
    if (onWindowThread()) window_.processEvents();
}

void GuiThreadUserInterface::errorBox(const ErrorDetails& error) {
    run([&] { window_.errorBox(error); });
}

}  // namespace tablemill
