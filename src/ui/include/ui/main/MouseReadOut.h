// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;

namespace ostravel {

// The mouse position read-out at the end of the main window's toolbar: "X="
// and "Y=" in bold, each followed by the position in shape units, in a
// frame with a single line.
class MouseReadOut : public QFrame {
    Q_OBJECT
public:
    explicit MouseReadOut(QWidget* parent = nullptr);

    void Show(const QString& x, const QString& y);
    QString X() const;
    QString Y() const;

private:
    QLabel* x_ = nullptr;
    QLabel* y_ = nullptr;
};

}  // namespace ostravel
