#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>

#include "FormLayout.h"
#include "QtUserInterface.h"

namespace tablemill {

class HoverPointer;
class Windows;

// What the login screen and the tables screen share: a fixed-size window with a single border
// built from its layout table, its boxes and pointer, the hand over its buttons, buttons that
// start one operation at a time, and closing that ends the program.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // Answers the window's boxes and shows its pointer (the window's own, unless injected).
    UserInterface& ui();

  protected:
    MainWindow(Windows& windows, const QString& name, Qt::WindowFlags extraButtons, int widthTwips,
               int heightTwips, std::span<const ControlLayout> controls);

    QWidget* control(const char* name) const { return controls_.value(QLatin1String(name)); }
    // A click on the button runs `handler`, unless an operation of either window is running.
    void onClick(const char* button, std::function<void()> handler);
    // The hand pointer from the program folder, when the file is there.
    void loadHandCursor();
    void closeEvent(QCloseEvent* event) override;

    Windows& windows_;
    QtUserInterface ownUi_;
    HoverPointer* hover_;

  private:
    QHash<QString, QWidget*> controls_;
};

}  // namespace tablemill
