// The preview's background rebuilds: a lone request is built and handed
// over; requests made while a build runs keep only the newest, the ones
// between are never built and the running build's scene is dropped; a
// real build of a sample track gives the scene of its settings and flags.

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tunnel/OpenTrack.h"
#include "ui/main/AppState.h"
#include "tunnel/TunnelSelection.h"
#include "ui/preview/PreviewRebuilder.h"

using namespace ostravel;

namespace {

// A build that waits until the test lets it go, and tells which requests
// it built. A request is told by its transparency; its scene carries it as
// the grid's spacing.
class GatedBuild {
public:
    PreviewBuildFunction Function() {
        return [this](const PreviewBuildInput& input) {
            std::unique_lock lock(mutex_);
            started_.push_back(input.settings.transparency);
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_ > 0; });
            --open_;
            auto scene = std::make_shared<PreviewScene>();
            scene->grid.spacing = input.settings.transparency;
            return std::shared_ptr<const PreviewScene>(std::move(scene));
        };
    }
    // Lets one waiting build (or the next one to start) finish.
    void Release() {
        std::lock_guard lock(mutex_);
        ++open_;
        changed_.notify_all();
    }
    bool WaitForStarts(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= count; });
    }
    std::vector<int> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    int open_ = 0;
};

PreviewBuildInput Numbered(int number) {
    PreviewBuildInput input;
    input.settings.transparency = static_cast<std::int16_t>(number);
    return input;
}

std::vector<int> Delivered(const QSignalSpy& spy) {
    std::vector<int> numbers;
    for (const QList<QVariant>& signal : spy)
        numbers.push_back(static_cast<int>(
            signal.at(0).value<std::shared_ptr<const PreviewScene>>()->grid.spacing));
    return numbers;
}

}  // namespace

class TestPreviewRebuilder : public QObject {
    Q_OBJECT

private slots:
    void aLoneRequestIsBuiltAndHandedOver() {
        GatedBuild gate;
        PreviewRebuilder rebuilder(nullptr, gate.Function());
        QSignalSpy ready(&rebuilder, &PreviewRebuilder::sceneReady);
        rebuilder.Request(Numbered(1));
        QVERIFY(rebuilder.Busy());
        gate.Release();
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(Delivered(ready), std::vector<int>{1});
        QVERIFY(!rebuilder.Busy());
    }

    void requestsWhileABuildRunsKeepOnlyTheNewest() {
        GatedBuild gate;
        PreviewRebuilder rebuilder(nullptr, gate.Function());
        QSignalSpy ready(&rebuilder, &PreviewRebuilder::sceneReady);
        rebuilder.Request(Numbered(1));
        QVERIFY(gate.WaitForStarts(1));
        rebuilder.Request(Numbered(2));
        rebuilder.Request(Numbered(3));
        rebuilder.Request(Numbered(4));
        gate.Release();  // build 1 ends, superseded
        QTRY_COMPARE(gate.Started().size(), std::size_t{2});  // its end is heard through the event loop
        QCOMPARE(gate.Started(), (std::vector<int>{1, 4}));
        QCOMPARE(ready.count(), 0);
        gate.Release();
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(Delivered(ready), std::vector<int>{4});
        QCOMPARE(gate.Started(), (std::vector<int>{1, 4}));

        // Once idle, the next request is built at once.
        rebuilder.Request(Numbered(5));
        gate.Release();
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(Delivered(ready), (std::vector<int>{4, 5}));
    }

    void aRebuilderGoneBeforeItsBuildEndsHandsNothingOver() {
        GatedBuild gate;
        auto rebuilder = std::make_unique<PreviewRebuilder>(nullptr, gate.Function());
        int delivered = 0;
        connect(rebuilder.get(), &PreviewRebuilder::sceneReady, this, [&] { ++delivered; });
        rebuilder->Request(Numbered(1));
        QVERIFY(gate.WaitForStarts(1));
        rebuilder.reset();
        gate.Release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
    }

    void theRealBuildMakesTheSceneOfItsSettingsAndFlags() {
        AppState state;
        LoadPreShape(state.tunnelShape, kPreShapeBox);
        QVERIFY(OpenTrackForBuild(state, std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack"));
        auto model = std::make_shared<TrackModel>(state.trackModel);
        SegmentSelection flags;
        QVERIFY(ParseSegmentList(flags, "6", SegmentsOf(*model)));
        ApplyTunnelSelection(*model, flags);
        PreviewBuildInput input{std::make_shared<const TunnelShape>(state.tunnelShape),
                                std::make_shared<const std::vector<SegmentPath>>(state.segmentPaths), model,
                                MakeTunnelSettings(JoinColour(10, 20, 30), 0, 40, 50, true, true, true, false, "")};

        PreviewRebuilder rebuilder;
        QSignalSpy ready(&rebuilder, &PreviewRebuilder::sceneReady);
        rebuilder.Request(input);
        QTRY_COMPARE(ready.count(), 1);
        const auto scene = ready.at(0).at(0).value<std::shared_ptr<const PreviewScene>>();
        QCOMPARE(scene->tunnel, flags);
        QCOMPARE(scene->mesh.materials.size(), std::size_t{2});
        QCOMPARE(scene->mesh.materials[0].diffuse.blue, std::uint8_t{30});
        QCOMPARE(scene->mesh.materials[0].transparency, std::int16_t{40});
        QVERIFY(!scene->mesh.objects.empty());
        QCOMPARE(scene->centreLines.size(), state.segmentPaths.size());
    }

    void theRealBuildShowsTheTexturePickedWhereverItIs() {
        // The mesh names the texture by its file name only; the preview
        // reads it from where the user picked it. Without smoothing or a
        // texture every object is drawn from its lists, as before.
        AppState state;
        LoadPreShape(state.tunnelShape, kPreShapeRounded);
        QVERIFY(OpenTrackForBuild(state, std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack"));
        const auto build = [&](bool looks) {
            TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 2, 0, 50, true, true, true, false, "");
            if (looks) {
                settings.smoothWalls = true;
                settings.smoothAngleDegrees = 50.0;
                settings.texturePath = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png";
            }
            return BuildPreviewScene({std::make_shared<const TunnelShape>(state.tunnelShape),
                                      std::make_shared<const std::vector<SegmentPath>>(state.segmentPaths),
                                      std::make_shared<const TrackModel>(state.trackModel), settings});
        };
        const auto plain = build(false);
        for (const auto& texture : plain->textures) QVERIFY(!texture);
        for (const PreviewSurface& surface : plain->surfaces) QVERIFY(surface.Empty());

        const auto looks = build(true);
        QCOMPARE(looks->textures.size(), std::size_t{2});
        for (const auto& texture : looks->textures) {
            QVERIFY(texture);
            QCOMPARE(QSize(texture->width, texture->height), QSize(256, 256));
        }
        QVERIFY(!looks->surfaces.empty());
        for (const PreviewSurface& surface : looks->surfaces) {
            QVERIFY(!surface.Empty());
            QVERIFY(surface.mapped);
        }
    }
};

QTEST_MAIN(TestPreviewRebuilder)
#include "test_preview_rebuilder.moc"
