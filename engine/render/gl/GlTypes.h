/*
 * Gives GL's scalar types and enum values as typed constants in eng::gl, without the GL_ prefix.
 * Nothing here calls GL or holds state; a wrong value would still compile and show up as a GL
 * error or wrong drawing at run time.
 */
#pragma once
#include <cstdint>

// The OpenGL ES 3.0 types and enum values the engine uses, spelled out so the
// desktop build needs no GL headers (entry points come from the platform's
// loader). The values are fixed by the Khronos registry.
struct __GLsync;

namespace eng::gl {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLfloat = float;
using GLchar = char;
using GLubyte = unsigned char;
using GLintptr = signed long;
using GLsizeiptr = signed long;
using GLuint64 = std::uint64_t;
// The same opaque handle type the GLES 3 headers declare.
using GLsync = ::__GLsync*;

constexpr GLboolean kFalse = 0;
constexpr GLboolean kTrue = 1;

// fences
constexpr GLenum SYNC_GPU_COMMANDS_COMPLETE = 0x9117;
// Passed to a client wait so that the fence itself is flushed; waiting on an unflushed one may not
// end.
constexpr GLbitfield SYNC_FLUSH_COMMANDS_BIT = 0x00000001;
constexpr GLenum TIMEOUT_EXPIRED = 0x911B;
constexpr GLenum WAIT_FAILED = 0x911D;

// errors and queries
constexpr GLenum NO_ERROR = 0;
constexpr GLenum VENDOR = 0x1F00;
constexpr GLenum RENDERER = 0x1F01;
constexpr GLenum VERSION = 0x1F02;
constexpr GLenum SHADING_LANGUAGE_VERSION = 0x8B8C;
constexpr GLenum STENCIL_BITS = 0x0D57;
constexpr GLenum FRAMEBUFFER_BINDING = 0x8CA6;

// capabilities
constexpr GLenum BLEND = 0x0BE2;
constexpr GLenum CULL_FACE = 0x0B44;
constexpr GLenum DEPTH_TEST = 0x0B71;
constexpr GLenum SCISSOR_TEST = 0x0C11;
constexpr GLenum STENCIL_TEST = 0x0B90;
// Of these capabilities, the one a new context starts with switched on.
constexpr GLenum DITHER = 0x0BD0;

// clearing
constexpr GLbitfield COLOR_BUFFER_BIT = 0x00004000;
// Clear masks are bits to be joined: colour and stencil together are 0x4400.
constexpr GLbitfield STENCIL_BUFFER_BIT = 0x00000400;
constexpr GLbitfield DEPTH_BUFFER_BIT = 0x00000100;

// blending
constexpr GLenum ZERO = 0;
constexpr GLenum ONE = 1;
constexpr GLenum SRC_ALPHA = 0x0302;
constexpr GLenum ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GLenum FUNC_ADD = 0x8006;

// stencil
constexpr GLenum NEVER = 0x0200;
constexpr GLenum EQUAL = 0x0202;
constexpr GLenum ALWAYS = 0x0207;
constexpr GLenum KEEP = 0x1E00;
constexpr GLenum REPLACE = 0x1E01;

// primitives and data types
constexpr GLenum TRIANGLES = 0x0004;
constexpr GLenum UNSIGNED_BYTE = 0x1401;
constexpr GLenum UNSIGNED_INT = 0x1405;
constexpr GLenum FLOAT = 0x1406;

// buffers
constexpr GLenum ARRAY_BUFFER = 0x8892;
// This binding is stored in the bound vertex array object, while ARRAY_BUFFER's is not, so binding
// an index buffer changes whichever vertex array is current.
constexpr GLenum ELEMENT_ARRAY_BUFFER = 0x8893;
constexpr GLenum STATIC_DRAW = 0x88E4;
constexpr GLenum DYNAMIC_DRAW = 0x88E8;

// textures
constexpr GLenum TEXTURE_2D = 0x0DE1;
// Units count up from here: unit 3 is 0x84C3.
constexpr GLenum TEXTURE0 = 0x84C0;
constexpr GLenum TEXTURE_MAG_FILTER = 0x2800;
// Its default uses mipmaps, so a texture of several texels with just one level is incomplete until
// this is NEAREST or LINEAR.
constexpr GLenum TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum TEXTURE_WRAP_S = 0x2802;
constexpr GLenum TEXTURE_WRAP_T = 0x2803;
constexpr GLenum NEAREST = 0x2600;
constexpr GLenum LINEAR = 0x2601;
constexpr GLenum REPEAT = 0x2901;
constexpr GLenum CLAMP_TO_EDGE = 0x812F;
constexpr GLenum RGBA = 0x1908;
constexpr GLenum RGBA8 = 0x8058;
constexpr GLenum RED = 0x1903;
constexpr GLenum R8 = 0x8229;
// Row alignment in bytes, 4 by default: a 5-texel R8 row would be read as 8 bytes unless this is
// 1.
constexpr GLenum UNPACK_ALIGNMENT = 0x0CF5;
constexpr GLenum PACK_ALIGNMENT = 0x0D05;

// framebuffers
constexpr GLenum FRAMEBUFFER = 0x8D40;
constexpr GLenum RENDERBUFFER = 0x8D41;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum STENCIL_ATTACHMENT = 0x8D20;
constexpr GLenum STENCIL_INDEX8 = 0x8D48;
constexpr GLenum FRAMEBUFFER_COMPLETE = 0x8CD5;

// shaders
constexpr GLenum FRAGMENT_SHADER = 0x8B30;
constexpr GLenum VERTEX_SHADER = 0x8B31;
constexpr GLenum COMPILE_STATUS = 0x8B81;
constexpr GLenum LINK_STATUS = 0x8B82;
constexpr GLenum INFO_LOG_LENGTH = 0x8B84;
constexpr GLenum ACTIVE_UNIFORMS = 0x8B86;
constexpr GLenum FLOAT_VEC2 = 0x8B50;
constexpr GLenum FLOAT_VEC3 = 0x8B51;
constexpr GLenum FLOAT_VEC4 = 0x8B52;
constexpr GLenum FLOAT_MAT4 = 0x8B5C;
// A uniform of this type is set to a unit number such as 3, not to TEXTURE0 + 3 or a texture name.
constexpr GLenum SAMPLER_2D = 0x8B5E;

} // namespace eng::gl
