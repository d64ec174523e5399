#pragma once

#include <QString>

class QFontMetrics;
class QMessageBox;

namespace tablemill {

// The width of the widest line of `text` that holds a web or e-mail address or a step number
// ("at line 140"); 0 when no line does. Such a line is never wrapped: a break there would split
// the address, or part "line" from its number.
int UnbrokenLinesWidth(const QString& text, const QFontMetrics& metrics);

// Makes the box's text at least as wide as its widest unbroken line (the other lines wrap as
// usual), as far as the screen allows.
void KeepAddressLinesWhole(QMessageBox& box);

}  // namespace tablemill
