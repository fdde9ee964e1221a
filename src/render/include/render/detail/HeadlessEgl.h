#pragma once

// An OpenGL 3.3 core context made with EGL directly, on the EGL display of
// the headless platform (HeadlessEgl.cpp, POSIX only), with no surface of
// its own: the pictures are drawn into framebuffers. Qt's wrapper of it
// does not own it. Internal to the render module.

#include <QOpenGLContext>

#include <memory>

// Without this the EGL headers pull in Xlib, whose macros (Status among
// them) clash with the program's names.
#ifndef _WIN32
#define EGL_NO_X11
#include <EGL/egl.h>
#endif

namespace ostravel::render_detail {

struct HeadlessEglContext {
#ifndef _WIN32
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext handle = EGL_NO_CONTEXT;
#endif

    // Makes the context and Qt's wrapper of it in context.
    bool Make(std::unique_ptr<QOpenGLContext>& context);
    void Destroy();
};

}  // namespace ostravel::render_detail
