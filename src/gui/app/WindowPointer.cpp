#include "WindowPointer.h"

#include <QWidget>

namespace tablemill {

void WindowPointer::set(Pointer pointer) {
    if (pointer == value_) return;
    if (value_ == Pointer::Busy) endBusy();
    value_ = pointer;
    switch (pointer) {
        case Pointer::Busy:
            showBusy();
            break;
        case Pointer::Custom:
            window_.setCursor(custom_.value_or(QCursor(Qt::ArrowCursor)));
            break;
        case Pointer::Default:
            window_.unsetCursor();
            break;
    }
}

// Every control gets the hourglass, since a control with a shape of its own (a text box's
// I-beam) would otherwise show that shape over the window's.
void WindowPointer::showBusy() {
    saved_.clear();
    QList<QWidget*> widgets = window_.findChildren<QWidget*>();
    widgets.prepend(&window_);
    for (QWidget* widget : widgets) {
        if (widget->isWindow() && widget != &window_) continue;  // an open box keeps its own
        saved_.push_back({widget, widget->testAttribute(Qt::WA_SetCursor), widget->cursor()});
        widget->setCursor(Qt::WaitCursor);
    }
}

void WindowPointer::endBusy() {
    for (const SavedCursor& saved : saved_) {
        if (!saved.widget) continue;
        if (saved.ownCursor)
            saved.widget->setCursor(saved.cursor);
        else
            saved.widget->unsetCursor();
    }
    saved_.clear();
}

}  // namespace tablemill
