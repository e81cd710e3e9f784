#pragma once
// The OpenGL 4.5 core entry points the library uses, loaded at run time from the
// context's own loader (no link-time GL dependency).

#include <cstddef>
#include <cstdint>

typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLbitfield;
typedef float GLfloat;
typedef unsigned char GLboolean;
typedef char GLchar;
typedef std::ptrdiff_t GLsizeiptr;
typedef std::ptrdiff_t GLintptr;

enum : GLenum
{
    PM_GL_NO_ERROR = 0,
    PM_GL_POINTS = 0x0000,
    PM_GL_LINES = 0x0001,
    PM_GL_LINE_STRIP = 0x0003,
    PM_GL_TRIANGLES = 0x0004,
    PM_GL_TRIANGLE_STRIP = 0x0005,
    PM_GL_TRIANGLE_FAN = 0x0006,
    PM_GL_DEPTH_BUFFER_BIT = 0x0100,
    PM_GL_STENCIL_BUFFER_BIT = 0x0400,
    PM_GL_COLOR_BUFFER_BIT = 0x4000,
    PM_GL_UNSIGNED_BYTE = 0x1401,
    PM_GL_FLOAT = 0x1406,
    PM_GL_RGBA = 0x1908,
    PM_GL_RGBA8 = 0x8058,
    PM_GL_DEPTH24_STENCIL8 = 0x88F0,
    PM_GL_NEAREST = 0x2600,
    PM_GL_VERSION = 0x1F02,
    PM_GL_RENDERER = 0x1F01,
    PM_GL_FRAMEBUFFER = 0x8D40,
    PM_GL_READ_FRAMEBUFFER = 0x8CA8,
    PM_GL_DRAW_FRAMEBUFFER = 0x8CA9,
    PM_GL_RENDERBUFFER = 0x8D41,
    PM_GL_COLOR_ATTACHMENT0 = 0x8CE0,
    PM_GL_DEPTH_STENCIL_ATTACHMENT = 0x821A,
    PM_GL_FRAMEBUFFER_COMPLETE = 0x8CD5,
    PM_GL_ARRAY_BUFFER = 0x8892,
    PM_GL_STREAM_DRAW = 0x88E0,
    PM_GL_VERTEX_SHADER = 0x8B31,
    PM_GL_FRAGMENT_SHADER = 0x8B30,
    PM_GL_COMPILE_STATUS = 0x8B81,
    PM_GL_LINK_STATUS = 0x8B82,
    PM_GL_UPPER_LEFT = 0x8CA2,
    PM_GL_ZERO_TO_ONE = 0x935F,
    PM_GL_SCISSOR_TEST = 0x0C11,
    PM_GL_DEPTH_TEST = 0x0B71,
    PM_GL_BLEND = 0x0BE2,
    PM_GL_PACK_ALIGNMENT = 0x0D05,
};

// X(return type, name, parameter list)
#define PM_GL_FUNCTIONS(X)                                                                                        \
    X(const unsigned char*, GetString, (GLenum))                                                                  \
    X(GLenum, GetError, ())                                                                                       \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                           \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                            \
    X(void, Enable, (GLenum))                                                                                     \
    X(void, Disable, (GLenum))                                                                                    \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                     \
    X(void, ClearDepthf, (GLfloat))                                                                               \
    X(void, ClearStencil, (GLint))                                                                                \
    X(void, Clear, (GLbitfield))                                                                                  \
    X(void, Flush, ())                                                                                            \
    X(void, Finish, ())                                                                                           \
    X(void, PixelStorei, (GLenum, GLint))                                                                         \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                                  \
    X(void, ClipControl, (GLenum, GLenum))                                                                        \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                                  \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                         \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                                    \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                            \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                                   \
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))        \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                                 \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                                        \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                                   \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                                              \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                                       \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                              \
    X(void, BindBuffer, (GLenum, GLuint))                                                                         \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                                \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                                           \
    X(void, GenVertexArrays, (GLsizei, GLuint*))                                                                  \
    X(void, DeleteVertexArrays, (GLsizei, const GLuint*))                                                         \
    X(void, BindVertexArray, (GLuint))                                                                            \
    X(void, EnableVertexAttribArray, (GLuint))                                                                    \
    X(void, DisableVertexAttribArray, (GLuint))                                                                   \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))                        \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                                 \
    X(GLuint, CreateShader, (GLenum))                                                                             \
    X(void, DeleteShader, (GLuint))                                                                               \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                                  \
    X(void, CompileShader, (GLuint))                                                                              \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                                \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                               \
    X(GLuint, CreateProgram, ())                                                                                  \
    X(void, DeleteProgram, (GLuint))                                                                              \
    X(void, AttachShader, (GLuint, GLuint))                                                                       \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                                  \
    X(void, LinkProgram, (GLuint))                                                                                \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                               \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                              \
    X(void, UseProgram, (GLuint))                                                                                 \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                         \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                                                         \
    X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))

struct pmGLFunctions
{
#define PM_GL_MEMBER(ret, name, params) ret(*name) params;
    PM_GL_FUNCTIONS(PM_GL_MEMBER)
#undef PM_GL_MEMBER
};

// The entry points of the current context; valid only while a GL back end is up.
extern pmGLFunctions pmGL;

// Fills pmGL through the given loader; false (after logging the missing name) when
// any entry point is absent.
typedef void* (*pmGLLoader)(const char* name);
bool pmGL_Load(pmGLLoader loader);
void pmGL_Clear();
// True while a GL context is current and pmGL is loaded.
bool pmGL_IsAvailable();
