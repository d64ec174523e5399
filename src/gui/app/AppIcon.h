#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

namespace tablemill {

// The application icon's images: 32x32 at 24 bits per pixel, and 48x48, 128x128 and 256x256 at
// 32 bits per pixel (with alpha).
std::vector<QImage> AppIconImages();

// The icon at any size in pixels, 32 bits per pixel with alpha: also what the desktop's icon
// theme gets, rendered at build time.
QImage AppIconImage(int size);

// The window icon of both main windows.
QIcon AppIcon();

}  // namespace tablemill
