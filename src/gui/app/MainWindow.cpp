/*
 * Base of both main windows. The constructor builds the fixed-size window from its layout table
 * and applies the design colours. Subclasses then wire their buttons through onClick, which sends
 * each click through the operation gate shared by both windows and gives the button the hand
 * pointer. ui() returns the interface injected by the environment when there is one, and otherwise
 * the window's own.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QPushButton>
#include <utility>

#include "HandCursor.h"
#include "HoverPointer.h"
#include "WindowHelpers.h"
#include "Windows.h"

namespace tablemill {

MainWindow::MainWindow(Windows& windows, const QString& name, Qt::WindowFlags extraButtons,
                       int widthTwips, int heightTwips, std::span<const ControlLayout> controls)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | extraButtons),
      windows_(windows),
      ownUi_(*this),
      hover_(new HoverPointer([this]() -> UserInterface& { return ui(); }, this)) {
    setObjectName(name);
    setFont(ControlFont());
    SetClientSizeTwips(*this, widthTwips, heightTwips);
    controls_ = BuildControls(*this, controls);
    UseDesignColors(*this);
}

UserInterface& MainWindow::ui() {
    UserInterface* injected = windows_.environment().userInterface;
    return injected ? *injected : ownUi_;
}

void MainWindow::onClick(const char* button, std::function<void()> handler) {
    connect(static_cast<QPushButton*>(control(button)), &QPushButton::clicked, this,
            [this, handler = std::move(handler)] { windows_.gate().run(handler); });
    hover_->addButton(control(button));
}

void MainWindow::loadHandCursor() {
    const QString path = windows_.environment().programFolder + QLatin1Char('/') + kHandCursorFile;
    if (!FileExists(path)) return;
    if (const auto cursor = LoadHandCursor(path)) ownUi_.setCustomCursor(*cursor);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing either main window ends the whole program, not just this window.
    event->accept();
    windows_.endProgram();
}

}  // namespace tablemill
