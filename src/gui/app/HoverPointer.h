#pragma once

#include <QObject>
#include <QSet>
#include <functional>

class QWidget;

namespace tablemill {

class UserInterface;

// The hand over push buttons: moving over one of a window's push buttons sets the window's
// pointer to custom, moving over one of its reset surfaces sets it back to default. Neither
// touches a busy pointer, so the hourglass of a running operation stays. Controls that are
// neither (labels, the port fields, the progress bar) leave the pointer as it is.
class HoverPointer : public QObject {
    Q_OBJECT

  public:
    explicit HoverPointer(std::function<UserInterface&()> ui, QObject* parent = nullptr);

    void addButton(QWidget* button);
    void addResetSurface(QWidget* surface);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch(QWidget* widget);

    std::function<UserInterface&()> ui_;
    QSet<QObject*> buttons_;
};

}  // namespace tablemill
