/*
 * Turns a designer's table of controls, given in twips, into Qt widgets on a window and links them
 * for the keyboard. BuildControls walks the table once: each entry becomes a widget made by Create
 * under the window or under the container named in the entry, gets its designer name, font and
 * geometry, and is recorded by name. The focusable ones with a tab index are then chained in
 * ascending index order. SetClientSizeTwips and the two font helpers use the same twip conversion
 * and Arial bold sizes.
 */
#include "FormLayout.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <map>

#include "TextBox.h"
#include "Twips.h"

namespace tablemill {

namespace {

QFont Arial(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Returns a new widget owned by `parent`; only frames, labels and push buttons show the caption.
// The final nullptr is reached only for a value outside the enum.
QWidget* Create(ControlKind kind, const QString& caption, QWidget* parent) {
    switch (kind) {
        case ControlKind::Frame:
            return new QGroupBox(caption, parent);
        case ControlKind::Label: {
            auto* label = new QLabel(caption, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case ControlKind::TextBox:
            return new TextBox(parent);
        case ControlKind::PushButton: {
            auto* button = new QPushButton(caption, parent);
            // Enter presses the focused button, as Space does (and as Windows has it); outside a
            // dialog Qt does so only for an auto-default button.
            button->setAutoDefault(true);
            return button;
        }
        case ControlKind::List: {
            auto* list = new QListView(parent);
            // MultiSelection lets each click toggle one item on or off without holding a modifier
            // key.
            list->setSelectionMode(QAbstractItemView::MultiSelection);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            return list;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            // The 0..100 range matches the values that QtUserInterface::setProgress rounds and
            // passes in.
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
    }
    return nullptr;
}

}  // namespace

QFont ControlFont() {
    return Arial(9);
}

QFont PushButtonFont() {
    return Arial(11.25);
}

void SetClientSizeTwips(QWidget& window, int width, int height) {
    window.setFixedSize(TwipsToPixelsX(width), TwipsToPixelsY(height));
}

QHash<QString, QWidget*> BuildControls(QWidget& window, std::span<const ControlLayout> controls) {
    QHash<QString, QWidget*> byName;
    std::map<int, QWidget*> tabOrder;
    for (const ControlLayout& control : controls) {
        // A container must come earlier in the table than the controls inside it, since `byName`
        // holds only the controls built so far.
        QWidget* parent =
            control.container ? byName.value(QLatin1String(control.container)) : &window;
        QWidget* widget = Create(control.kind, QString::fromUtf8(control.caption), parent);
        widget->setObjectName(QLatin1String(control.name));
        widget->setFont(control.kind == ControlKind::PushButton ? PushButtonFont() : ControlFont());
        widget->setGeometry(TwipsToPixelsX(control.left), TwipsToPixelsY(control.top),
                            TwipsToPixelsX(control.width), TwipsToPixelsY(control.height));
        // A tab index of -1 keeps a control out of the chain, and so does a widget with no focus
        // policy. A duplicate index keeps only the later control.
        if (control.tabIndex >= 0 && widget->focusPolicy() != Qt::NoFocus)
            tabOrder[control.tabIndex] = widget;
        byName.insert(widget->objectName(), widget);
    }
    QWidget* previous = nullptr;
    // std::map visits keys in ascending order, so indexes 3, 0 and 1 chain as 0 to 1 to 3; gaps in
    // the numbering do not matter.
    for (const auto& [index, widget] : tabOrder) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    return byName;
}

}  // namespace tablemill
