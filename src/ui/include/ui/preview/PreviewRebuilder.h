#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewScene.h"
#include "shape/TunnelShape.h"
#include "trace/TraceTrack.h"
#include "trackio/TrackModel.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

// What one build of the preview needs. The build owns it (the shape and
// the traced paths are shared between builds, never changed), so that it
// can run on another thread while the user goes on changing the dialog.
struct PreviewBuildInput {
    std::shared_ptr<const TunnelShape> shape;
    std::shared_ptr<const std::vector<SegmentPath>> segmentPaths;
    std::shared_ptr<const TrackModel> model;  // with the tunnel flags of this build
    TunnelSettings settings;
};

// The preview of a build: the mesh in memory as BuildTunnelMesh makes it,
// on its track. Nothing is written.
std::shared_ptr<const PreviewScene> BuildPreviewScene(const PreviewBuildInput& input);

using PreviewBuildFunction = std::function<std::shared_ptr<const PreviewScene>(const PreviewBuildInput&)>;

// Builds preview scenes in the background, one at a time, and hands each
// one over on the thread that asked for it. Only the newest request counts:
// a request made while a build runs waits, replacing any request that was
// waiting before it (which is never built), and the running build's scene is
// dropped when a newer request is waiting for it to end.
class PreviewRebuilder : public QObject {
    Q_OBJECT

public:
    explicit PreviewRebuilder(QObject* parent = nullptr, PreviewBuildFunction build = BuildPreviewScene);
    ~PreviewRebuilder() override;

    void Request(PreviewBuildInput input);
    // A build is running or waiting.
    bool Busy() const { return running_; }

signals:
    // The scene of the newest request.
    void sceneReady(std::shared_ptr<const PreviewScene> scene);

private:
    void Start(PreviewBuildInput input);
    void Finished();

    PreviewBuildFunction build_;
    QFutureWatcher<std::shared_ptr<const PreviewScene>> watcher_;
    std::optional<PreviewBuildInput> waiting_;
    bool running_ = false;
};

}  // namespace ostravel
