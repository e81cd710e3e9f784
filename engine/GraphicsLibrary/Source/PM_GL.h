/*
 * Gives the library its own GL types, constants and function table, so no GL header is needed. One
 * macro list names the entry points: here it becomes the table's members, and PM_GL.cpp expands it
 * again to load the driver's addresses and to install wrappers. Callers go through pmGL, whose
 * wrappers select memory pool 0 and then call the driver's pointer kept in a second table; with
 * tracing on, some record the call first. pmGL_Load has to succeed before pmGL is used. pmGL_Clear
 * empties both tables, but the context generation and deletion count run on, so stale object names
 * can still be told apart.
 */
#pragma once
// The OpenGL 4.5 core entry points the library uses, loaded at run time from the
// context's own loader (no link-time GL dependency).

#include <cstddef>
#include <cstdint>

// These types must keep the sizes and signedness of GL's own, because arguments go to the driver
// exactly as declared here. C++ allows a typedef to be repeated for the same type, so they can
// stand beside an identical declaration elsewhere.
typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLbitfield;
typedef float GLfloat;
// One byte, not a C++ bool: GL takes 0 as false and 1 as true, and UnmapBuffer returns one to say
// whether the mapped contents survived.
typedef unsigned char GLboolean;
typedef char GLchar;
// Pointer-sized and signed, so on a 64-bit build a buffer's size or offset can pass 2 GB, which
// GLsizei could not hold.
typedef std::ptrdiff_t GLsizeiptr;
typedef std::ptrdiff_t GLintptr;

