/*
 * Expands one function list twice, first to define a null pointer per GL entry point, then to fill
 * each pointer in Load.
 */
#include "backends/sdl_gl/GlFunctions.h"

#include <string>

namespace kovra::gl {

#define KOVRA_GL_FN(type, name) type name = nullptr;
#include "backends/sdl_gl/GlFunctionList.h"
#undef KOVRA_GL_FN

// Stops at the first missing function, leaving the pointers after it unset, so nothing may be
// drawn after a false result.
bool Load(void* (*getProc)(const char* name), const char** missing) {
#define KOVRA_GL_FN(type, name)                         \
    name = reinterpret_cast<type>(getProc("gl" #name)); \
    if (!name) {                                        \
        if (missing) *missing = "gl" #name;             \
        return false;                                   \
    }
#include "backends/sdl_gl/GlFunctionList.h"
#undef KOVRA_GL_FN
    return true;
}

}  // namespace kovra::gl
