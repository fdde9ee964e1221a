// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/SnapIntervalBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace ostravel {

namespace {

bool EndsEditing(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

}  // namespace

SnapIntervalBox::SnapIntervalBox(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(5);
    setText(QStringLiteral("0.5"));
    setAcceptDrops(false);  // files dropped on it go to the window
    setAccessibleName(tr("Snap interval"));
    setAccessibleDescription(tr("The grid a new or dragged point snaps to, in shape units"));
}

bool SnapIntervalBox::Accepts(int characterCode, int textLength) {
    if (characterCode == 8) return true;
    if (textLength >= 4) return false;
    if (characterCode == '.') return true;
    if (textLength == 1) return false;
    return characterCode >= '0' && characterCode <= '9';
}

QSize SnapIntervalBox::sizeHint() const {
    // Room for the widest interval it takes, at the box's font.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("88.88")) + 6, fontMetrics().height() + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

bool SnapIntervalBox::event(QEvent* event) {
    // Enter and Escape are the box's own, ahead of the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && EndsEditing(static_cast<QKeyEvent*>(event)->key())) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void SnapIntervalBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (EndsEditing(key)) {
        if (key == Qt::Key_Escape) setText(textAtFocus_);
        emit done();
        return;
    }
    const QString text = event->text();
    const bool isCharacter =
        !text.isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Delete;
    if (isCharacter && !Accepts(text.at(0).unicode(), static_cast<int>(this->text().size()))) return;
    QLineEdit::keyPressEvent(event);
}

void SnapIntervalBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    textAtFocus_ = text();
    selectAll();
    // A click that gave the focus places the cursor after the focus arrived;
    // select again once it has.
    if (event->reason() == Qt::MouseFocusReason) QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

}  // namespace ostravel
