/*
 * Builds a GL program from a vertex and a fragment source: each text is adapted to the context and
 * compiled, then the pair is linked. Build drops the previous program first and sets program_ only
 * after a successful link, so zero means there is nothing to draw with. The GL entry points must
 * be loaded before Build runs.
 */
#include "backends/sdl_gl/GlProgram.h"

#include <string>

#include "backends/sdl_gl/GlFunctions.h"
#include "platform/log.h"

namespace kovra {
namespace {

// The shaders are written for GLSL 3.30 core. On an OpenGL ES 3 context (WebGL2) the same text
// compiles as GLSL ES 3.00 once its version line says so and default precisions are given.
std::string ForContext(const char* source) {
    // Asked once, at the first compile, and kept for the process, so a context must be current by
    // then.
    static const bool es = [] {
        const char* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
        return version && std::string_view(version).starts_with("OpenGL ES");
    }();
    std::string text = source;
    constexpr std::string_view DESKTOP = "#version 330 core";
    if (!es || !text.starts_with(DESKTOP)) return text;
    // The header ends without a line break because the rest of the source starts with the one that
    // followed its version line.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;" +
           text.substr(DESKTOP.size());
}

GLuint Compile(std::string_view label, GLenum kind, const char* source) {
    GLuint s = gl::CreateShader(kind);
    const std::string text = ForContext(source);
    const char* chars = text.c_str();
    gl::ShaderSource(s, 1, &chars, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        gl::GetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::Error("Renderer: shader " + std::string(label) + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + info);
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() { Release(); }

void GlProgram::Release() {
    // The function pointer is null if GL was never loaded, and the destructor still runs then.
    if (program_ && gl::DeleteProgram) gl::DeleteProgram(program_);
    program_ = 0;
}

bool GlProgram::Build(std::string_view label, const char* vertexSource, const char* fragmentSource) {
    Release();
    GLuint vs = Compile(label, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(label, GL_FRAGMENT_SHADER, fragmentSource);
    // Tested after both compiles, so one run logs the errors of both stages.
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        if (fs) gl::DeleteShader(fs);
        return false;
    }
    GLuint p = gl::CreateProgram();
    gl::AttachShader(p, vs);
    gl::AttachShader(p, fs);
    gl::LinkProgram(p);
    // GL only marks an attached shader for deletion; it goes when the program does.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        gl::GetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::Error("Renderer: shader " + std::string(label) + " does not link: " + info);
        gl::DeleteProgram(p);
        return false;
    }
    program_ = p;
    return true;
}

// GL ignores writes to location -1, so a uniform that the linker dropped needs no check by the
// caller.
int GlProgram::Uniform(const char* name) const { return program_ ? gl::GetUniformLocation(program_, name) : -1; }

void GlProgram::Use() const { gl::UseProgram(program_); }

}  // namespace kovra
