#include "ui/preview/PreviewRebuilder.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "mesh/MeshScene.h"
#include "preview/PreviewDetail.h"
#include "textures/PreviewTextures.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {

std::shared_ptr<const PreviewScene> BuildPreviewScene(const PreviewBuildInput& input) {
    MeshScene mesh;
    BuildTunnelMesh(mesh, *input.shape, *input.model, *input.segmentPaths, input.settings);
    // The textures are read from where the user picked them; far views draw
    // the pieces of the tunnel coarser.
    const PreviewSweepSource source{*input.shape, input.settings};
    return std::make_shared<const PreviewScene>(
        MakePreviewScene(std::move(mesh), *input.segmentPaths, *input.model,
                         {input.settings.texturePath, input.settings.innerTexturePath}, ReadPreviewPicture, &source));
}

PreviewRebuilder::PreviewRebuilder(QObject* parent, PreviewBuildFunction build)
    : QObject(parent), build_(std::move(build)) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &PreviewRebuilder::Finished);
}

// A build still running goes on to its end on the pool's thread, with the
// input it owns; its scene is dropped with the watcher.
PreviewRebuilder::~PreviewRebuilder() = default;

void PreviewRebuilder::Request(PreviewBuildInput input) {
    if (running_) {
        waiting_ = std::move(input);
        return;
    }
    Start(std::move(input));
}

void PreviewRebuilder::Start(PreviewBuildInput input) {
    running_ = true;
    watcher_.setFuture(QtConcurrent::run([build = build_, input = std::move(input)] { return build(input); }));
}

void PreviewRebuilder::Finished() {
    if (waiting_) {
        // Superseded while it ran: the newer request is built instead.
        PreviewBuildInput next = std::move(*waiting_);
        waiting_.reset();
        Start(std::move(next));
        return;
    }
    running_ = false;
    std::shared_ptr<const PreviewScene> scene = watcher_.result();
    emit sceneReady(std::move(scene));
}

}  // namespace ostravel
