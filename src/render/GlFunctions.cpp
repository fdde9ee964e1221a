// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's OpenGL entry points loaded by name, and its programs.

#include "render/detail/GlFunctions.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ostravel::render_detail {

// Fills a table of OpenGL entry points through a caller's loader, reads version strings, and
// builds, deletes and feeds shader programs through that table. Load comes first, since the
// program functions call OpenGL only through the table they are given. It stops at the first name
// the loader returns null for, so after a failure the table may be partly filled. Building
// compiles both shaders, links them, and passes the driver's log back as the failure's text.
Status GlFunctions::Load(const GlLoader& load) {
    if (!load) return Status::Failure("no OpenGL loader");
#define OSTRAVEL_GL_LOAD(name, type)                                                              \
    name = reinterpret_cast<type>(load(#name));                                                   \
    if (name == nullptr)                                                                          \
        return Status::Failure("the OpenGL 3.3 core functions are not available (" #name " is missing)");
    OSTRAVEL_GL_FUNCTIONS(OSTRAVEL_GL_LOAD)
#undef OSTRAVEL_GL_LOAD
    return Status::Ok();
}

std::string GlVersion::Text() const {
    return std::to_string(major) + "." + std::to_string(minor) + (es ? " ES" : "");
}

// A null string gives a default GlVersion, and text without a readable "major.minor" gives 0.0.
GlVersion VersionOf(const char* versionString) {
    // "4.5 (Core Profile) Mesa 22.3.6", or "OpenGL ES 3.2 Mesa ..." for ES.
    GlVersion version;
    if (versionString == nullptr) return version;
    const char* text = versionString;
    static constexpr char kEs[] = "OpenGL ES";
    // sizeof counts the terminating zero, so one is taken off to compare and skip just the 9
    // visible characters.
    if (std::strncmp(text, kEs, sizeof kEs - 1) == 0) {
        version.es = true;
        text += sizeof kEs - 1;
        while (*text != '\0' && (*text < '0' || *text > '9')) ++text;
    }
    // Scanning ends after the second number: "4.5 (Core Profile) Mesa 22.3.6" gives 4 and 5, and
    // the driver's own version is not reached.
    if (std::sscanf(text, "%d.%d", &version.major, &version.minor) != 2) version.major = version.minor = 0;
    return version;
}

namespace {

// The compiler's or the linker's words, on one line.
std::string OneLine(std::vector<char> log) {
    std::string text(log.data());
    std::string out;
    bool space = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank) {
            // A blank is only remembered here and written before the next visible character, so
            // runs shrink to one space and none leads or trails: "a\n\n b\n" becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Returns a shader the caller must delete, or 0 with the reason in log; log is untouched on
// success.
GLuint Compile(const GlFunctions& f, GLenum kind, const char* source, std::string& log) {
    const GLuint shader = f.glCreateShader(kind);
    if (shader == 0) {
        log = "cannot make a shader";
        return 0;
    }
    f.glShaderSource(shader, 1, &source, nullptr);
    f.glCompileShader(shader);
    GLint compiled = GL_FALSE, length = 0;
    f.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    f.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // Zero-filled with a byte to spare, so the text is terminated even when the driver reports a
    // length of 0 and writes nothing.
    std::vector<char> words(static_cast<std::size_t>(std::max(length, 1)) + 1, '\0');
    f.glGetShaderInfoLog(shader, length, nullptr, words.data());
    log = OneLine(std::move(words));
    f.glDeleteShader(shader);
    return 0;
}

}  // namespace

// program is written only on success, and an id it already holds is overwritten without being
// deleted.
Status BuildProgram(const GlFunctions& f, GlProgram& program, const char* vertex, const char* fragment) {
    std::string log;
    const GLuint v = Compile(f, GL_VERTEX_SHADER, vertex, log);
    if (v == 0) return Status::Failure(log);
    const GLuint fr = Compile(f, GL_FRAGMENT_SHADER, fragment, log);
    if (fr == 0) {
        f.glDeleteShader(v);
        return Status::Failure(log);
    }
    const GLuint id = f.glCreateProgram();
    f.glAttachShader(id, v);
    f.glAttachShader(id, fr);
    f.glLinkProgram(id);
    // The program keeps what it was linked from.
    f.glDeleteShader(v);
    f.glDeleteShader(fr);
    GLint linked = GL_FALSE, length = 0;
    f.glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        f.glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> words(static_cast<std::size_t>(std::max(length, 1)) + 1, '\0');
        f.glGetProgramInfoLog(id, length, nullptr, words.data());
        // Also releases both shaders, which were marked for deletion above but stay attached until
        // the program goes.
        f.glDeleteProgram(id);
        return Status::Failure(OneLine(std::move(words)));
    }
    program.id = id;
    return Status::Ok();
}

void DeleteProgram(const GlFunctions& f, GlProgram& program) {
    if (program.id != 0) f.glDeleteProgram(program.id);
    // Zeroing the id makes a second call do nothing.
    program.id = 0;
}

// The glUniform calls act on the program in use, so p must be current. A name the linked program
// lacks has location -1, which OpenGL ignores silently.
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLint value) {
    f.glUniform1i(f.glGetUniformLocation(p.id, name), value);
}
// The value's type picks the overload, and must match the shader's: 1 goes to glUniform1i, 1.0f to
// glUniform1f.
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat value) {
    f.glUniform1f(f.glGetUniformLocation(p.id, name), value);
}
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y) {
    f.glUniform2f(f.glGetUniformLocation(p.id, name), x, y);
}
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y, GLfloat z) {
    f.glUniform3f(f.glGetUniformLocation(p.id, name), x, y, z);
}
void SetUniform(const GlFunctions& f, const GlProgram& p, const char* name, GLfloat x, GLfloat y, GLfloat z,
                GLfloat w) {
    f.glUniform4f(f.glGetUniformLocation(p.id, name), x, y, z, w);
}

}  // namespace ostravel::render_detail
