#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tablemill {

// Places the window (its outer size, frame included) in the middle of the screen. The halves
// are not rounded to whole twips first, and a window larger than the screen goes to a negative
// position so that its centre is still the screen's centre. A window not framed yet is placed
// with the frame it is expected to get, and placed again once its real frame is known.
void CenterForm(QWidget& window);

// True when the path names anything the file system knows (a file or a folder); never fails.
bool FileExists(const QString& path);

// The platform's colour for the faces of buttons and other 3D elements.
QColor SystemFaceColor();

// Gives the window, its frames, labels, check boxes and option buttons the face colour; text
// boxes, lists, push buttons and progress bars keep theirs.
void UseSystemFaceColors(QWidget& window);

// The white that the windows, frames and labels are drawn in before any skin.
void UseDesignColors(QWidget& window);

// The optional skin of the login screen: when program folder/x/o.cjs is an ordinary file, the
// login screen takes the face colours and then the Qt style sheet that the file holds.
void ApplySkin(QWidget& loginScreen, const QString& programFolder);

}  // namespace tablemill