// The enum is unscoped with GLenum as its underlying type, so a constant passes to a GLenum,
// GLbitfield or GLint parameter without a cast. The values are fixed by the GL registry and reach
// the driver unchanged; they must never be renumbered. The PM_GL_ prefix keeps them apart from the
// GL_ macros of a system header.
enum : GLenum
{
    // Several names share a value: this one, PM_GL_POINTS, PM_GL_ZERO and PM_GL_NONE are all 0,
    // and PM_GL_LINES equals PM_GL_ONE. Which is meant depends on the parameter, and two equal
    // names cannot both be cases of one switch.
    PM_GL_NO_ERROR = 0,
    PM_GL_POINTS = 0x0000,
    PM_GL_LINES = 0x0001,
    PM_GL_LINE_STRIP = 0x0003,
    PM_GL_TRIANGLES = 0x0004,
    PM_GL_TRIANGLE_STRIP = 0x0005,
    PM_GL_TRIANGLE_FAN = 0x0006,
    // The three buffer bits are masks for Clear and BlitFramebuffer and may be combined: 0x0100 |
    // 0x0400 | 0x4000 = 0x4500 names depth, stencil and colour together. A blit that includes
    // depth or stencil must use PM_GL_NEAREST as its filter.
    PM_GL_DEPTH_BUFFER_BIT = 0x0100,
    PM_GL_STENCIL_BUFFER_BIT = 0x0400,
    PM_GL_COLOR_BUFFER_BIT = 0x4000,
    PM_GL_UNSIGNED_BYTE = 0x1401,
    PM_GL_FLOAT = 0x1406,
    PM_GL_RGBA = 0x1908,
    PM_GL_RGBA8 = 0x8058,
    // A sized storage format. The matching pixel data is described by PM_GL_DEPTH_STENCIL as
    // format and PM_GL_UNSIGNED_INT_24_8 as type; the three are not interchangeable.
    PM_GL_DEPTH24_STENCIL8 = 0x88F0,
    PM_GL_NEAREST = 0x2600,
    PM_GL_VERSION = 0x1F02,
    PM_GL_RENDERER = 0x1F01,
    // Binding to this target sets both the draw and the read framebuffer. The two targets below
    // set one each, which a blit needs when its source and destination differ: it reads from READ
    // and writes to DRAW.
    PM_GL_FRAMEBUFFER = 0x8D40,
    PM_GL_READ_FRAMEBUFFER = 0x8CA8,
    PM_GL_DRAW_FRAMEBUFFER = 0x8CA9,
    PM_GL_RENDERBUFFER = 0x8D41,
    // Colour attachments are numbered upward from here, so attachment i is this value plus i:
    // attachment 2 is 0x8CE2.
    PM_GL_COLOR_ATTACHMENT0 = 0x8CE0,
    // Sets the depth and stencil attachment points in one call; it needs an image whose format
    // holds both, such as PM_GL_DEPTH24_STENCIL8.
    PM_GL_DEPTH_STENCIL_ATTACHMENT = 0x821A,
    PM_GL_FRAMEBUFFER_COMPLETE = 0x8CD5,
    PM_GL_ARRAY_BUFFER = 0x8892,
    PM_GL_STREAM_DRAW = 0x88E0,
    PM_GL_VERTEX_SHADER = 0x8B31,
    PM_GL_FRAGMENT_SHADER = 0x8B30,
    PM_GL_COMPILE_STATUS = 0x8B81,
    PM_GL_LINK_STATUS = 0x8B82,
    // Asked of GetProgramiv after linking, this gives the count of active uniforms, whose indices
    // for GetActiveUniform run from 0 to count - 1. Uniforms the linker dropped as unused are not
    // counted, and an index is not a location.
    PM_GL_ACTIVE_UNIFORMS = 0x8B86,
    // From here to the shadow sampler are type codes GetActiveUniform can report. They tell which
    // Uniform call fits: a FLOAT_VEC3 takes Uniform3fv, while a sampler takes Uniform1i with a
    // texture unit number.
    PM_GL_INT = 0x1404,
    PM_GL_FLOAT_VEC2 = 0x8B50,
    PM_GL_FLOAT_VEC3 = 0x8B51,
    PM_GL_FLOAT_VEC4 = 0x8B52,
    PM_GL_BOOL = 0x8B56,
    PM_GL_FLOAT_MAT4 = 0x8B5C,
    PM_GL_SAMPLER_2D = 0x8B5E,
    PM_GL_SAMPLER_3D = 0x8B5F,
    PM_GL_SAMPLER_CUBE = 0x8B60,
    // A depth texture sampled with comparison: the shader gets the result of the compare rather
    // than the stored depth, so this type must be told apart from a plain 2D sampler.
    PM_GL_SAMPLER_2D_SHADOW = 0x8B62,
    // PM_GL_UNIFORM and PM_GL_PROGRAM_OUTPUT name program interfaces. GetProgramInterfaceiv with
    // PM_GL_ACTIVE_RESOURCES gives the number of entries in one, and GetProgramResourceiv then
    // reads properties of an entry, such as its location or whether a shader stage refers to it.
    PM_GL_UNIFORM = 0x92E1,
    PM_GL_REFERENCED_BY_VERTEX_SHADER = 0x9306,
    PM_GL_REFERENCED_BY_FRAGMENT_SHADER = 0x930A,
    PM_GL_PROGRAM_OUTPUT = 0x92E4,
    PM_GL_ACTIVE_RESOURCES = 0x92F5,
    // The location read for a resource is -1 when it has none, as for a uniform that lives in a
    // uniform block, so it must not be used as an array index unchecked.
    PM_GL_LOCATION = 0x930E,
    // This and PM_GL_ZERO_TO_ONE are arguments of ClipControl: the first puts the clip-space
    // origin at the top left, the second maps clip depth from 0..1 instead of GL's default -1..1.
    // A projection matrix must be built for the depth range chosen. Flipping the origin also
    // reverses the apparent winding of triangles.
    PM_GL_UPPER_LEFT = 0x8CA2,
    PM_GL_ZERO_TO_ONE = 0x935F,
    PM_GL_SCISSOR_TEST = 0x0C11,
    PM_GL_DEPTH_TEST = 0x0B71,
    // While enabled, primitives are not clipped at the near and far planes; their depth is clamped
    // to the depth range instead.
    PM_GL_DEPTH_CLAMP = 0x864F,
    PM_GL_BLEND = 0x0BE2,
    // Row alignment in bytes for pixels read back to memory, 4 by default. A row of three RGB byte
    // pixels is 9 bytes but takes 12 at that setting, so a tightly packed destination needs 1.
    PM_GL_PACK_ALIGNMENT = 0x0D05,
    PM_GL_CULL_FACE = 0x0B44,
    PM_GL_FRONT = 0x0404,
    PM_GL_BACK = 0x0405,
    PM_GL_FRONT_AND_BACK = 0x0408,
    PM_GL_CW = 0x0900,
    PM_GL_CCW = 0x0901,
    PM_GL_POINT = 0x1B00,
    PM_GL_LINE = 0x1B01,
    PM_GL_FILL = 0x1B02,
    PM_GL_POLYGON_OFFSET_FILL = 0x8037,
    PM_GL_MULTISAMPLE = 0x809D,
    PM_GL_LINE_SMOOTH = 0x0B20,
    PM_GL_STENCIL_TEST = 0x0B90,
    // First of eight comparison functions with consecutive values: never, less, equal,
    // less-or-equal, greater, not-equal, greater-or-equal, always. One can be formed by adding its
    // position, so always is 0x0200 + 7 = 0x0207.
    PM_GL_NEVER = 0x0200,
    PM_GL_KEEP = 0x1E00,
    PM_GL_ZERO = 0,
    PM_GL_ONE = 1,
    PM_GL_REPLACE = 0x1E01,
    // INCR and DECR stop at the ends of the stencil range, where the WRAP forms below go round: in
    // an 8-bit buffer, 255 plus one stays 255 with INCR and becomes 0 with INCR_WRAP.
    PM_GL_INCR = 0x1E02,
    PM_GL_DECR = 0x1E03,
    PM_GL_INVERT = 0x150A,
    PM_GL_INCR_WRAP = 0x8507,
    PM_GL_DECR_WRAP = 0x8508,
    PM_GL_SRC_COLOR = 0x0300,
    PM_GL_ONE_MINUS_SRC_COLOR = 0x0301,
    PM_GL_SRC_ALPHA = 0x0302,
    PM_GL_ONE_MINUS_SRC_ALPHA = 0x0303,
    PM_GL_DST_ALPHA = 0x0304,
    PM_GL_ONE_MINUS_DST_ALPHA = 0x0305,
    PM_GL_DST_COLOR = 0x0306,
    PM_GL_ONE_MINUS_DST_COLOR = 0x0307,
    // For colour this factor is the smaller of source alpha and 1 - destination alpha; for alpha
    // it is 1. With source alpha 0.8 and destination alpha 0.5, the colour factor is 0.5.
    PM_GL_SRC_ALPHA_SATURATE = 0x0308,
    PM_GL_CONSTANT_COLOR = 0x8001,
    PM_GL_ONE_MINUS_CONSTANT_COLOR = 0x8002,
    PM_GL_FUNC_ADD = 0x8006,
    // MIN and MAX compare the raw source and destination and ignore the blend factors, unlike the
    // add and subtract equations.
    PM_GL_MIN = 0x8007,
    PM_GL_MAX = 0x8008,
    PM_GL_FUNC_SUBTRACT = 0x800A,
    // Destination minus source, the opposite order to FUNC_SUBTRACT. With both factors one, source
    // 0.25 and destination 0.75, this gives 0.5, where FUNC_SUBTRACT gives -0.5, clamped to 0 in
    // an unsigned normalised target.
    PM_GL_FUNC_REVERSE_SUBTRACT = 0x800B,
    PM_GL_TEXTURE_MAG_FILTER = 0x2800,
    PM_GL_TEXTURE_MIN_FILTER = 0x2801,
    PM_GL_TEXTURE_WRAP_S = 0x2802,
    PM_GL_TEXTURE_WRAP_T = 0x2803,
    PM_GL_TEXTURE_WRAP_R = 0x8072,
    PM_GL_TEXTURE_BORDER_COLOR = 0x1004,
    PM_GL_TEXTURE_MIN_LOD = 0x813A,
    PM_GL_TEXTURE_MAX_LOD = 0x813B,
    // The first mip level used. LOD values count from it, so with a base level of 2, LOD 0 samples
    // level 2.
    PM_GL_TEXTURE_BASE_LEVEL = 0x813C,
    PM_GL_TEXTURE_LOD_BIAS = 0x8501,
    // Comes from the anisotropic filtering extension rather than the 4.5 core, so a driver may not
    // accept it; 1.0 means no anisotropy.
    PM_GL_TEXTURE_MAX_ANISOTROPY = 0x84FE,
    PM_GL_LINEAR = 0x2601,
    // The four MIPMAP filters are valid for minification only; magnification accepts just NEAREST
    // and LINEAR. The first word filters within a level and the last between levels, so
    // LINEAR_MIPMAP_NEAREST is bilinear on the single nearest level.
    PM_GL_NEAREST_MIPMAP_NEAREST = 0x2700,
    PM_GL_LINEAR_MIPMAP_NEAREST = 0x2701,
    PM_GL_NEAREST_MIPMAP_LINEAR = 0x2702,
    PM_GL_LINEAR_MIPMAP_LINEAR = 0x2703,
    PM_GL_REPEAT = 0x2901,
    PM_GL_CLAMP_TO_EDGE = 0x812F,
    PM_GL_CLAMP_TO_BORDER = 0x812D,
    PM_GL_MIRRORED_REPEAT = 0x8370,
    PM_GL_MIRROR_CLAMP_TO_EDGE = 0x8743,
    PM_GL_TEXTURE_2D = 0x0DE1,
    PM_GL_TEXTURE_3D = 0x806F,
    PM_GL_TEXTURE_CUBE_MAP = 0x8513,
    // The six cube faces follow in the order +X, -X, +Y, -Y, +Z, -Z, so face i is this value plus
    // i and face 5 is 0x851A. Images are uploaded to a face; the texture is bound to
    // PM_GL_TEXTURE_CUBE_MAP.
    PM_GL_TEXTURE_CUBE_MAP_POSITIVE_X = 0x8515,
    // ActiveTexture takes this value plus the unit, 0x84C3 for unit 3, whereas BindSampler and a
    // sampler uniform take the plain unit number 3.
    PM_GL_TEXTURE0 = 0x84C0,
    PM_GL_TEXTURE_BINDING_2D = 0x8069,
    // The last mip level used, 1000 by default. With a mipmap filter, a texture whose chain stops
    // early is incomplete unless this is lowered to its last uploaded level.
    PM_GL_TEXTURE_MAX_LEVEL = 0x813D,
    // The swizzles choose what a shader reads in each channel without changing the stored data:
    // setting G and B to PM_GL_RED makes a single-channel texture read as grey.
    PM_GL_TEXTURE_SWIZZLE_R = 0x8E42,
    PM_GL_TEXTURE_SWIZZLE_G = 0x8E43,
    PM_GL_TEXTURE_SWIZZLE_B = 0x8E44,
    PM_GL_TEXTURE_SWIZZLE_A = 0x8E45,
    PM_GL_RED = 0x1903,
    PM_GL_RG = 0x8227,
    PM_GL_RGB = 0x1907,
    // Byte order of the caller's data, not of the storage. With PM_GL_UNSIGNED_BYTE on a
    // little-endian machine it matches a 32-bit value laid out as 0xAARRGGBB.
    PM_GL_BGRA = 0x80E1,
    PM_GL_DEPTH_COMPONENT = 0x1902,
    PM_GL_DEPTH_STENCIL = 0x84F9,
    PM_GL_UNSIGNED_SHORT = 0x1403,
    PM_GL_UNSIGNED_INT = 0x1405,
    PM_GL_HALF_FLOAT = 0x140B,
    PM_GL_SHORT = 0x1402,
    PM_GL_ELEMENT_ARRAY_BUFFER = 0x8893,
    PM_GL_STATIC_DRAW = 0x88E4,
    PM_GL_DYNAMIC_DRAW = 0x88E8,
    PM_GL_MAP_WRITE_BIT = 0x0002,
    // Lets the driver discard the buffer's whole old contents, so it need not wait for draws still
    // reading them. Everything a later draw needs must be written again, and the flag cannot be
    // combined with reading.
    PM_GL_MAP_INVALIDATE_BUFFER_BIT = 0x0008,
    // Maps without waiting for the GPU. The caller must keep away from ranges that pending draws
    // still read, or those draws may see the new data.
    PM_GL_MAP_UNSYNCHRONIZED_BIT = 0x0020,
    // Four components in one 32-bit word. REV puts the first in the lowest 10 bits and the fourth
    // in the top 2, so as a signed normalised attribute the fourth can hold little more than a
    // sign.
    PM_GL_INT_2_10_10_10_REV = 0x8D9F,
    PM_GL_UNSIGNED_INT_2_10_10_10_REV = 0x8368,
    PM_GL_UNSIGNED_SHORT_5_6_5 = 0x8363,
    // REV starts at the low bits: with PM_GL_BGRA, blue takes bits 0-4, green 5-9, red 10-14 and
    // alpha bit 15. The 5_6_5 type above starts at the top, with its first component in bits
    // 11-15.
    PM_GL_UNSIGNED_SHORT_1_5_5_5_REV = 0x8366,
    PM_GL_UNSIGNED_INT_24_8 = 0x84FA,
    PM_GL_R8 = 0x8229,
    PM_GL_R16 = 0x822A,
    PM_GL_RG16 = 0x822C,
    PM_GL_R16F = 0x822D,
    PM_GL_R32F = 0x822E,
    PM_GL_RG16F = 0x822F,
    PM_GL_RG32F = 0x8230,
    PM_GL_RGBA16F = 0x881A,
    PM_GL_RGBA32F = 0x8814,
    PM_GL_RGB565 = 0x8D62,
    PM_GL_RGB5_A1 = 0x8057,
    PM_GL_DEPTH_COMPONENT16 = 0x81A5,
    // The S3TC formats belong to an extension, not to core GL. They store 4x4 blocks, 8 bytes each
    // for DXT1 and 16 for DXT3 and DXT5, with sizes rounded up to whole blocks: a 5x5 DXT1 level
    // is 2 x 2 x 8 = 32 bytes.
    PM_GL_COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1,
    PM_GL_COMPRESSED_RGBA_S3TC_DXT3 = 0x83F2,
    PM_GL_COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3,
    PM_GL_DEPTH_ATTACHMENT = 0x8D00,
    // For DrawBuffers and ReadBuffer it means no colour buffer, as a depth-only framebuffer uses.
    PM_GL_NONE = 0,
    PM_GL_MAX_DRAW_BUFFERS = 0x8824,
    PM_GL_UNPACK_ALIGNMENT = 0x0CF5,
    PM_GL_FRAMEBUFFER_BINDING = 0x8CA6,
    PM_GL_SAMPLES_PASSED = 0x8914,
    // Reading the result waits until the GPU has finished the query; PM_GL_QUERY_RESULT_AVAILABLE
    // only asks whether it is ready. Both go through GetQueryObjectuiv, so a traced run records
    // either as a read-back.
    PM_GL_QUERY_RESULT = 0x8866,
    PM_GL_QUERY_RESULT_AVAILABLE = 0x8867,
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
    X(void, PushDebugGroup, (GLenum, GLuint, GLsizei, const char*))                                               \
    X(void, PopDebugGroup, ())                                                                                    \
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
    X(void*, MapBufferRange, (GLenum, GLintptr, GLsizeiptr, GLbitfield))                                         \
    X(GLboolean, UnmapBuffer, (GLenum))                                                                           \
    X(void, DrawElementsBaseVertex, (GLenum, GLsizei, GLenum, const void*, GLint))                               \
    X(void, DrawRangeElementsBaseVertex, (GLenum, GLuint, GLuint, GLsizei, GLenum, const void*, GLint))         \
    X(void, VertexBindingDivisor, (GLuint, GLuint))                                                               \
    X(void, DrawArraysInstanced, (GLenum, GLint, GLsizei, GLsizei))                                               \
    X(void, DrawElementsInstancedBaseVertex, (GLenum, GLsizei, GLenum, const void*, GLsizei, GLint))             \
    X(void, GenQueries, (GLsizei, GLuint*))                                                                       \
    X(void, DeleteQueries, (GLsizei, const GLuint*))                                                              \
    X(void, BeginQuery, (GLenum, GLuint))                                                                         \
    X(void, EndQuery, (GLenum))                                                                                   \
    X(void, GetQueryObjectuiv, (GLuint, GLenum, GLuint*))                                                         \
    X(void, VertexAttribFormat, (GLuint, GLint, GLenum, GLboolean, GLuint))                                       \
    X(void, VertexAttribBinding, (GLuint, GLuint))                                                                \
    X(void, BindVertexBuffer, (GLuint, GLuint, GLintptr, GLsizei))                                                \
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
    X(void, Uniform1fv, (GLint, GLsizei, const GLfloat*))                                                         \
    X(void, Uniform2fv, (GLint, GLsizei, const GLfloat*))                                                         \
    X(void, Uniform3fv, (GLint, GLsizei, const GLfloat*))                                                         \
    X(void, Uniform1i, (GLint, GLint))                                                                            \
    X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))                                      \
    X(void, GetActiveUniform, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*))                      \
    X(void, GetProgramResourceiv, (GLuint, GLenum, GLuint, GLsizei, const GLenum*, GLsizei, GLsizei*, GLint*))    \
    X(void, GetProgramInterfaceiv, (GLuint, GLenum, GLenum, GLint*))                                              \
    X(void, ProgramUniform1i, (GLuint, GLint, GLint))                                                             \
    X(void, GetUniformfv, (GLuint, GLint, GLfloat*))                                                              \
    X(void, ProgramUniform1fv, (GLuint, GLint, GLsizei, const GLfloat*))                                          \
    X(void, ProgramUniform2fv, (GLuint, GLint, GLsizei, const GLfloat*))                                          \
    X(void, ProgramUniform3fv, (GLuint, GLint, GLsizei, const GLfloat*))                                          \
    X(void, ProgramUniform4fv, (GLuint, GLint, GLsizei, const GLfloat*))                                          \
    X(void, ProgramUniformMatrix4fv, (GLuint, GLint, GLsizei, GLboolean, const GLfloat*))                         \
    X(void, Enablei, (GLenum, GLuint))                                                                            \
    X(void, Disablei, (GLenum, GLuint))                                                                           \
    X(void, PolygonMode, (GLenum, GLenum))                                                                        \
    X(void, CullFace, (GLenum))                                                                                   \
    X(void, FrontFace, (GLenum))                                                                                  \
    X(void, PolygonOffset, (GLfloat, GLfloat))                                                                    \
    X(void, DepthFunc, (GLenum))                                                                                  \
    X(void, DepthMask, (GLboolean))                                                                               \
    X(void, StencilFuncSeparate, (GLenum, GLenum, GLint, GLuint))                                                 \
    X(void, StencilOpSeparate, (GLenum, GLenum, GLenum, GLenum))                                                  \
    X(void, StencilMask, (GLuint))                                                                                \
    X(void, BlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                                                  \
    X(void, BlendEquationSeparate, (GLenum, GLenum))                                                              \
    X(void, BlendColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                     \
    X(void, ColorMaski, (GLuint, GLboolean, GLboolean, GLboolean, GLboolean))                                     \
    X(void, GenSamplers, (GLsizei, GLuint*))                                                                      \
    X(void, DeleteSamplers, (GLsizei, const GLuint*))                                                             \
    X(void, BindSampler, (GLuint, GLuint))                                                                        \
    X(void, SamplerParameteri, (GLuint, GLenum, GLint))                                                           \
    X(void, SamplerParameterf, (GLuint, GLenum, GLfloat))                                                         \
    X(void, SamplerParameterfv, (GLuint, GLenum, const GLfloat*))                                             \
    X(void, GenTextures, (GLsizei, GLuint*))                                                                      \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                             \
    X(void, BindTexture, (GLenum, GLuint))                                                                        \
    X(void, ActiveTexture, (GLenum))                                                                              \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                               \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))            \
    X(void, TexImage3D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))   \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))         \
    X(void, CompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*))        \
    X(void, CompressedTexImage3D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei, GLint, GLsizei, const void*)) \
    X(void, CompressedTexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*)) \
    X(void, GenerateMipmap, (GLenum))                                                                             \
    X(void, GetTexImage, (GLenum, GLint, GLenum, GLenum, void*))                                                  \
    X(void, GetIntegerv, (GLenum, GLint*))                                                                        \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                        \
    X(void, DrawBuffers, (GLsizei, const GLenum*))                                                                \
    X(void, ReadBuffer, (GLenum))                                                                                 \
    X(void, RenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei))

