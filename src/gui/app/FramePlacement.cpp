/*
 * Centres a window on its screen, counting its title bar and borders, although the window system
 * reports that frame only after it has framed the shown window. ExpectedFrame guesses the frame
 * beforehand and PlaceCentred moves the window. CentreAgainWhenFramed leaves a FrameWatch child on
 * the window that waits for a move, show or paint event that finds the real frame, centres again
 * if the guess was wrong, and then removes itself. Each window holds at most one watch, found
 * again by its object name.
 */
#include "FramePlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace tablemill {

namespace {

const QString kWatchName = QStringLiteral("CentreAgainWhenFramed");

// Each margin is the gap between the frame geometry and the client geometry on that side; all four
// are zero while the window is unframed.
QMargins FrameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

bool Frameless(const QWidget& window) {
    return window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Waits on the window's own events for the first one that finds it framed.
class FrameWatch : public QObject {
  public:
    FrameWatch(QWidget& window, QSize client, QMargins assumed)
        : QObject(&window), window_(window), client_(client), assumed_(assumed) {
        setObjectName(kWatchName);
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != &window_ ||
            (type != QEvent::Move && type != QEvent::Show && type != QEvent::Paint))
            return false;
        const QMargins frame = FrameOf(window_);
        // The filter stays installed, so a later event can still find the frame.
        if (frame.isNull()) return false;  // not framed yet
        window_.removeEventFilter(this);
        // deleteLater, not delete, because this object is still running its own eventFilter.
        deleteLater();
        if (frame != assumed_) PlaceCentred(window_, client_.grownBy(frame));
        return false;
    }

  private:
    QWidget& window_;
    QSize client_;
    QMargins assumed_;
};

}  // namespace

QMargins ExpectedFrame(const QWidget& window) {
    if (Frameless(window)) return {};
    if (!FrameOf(window).isNull()) return FrameOf(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        // Dialogs, popups and frameless windows such as the splash have a different frame or none,
        // so they are skipped.
        if (other == &window || other->windowType() != Qt::Window || Frameless(*other)) continue;
        if (!FrameOf(*other).isNull()) return FrameOf(*other);
    }
    return {};
}

void PlaceCentred(QWidget& window, QSize outer) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // Example: a screen 1920 wide and an outer width of 801 give 559.5, which floor makes 559;
    // area.x() shifts the result onto a second screen.
    const double left = (area.width() - outer.width()) / 2.0;
    const double top = (area.height() - outer.height()) / 2.0;
    window.move(area.x() + static_cast<int>(std::floor(left)),
                area.y() + static_cast<int>(std::floor(top)));
}

void CentreAgainWhenFramed(QWidget& window, QSize client, QMargins assumed) {
    // A watch left by an earlier call is removed first, so only the latest client size and
    // assumption apply.
    delete window.findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly);
    if (!Frameless(window)) new FrameWatch(window, client, assumed);
}

}  // namespace tablemill
