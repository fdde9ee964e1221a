// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace ostravel {

// The snap interval's text box in the main window's toolbar: at most five
// characters, typed as one digit, a point and at most two further digits
// (0.5, 1.25). What is typed into it edits the box and never the shape, also
// the editor's single-key commands. Its whole text is selected when it gets
// the focus; Enter keeps what was typed and Escape puts back the text it had
// when it got the focus; both hand the keyboard back (signal done).
class SnapIntervalBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SnapIntervalBox(QWidget* parent = nullptr);

    // Whether the box takes the typed character code when its text has
    // textLength characters before the character is applied.
    static bool Accepts(int characterCode, int textLength);

    QSize sizeHint() const override;

signals:
    void done();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString textAtFocus_;
};

}  // namespace ostravel
