/*
 * Defines the pointers that gl.h declares and fills them through SDL, which needs a current GL
 * context. Under emscripten there are no pointers and loading simply succeeds.
 */
#include "platform/render/gl.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
// The pointers start null, so GL must not be called before load_functions has succeeded.
#define DA_GL_DEFINE(type, name) type da_##name = nullptr;
DA_GL_FUNCTIONS(DA_GL_DEFINE)
#undef DA_GL_DEFINE
#endif

namespace engine::render::gl {

Result<void> load_functions()
{
#ifndef __EMSCRIPTEN__
// name is used just with # and ##, which stops the renaming macros of gl.h from expanding it, so
// SDL is asked for the real GL name. The return leaves load_functions at the first null, and later
// pointers stay unset.
#define DA_GL_LOAD(type, name)                                                                               \
    da_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                                        \
    if (!da_##name)                                                                                          \
        return fail("render: OpenGL function {} missing from the driver", #name);
    DA_GL_FUNCTIONS(DA_GL_LOAD)
#undef DA_GL_LOAD
#endif
    return {};
}

} // namespace engine::render::gl
