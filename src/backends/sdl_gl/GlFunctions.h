// OpenGL 3.3 core entry points as pointers in namespace kovra::gl, loaded through SDL after the
// window frontend makes its context current. Only this backend includes it. Main thread only
// (the one GL context lives there).
#pragma once

#include <GL/glcorearb.h>

namespace kovra::gl {

#define KOVRA_GL_FN(type, name) extern type name;
#include "backends/sdl_gl/GlFunctionList.h"
#undef KOVRA_GL_FN

// Loads every entry point with `getProc` (SDL_GL_GetProcAddress). False, naming the first
// missing one in `missing`, when the context lacks any of them.
bool Load(void* (*getProc)(const char* name), const char** missing);

}  // namespace kovra::gl
