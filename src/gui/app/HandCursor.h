#pragma once

#include <QCursor>
#include <QString>
#include <optional>

namespace tablemill {

// The name of the optional hand pointer in the program folder.
inline const QString kHandCursorFile = QStringLiteral("HAND-M.CUR");

// Loads a Windows cursor file (.cur) with the hot spot it names; nothing when the file cannot be
// read or holds no picture.
std::optional<QCursor> LoadHandCursor(const QString& path);

}  // namespace tablemill
