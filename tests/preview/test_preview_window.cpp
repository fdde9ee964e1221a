// The preview window over a sample track: a click on a segment's centre line
// toggles that segment and no other and the highlight follows at once;
// drags orbit and pan, the wheel zooms about the cursor; a rebuilt scene
// keeps the clicked flags and the camera; the ride's controls and keys.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "PreviewFixtures.h"
#include "render/PreviewRenderer.h"
#include "support/LayoutFaults.h"
#include "ui/preview/PreviewGlWidget.h"
#include "ui/preview/PreviewPlacement.h"
#include "ui/preview/PreviewWindow.h"

using namespace ostravel;

namespace {

// twin-tunnels: 22 segments, 0-2 and 12-15 tunnelled.
constexpr int kSegments = 22;

// Reads the sample again on every call, so two calls give two separate scenes of the same track;
// the rebuild test depends on that to pass SetScene a new object with the old content.
std::shared_ptr<const PreviewScene> TwinTunnels() {
    return std::make_shared<const PreviewScene>(testing::SampleTrackScene("twin-tunnels.kvtrack"));
}

// Projects the middle point of the segment's centre line, by index and not by length, through the
// camera the view has now, so a result is stale once the camera moves. The line must hold at least
// one point. A point with no position on the widget becomes (-1, -1), which lies outside its rect.
QPointF MidpointOf(const PreviewGlWidget& preview, int segment) {
    const std::vector<Vector3D>& line = preview.Scene()->centreLines[static_cast<std::size_t>(segment)];
    return preview.WidgetPosition(line[line.size() / 2]).value_or(QPointF(-1, -1));
}

// The angle is in eighths of a degree, 120 being one notch of a common wheel, and the pixel delta
// stays empty. sendEvent delivers before it returns, so callers can read the changed camera on
// their next line.
void Wheel(QWidget* widget, QPointF at, int angle) {
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Allows each channel 3 either way, so 160 matches 157 to 163; alpha is not compared.
bool Near(const QColor& c, Color24 want) {
    return std::abs(c.red() - want.red) <= 3 && std::abs(c.green() - want.green) <= 3 &&
           std::abs(c.blue() - want.blue) <= 3;
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function and each data
// row. The scene is therefore shared by the whole run, while the window is new each time, so
// toggled flags, a moved camera or a running ride do not reach the next test.
class TestPreviewWindow : public QObject {
    Q_OBJECT

private:
    // Const, and so the baseline for the whole run: clicks change the flags held by the window and
    // the view, and scene_->tunnel still tells what the file said.
    std::shared_ptr<const PreviewScene> scene_;
    std::unique_ptr<PreviewWindow> window_;
    // Goes through window_, which is empty until init has run, so initTestCase must not call it.
    PreviewGlWidget* preview() const { return window_->View(); }

private slots:
    void initTestCase() {
        scene_ = TwinTunnels();
        // The tests loop up to kSegments and index the centre lines and flags with fixed segment
        // numbers. When this fails, Qt Test runs none of them.
        QCOMPARE(scene_->centreLines.size(), static_cast<std::size_t>(kSegments));
    }

    void init() {
        window_ = std::make_unique<PreviewWindow>();
        window_->resize(900, 600);
        window_->SetScene(scene_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        preview()->grabFramebuffer();  // drawn once
        // grabFramebuffer has drawn a frame by the time it returns, so this check comes after real
        // drawing and not before the first paint.
        QVERIFY2(preview()->Failure().isEmpty(), qPrintable(preview()->Failure()));
    }

    void cleanup() { window_.reset(); }

    void aClickAtASegmentsMidpointTogglesThatSegmentAndNoOther() {
        QSignalSpy toggled(window_.get(), &PreviewWindow::segmentToggled);
        const std::vector<bool> fromFile = scene_->tunnel;
        QCOMPARE(window_->TunnelFlags(), fromFile);
        for (int segment = 0; segment < kSegments; ++segment) {
            const QPointF at = MidpointOf(*preview(), segment);
            // Also stops the test when MidpointOf found no position, since (-1, -1) is never
            // inside the rect.
            QVERIFY(preview()->rect().contains(at.toPoint()));
            QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
            QCOMPARE(toggled.count(), 1);
            // takeFirst empties the spy as well as reading it, which lets the count be 1 again for
            // the next segment. The signal carries the segment and its new flag: segment 0,
            // tunnelled in the file, gives (0, false), and segment 6 gives (6, true).
            QCOMPARE(toggled.takeFirst(), (QList<QVariant>{segment, !fromFile[static_cast<std::size_t>(segment)]}));
            std::vector<bool> expected = fromFile;
            expected[static_cast<std::size_t>(segment)] = !expected[static_cast<std::size_t>(segment)];
            QCOMPARE(window_->TunnelFlags(), expected);
            QCOMPARE(preview()->TunnelFlags(), expected);

            // The second click undoes the first, so every segment starts from the file's flags and
            // the expected list differs from them in one place only.
            QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
            QCOMPARE(toggled.takeFirst().at(1).toBool(), fromFile[static_cast<std::size_t>(segment)]);
            QCOMPARE(window_->TunnelFlags(), fromFile);
        }
    }

    void theHighlightFollowsAClickAtOnce() {
        const int segment = 6;  // not tunnelled, in the open
        const QPoint at = MidpointOf(*preview(), segment).toPoint();
        // Widget coordinates serve as image coordinates here, which holds at a device pixel ratio
        // of 1. The colour before the click is checked first, so that the later match shows a
        // change.
        QVERIFY(Near(preview()->grabFramebuffer().pixelColor(at), SegmentLineStyleFor(segment, false, false).colour));
        QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, at);
        // Grabbing draws anew, so there is no paint event to wait for. Both styles of a tunnelled
        // segment are accepted, whatever the last argument of SegmentLineStyleFor.
        const QColor now = preview()->grabFramebuffer().pixelColor(at);
        QVERIFY2(Near(now, SegmentLineStyleFor(segment, true, false).colour) ||
                     Near(now, SegmentLineStyleFor(segment, true, true).colour),
                 qPrintable(now.name()));
        QVERIFY(window_->findChild<QLabel*>("tunnelsLabel")->text().contains("0-2,6,12-15"));
    }

    void aClickAwayFromTheTrackTogglesNothing() {
        QSignalSpy toggled(window_.get(), &PreviewWindow::segmentToggled);
        QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(toggled.count(), 0);
    }

    void dragsOrbitAndPanWithoutToggling() {
        QSignalSpy toggled(window_.get(), &PreviewWindow::segmentToggled);
        const QPoint start = MidpointOf(*preview(), 6).toPoint();
        const OrbitView before = preview()->Orbit();

        // The drag begins right on segment 6's line, where a press and release taken for a click
        // would toggle it.
        QTest::mousePress(preview(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(preview(), start + QPoint(60, 20));
        QTest::mouseRelease(preview(), Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 20));
        const OrbitView orbited = preview()->Orbit();
        QVERIFY(std::fabs(orbited.yaw - before.yaw) > 0.1);
        QVERIFY(std::fabs(orbited.pitch - before.pitch) > 0.05);
        QCOMPARE(orbited.distance, before.distance);

        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            // Read afresh for each button, because the pan with the right button has already moved
            // the target when the middle button's turn comes.
            const OrbitView was = preview()->Orbit();
            QTest::mousePress(preview(), button, Qt::NoModifier, start);
            QTest::mouseMove(preview(), start + QPoint(-30, 15));
            QTest::mouseRelease(preview(), button, Qt::NoModifier, start + QPoint(-30, 15));
            QVERIFY(Length(preview()->Orbit().target - was.target) > 0.5);
            QCOMPARE(preview()->Orbit().yaw, was.yaw);
        }
        // Covers all three drags, as the spy has been listening since before the first.
        QCOMPARE(toggled.count(), 0);
    }

    void theWheelZoomsAboutThePointUnderTheCursor() {
        const QPointF at = MidpointOf(*preview(), 9);
        const PreviewCamera camera = preview()->Camera();
        // The scene point under the cursor is taken before the zoom and projected again after it.
        // Zooming about the cursor means that it lands on the same pixel, here to within half a
        // pixel, which also leaves room for the rounding to float.
        const Vec3d point = PointUnderPixel(*scene_, camera, preview()->WidgetViewport(), at.x(), at.y(),
                                            preview()->Orbit().distance);
        const double distance = preview()->Orbit().distance;
        Wheel(preview(), at, 240);
        QVERIFY(preview()->Orbit().distance < distance * 0.8);
        const std::optional<QPointF> now =
            preview()->WidgetPosition(Vector3D{static_cast<float>(point.x), static_cast<float>(point.y),
                                               static_cast<float>(point.z)});
        QVERIFY(now.has_value());
        QVERIFY(std::hypot(now->x() - at.x(), now->y() - at.y()) < 0.5);
        Wheel(preview(), at, -240);
        // Two notches in and two out must cancel: the step out has to be the inverse of the step
        // in, or the distance would drift with each pair.
        QVERIFY(std::fabs(preview()->Orbit().distance - distance) < 1e-6 * distance);
    }

    void aRebuiltSceneKeepsTheClickedFlagsAndTheCamera() {
        QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, MidpointOf(*preview(), 6).toPoint());
        // Moves the camera off its first framing; otherwise a SetScene that framed the track again
        // could not be told from one that kept the camera.
        Wheel(preview(), QPointF(300, 200), 120);
        const OrbitView camera = preview()->Orbit();
        std::vector<bool> clicked = scene_->tunnel;
        clicked[6] = true;
        QCOMPARE(window_->TunnelFlags(), clicked);

        // The rebuild of the same track, as the owner of the build makes it.
        window_->SetScene(TwinTunnels());
        // The new scene has segment 6 untunnelled, as in the file, so flags taken from it would
        // lose the click.
        QCOMPARE(window_->TunnelFlags(), clicked);
        QCOMPARE(preview()->TunnelFlags(), clicked);
        QCOMPARE(preview()->Orbit().distance, camera.distance);

        // Back to the flags read from the file.
        window_->SetTunnelFlags(scene_->tunnel);
        QCOMPARE(preview()->TunnelFlags(), scene_->tunnel);

        // Another track: its own flags, framed afresh.
        const auto oval = std::make_shared<const PreviewScene>(testing::SampleTrackScene("oval.kvtrack"));
        window_->SetScene(oval);
        QCOMPARE(window_->TunnelFlags(), oval->tunnel);
        QVERIFY(preview()->Orbit().distance != camera.distance);
    }

    void theRideFollowsItsControlsAndKeys() {
        const RidePath& ride = scene_->ride;
        auto* rideBox = window_->findChild<QCheckBox*>("rideBox");
        auto* slider = window_->findChild<QSlider*>("rideSlider");
        auto* label = window_->findChild<QLabel*>("positionLabel");
        QVERIFY(rideBox && slider && label);
        // The slider counts tenths of the ride's unit of length: a ride of 123.4 gives a maximum
        // of 1234.
        QCOMPARE(slider->maximum(), static_cast<int>(std::lround(ride.Length() * 10)));

        rideBox->click();
        QVERIFY(preview()->Riding());
        const double segment5 = ride.SegmentStart(5);
        slider->setValue(static_cast<int>(std::lround(segment5 * 10)));
        // Rounding to tenths moves the position by at most 0.05: 43.27 becomes 433 on the slider
        // and 43.3 on the ride. Rounded down, it falls just short of segment 5, which is why the
        // label may still name the end of segment 4.
        QVERIFY(std::fabs(preview()->RideDistance() - segment5) <= 0.05);
        QVERIFY2(label->text().startsWith("Segment 5,") || label->text().startsWith("Segment 4, 99%"),
                 qPrintable(label->text()));

        // From 0.25 past the start of segment 5, Right adds 1, Shift+Right adds 10 and Left takes
        // 1 away: 1.25, 11.25, 10.25.
        preview()->SetRideDistance(segment5 + 0.25);
        QTest::keyClick(preview(), Qt::Key_Right);
        QCOMPARE(preview()->RideDistance(), segment5 + 1.25);
        QTest::keyClick(preview(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(preview()->RideDistance(), segment5 + 11.25);
        QTest::keyClick(preview(), Qt::Key_Left);
        QCOMPARE(preview()->RideDistance(), segment5 + 10.25);
        QTest::keyClick(preview(), Qt::Key_PageUp);
        // Page Up goes to the start of the segment the rider is in. PositionAt looks that segment
        // up, since 10.25 past the start of segment 5 may already be in a later one.
        QCOMPARE(preview()->RideDistance(), ride.SegmentStart(ride.PositionAt(segment5 + 10.25).segment));
        preview()->SetRideDistance(segment5 + 0.25);
        QTest::keyClick(preview(), Qt::Key_PageDown);
        QCOMPARE(preview()->RideDistance(), ride.SegmentStart(6));
        QCOMPARE(slider->value(), static_cast<int>(std::lround(ride.SegmentStart(6) * 10)));
        QTest::keyClick(preview(), Qt::Key_Home);
        // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero passes.
        QCOMPARE(preview()->RideDistance(), 0.0);
        QTest::keyClick(preview(), Qt::Key_Left);
        QCOMPARE(preview()->RideDistance(), ride.Length() - 1.0);  // round the lap

        // Playing moves on at the chosen speed until paused.
        window_->findChild<QComboBox*>("speedList")->setCurrentIndex(4);
        QCOMPARE(preview()->RideSpeed(), kRideSpeeds[4]);
        preview()->SetRideDistance(0.0);
        QTest::keyClick(preview(), Qt::Key_Space);
        QVERIFY(preview()->Playing());
        // QTRY_VERIFY keeps the event loop running while it waits, which lets the ride advance,
        // and gives up after five seconds by default.
        QTRY_VERIFY(preview()->RideDistance() > 2.0);
        QTest::keyClick(preview(), Qt::Key_Space);
        QVERIFY(!preview()->Playing());
        const double paused = preview()->RideDistance();
        // qWait runs the event loop too, so a ride that was still playing would move on in this
        // time.
        QTest::qWait(100);
        QCOMPARE(preview()->RideDistance(), paused);

        // "Fit" ends the ride.
        window_->findChild<QPushButton*>("fitButton")->click();
        QVERIFY(!preview()->Riding());
        QVERIFY(!rideBox->isChecked());
    }

    void spacePlaysWhicheverControlHasTheFocus() {
        // Space, F and R are the window's: they play, fit and ride whether the
        // view, a button, the ride box, the speed list or the slider has the
        // keyboard, and leave those controls as they were.
        window_->activateWindow();
        // Keyboard focus is given only in an active window; without this wait the focusWidget
        // check below could fail.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        for (const char* name : {"view", "fitButton", "rideBox", "playButton", "speedList", "rideSlider"}) {
            auto* control = window_->findChild<QWidget*>(name);
            QVERIFY2(control, name);
            control->setFocus();
            QCOMPARE(QApplication::focusWidget(), control);
            const bool riding = preview()->Riding();
            QTest::keyClick(control, Qt::Key_Space);
            QVERIFY2(preview()->Playing(), name);
            QTest::keyClick(control, Qt::Key_Space);
            QVERIFY2(!preview()->Playing(), name);
            // Space on a focused check box normally flips it, so the box is compared with the
            // view's own state.
            QCOMPARE(window_->findChild<QCheckBox*>("rideBox")->isChecked(), preview()->Riding());
            QVERIFY(riding || preview()->Riding());  // playing rides
            QTest::keyClick(control, Qt::Key_R);
            QVERIFY2(!preview()->Riding(), name);
            QTest::keyClick(control, Qt::Key_R);
            QVERIFY2(preview()->Riding(), name);
            // Ends the ride that R has just begun again, so the next control starts with the ride
            // off.
            QTest::keyClick(control, Qt::Key_F);
            QVERIFY2(!preview()->Riding(), name);
            // A focused combo box normally opens on Space and searches its entries by typed
            // letters, so R or F could have changed the speed.
            QCOMPARE(window_->findChild<QComboBox*>("speedList")->currentIndex(), kDefaultRideSpeed);
        }
    }

    void placedBesideTheDialogAndRemembered_data() {
        QTest::addColumn<QRect>("dialog");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("dialogMoves");
        // Room beside the dialog on a wide screen; on 1280 x 800 and 1280 x
        // 1024 none at half the height, so the dialog goes to the top and the
        // preview below it.
        QTest::newRow("wide screen") << QRect(640, 400, 640, 300) << QRect(0, 0, 1920, 1080) << false;
        // The dialog ends at y = 550 and leaves 250 below it, less than half of 800. Moved to the
        // top it leaves 500 before the gap.
        QTest::newRow("1280 x 800") << QRect(320, 250, 640, 300) << QRect(0, 0, 1280, 800) << true;
        QTest::newRow("1280 x 1024 below a panel") << QRect(320, 362, 640, 300) << QRect(0, 24, 1280, 1000) << true;
        // With 600 of 800 taken by the dialog, at most 200 less the gap is left, so the second,
        // weaker bound on the preview's height applies.
        QTest::newRow("a dialog as wide as the screen") << QRect(0, 100, 1280, 600) << QRect(0, 0, 1280, 800) << true;
    }

    void placedBesideTheDialogAndRemembered() {
        QFETCH(QRect, dialog);
        QFETCH(QRect, screen);
        QFETCH(bool, dialogMoves);
        const PreviewPlacement placed = PlacePreview(dialog, screen, std::nullopt);
        // dialogAt holds only a new top left corner, and the dialog keeps its size; without a
        // value it stays where it was.
        const QRect after = placed.dialogAt ? QRect(*placed.dialogAt, dialog.size()) : dialog;
        QCOMPARE(placed.dialogAt.has_value(), dialogMoves);
        QVERIFY(screen.contains(placed.preview));
        QVERIFY(screen.contains(after));
        QVERIFY(!placed.preview.intersects(after));
        // At least half the screen high, or what is left above or below the
        // dialog where even that does not fit.
        QVERIFY(placed.preview.height() >= std::min(screen.height() / 2, screen.height() - dialog.height() - kPreviewGap));
        QVERIFY(placed.preview.width() >= screen.width() / 4);
        // A remembered place is taken while it is on the screen and clear of
        // the dialog; else the preview is placed afresh.
        const QRect remembered(screen.right() - 500, screen.bottom() - 400, 480, 380);
        // Skipped where the two overlap, as for the dialog as wide as the screen: it is 600 high
        // and so covers y = 399, where the remembered place begins, wherever it stands on the 800.
        if (!remembered.intersects(after)) QCOMPARE(PlacePreview(after, screen, remembered).preview, remembered);
        // Adding 10 to all four edges shifts the dialog's rectangle without resizing it, so this
        // remembered place overlaps the dialog and must give the same result as none at all.
        QCOMPARE(PlacePreview(after, screen, after.adjusted(10, 10, 10, 10)).preview, PlacePreview(after, screen, {}).preview);
    }

    void aSideTooNarrowForTheControlsIsNotTaken() {
        // A large font on 1280 x 800: right of the moved dialog there are 352
        // pixels, less than the controls need; below it the preview is lower
        // than half the screen but wide enough.
        const QRect screen(0, 0, 1280, 800);
        const QRect dialog(180, 200, 920, 400);
        // The last argument is the room the controls need. The 352 pixels at the side would pass
        // the quarter of the screen's width, 320, that the test above asks for, so only this size
        // rules the side out.
        const PreviewPlacement placed = PlacePreview(dialog, screen, std::nullopt, QSize(500, 200));
        QVERIFY(placed.preview.width() >= 500);
        QVERIFY(screen.contains(placed.preview));
        const QRect after = placed.dialogAt ? QRect(*placed.dialogAt, dialog.size()) : dialog;
        QVERIFY(!placed.preview.intersects(after));
        QVERIFY(placed.preview.top() > after.bottom());
    }

    void laidOutAtTheUsersFont_data() {
        QTest::addColumn<int>("pixels");
        QTest::newRow("10 px") << 10;
        QTest::newRow("16 px") << 16;
        QTest::newRow("24 px") << 24;
    }

    void laidOutAtTheUsersFont() {
        QFETCH(int, pixels);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPixelSize(pixels);
        // Set before the window is built, and for the whole application; window_ was made by init
        // under the old font, hence a window of the test's own.
        QApplication::setFont(font);
        PreviewWindow window;
        window.SetScene(scene_);
        window.SetTunnelFlagsAsRead(scene_->tunnel);
        window.ToggleSegment(6);  // "Reset" comes alive, the line is at its longest
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList faults = testing::LayoutFaults(&window);
        // Put back before the check on the faults, because a failing QVERIFY2 returns at once and
        // would leave the font to the tests that follow.
        QApplication::setFont(before);
        QVERIFY2(faults.isEmpty(), qPrintable(testing::Faults(faults)));
    }

    void aClickPicksInTheRidersViewToo() {
        // Riding inside tunnel 12-15, the track ahead is segment 13's.
        QSignalSpy toggled(window_.get(), &PreviewWindow::segmentToggled);
        preview()->SetRiding(true);
        // The rider stands a fifth of the way into segment 13 and the click aims at the point
        // three quarters along its line, index 15 of 20, so the target lies ahead.
        preview()->SetRideDistance(scene_->ride.DistanceOf({13, 0.2}));
        const std::vector<Vector3D>& line = scene_->centreLines[13];
        const std::optional<QPointF> ahead = preview()->WidgetPosition(line[line.size() * 3 / 4]);
        QVERIFY(ahead.has_value());
        QVERIFY(preview()->rect().contains(ahead->toPoint()));
        QTest::mouseClick(preview(), Qt::LeftButton, Qt::NoModifier, ahead->toPoint());
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.takeFirst().at(0).toInt(), 13);
    }
};

// Makes the QApplication the widgets need and runs the private slots. The moc file is included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
