// src/platform/render/gl.h
#pragma once

// The module's private view of OpenGL: desktop GL 3.3 core entry points
// loaded at run time through SDL, or the WebGL 2 (GLES 3) headers under
// emscripten. Only functions WebGL 2 also has are listed.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>

// The single list behind all the entry points: it is expanded with one macro to declare the
// pointers, with another in gl.cpp to define them, and with a third to load them, so the three
// cannot drift apart. Each entry gives the pointer type, then the plain GL name. To add a
// function, put it here and add its renaming macro below; without that macro the plain name does
// not lead to the loaded pointer. A listed function is mandatory on desktop, since loading fails
// if the driver lacks it, even when nothing calls it.
#define DA_GL_FUNCTIONS(X)                                                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                         \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                   \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                             \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                       \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLCLEARPROC, glClear)                                                                               \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                               \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                       \
    X(PFNGLDISABLEPROC, glDisable)                                                                           \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                     \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                                 \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                               \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                         \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                                   \
    X(PFNGLENABLEPROC, glEnable)                                                                             \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                       \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                   \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                             \
    X(PFNGLGETERRORPROC, glGetError)                                                                         \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                       \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                     \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                   \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                               \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                                     \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                     \
    X(PFNGLSCISSORPROC, glScissor)                                                                           \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                     \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                     \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                       \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                     \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                         \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLVIEWPORTPROC, glViewport)

// Prefixed pointers so they never collide with libGL's own symbols; the
// macros let the code read as plain GL.
#define DA_GL_DECLARE(type, name) extern type da_##name;
// Expands to one extern per entry, such as extern PFNGLCLEARPROC da_glClear. This stands outside
// the namespace, so the pointers are global, and their definitions in gl.cpp must be at global
// scope too. The renaming macros that follow turn a call like glClear(mask) into a call through
// da_glClear. They affect any source that includes this header, so SDL's or the system's own GL
// declarations should not be included after it: their plain names would be rewritten as well.
DA_GL_FUNCTIONS(DA_GL_DECLARE)
#undef DA_GL_DECLARE

#define glActiveTexture da_glActiveTexture
#define glAttachShader da_glAttachShader
#define glBindBuffer da_glBindBuffer
#define glBindFramebuffer da_glBindFramebuffer
#define glBindRenderbuffer da_glBindRenderbuffer
#define glDrawElementsInstanced da_glDrawElementsInstanced
#define glDisableVertexAttribArray da_glDisableVertexAttribArray
#define glVertexAttribDivisor da_glVertexAttribDivisor
#define glBlitFramebuffer da_glBlitFramebuffer
#define glDeleteRenderbuffers da_glDeleteRenderbuffers
#define glFramebufferRenderbuffer da_glFramebufferRenderbuffer
#define glGenRenderbuffers da_glGenRenderbuffers
#define glRenderbufferStorage da_glRenderbufferStorage
#define glRenderbufferStorageMultisample da_glRenderbufferStorageMultisample
#define glBindTexture da_glBindTexture
#define glBindVertexArray da_glBindVertexArray
#define glBlendFunc da_glBlendFunc
#define glBufferData da_glBufferData
#define glBufferSubData da_glBufferSubData
#define glCheckFramebufferStatus da_glCheckFramebufferStatus
#define glClear da_glClear
#define glClearColor da_glClearColor
#define glCompileShader da_glCompileShader
#define glCreateProgram da_glCreateProgram
#define glCreateShader da_glCreateShader
#define glCullFace da_glCullFace
#define glDeleteBuffers da_glDeleteBuffers
#define glDeleteFramebuffers da_glDeleteFramebuffers
#define glDeleteProgram da_glDeleteProgram
#define glDeleteShader da_glDeleteShader
#define glDeleteTextures da_glDeleteTextures
#define glDeleteVertexArrays da_glDeleteVertexArrays
#define glDepthFunc da_glDepthFunc
#define glDepthMask da_glDepthMask
#define glDisable da_glDisable
#define glDrawArrays da_glDrawArrays
#define glDrawBuffers da_glDrawBuffers
#define glDrawElements da_glDrawElements
#define glEnable da_glEnable
#define glEnableVertexAttribArray da_glEnableVertexAttribArray
#define glFramebufferTexture2D da_glFramebufferTexture2D
#define glFrontFace da_glFrontFace
#define glGenBuffers da_glGenBuffers
#define glGenFramebuffers da_glGenFramebuffers
#define glGenTextures da_glGenTextures
#define glGenVertexArrays da_glGenVertexArrays
#define glGenerateMipmap da_glGenerateMipmap
#define glGetError da_glGetError
#define glGetIntegerv da_glGetIntegerv
#define glGetProgramInfoLog da_glGetProgramInfoLog
#define glGetProgramiv da_glGetProgramiv
#define glGetShaderInfoLog da_glGetShaderInfoLog
#define glGetShaderiv da_glGetShaderiv
#define glGetString da_glGetString
#define glGetUniformLocation da_glGetUniformLocation
#define glBindAttribLocation da_glBindAttribLocation
#define glLinkProgram da_glLinkProgram
#define glPixelStorei da_glPixelStorei
#define glPolygonOffset da_glPolygonOffset
#define glReadBuffer da_glReadBuffer
#define glReadPixels da_glReadPixels
#define glScissor da_glScissor
#define glShaderSource da_glShaderSource
#define glTexImage2D da_glTexImage2D
#define glTexParameteri da_glTexParameteri
#define glUniform1f da_glUniform1f
#define glUniform1i da_glUniform1i
#define glUniform2f da_glUniform2f
#define glUniform3f da_glUniform3f
#define glUniform3fv da_glUniform3fv
#define glUniform4f da_glUniform4f
#define glUniform4fv da_glUniform4fv
#define glUniformMatrix3fv da_glUniformMatrix3fv
#define glUniformMatrix4fv da_glUniformMatrix4fv
#define glUseProgram da_glUseProgram
#define glVertexAttribPointer da_glVertexAttribPointer
#define glViewport da_glViewport
#endif

#include "platform/json/result.h"

namespace engine::render::gl {

// Resolves every entry point above from the current context (a no-op on the
// web). Names the first missing function on failure.
Result<void> load_functions();

} // namespace engine::render::gl
