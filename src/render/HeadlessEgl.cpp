// SPDX-License-Identifier: GPL-3.0-or-later
// The headless start of preview pictures, on POSIX systems: Qt's eglfs
// platform over Mesa's surfaceless EGL, and OpenGL contexts made on its
// display with EGL directly.

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGui/qopenglcontext_platform.h>

#include "render/OffscreenPreview.h"
#include "render/detail/HeadlessEgl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace ostravel {

namespace {

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void SetIfUnset(const char* name, const char* value) {
    if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

// The headless platform reports, as it starts, that it found no screen and,
// for every context, that it renders in software; every platform may report
// that it made up a runtime folder (XDG_RUNTIME_DIR unset, as for root under
// xvfb-run). None of it matters for a picture, and a program that fails
// should say why in its own one line.
void QuietPreviewPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("eglconvenience: Could not query screen info")) ||
                                 message.startsWith(QLatin1String("Running on a software rasterizer")) ||
                                 message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Whether the EGL display eglfs will open can be initialised. It is left
// initialised for the platform, which would otherwise load the driver again.
bool EglDisplayWorks() {
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr);
}

}  // namespace

std::unique_ptr<QGuiApplication> CreatePreviewApplication(int& argc, char** argv) {
    qInstallMessageHandler(QuietPreviewPlatform);
    if (HasDisplay() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return std::make_unique<QGuiApplication>(argc, argv);

    // eglfs over Mesa's surfaceless EGL. Both the platform and Qt's default
    // X11 one end the program when they cannot start, so without a working
    // EGL display the application runs on the offscreen platform, where no
    // context can be made and OffscreenPreview::Create says so.
    SetIfUnset("EGL_PLATFORM", "surfaceless");
    if (!EglDisplayWorks()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    // The platform's screen is a framebuffer device; /dev/null stands in for
    // one (it only asks the device for the screen's size, which the sizes
    // given here answer), and it reads no input.
    qputenv("QT_QPA_PLATFORM", "eglfs");
    SetIfUnset("QT_QPA_EGLFS_INTEGRATION", "none");
    SetIfUnset("QT_QPA_EGLFS_FB", "/dev/null");
    SetIfUnset("QT_QPA_EGLFS_WIDTH", "1920");
    SetIfUnset("QT_QPA_EGLFS_HEIGHT", "1080");
    SetIfUnset("QT_QPA_EGLFS_PHYSICAL_WIDTH", "508");
    SetIfUnset("QT_QPA_EGLFS_PHYSICAL_HEIGHT", "286");
    SetIfUnset("QT_QPA_EGLFS_DISABLE_INPUT", "1");

    // On a text console eglfs would take the terminal over (keyboard off,
    // cursor hidden, its own signal handlers) when standard input is that
    // terminal; a picture needs none of it, so while the platform starts its
    // standard input is /dev/null.
    const int savedInput = ::dup(STDIN_FILENO);
    const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool swapped = savedInput >= 0 && nullInput >= 0 && ::dup2(nullInput, STDIN_FILENO) >= 0;
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    if (swapped) ::dup2(savedInput, STDIN_FILENO);
    if (nullInput >= 0) ::close(nullInput);
    if (savedInput >= 0) ::close(savedInput);
    return app;
}


namespace render_detail {

bool HeadlessEglContext::Make(std::unique_ptr<QOpenGLContext>& context) {
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    handle = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (handle == EGL_NO_CONTEXT) return false;
    context.reset(QNativeInterface::QEGLContext::fromNative(handle, display));
    return context != nullptr;
}

void HeadlessEglContext::Destroy() {
    if (handle != EGL_NO_CONTEXT) eglDestroyContext(display, handle);
    handle = EGL_NO_CONTEXT;
}

}  // namespace render_detail
}  // namespace ostravel