// A new row in the list above adds the member, its load and its wrapper together: X(GLenum,
// GetError, ()) becomes GLenum (*GetError)(), looked up as "glGetError". Since one absent name
// fails the whole load, an optional extension function does not belong there. The table must hold
// nothing but plain pointers, because PM_GL.cpp clears it with memset.
struct pmGLFunctions
{
// The parameter list arrives with its own parentheses, which keep its commas inside one macro
// argument and serve as the parameter list of the pointer type.
#define PM_GL_MEMBER(ret, name, params) ret(*name) params;
    PM_GL_FUNCTIONS(PM_GL_MEMBER)
#undef PM_GL_MEMBER
};

// The entry points of the current context; valid only while a GL back end is up.
extern pmGLFunctions pmGL;

// Fills pmGL through the given loader; false (after logging the missing name) when
// any entry point is absent.
typedef void* (*pmGLLoader)(const char* name);
// Needs a context for which the loader can resolve names. The name passed to the loader sits in a
// buffer reused for the next lookup, so the loader must not keep the pointer. Addresses are
// gathered in a local table first: a failure leaves pmGL, availability and the generation as they
// were. On success the driver table is replaced, the wrappers are installed according to whether
// the flush trace is enabled, and the generation goes up by one.
bool pmGL_Load(pmGLLoader loader);
// Zeroes both tables, so a later call through pmGL goes through a null pointer until the next
// load. pmGL_SetTraced does nothing in that state. GL objects are not deleted here.
void pmGL_Clear();
// Routes the calls that end a driver scene through the flush list's recorder (or not).
void pmGL_SetTraced(bool traced);
// Textures and render buffers deleted so far (any context).
uint32_t pmGL_GetDeletionCount();
// True while a GL context is current and pmGL is loaded.
bool pmGL_IsAvailable();
// Counts the contexts loaded so far: objects named in an earlier context are not this one's.
uint32_t pmGL_GetContextGeneration();
// The free heap top (bytes) the process keeps once a GL driver is loaded, so that a driver's
// per-frame memory is not handed back to the system and faulted in again; 0 where not set.
int32_t pmGL_GetHeapTopPad();
