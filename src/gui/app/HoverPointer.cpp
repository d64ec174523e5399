#include "HoverPointer.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "app/UserInterface.h"

namespace tablemill {

HoverPointer::HoverPointer(std::function<UserInterface&()> ui, QObject* parent)
    : QObject(parent), ui_(std::move(ui)) {}

void HoverPointer::addButton(QWidget* button) {
    buttons_.insert(button);
    watch(button);
}

void HoverPointer::addResetSurface(QWidget* surface) {
    watch(surface);
}

void HoverPointer::watch(QWidget* widget) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool HoverPointer::eventFilter(QObject* watched, QEvent* event) {
    QPointF position;
    if (event->type() == QEvent::MouseMove)
        position = static_cast<QMouseEvent*>(event)->position();
    else if (event->type() == QEvent::Enter)
        position = static_cast<QEnterEvent*>(event)->position();
    else
        return false;
    // Only the control directly under the mouse has a say; a move over a label inside a frame
    // belongs to the label, which has no rule.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->childAt(position.toPoint())) return false;
    UserInterface& ui = ui_();
    if (ui.pointer() == Pointer::Busy) return false;
    const Pointer wanted = buttons_.contains(watched) ? Pointer::Custom : Pointer::Default;
    if (ui.pointer() != wanted) ui.setPointer(wanted);
    return false;
}

}  // namespace tablemill
