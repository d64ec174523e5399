/*
 * Paints the application icon in a 256-unit design space scaled to the requested pixel size. The
 * picture is a rounded gradient square with two database drums and an arrow from the left drum
 * toward the right one. AppIconImages renders four sizes: 32 pixels opaque on white, and the rest
 * with a transparent background. AppIcon packs these four into one QIcon.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tablemill {

namespace {

constexpr double kDesignSize = 256.0;

// One database drum: a body with a top ellipse, drawn in design units.
void DrawDrum(QPainter& painter, const QRectF& body, const QColor& color) {
    // The lid ellipse is 22% of the body's height; for a 136-unit body it is about 29.9 units
    // tall.
    const double lid = body.height() * 0.22;
    QPainterPath path;
    // The outline starts on the left side, halfway down the lid, at the middle of the top ellipse.
    path.moveTo(body.left(), body.top() + lid / 2);
    path.lineTo(body.left(), body.bottom() - lid / 2);
    // Sweeps 180 degrees starting at 180, tracing the lower half of the bottom ellipse from left
    // to right.
    path.arcTo(QRectF(body.left(), body.bottom() - lid, body.width(), lid), 180, 180);
    path.lineTo(body.right(), body.top() + lid / 2);
    // Sweeps the upper half of the top ellipse back to the left. The lighter ellipse drawn next
    // then covers the whole lid.
    path.arcTo(QRectF(body.left(), body.top(), body.width(), lid), 0, 180);
    painter.setPen(QPen(color.darker(160), 6));
    painter.setBrush(color);
    painter.drawPath(path);
    painter.setBrush(color.lighter(140));
    painter.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));
}

void DrawArrow(QPainter& painter) {
    QPainterPath arrow;
    // The shaft runs from x 96 to 136 between y 112 and 144, and the head tips at (170, 128). The
    // left drum ends at x 100, so the arrow overlaps it by 4 units and stops 14 units short of the
    // right drum at 156.
    arrow.moveTo(96, 112);
    arrow.lineTo(136, 112);
    arrow.lineTo(136, 92);
    arrow.lineTo(170, 128);
    arrow.lineTo(136, 164);
    arrow.lineTo(136, 144);
    arrow.lineTo(96, 144);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x7a, 0x3d, 0x00), 5));
    painter.setBrush(QColor(0xff, 0xb3, 0x26));
    painter.drawPath(arrow);
}

QImage Draw(int size, QImage::Format format, const QColor& clear) {
    QImage image(size, size, format);
    // The fill is what shows in the corners outside the rounded square.
    image.fill(clear);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 32-pixel image scales by 0.125, so the drums' 6-unit pen becomes 0.75 px.
    painter.scale(size / kDesignSize, size / kDesignSize);
    QLinearGradient face(0, 0, 0, kDesignSize);
    face.setColorAt(0, QColor(0x2b, 0x7a, 0x8c));
    face.setColorAt(1, QColor(0x16, 0x4a, 0x57));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);
    DrawDrum(painter, QRectF(28, 60, 72, 136), QColor(0xd9, 0xe8, 0xec));
    DrawDrum(painter, QRectF(156, 60, 72, 136), QColor(0xd9, 0xe8, 0xec));
    DrawArrow(painter);
    return image;
}

}  // namespace

QImage AppIconImage(int size) {
    return Draw(size, QImage::Format_ARGB32, Qt::transparent);
}

std::vector<QImage> AppIconImages() {
    // RGB888 has no alpha channel, so the 32-pixel image is drawn on white rather than
    // transparent.
    return {Draw(32, QImage::Format_RGB888, Qt::white), AppIconImage(48), AppIconImage(128),
            AppIconImage(256)};
}

QIcon AppIcon() {
    QIcon icon;
    for (const QImage& image : AppIconImages()) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace tablemill
