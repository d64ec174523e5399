#include "HandCursor.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace tablemill {

namespace {

// A cursor file begins with a 6-byte header (reserved, type 2, image count) and one 16-byte
// entry per image, whose bytes 4..7 hold the hot spot's x and y.
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kCursorType = 2;

quint16 ReadWord(const QByteArray& data, int offset) {
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

}  // namespace

std::optional<QCursor> LoadHandCursor(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() < kHeaderSize + kEntrySize) return std::nullopt;
    QImage image;
    if (!image.loadFromData(data, "cur") || image.isNull()) return std::nullopt;
    int hotX = image.width() / 2;
    int hotY = image.height() / 2;
    if (ReadWord(data, 2) == kCursorType) {
        hotX = ReadWord(data, kHeaderSize + 4);
        hotY = ReadWord(data, kHeaderSize + 6);
    }
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace tablemill
