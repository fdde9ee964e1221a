// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/MouseReadOut.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ostravel {

namespace {

// Only measured, not shown: Value() turns its width in the label's font into a minimum width. A
// longer text can still make the label and the frame grow.
constexpr const char* kWidestValue = "-100.25";

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The width is measured once, in the font the label has here; a later font change does not renew
// it.
QLabel* Value(const char* name, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("00.00"), parent);
    label->setObjectName(QLatin1String(name));
    // Room for the widest usual read-out, so that the frame keeps its size.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1String(kWidestValue)));
    return label;
}

}  // namespace

MouseReadOut::MouseReadOut(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mouseReadOut"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Parented to this frame, so Qt deletes both labels with it.
    x_ = Value("readOutX", this);
    y_ = Value("readOutY", this);
    x_->setAccessibleName(tr("Mouse x"));
    y_->setAccessibleName(tr("Mouse y"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(2);
    layout->addWidget(Caption(QStringLiteral("X="), this));
    layout->addWidget(x_);
    layout->addSpacing(6);
    layout->addWidget(Caption(QStringLiteral("Y="), this));
    layout->addWidget(y_);
    setToolTip(tr("Mouse position in shape units"));
}

// The texts are shown as given, with no formatting or range check. The labels hold the only copy,
// so X() and Y() return "00.00" until the first call.
void MouseReadOut::Show(const QString& x, const QString& y) {
    x_->setText(x);
    y_->setText(y);
}

QString MouseReadOut::X() const { return x_->text(); }
QString MouseReadOut::Y() const { return y_->text(); }

}  // namespace ostravel
