/*
 * Declares the table of GL function pointers that the GL backend calls through, generated from one
 * macro list. Each X entry in SB_GL_FUNCTION_LIST is expanded several times: into an id, into a +1
 * for the count, into a pointer member, and in GlFunctions.cpp into the loading, routing and
 * naming code. Because ids, counts and names come from the same list in the same order, they stay
 * in step when an entry is added or moved. Load must succeed before a member is called, since the
 * pointers start as null; after that each call adds one to its slot in calls.
 */
#pragma once
#include "engine/render/gl/GlTypes.h"
#include <array>
#include <cstdint>
#include <string>

// Where GL entry points come from. Desktop loads them at run time through the
// platform's GetProcAddress into this table; the web build (or any build with
// SB_GL_STATIC defined) links the GLES3 functions directly and skips the loader.
#if defined(__EMSCRIPTEN__) && !defined(SB_GL_STATIC)
#define SB_GL_STATIC 1
#endif

namespace eng::gl {

// X(return type, name without the gl prefix, parameter list)
#define SB_GL_FUNCTION_LIST(X)                                                                                         \
    X(GLenum, GetError, ())                                                                                            \
    X(const GLubyte*, GetString, (GLenum name))                                                                        \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                                                 \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h))                                                        \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h))                                                         \
    X(void, Enable, (GLenum cap))                                                                                      \
    X(void, Disable, (GLenum cap))                                                                                     \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                                  \
    X(void, ClearStencil, (GLint s))                                                                                   \
    X(void, Clear, (GLbitfield mask))                                                                                  \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                                           \
    X(void, BlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha))                       \
    X(void, BlendEquation, (GLenum mode))                                                                              \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask))                                                        \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                      \
    X(void, StencilMask, (GLuint mask))                                                                                \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                                  \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data))              \
    X(void, Finish, ())                                                                                                \
    X(void, Flush, ())                                                                                                 \
    X(GLsync, FenceSync, (GLenum condition, GLbitfield flags))                                                         \
    X(GLenum, ClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout))                                       \
    X(void, DeleteSync, (GLsync sync))                                                                                 \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                               \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                       \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                              \
    X(void, ActiveTexture, (GLenum texture))                                                                           \
    X(void, TexImage2D,                                                                                                \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format,            \
       GLenum type, const void* pixels))                                                                               \
    X(void, TexSubImage2D,                                                                                             \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,                 \
       const void* pixels))                                                                                            \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                                 \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                       \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                               \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                                      \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level))   \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint renderbuffer))         \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                                                 \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                     \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                             \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                    \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalFormat, GLsizei w, GLsizei h))                         \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                                 \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                         \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                                \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                              \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))                        \
    X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                                             \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                     \
    X(void, BindVertexArray, (GLuint array))                                                                           \
    X(void, EnableVertexAttribArray, (GLuint index))                                                                   \
    X(void, DisableVertexAttribArray, (GLuint index))                                                                  \
    X(void, VertexAttribPointer,                                                                                       \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))              \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                \
    X(GLuint, CreateShader, (GLenum type))                                                                             \
    X(void, DeleteShader, (GLuint shader))                                                                             \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths))          \
    X(void, CompileShader, (GLuint shader))                                                                            \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                                \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))                           \
    X(GLuint, CreateProgram, ())                                                                                       \
    X(void, DeleteProgram, (GLuint program))                                                                           \
    X(void, AttachShader, (GLuint program, GLuint shader))                                                             \
    X(void, LinkProgram, (GLuint program))                                                                             \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                              \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))                         \
    X(void, UseProgram, (GLuint program))                                                                              \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                                 \
    X(void, GetActiveUniform,                                                                                          \
      (GLuint program, GLuint index, GLsizei size, GLsizei * length, GLint * count, GLenum * type, GLchar * name))     \
    X(void, Uniform1i, (GLint location, GLint v))                                                                      \
    X(void, Uniform1f, (GLint location, GLfloat v))                                                                    \
    X(void, Uniform2f, (GLint location, GLfloat x, GLfloat y))                                                         \
    X(void, Uniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z))                                              \
    X(void, Uniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                   \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))              \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))

