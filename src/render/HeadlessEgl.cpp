// SPDX-License-Identifier: GPL-3.0-or-later
// OpenGL contexts for preview pictures without a window system, made with
// EGL directly: no toolkit, no display, no surface.

#include "render/detail/HeadlessEgl.h"

#include <cstring>

namespace ostravel::render_detail {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Makes an OpenGL 3.3 core context through EGL with no window and no surface, so drawing has to go
// into framebuffer objects. Make takes an initialised display, or the one of the context it is to
// share objects with, checks that it can work without a surface, creates the context and leaves it
// current on the calling thread. Destroy empties both handles, which the other methods read as
// having no context. The display itself is not terminated, since EGL gives the same one to other
// users in the process.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Whether a space-separated extension list names an extension.
bool Lists(const char* extensions, const char* name) {
    if (extensions == nullptr) return false;
    const std::size_t length = std::strlen(name);
    // A hit inside a longer name does not count: looking for "EGL_A" in "EGL_A_B EGL_A", the first
    // hit is followed by '_' and is passed over, the second ends the string and counts.
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// An initialised display: Mesa's surfaceless platform where the EGL offers
// it, which draws without any window system (the environment's display,
// if any, is not needed), else EGL's default display.
EGLDisplay OpenDisplay() {
    // Without a display this asks for the client extensions; an EGL that has none to tell returns
    // null, which Lists takes as not offered.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (Lists(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
        const auto get = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get != nullptr) {
            const EGLDisplay display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
        }
    }
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

}  // namespace

bool HeadlessEglContext::Make(const HeadlessEglContext* share) {
    // A second Make does not leak the first context, and a failed one leaves the object empty.
    Destroy();
    const EGLDisplay display = share ? share->display_ : OpenDisplay();
    // The bound API is a setting of each thread and starts as OpenGL ES, so it is set here, on the
    // thread that creates the context.
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return false;
    // Drawing without a surface needs this extension; every Mesa has it.
    if (!Lists(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, kPreviewDepthBits, EGL_STENCIL_SIZE, kPreviewStencilBits,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // EGL reports success even when no configuration matches, hence the count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    const EGLContext handle =
        eglCreateContext(display, config, share ? share->handle_ : EGL_NO_CONTEXT, contextAttributes);
    if (handle == EGL_NO_CONTEXT) return false;
    // MakeCurrent reads both fields, so they are set before it is known to work and cleared again
    // by Destroy if it fails.
    display_ = display;
    handle_ = handle;
    if (MakeCurrent()) return true;
    Destroy();
    return false;
}

bool HeadlessEglContext::MakeCurrent() const {
    return handle_ != EGL_NO_CONTEXT && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, handle_);
}

void HeadlessEglContext::Release() const {
    // A context can be current on one thread at a time, so it is let go here before another thread
    // takes it.
    if (display_ != EGL_NO_DISPLAY) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HeadlessEglContext::Destroy() {
    if (handle_ != EGL_NO_CONTEXT) {
        // EGL puts off destroying a context while it is current.
        if (eglGetCurrentContext() == handle_) Release();
        eglDestroyContext(display_, handle_);
    }
    handle_ = EGL_NO_CONTEXT;
    display_ = EGL_NO_DISPLAY;
}

GlProc HeadlessEglContext::Load(const char* name) { return eglGetProcAddress(name); }

}  // namespace ostravel::render_detail
