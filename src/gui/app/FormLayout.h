#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <span>

class QWidget;

namespace tablemill {

enum class ControlKind { Frame, Label, TextBox, PushButton, List, ProgressBar };

// One control of a window as the designer laid it out: position and size in twips relative to
// its container, and its place in the keyboard tab order (-1 when it takes no focus).
struct ControlLayout {
    const char* name;
    ControlKind kind;
    const char* container;  // nullptr: the window itself
    const char* caption;
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
};

// Arial bold 9 pt (frames, labels, text boxes, lists) and 11.25 pt (push buttons).
QFont ControlFont();
QFont PushButtonFont();

// Sets a window's client area to a size in twips and fixes it there.
void SetClientSizeTwips(QWidget& window, int width, int height);

// Creates the controls in the order given, each under its designer name as object name, and
// chains the focusable ones in the order of their tab indexes. Returns the controls by name.
QHash<QString, QWidget*> BuildControls(QWidget& window, std::span<const ControlLayout> controls);

}  // namespace tablemill
