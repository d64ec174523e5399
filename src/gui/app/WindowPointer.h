#pragma once

#include <QCursor>
#include <QPointer>
#include <optional>
#include <vector>

#include "app/UserInterface.h"

class QWidget;

namespace tablemill {

// The mouse pointer of one main window: default (each control's own shape), busy (the hourglass
// over the window and every control in it, text boxes included) or custom (the hand, when one
// was loaded; otherwise the ordinary arrow). Boxes the window opens keep their own pointer.
class WindowPointer {
  public:
    explicit WindowPointer(QWidget& window) : window_(window) {}

    void set(Pointer pointer);
    Pointer value() const { return value_; }
    void setCustomCursor(const QCursor& cursor) { custom_ = cursor; }
    bool hasCustomCursor() const { return custom_.has_value(); }

  private:
    struct SavedCursor {
        QPointer<QWidget> widget;
        bool ownCursor = false;
        QCursor cursor;
    };

    void showBusy();
    void endBusy();

    QWidget& window_;
    Pointer value_ = Pointer::Default;
    std::optional<QCursor> custom_;
    std::vector<SavedCursor> saved_;
};

}  // namespace tablemill
