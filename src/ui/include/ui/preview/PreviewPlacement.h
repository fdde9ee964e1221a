// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace ostravel {

// Where the preview window goes when it opens beside the settings dialog,
// as window frames on the dialog's screen.
struct PreviewPlacement {
    QRect preview;
    // Where the dialog moves to make room, when it must.
    std::optional<QPoint> dialogAt;
};

// The gap between the dialog and the preview.
inline constexpr int kPreviewGap = 8;

// The preview never covers the dialog and is at least half the screen's
// height and a quarter of its width where that can be had: beside the
// dialog where it stands (right, left, below or above, the side with the
// most room), else with the dialog moved to the top of the screen (the
// preview below it) or to its left edge (the preview right of it), else as
// large as fits. It is at most three quarters of the screen each way. A
// remembered place is taken as it was when it is on the screen and clear of
// the dialog. least is the smallest frame the preview's controls fit in: a
// side with less room is not taken while another has it, and the preview is
// never made smaller.
PreviewPlacement PlacePreview(const QRect& dialog, const QRect& available, const std::optional<QRect>& remembered,
                              QSize least = {});

}  // namespace ostravel
