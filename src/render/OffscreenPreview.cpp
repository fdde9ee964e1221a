#include "render/OffscreenPreview.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QtGui/qopenglcontext_platform.h>

// Without this the EGL headers pull in Xlib, whose macros (Status among
// them) clash with the program's names.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace ostravel {

const char kNoOpenGLContextText[] =
    "cannot make an OpenGL context for the preview: it needs a display; run it under xvfb-run "
    "(xvfb-run -a ostravel-cli preview ...)";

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

// Whether the EGL display eglfs will open can be initialised.
bool EglDisplayWorks() {
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    eglTerminate(display);
    return true;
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

struct OffscreenPreview::Context {
    std::unique_ptr<QOpenGLContext> context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    // A context made with EGL directly; Qt's wrapper does not own it.
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;

    ~Context() {
        if (context) context->doneCurrent();
        framebuffer.reset();
        context.reset();
        if (eglContext != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay, eglContext);
    }

    // An OpenGL 3.3 core context on the EGL display the eglfs platform uses,
    // with no surface of its own: the pictures are drawn into framebuffers.
    bool MakeEglContext() {
        eglDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (eglDisplay == EGL_NO_DISPLAY || !eglInitialize(eglDisplay, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
            return false;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                           EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &configs) || configs < 1) return false;
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, contextAttributes);
        if (eglContext == EGL_NO_CONTEXT) return false;
        context.reset(QNativeInterface::QEGLContext::fromNative(eglContext, eglDisplay));
        return context != nullptr;
    }

    bool MakeQtContext() {
        context = std::make_unique<QOpenGLContext>();
        // The framebuffer holds the samples; the context needs none.
        context->setFormat(PreviewSurfaceFormat(0));
        return context->create();
    }
};

Status OffscreenPreview::Create(std::unique_ptr<OffscreenPreview>& preview, Viewport size, int samples) {
    if (QGuiApplication::instance() == nullptr) return Status::Failure("the preview needs a QGuiApplication");
    std::unique_ptr<OffscreenPreview> made(new OffscreenPreview);
    made->size_ = size;
    made->context_ = std::make_unique<Context>();
    Context& c = *made->context_;
    const bool eglfs = QGuiApplication::platformName() == QLatin1String("eglfs");
    if (!(eglfs && c.MakeEglContext()) && !c.MakeQtContext()) return Status::Failure(kNoOpenGLContextText);
    c.surface.setFormat(c.context->format());
    c.surface.create();
    if (!c.surface.isValid() || !c.context->makeCurrent(&c.surface)) return Status::Failure(kNoOpenGLContextText);

    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(samples);
    c.framebuffer = std::make_unique<QOpenGLFramebufferObject>(size.width, size.height, format);
    if (!c.framebuffer->isValid())
        return Status::Failure("cannot make a framebuffer of " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " pixels for the preview");
    if (Status ready = made->renderer_.Initialize(); !ready) return ready;
    preview = std::move(made);
    return Status::Ok();
}

OffscreenPreview::~OffscreenPreview() {
    if (context_ && context_->context && context_->context->makeCurrent(&context_->surface)) renderer_.Release();
}

void OffscreenPreview::Upload(const PreviewScene& scene) {
    context_->context->makeCurrent(&context_->surface);
    renderer_.Upload(scene);
}

void OffscreenPreview::Draw(const PreviewCamera& camera) {
    context_->context->makeCurrent(&context_->surface);
    context_->framebuffer->bind();
    renderer_.Render(camera, size_);
}

void OffscreenPreview::Finish() { context_->context->functions()->glFinish(); }

QImage OffscreenPreview::Picture() {
    context_->context->makeCurrent(&context_->surface);
    return context_->framebuffer->toImage().convertToFormat(QImage::Format_RGB32);
}

std::string OffscreenPreview::Description() const {
    QOpenGLFunctions* f = context_->context->functions();
    const auto text = [&](GLenum name) {
        const GLubyte* s = f->glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

Status RenderPreviewImage(QImage& image, const PreviewScene& scene, const PreviewView& view, Viewport size,
                          const PreviewStyle& style) {
    std::unique_ptr<OffscreenPreview> preview;
    if (Status made = OffscreenPreview::Create(preview, size); !made) return made;
    preview->Renderer().SetStyle(style);
    preview->Upload(scene);
    preview->Draw(CameraForView(scene, view, size));
    image = preview->Picture();
    return Status::Ok();
}

}  // namespace ostravel
