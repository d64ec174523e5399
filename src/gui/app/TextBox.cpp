/*
 * Selects the whole text on focus, and after a mouse focus selects it again on release, since the
 * click's press has placed the cursor.
 */
#include "TextBox.h"

#include <QFocusEvent>

namespace tablemill {

void TextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    selectOnRelease_ = event->reason() == Qt::MouseFocusReason;
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (selectOnRelease_ && !hasSelectedText()) selectAll();
    selectOnRelease_ = false;
}

}  // namespace tablemill
