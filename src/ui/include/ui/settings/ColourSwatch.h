// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

#include <cstdint>

namespace ostravel {

// The tunnel colour's swatch: a sunken field filled with the colour that
// works as a button (a click, Space or Enter chooses another colour). Its
// focus is shown by a frame in the highlight colour.
class ColourSwatch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);

    // Red in bits 0-7, green in 8-15, blue in 16-23.
    std::int32_t Colour() const { return colour_; }
    void SetColour(std::int32_t colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int32_t colour_ = 0;
};

}  // namespace ostravel