// One index per entry point, in the list's order (for the call counts).
enum class GlFunctionId : int {
// Keeps just the middle argument of an entry, so X(GLenum, GetError, ()) becomes the enumerator
// GetError followed by a comma. The return type and the parameters are dropped, as an id needs
// neither.
#define SB_GL_ID(ret, name, params) name,
    // The enumerators take no explicit values, so they count up from 0 in list order: GetError is
    // 0, GetString 1, GetIntegerv 2. Reordering the list renumbers them, and the name table in
    // FunctionName moves along because it expands the same list. A bare number stored across such
    // a change would then point at another function.
    SB_GL_FUNCTION_LIST(SB_GL_ID)
#undef SB_GL_ID
};
// An entry turns into the text +1 whatever its arguments are, so the list becomes a sum the
// compiler can work out. The macro is dropped again after use, which keeps it from leaking into
// files that include this header.
#define SB_GL_ONE(ret, name, params) +1
// The leading 0 gives the first +1 something to add to, so three entries would read 0 +1 +1 +1 and
// give 3. The result is a constant expression, which the array size of GlCallCounts needs, and
// inline lets several source files include the header and share one definition. It is also one
// past the highest id, and FunctionName uses it as its upper bound.
inline constexpr int kGlFunctionCount = 0 SB_GL_FUNCTION_LIST(SB_GL_ONE);
#undef SB_GL_ONE

// Calls per entry point, indexed by GlFunctionId.
using GlCallCounts = std::array<uint64_t, kGlFunctionCount>;

// The engine's table of GL entry points. One per process: GL functions belong
// to the context, and the engine runs one context on its main thread.
struct GlFunctions {
// Declares a function pointer member with the entry's own signature, so GetError becomes
// GLenum(*GetError)() = nullptr. Calls then read like GL().GetError() and are type checked against
// the list. In the run-time loading build the loaded address is cast to this type, so the compiler
// cannot notice a signature that differs from the real GL one; the list has to match it exactly.
#define SB_GL_MEMBER(ret, name, params) ret(*name) params = nullptr;
    // The null initialisers allow the two objects of this type in GlFunctions.cpp to be set up as
    // constants, before other static objects run code. In the driver table the members point
    // straight at GL; in the table returned by GL() they point at the counting steps. Both share
    // one layout, so a member pointer taken from the struct fits either.
    SB_GL_FUNCTION_LIST(SB_GL_MEMBER)
#undef SB_GL_MEMBER

    using GetProcAddress = void* (*)(const char* name);

    // Fills the table through the loader (ignored with SB_GL_STATIC). False,
    // with the first missing name in `missing`, when an entry point is absent.
    // Only for GL(): each member of the loaded table counts its call in GL()'s
    // `calls`, then calls the driver's function.
    bool Load(GetProcAddress loader, std::string* missing = nullptr);
    // False before the first successful Load and after a failed one. The backend and GlProgram ask
    // this before they delete GL objects, because their destructors may run when there is no entry
    // point to call and the members are still null.
    bool IsLoaded() const { return loaded; }

    // Every call made through the table since the process started.
    uint64_t TotalCalls() const;
    // Gives the name with its gl prefix, such as glGetError for id 0. An id outside the list gives
    // a question mark, so a caller that loops over numbers needs no check of its own. The text is
    // a string literal and stays valid for the whole run.
    static const char* FunctionName(GlFunctionId id);

    // Cleared as the first step of Load and set to true as its last, after the routes are in
    // place, so it does not report success while the table is still being filled.
    bool loaded = false;
    // Starts at zero and is not reset by Load, so it grows for the life of the process. A
    // per-frame figure comes from keeping a copy and subtracting: 1,250 now less 1,000 at the last
    // frame end means 250 calls. The slots are plain integers without locking, which fits the
    // single main-thread context noted above.
    GlCallCounts calls{};
};

// The process-wide table the GL backend calls through.
GlFunctions& GL();

} // namespace eng::gl
