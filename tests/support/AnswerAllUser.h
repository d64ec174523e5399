#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/UserInterface.h"

namespace tablemill::test {

// A person who answers whatever comes, for fault tests whose exact boxes depend on the moment
// the fault strikes: OK to every box, `overwrite` to every Yes/No question, `typed` to every
// input box. Records every box text; a hook runs on every processEvents.
class AnswerAllUser : public UserInterface {
  public:
    Answer overwrite = Answer::Yes;
    std::function<QString(const QString& defaultText)> typed;

    void onProcessEvents(std::function<void()> hook) { hook_ = std::move(hook); }
    const QStringList& texts() const { return texts_; }
    // The boxes whose text starts with `prefix`.
    QStringList textsStartingWith(const QString& prefix) const;
    int eventsProcessed() const { return events_; }
    void clear() { texts_.clear(); }

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override { pointer_ = pointer; }
    Pointer pointer() const override { return pointer_; }
    void setProgress(double) override {}
    void processEvents() override;

  private:
    QStringList texts_;
    std::function<void()> hook_;
    Pointer pointer_ = Pointer::Default;
    int events_ = 0;
};

}  // namespace tablemill::test
