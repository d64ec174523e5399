#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace tablemill {

// The frame (title bar and borders) that the window system puts around the window: its own once
// it has been framed; before that, the frame of another framed main window of the program, since
// both have the same kind; else none. A frameless window has none.
QMargins ExpectedFrame(const QWidget& window);

// Moves the window so that a frame of the outer size `outer` has its middle at the screen's.
void PlaceCentred(QWidget& window, QSize outer);

// The window system tells the frame only after it has framed a shown window. When that frame is
// not `assumed`, the window is placed in the middle again, once, with `client` grown by the real
// frame. The move that reports the frame arrives before the window's first paint, so the second
// placement happens before anything is drawn where the first one put the window.
void CentreAgainWhenFramed(QWidget& window, QSize client, QMargins assumed);

}  // namespace tablemill
