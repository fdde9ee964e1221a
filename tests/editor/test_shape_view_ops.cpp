// The editor's view maths: pixel and shape coordinates, snapping, the snap
// text, the read-out format and the zoom and pan limits.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/ShapeEditing.h"
#include "editor/ShapeViewOps.h"
#include "support/ShapeViewTestUtil.h"

namespace ostravel {
namespace {

using testing::ViewAt;

// Pins down the view maths on hand-computed numbers: mapping between pixels and shape points,
// snapping, parsing and formatting of numbers, and the zoom and pan rules. Most tests run a table
// of named cases, and SCOPED_TRACE puts the case name into a failure message. The zoom tests
// change a ShapeView step by step, so their later expectations rest on the state left by earlier
// calls. Two rules run through them: zoom moves in steps of 10 between 10 and 200, and pan stays
// within 20 x zoom on both axes.
TEST(ShapeViewMapping, OriginAndShapePointOneOne) {
    const struct {
        const char* name;
        int width, height;
        float zoom, panX, panY;
        float originX, originY;
        float oneX, oneY;  // pixel of shape point (1, 1)
    } cases[] = {
        {"even, zoom 50", 792, 534, 50, 0, 0, 396, 267, 446, 217},
        {"odd, rounded down", 785, 485, 50, 0, 0, 392, 242, 442, 192},
        {"odd, panned", 101, 99, 20, 30, -40, 80, 9, 100, -11},
        {"empty picture", 0, 0, 200, 0, 0, 0, 0, 200, -200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapeView view = ViewAt(c.zoom, c.width, c.height, c.panX, c.panY);
        EXPECT_FLOAT_EQ(view.originX, c.originX);
        EXPECT_FLOAT_EQ(view.originY, c.originY);
        // Shape y runs up while pixel y runs down, so the zoom is added to x and subtracted from
        // y. In the odd, panned case the origin is 101 / 2 = 50 plus 30, and 99 / 2 = 49 minus 40,
        // giving (80, 9); at zoom 20 the point (1, 1) lands on (100, -11).
        const ShapePoint pixel = ShapeToScreen(view, 1, 1);
        EXPECT_FLOAT_EQ(pixel.x, c.oneX);
        EXPECT_FLOAT_EQ(pixel.y, c.oneY);
        const ShapePoint back = ScreenToShape(view, pixel.x, pixel.y);
        EXPECT_FLOAT_EQ(back.x, 1.f);
        EXPECT_FLOAT_EQ(back.y, 1.f);
    }
}

TEST(SnapToInterval, NearestMultipleWithHalvesRoundedUp) {
    const struct {
        const char* name;
        float value, interval, snapped;
    } cases[] = {
        {"0.74 to 0.5", 0.74f, 0.5f, 0.5f},
        {"-0.26 to -0.5", -0.26f, 0.5f, -0.5f},
        {"half rounds up", 0.25f, 0.5f, 0.5f},
        {"negative half rounds up", -0.25f, 0.5f, 0.f},
        {"quarter interval", 1.3f, 0.25f, 1.25f},
        {"whole interval", -2.6f, 1.f, -3.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Halves go towards plus infinity, not away from zero: -0.25 / 0.5 is -0.5, which becomes
        // 0, while 0.25 / 0.5 becomes 1 and gives 0.5.
        EXPECT_FLOAT_EQ(SnapToInterval(c.value, c.interval), c.snapped);
    }
}

TEST(ParseSnapInterval, TheNumberAtTheStartOfTheText) {
    const struct {
        const char* name;
        std::string text;
        float interval;
    } cases[] = {
        {"0.5", "0.5", 0.5f},
        {"1.25", "1.25", 1.25f},
        {"point first", ".5", 0.5f},
        {"point last", "2.", 2.f},
        {"two points", "1.2.3", 1.2f},
        {"trailing text", "3x", 3.f},
        {"zero", "0", 0.f},
        {"empty", "", 0.f},
        {"lone point", ".", 0.f},
        {"no number", "abc", 0.f},
        {"not a number", "nan", 0.f},
        {"infinity", "inf", 0.f},
        {"too large for a float", "1e99", 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero stands for text without a usable number. Words that a float parser may accept, such
        // as "nan" and "inf", and values that overflow a float also have to end up there.
        EXPECT_FLOAT_EQ(ParseSnapInterval(c.text), c.interval);
    }
}

TEST(FormatReadOut, OneOrTwoDecimals) {
    const struct {
        const char* name;
        float value;
        std::string text;
    } cases[] = {
        {"whole", 1.f, "1.0"},
        {"zero", 0.f, "0.0"},
        {"two decimals", 0.25f, "0.25"},
        {"negative", -1.5f, "-1.5"},
        {"rounded to two", 12.345f, "12.35"},
        {"one hundredth", 0.05f, "0.05"},
        {"tiny negative", -0.004f, "0.0"},
        {"large", -250.f, "-250.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At least one decimal is shown and a second one when it is not zero. The float 12.345f
        // lies slightly above 12.345, hence 12.35, and a value that rounds to zero must lose its
        // minus sign.
        EXPECT_EQ(FormatReadOut(c.value), c.text);
    }
}

TEST(ZoomAndPan, LimitsOfZoomAndPan) {
    ShapeView view;
    view.zoom = 200;
    ZoomIn(view);
    EXPECT_FLOAT_EQ(view.zoom, 200.f);
    view.zoom = 10;
    ZoomOut(view);
    EXPECT_FLOAT_EQ(view.zoom, 10.f);
    ZoomIn(view);
    EXPECT_FLOAT_EQ(view.zoom, 20.f);

    // Panned to +4000 at zoom 200, a zoom out to 190 clamps the pan to 3800.
    view.zoom = 200;
    view.panX = 4000;
    view.panY = -4000;
    // The limit at zoom 200 is 20 x 200 = 4000, so a pan exactly on the limit has to survive the
    // clamp.
    ClampPan(view);
    EXPECT_FLOAT_EQ(view.panX, 4000.f);
    ZoomOut(view);
    ClampPan(view);
    EXPECT_FLOAT_EQ(view.zoom, 190.f);
    EXPECT_FLOAT_EQ(view.panX, 3800.f);
    EXPECT_FLOAT_EQ(view.panY, -3800.f);

    // Reset gives 50 and clamps the pan to +-1000; a pan inside is kept.
    ResetZoom(view);
    ClampPan(view);
    EXPECT_FLOAT_EQ(view.zoom, 50.f);
    EXPECT_FLOAT_EQ(view.panX, 1000.f);
    EXPECT_FLOAT_EQ(view.panY, -1000.f);
    // Only panX is set anew; panY stays at -1000 from the clamp above, and the pan step below
    // starts from it.
    view.panX = 600;
    ResetZoom(view);
    ClampPan(view);
    EXPECT_FLOAT_EQ(view.panX, 600.f);

    // A pan step follows the mouse and is clamped.
    view.lastMouseX = 10;
    view.lastMouseY = 10;
    // The mouse moved by 20 in x, so 600 becomes 620. The last mouse position is stored unclamped
    // even though the pan in y was cut.
    PanStep(view, 30, 5000);
    EXPECT_FLOAT_EQ(view.panX, 620.f);
    EXPECT_FLOAT_EQ(view.panY, 1000.f);  // -1000 + 4990, clamped
    EXPECT_FLOAT_EQ(view.lastMouseX, 30.f);
    EXPECT_FLOAT_EQ(view.lastMouseY, 5000.f);
}

TEST(ZoomAbout, ThePointUnderTheCursorStaysThereInTheZoomSteps) {
    const struct {
        const char* name;
        float zoom, panX, panY;
        int steps;
        float px, py;
        float zoomAfter;
    } cases[] = {
        {"in by one", 50, 0, 0, 1, 500, 120, 60},
        {"out by one", 50, 30, -20, -1, 100, 300, 40},
        {"in by three, panned", 100, -250, 125, 3, 611, 73, 130},
        {"out to the lower limit", 30, 0, 0, -5, 450, 250, 10},
        {"in to the upper limit", 180, 0, 0, 4, 250, 150, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeView view = ViewAt(c.zoom, 600, 400, c.panX, c.panY);
        // Has to be taken before the zoom, since it records which shape point the cursor was on.
        const ShapePoint under = ScreenToShape(view, c.px, c.py);
        // In the first case the cursor is on shape point (4, 1.6). At zoom 60 that point stays at
        // pixel (500, 120) if the origin moves to (260, 216), which is a pan of (-40, 16).
        ZoomAbout(view, c.steps, c.px, c.py, 600, 400);
        EXPECT_FLOAT_EQ(view.zoom, c.zoomAfter);
        const ShapePoint now = ShapeToScreen(view, under.x, under.y);
        EXPECT_NEAR(now.x, c.px, 1e-3);
        EXPECT_NEAR(now.y, c.py, 1e-3);
        // The origin belongs to the new pan.
        EXPECT_FLOAT_EQ(view.originX, 300 + view.panX);
        EXPECT_FLOAT_EQ(view.originY, 200 + view.panY);
    }
}

TEST(ZoomAbout, KeepsThePanLimitAndLeavesTheViewAloneAtALimit) {
    // Far out at the edge of the pan range, zooming in would need a pan
    // beyond 20 x zoom: the pan stops at the limit.
    ShapeView view = ViewAt(10, 600, 400, 200, -200);
    // The cursor is on shape point (-50, -39.9). Keeping it there at zoom 20 would take a pan of
    // (700, -599), but the limit is 20 x 20 = 400.
    ZoomAbout(view, 1, 0, 399, 600, 400);
    EXPECT_FLOAT_EQ(view.zoom, 20.f);
    EXPECT_LE(std::fabs(view.panX), 400.f);
    EXPECT_LE(std::fabs(view.panY), 400.f);

    // No step is left above 200, so the pan must come back exactly as it was, wherever the cursor
    // is.
    ShapeView top = ViewAt(200, 600, 400, 123.5f, -77.25f);
    ZoomAbout(top, 2, 10, 10, 600, 400);
    EXPECT_FLOAT_EQ(top.zoom, 200.f);
    EXPECT_FLOAT_EQ(top.panX, 123.5f);
    EXPECT_FLOAT_EQ(top.panY, -77.25f);
}

}  // namespace
}  // namespace ostravel
