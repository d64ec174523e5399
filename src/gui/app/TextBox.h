#pragma once

#include <QLineEdit>

namespace tablemill {

// A text box of the windows: moving into it, by the Tab key or the mouse, selects its
// whole text, so typing replaces it.
class TextBox : public QLineEdit {
    Q_OBJECT

  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // A click that brings the focus places the text cursor on press; the selection follows on
    // release, unless the user dragged a selection of their own.
    bool selectOnRelease_ = false;
};

}  // namespace tablemill
