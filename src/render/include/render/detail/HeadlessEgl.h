#pragma once

// An OpenGL 3.3 core context made with EGL directly, without a window
// system: on Mesa's surfaceless platform where EGL offers it (it needs no
// display, and its software renderer no GPU either), else on EGL's default
// display. It has no surface of its own: the pictures are drawn into
// framebuffers. POSIX only (HeadlessEgl.cpp). Internal to the render module.

// Without this the EGL headers pull in Xlib, whose macros (Status among
// them) clash with the program's names.
#define EGL_NO_X11
#include <EGL/egl.h>

#include "render/PreviewRenderer.h"

namespace ostravel::render_detail {

class HeadlessEglContext {
public:
    HeadlessEglContext() = default;
    ~HeadlessEglContext() { Destroy(); }
    HeadlessEglContext(const HeadlessEglContext&) = delete;
    HeadlessEglContext& operator=(const HeadlessEglContext&) = delete;

    // Makes the context and makes it current on the calling thread; with
    // share, one that shares share's objects (textures, buffers, programs).
    bool Make(const HeadlessEglContext* share = nullptr);
    bool MakeCurrent() const;
    // Leaves the calling thread without a current context, so that another
    // thread can take this one.
    void Release() const;
    void Destroy();

    // The entry points of the context current on the calling thread.
    static GlProc Load(const char* name);

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext handle_ = EGL_NO_CONTEXT;
};

}  // namespace ostravel::render_detail
