// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of the headless start: Windows always has a desktop to
// draw on, so the preview's application is an ordinary one and no headless
// EGL context is ever made (an offscreen picture's context is then Qt's
// own).
#include <QGuiApplication>

#include "render/OffscreenPreview.h"
#include "render/detail/HeadlessEgl.h"

namespace ostravel {

std::unique_ptr<QGuiApplication> CreatePreviewApplication(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}

namespace render_detail {
bool HeadlessEglContext::Make(std::unique_ptr<QOpenGLContext>&) { return false; }
void HeadlessEglContext::Destroy() {}
}  // namespace render_detail

}  // namespace ostravel
