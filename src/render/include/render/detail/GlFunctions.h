#pragma once

// The OpenGL 3.3 core entry points the preview draws with, loaded by name
// from whatever context it is given (the loader of PreviewRenderer.h), and
// the few objects it makes of them: programs, buffers. Internal to the
// render module: its files alone include the OpenGL header, so that the
// module's own headers go with any other OpenGL header a program uses.

// On Windows the header would include windows.h only for its calling
// convention, and with it macros such as near and far.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#endif
#include <GL/glcorearb.h>

#include <string>

#include "fileio/Status.h"
#include "render/PreviewRenderer.h"

namespace ostravel::render_detail {

// Every entry point, once: name and type.
#define OSTRAVEL_GL_FUNCTIONS(X)                                                    \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                      \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                        \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                            \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                  \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                          \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                  \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                              \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                            \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                      \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                    \
    X(glClear, PFNGLCLEARPROC)                                                      \
    X(glClearDepth, PFNGLCLEARDEPTHPROC)                                            \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                        \
    X(glColorMask, PFNGLCOLORMASKPROC)                                              \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                      \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                              \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                      \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                        \
    X(glCullFace, PFNGLCULLFACEPROC)                                                \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                      \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                            \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                      \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                          \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                        \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                    \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                            \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                              \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                              \
    X(glDisable, PFNGLDISABLEPROC)                                                  \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                            \
    X(glEnable, PFNGLENABLEPROC)                                                    \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                  \
    X(glFinish, PFNGLFINISHPROC)                                                    \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                  \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                        \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                              \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                            \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                  \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                          \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                  \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                    \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                              \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                        \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                          \
    X(glGetString, PFNGLGETSTRINGPROC)                                              \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                            \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                          \
    X(glMultiDrawElements, PFNGLMULTIDRAWELEMENTSPROC)                              \
    X(glMultiDrawElementsBaseVertex, PFNGLMULTIDRAWELEMENTSBASEVERTEXPROC)          \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                          \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                            \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)    \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                        \
    X(glStencilFunc, PFNGLSTENCILFUNCPROC)                                          \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                          \
    X(glStencilOp, PFNGLSTENCILOPPROC)                                              \
    X(glTexBuffer, PFNGLTEXBUFFERPROC)                                              \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                            \
    X(glTexImage2DMultisample, PFNGLTEXIMAGE2DMULTISAMPLEPROC)                      \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                      \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                                              \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                              \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                              \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                                              \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                                              \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                            \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                    \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                        \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                          \
    X(glViewport, PFNGLVIEWPORTPROC)

struct GlFunctions {
#define OSTRAVEL_GL_MEMBER(name, type) type name = nullptr;
    OSTRAVEL_GL_FUNCTIONS(OSTRAVEL_GL_MEMBER)
#undef OSTRAVEL_GL_MEMBER

    // Loads every entry point; fails with the first one the context lacks.
    Status Load(const GlLoader& load);
};

// What the current context's OpenGL reports as its version: "3.3", "4.5",
// "3.2 ES"; whether it is OpenGL 3.3 or later and not OpenGL ES.
struct GlVersion {
    int major = 0, minor = 0;
    bool es = false;
    bool Enough() const { return !es && (major > 3 || (major == 3 && minor >= 3)); }
    std::string Text() const;
};
GlVersion VersionOf(const char* versionString);

// A linked program of a vertex and a fragment shader; 0 until built.
struct GlProgram {
    GLuint id = 0;
};
// Builds a program; fails with what the compiler or the linker says.
Status BuildProgram(const GlFunctions& f, GlProgram& program, const char* vertex, const char* fragment);
void DeleteProgram(const GlFunctions& f, GlProgram& program);

// The uniforms of the program in use, by name.
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLint value);
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat value);
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y);
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y, GLfloat z);
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y, GLfloat z,
                GLfloat w);

// A buffer object bound to one target.
struct GlBuffer {
    GLenum target = GL_ARRAY_BUFFER;
    GLuint id = 0;
    explicit GlBuffer(GLenum bufferTarget = GL_ARRAY_BUFFER) : target(bufferTarget) {}
    void Create(const GlFunctions& f) {
        if (id == 0) f.glGenBuffers(1, &id);
    }
    void Bind(const GlFunctions& f) const { f.glBindBuffer(target, id); }
    void Unbind(const GlFunctions& f) const { f.glBindBuffer(target, 0); }
    // Storage for bytes, filled from data (nothing when null); the buffer
    // must be bound.
    void Allocate(const GlFunctions& f, const void* data, std::size_t bytes) const {
        f.glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    }
    // Writes into the buffer bound to the target now.
    void Write(const GlFunctions& f, std::size_t offset, const void* data, std::size_t bytes) const {
        f.glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    }
    void Delete(const GlFunctions& f) {
        if (id != 0) f.glDeleteBuffers(1, &id);
        id = 0;
    }
};

inline void DeleteVertexArray(const GlFunctions& f, GLuint& vao) {
    if (vao != 0) f.glDeleteVertexArrays(1, &vao);
    vao = 0;
}

}  // namespace ostravel::render_detail
