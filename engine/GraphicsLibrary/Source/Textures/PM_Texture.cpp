/*
 * Keeps the engine's textures as reference-counted records that each hold at most one set of
 * device objects, and maps Direct3D formats and calls onto OpenGL. A load looks the name up in a
 * dictionary first, then reads the file through a hook or the archive, recognises DDS by its first
 * bytes, leaves the rest to stb_image, and uploads on a texture unit that draws do not use.
 * Without a GL context the same paths hand out invented ids and record the calls with the null
 * device. Device loss and reset work on a list of default-pool textures, which are rebuilt from
 * saved descriptions. The dictionary and the default textures have their own startup calls, the
 * latter needing a render control.
 */
#include "PM_Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Containers/UTL_Dictionary.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "SF_Archive.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

// TexNewRecord and pmTexture_Create2D clear a record with memset, so members must stay plain data;
// one with a constructor of its own would be wiped.
struct pmTexture
{
    // Owned copy with forward slashes; it is also the dictionary key, so it must not change while
    // the record is entered.
    char* name;
    uint32_t base;  // the device texture (a GL texture object, or a null-device id); 0 = none
    int32_t kind;
    uint32_t glTarget;
    pmTextureFormat format;
    uint32_t surface;  // level 0 of a render-target texture, or a stand-alone renderbuffer
    // Tells the two meanings of surface apart: a render-target texture's surface is the same GL
    // name as base and goes with it, while a renderbuffer has to be deleted by its own call.
    int32_t surfaceIsRenderbuffer;
    // Starts at 1 for the creator; pmTexture_Destroy frees the record when it reaches 0.
    int32_t references;
    // Owned; pmTexture_Create2D saves it for default-pool textures so pmTexture_OnDeviceReset can
    // make them again. Null for the rest.
    pmTextureDesc* desc;
    // Bit 0 is raised by a device reset and cleared by pmTexture_TakeResetFlag.
    uint32_t flags;
    uint32_t d3dFormat;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t levels;
    // Owned pixel copy that exists between a lock and its unlock; null at other times.
    uint8_t* lockBuffer;
    uint32_t lockPitch;
    uint32_t glGeneration;  // the GL context the device objects were made in
};

const char* const pmTexture_DefaultExtensions[1] = {".dds"};
// The functions below pass the list lengths as literal 1 and 2, so a new extension here needs
// those counts changed as well.
const char* const pmTexture_DdsOrPngExtensions[2] = {".dds", ".png"};

namespace
{
// Direct3D format, bytes per pixel, bits (0 auto mips, 1 depth-stencil, 2 render target,
// 3 front buffer, 4 stencil).
struct pmTexFormatEntry
{
    uint32_t d3dFormat;
    uint32_t bytesPerPixel;
    uint32_t bits;
};

// Indexed by pmTextureFormat, so the rows must follow the enum's order. The bits add up: 0x5 is a
// render target with automatic mips, 0x12 a depth-stencil format with stencil, and 0x1A the same
// as 0x12 for the front buffer. Rows with pmD3DFormat_Unknown have no texture format and end up as
// renderbuffers when they are made as targets.
const pmTexFormatEntry k_texFormats[pmTextureFormat_Count] = {
    {pmD3DFormat_X8R8G8B8, 4, 0x1},        {pmD3DFormat_A8R8G8B8, 4, 0x1},       {pmD3DFormat_L8, 1, 0x1},
    {pmD3DFormat_L16, 2, 0x1},             {pmD3DFormat_R16F, 2, 0x1},           {pmD3DFormat_G16R16F, 4, 0x1},
    {pmD3DFormat_A16B16G16R16F, 8, 0x1},   {pmD3DFormat_R32F, 4, 0x1},           {pmD3DFormat_G32R32F, 8, 0x1},
    {pmD3DFormat_A32B32G32R32F, 16, 0x1},  {pmD3DFormat_X8R8G8B8, 4, 0x5},       {pmD3DFormat_A8R8G8B8, 4, 0x5},
    {pmD3DFormat_R5G6B5, 2, 0x5},          {pmD3DFormat_X1R5G5B5, 2, 0x5},       {pmD3DFormat_G16R16, 4, 0x5},
    {pmD3DFormat_R16F, 2, 0x5},            {pmD3DFormat_G16R16F, 4, 0x5},        {pmD3DFormat_A16B16G16R16F, 8, 0x5},
    {pmD3DFormat_R32F, 4, 0x5},            {pmD3DFormat_G32R32F, 8, 0x5},        {pmD3DFormat_A32B32G32R32F, 16, 0x5},
    {pmD3DFormat_D24S8, 4, 0x12},          {pmD3DFormat_D16, 2, 0x2},            {pmD3DFormat_Unknown, 4, 0x8},
    {pmD3DFormat_L8, 1, 0x1},              {pmD3DFormat_Unknown, 4, 0x1A},       {pmD3DFormat_DXT5, 1, 0x1},
};

// How a device format is stored and uploaded on GL.
struct pmTexGLFormat
{
    GLenum internal;
    GLenum format;
    GLenum type;
    bool compressed;
    // A single stored channel that shaders must see as grey; TexSetLevelRange sets the swizzle for
    // it.
    bool luminance;
};

// Returns false and leaves out untouched for a format without a GL counterpart. Direct3D names
// channels from the top bit down, so A8R8G8B8 lies in memory as B, G, R, A and is uploaded as
// BGRA, while A8B8G8R8 is plain RGBA.
bool TexGLFormat(uint32_t d3dFormat, pmTexGLFormat* out)
{
    switch (d3dFormat)
    {
    case pmD3DFormat_A8R8G8B8:
    case pmD3DFormat_X8R8G8B8: *out = {PM_GL_RGBA8, PM_GL_BGRA, PM_GL_UNSIGNED_BYTE, false, false}; return true;
    case pmD3DFormat_A8B8G8R8: *out = {PM_GL_RGBA8, PM_GL_RGBA, PM_GL_UNSIGNED_BYTE, false, false}; return true;
    case pmD3DFormat_R5G6B5: *out = {PM_GL_RGB565, PM_GL_RGB, PM_GL_UNSIGNED_SHORT_5_6_5, false, false}; return true;
    case pmD3DFormat_A1R5G5B5:
    case pmD3DFormat_X1R5G5B5:
        *out = {PM_GL_RGB5_A1, PM_GL_BGRA, PM_GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false};
        return true;
    case pmD3DFormat_G16R16: *out = {PM_GL_RG16, PM_GL_RG, PM_GL_UNSIGNED_SHORT, false, false}; return true;
    case pmD3DFormat_L8: *out = {PM_GL_R8, PM_GL_RED, PM_GL_UNSIGNED_BYTE, false, true}; return true;
    case pmD3DFormat_L16: *out = {PM_GL_R16, PM_GL_RED, PM_GL_UNSIGNED_SHORT, false, true}; return true;
    case pmD3DFormat_R16F: *out = {PM_GL_R16F, PM_GL_RED, PM_GL_HALF_FLOAT, false, false}; return true;
    case pmD3DFormat_G16R16F: *out = {PM_GL_RG16F, PM_GL_RG, PM_GL_HALF_FLOAT, false, false}; return true;
    case pmD3DFormat_A16B16G16R16F: *out = {PM_GL_RGBA16F, PM_GL_RGBA, PM_GL_HALF_FLOAT, false, false}; return true;
    case pmD3DFormat_R32F: *out = {PM_GL_R32F, PM_GL_RED, PM_GL_FLOAT, false, false}; return true;
    case pmD3DFormat_G32R32F: *out = {PM_GL_RG32F, PM_GL_RG, PM_GL_FLOAT, false, false}; return true;
    case pmD3DFormat_A32B32G32R32F: *out = {PM_GL_RGBA32F, PM_GL_RGBA, PM_GL_FLOAT, false, false}; return true;
    case pmD3DFormat_D24S8:
        *out = {PM_GL_DEPTH24_STENCIL8, PM_GL_DEPTH_STENCIL, PM_GL_UNSIGNED_INT_24_8, false, false};
        return true;
    case pmD3DFormat_D16: *out = {PM_GL_DEPTH_COMPONENT16, PM_GL_DEPTH_COMPONENT, PM_GL_UNSIGNED_SHORT, false, false}; return true;
    // Compressed uploads take a byte count instead of a pixel format and type, hence the zeros.
    case pmD3DFormat_DXT1: *out = {PM_GL_COMPRESSED_RGBA_S3TC_DXT1, 0, 0, true, false}; return true;
    case pmD3DFormat_DXT3: *out = {PM_GL_COMPRESSED_RGBA_S3TC_DXT3, 0, 0, true, false}; return true;
    case pmD3DFormat_DXT5: *out = {PM_GL_COMPRESSED_RGBA_S3TC_DXT5, 0, 0, true, false}; return true;
    default: return false;
    }
}

// Adds the two depth formats to what the DDS code answers. Block-compressed formats give 0, as
// they have no whole number of bytes per pixel to multiply a width by.
uint32_t TexBytesPerPixel(uint32_t d3dFormat)
{
    if (pmDds_IsCompressed(d3dFormat))
        return 0;
    if (d3dFormat == pmD3DFormat_D24S8)
        return 4;
    if (d3dFormat == pmD3DFormat_D16)
        return 2;
    return pmDds_BytesPerPixel(d3dFormat);
}

// The texture unit the library uploads on, away from the units draws use.
constexpr GLenum k_texUploadUnit = PM_GL_TEXTURE0 + 20;
// Units 0 to 19 are the ones draws use (16 and 4, see pmTexture_SamplerToUnit). The upload unit is
// the next one after them, so raising this count means moving that unit too.
constexpr int32_t k_texUnits = 20;

// Maps names to records without owning them or counting as a reference; pmTexture_Destroy takes a
// record out before freeing it.
crDictionary s_texDictionary;
bool s_texDictionaryUp = false;
// Made by the first pmTexture_AddToDeviceList and deleted when its last texture leaves.
std::vector<pmTexture*>* s_texDevicePool = nullptr;
int32_t s_texLoadRoot = pmTexture_NoRoot;
pmTextureLoadHook s_texLoadHook = nullptr;
pmTextureNameRemapHook s_texRemapHook = nullptr;
int32_t s_texLoadSuppressed = 0;
// How many times loaded images are halved: 1 loads a 512 x 512 picture as 256 x 256.
int32_t s_texSizeShift = 0;
void (*s_texDestroyHook)(pmTexture*) = nullptr;
uint32_t s_texNullIds = 0;
// What callers asked for on each unit, kept up with or without a GL context; s_texDeviceBound
// below is what was really sent.
uint32_t s_texBound[k_texUnits] = {};
bool s_texBoundMipMapped[k_texUnits] = {};
// What the context holds: the texture on each unit and the active unit, in the context of
// s_texDeviceGeneration (none known in another one). A bind the unit holds already is not sent.
uint32_t s_texDeviceBound[k_texUnits] = {};
GLenum s_texDeviceActive = 0;
uint32_t s_texDeviceGeneration = 0;

void TexSyncDeviceGeneration()
{
    const uint32_t generation = pmGL_GetContextGeneration();
    if (generation == s_texDeviceGeneration)
        return;
    // Fills every entry with 0xFFFFFFFF rather than 0, so the next bind on each unit is sent, even
    // one that unbinds with id 0.
    std::memset(s_texDeviceBound, 0xff, sizeof(s_texDeviceBound));
    // No unit has the GL value 0, so the next TexActivateUnit is sent as well.
    s_texDeviceActive = 0;
    s_texDeviceGeneration = generation;
}

// Takes the GL constant (PM_GL_TEXTURE0 + n), not the index. All unit switches here go through it;
// a direct ActiveTexture call would leave s_texDeviceActive wrong and a later bind on the wrong
// unit.
void TexActivateUnit(GLenum unit)
{
    TexSyncDeviceGeneration();
    if (unit == s_texDeviceActive)
        return;
    pmGL.ActiveTexture(unit);
    s_texDeviceActive = unit;
}

struct pmTexDefault
{
    const char* name;
    // Red in the top byte and alpha in the lowest: 0x00FF00FF is opaque green.
    uint32_t rgba;
    pmTexture* texture;
};
// The getters at the end and TexDefaultName use fixed positions in this table, so entries must
// keep their order. Positions 2 and 3 are the two colours pmTextureDefaults_GetMissing alternates
// between.
pmTexDefault s_texDefaults[7] = {
    {"<pmWhite>", 0xFFFFFFFFu, nullptr},       {"<pmBlack>", 0x000000FFu, nullptr},
    {"<pmMissing1>", 0x00FF00FFu, nullptr},    {"<pmMissing2>", 0xFF00FFFFu, nullptr},
    {"<pmUnitNormalZ>", 0x8080FFFFu, nullptr}, {"<pmGrey>", 0x808080FFu, nullptr},
    {"<pmBlackTransparent>", 0x00000000u, nullptr},
};
// Startup calls not yet matched by a shutdown; 0 means the table's textures do not exist.
int32_t s_texDefaultsCount = 0;

bool TexFormatValid(pmTextureFormat format)
{
    return format >= 0 && format < pmTextureFormat_Count;
}

// Turns backslashes into slashes, so "ui\logo" is stored as "ui/logo". The loop runs to length
// inclusive to copy the terminator. TexFreeRecord releases the copy with delete[].
char* TexCopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    for (size_t i = 0; i <= length; ++i)
        copy[i] = name[i] == '\\' ? '/' : name[i];
    return copy;
}

// The pool texture records are made in (-1: the caller's current pool).
int32_t s_texRecordPool = -1;
int32_t s_texRecordCapacity = 0;
int32_t s_texRecordCount = 0;

// Makes a record that has no device texture and is not yet in the dictionary; both are left to the
// caller, who holds the one reference. The pool is pushed around the record and its name together,
// so both come from it, and every push needs its pop before returning.
pmTexture* TexNewRecord(const char* name)
{
    if (s_texRecordPool >= 0)
        mem_PushPool(s_texRecordPool);
    ++s_texRecordCount;
    pmTexture* texture = new pmTexture();
    std::memset(texture, 0, sizeof(*texture));
    texture->references = 1;
    // Must be set after the clear, because 0 is a valid index into k_texFormats.
    texture->format = pmTextureFormat_None;
    texture->name = TexCopyName(name != nullptr ? name : "");
    if (s_texRecordPool >= 0)
        mem_PopPool();
    return texture;
}

// Frees memory alone. Device objects, the dictionary entry and the place in the device list have
// to be gone before, or they would be lost or left pointing at freed memory; pmTexture_Destroy
// shows the order.
void TexFreeRecord(pmTexture* texture)
{
    --s_texRecordCount;
    delete[] texture->name;
    delete[] texture->lockBuffer;
    delete texture->desc;
    delete texture;
}

// Works on the spare unit, so what draws have bound stays in place and s_texDeviceBound stays
// true. Rows arrive tightly packed: an L8 row 5 pixels wide is 5 bytes, which GL's default
// alignment of 4 would read as 8.
void TexBindForUpload(GLenum target, GLuint id)
{
    TexActivateUnit(k_texUploadUnit);
    pmGL.BindTexture(target, id);
    pmGL.PixelStorei(PM_GL_UNPACK_ALIGNMENT, 1);
}

void TexSetLevelRange(GLenum target, uint32_t levels, bool luminance)
{
    pmGL.TexParameteri(target, PM_GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a texture as incomplete when levels up to the maximum are missing, and its default
    // maximum is 1000. One level gives 0 here.
    pmGL.TexParameteri(target, PM_GL_TEXTURE_MAX_LEVEL, GLint(levels > 0 ? levels - 1 : 0));
    if (luminance)
    {
        // Green and blue repeat red and alpha reads as 1, which is how Direct3D samples luminance
        // formats: a stored 0x80 comes back as about (0.5, 0.5, 0.5, 1).
        pmGL.TexParameteri(target, PM_GL_TEXTURE_SWIZZLE_G, GLint(PM_GL_RED));
        pmGL.TexParameteri(target, PM_GL_TEXTURE_SWIZZLE_B, GLint(PM_GL_RED));
        pmGL.TexParameteri(target, PM_GL_TEXTURE_SWIZZLE_A, GLint(PM_GL_ONE));
    }
}

// Uploads one level (data may be null for storage only).
void TexUploadLevel(GLenum target, uint32_t level, const pmTexGLFormat& f, uint32_t d3dFormat, uint32_t w, uint32_t h,
                    uint32_t d, const void* data)
{
    if (f.compressed)
    {
        // The level size is for one slice, so a volume multiplies by its depth; 2D and cube-face
        // callers pass a depth of 1. An 8 x 8 DXT1 level is 4 blocks of 8 bytes, 32 in all.
        const GLsizei bytes = GLsizei(pmDds_LevelSize(d3dFormat, w, h) * d);
        if (target == PM_GL_TEXTURE_3D)
            pmGL.CompressedTexImage3D(target, GLint(level), f.internal, GLsizei(w), GLsizei(h), GLsizei(d), 0, bytes,
                                      data);
        else
            pmGL.CompressedTexImage2D(target, GLint(level), f.internal, GLsizei(w), GLsizei(h), 0, bytes, data);
    }
    else if (target == PM_GL_TEXTURE_3D)
        pmGL.TexImage3D(target, GLint(level), GLint(f.internal), GLsizei(w), GLsizei(h), GLsizei(d), 0, f.format,
                        f.type, data);
    else
        pmGL.TexImage2D(target, GLint(level), GLint(f.internal), GLsizei(w), GLsizei(h), 0, f.format, f.type, data);
}

// Counts up and steps over 0 when the counter wraps, because an id of 0 means "no device texture"
// throughout.
uint32_t TexNewNullId()
{
    return ++s_texNullIds == 0 ? ++s_texNullIds : s_texNullIds;
}

// Unbinds a dying texture object from every unit that holds it.
void TexForgetBinding(uint32_t id)
{
    // An id left here would make pmTexture_UnbindFromPixelSamplers and the state-change count take
    // a new texture with the same name for the old one.
    for (uint32_t& bound : s_texBound)
        if (bound == id)
            bound = 0;
    // The context unbinds a deleted name from its units; a new texture may get the name again.
    for (uint32_t& bound : s_texDeviceBound)
        if (bound == id)
            bound = 0;
}

// Does nothing for a texture that is not listed. It can delete the list itself, so it must not be
// called from a loop over that list.
void TexRemoveFromDevicePool(pmTexture* texture)
{
    if (s_texDevicePool == nullptr)
        return;
    std::erase(*s_texDevicePool, texture);
    if (s_texDevicePool->empty())
    {
        delete s_texDevicePool;
        s_texDevicePool = nullptr;
    }
}

// Halves an RGBA image until the shift is used up or both sides reach 1.
void TexShrink(std::vector<uint8_t>* pixels, uint32_t* width, uint32_t* height, int32_t shift)
{
    // An 8 x 2 image goes to 4 x 1, 2 x 1 and 1 x 1, then stops even if some shift is left. A
    // shift of 0 or less leaves the image as it is.
    for (int32_t s = 0; s < shift && (*width > 1 || *height > 1); ++s)
    {
        *pixels = pmImage_HalveRGBA(*pixels, *width, *height);
        *width = std::max(1u, *width / 2);
        *height = std::max(1u, *height / 2);
    }
}

// Reads an image file into the record's device texture (the record's objects are gone).
int32_t TexCreateFromDds(pmTexture* texture, const pmDdsImage& image)
{
    // The size shift drops the top levels; beyond the chain a 32-bit image's last level is halved
    // for the rest (a texture's sides are the file's shifted right by the shift).
    uint32_t skip = 0;
    // Halvings still owed after the file's own levels run out. A 256 x 256 image with 9 levels and
    // a shift of 2 gets skip 2 and shrink 0; with a single level it gets skip 0 and shrink 2. Both
    // end at 64 x 64.
    uint32_t shrink = 0;
    // Cube maps and volumes load at full size whatever the shift.
    if (!image.cube && !image.volume && s_texSizeShift > 0)
    {
        skip = std::min<uint32_t>(uint32_t(s_texSizeShift), image.levels - 1);
        // Halving works on 4-byte pixels, so other formats stop at the last level in the file.
        if (image.format == pmD3DFormat_A8R8G8B8 || image.format == pmD3DFormat_X8R8G8B8)
            shrink = uint32_t(s_texSizeShift) - skip;
    }
    texture->kind = image.cube ? pmTextureKind_Cube : image.volume ? pmTextureKind_Volume : pmTextureKind_2D;
    texture->glTarget = image.cube ? PM_GL_TEXTURE_CUBE_MAP : image.volume ? PM_GL_TEXTURE_3D : PM_GL_TEXTURE_2D;
    texture->d3dFormat = image.format;
    texture->width = pmDds_MipSize(image.width, skip + shrink);
    texture->height = pmDds_MipSize(image.height, skip + shrink);
    texture->depth = image.volume ? image.depth : 0;
    // When shrink is above 0, skip is the last level, so this gives 1 and matches the single level
    // uploaded below.
    texture->levels = image.levels - skip;
    if (!pmGL_IsAvailable())
    {
        texture->base = TexNewNullId();
        pmNullDevice_Record("CreateTextureFromFileInMemory kind %d %ux%u levels %u format 0x%X", texture->kind,
                            texture->width, texture->height, texture->levels, image.format);
        return 1;
    }
    pmTexGLFormat f;
    // Checked before a GL name is generated, so refusing the format leaves nothing to delete.
    if (!TexGLFormat(image.format, &f))
        return 0;
    GLuint id = 0;
    pmGL.GenTextures(1, &id);
    TexBindForUpload(texture->glTarget, id);
    TexSetLevelRange(texture->glTarget, texture->levels, f.luminance);
    if (shrink > 0)
    {
        // The last level alone (skip is the chain's end here), halved down to the texture's size.
        uint32_t width = pmDds_MipSize(image.width, skip), height = pmDds_MipSize(image.height, skip);
        const uint8_t* top = image.data + pmDds_SurfaceOffset(image, 0, skip);
        // The fixed 4 bytes per pixel hold because shrink is above 0 for the two 32-bit formats
        // alone. The bytes are in B, G, R, A order here, which a filter that averages each channel
        // by itself does not mind.
        std::vector<uint8_t> pixels(top, top + size_t(width) * height * 4);
        TexShrink(&pixels, &width, &height, int32_t(shrink));
        TexUploadLevel(texture->glTarget, 0, f, image.format, width, height, 1, pixels.data());
        texture->base = id;
        return 1;
    }
    for (uint32_t face = 0; face < image.faces; ++face)
    {
        // The six face targets are consecutive GL constants in the order of the faces in the file.
        const GLenum target = image.cube ? PM_GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : texture->glTarget;
        // The first level kept becomes level 0 of the texture: with skip 2, file level 2 goes to 0
        // and level 3 to 1.
        for (uint32_t level = skip; level < image.levels; ++level)
            TexUploadLevel(target, level - skip, f, image.format, pmDds_MipSize(image.width, level),
                           pmDds_MipSize(image.height, level), image.volume ? pmDds_MipSize(image.depth, level) : 1,
                           image.data + pmDds_SurfaceOffset(image, face, level));
    }
    texture->base = id;
    return 1;
}

// A picture's pixels at most (8192 x 8192): a few header bytes may declare sides that would take
// gigabytes to decode (an uncompressed picture's missing rows are read as zeros).
constexpr uint64_t k_texMaxPicturePixels = uint64_t(1) << 26;

// Both limits count: 16384 x 4096 is exactly 2^26 pixels and passes, while 16384 x 8192 stays
// within the side limit but is refused. The product is taken in 64 bits.
bool TexPictureSidesAllowed(int w, int h)
{
    return w > 0 && h > 0 && w <= int(pmDds_MaxSize) && h <= int(pmDds_MaxSize) &&
           uint64_t(w) * uint64_t(h) <= k_texMaxPicturePixels;
}

// Any other image (PNG and what stb_image reads): A8R8G8B8 with a full chain.
int32_t TexCreateFromPicture(pmTexture* texture, const uint8_t* data, size_t size)
{
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    // The sides are tested again on what was really decoded. stbi_image_free accepts null, so both
    // failures can share the branch.
    if (rgba == nullptr || !TexPictureSidesAllowed(w, h))
    {
        stbi_image_free(rgba);
        return 0;
    }
    std::vector<uint8_t> pixels(rgba, rgba + size_t(w) * h * 4);
    stbi_image_free(rgba);
    uint32_t width = uint32_t(w), height = uint32_t(h);
    // Shrinks before the level count is worked out and before the byte swap, since a picture has
    // no smaller levels in its file to skip to.
    TexShrink(&pixels, &width, &height, s_texSizeShift);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);  // RGBA bytes to B, G, R, A
    texture->kind = pmTextureKind_2D;
    texture->glTarget = PM_GL_TEXTURE_2D;
    texture->d3dFormat = pmD3DFormat_A8R8G8B8;
    texture->width = width;
    texture->height = height;
    texture->depth = 0;
    // From the shrunk size, so 256 x 64 gets 9 levels.
    texture->levels = pmDds_FullChain(width, height);
    if (!pmGL_IsAvailable())
    {
        texture->base = TexNewNullId();
        pmNullDevice_Record("CreateTextureFromFileInMemory kind 0 %ux%u levels %u format 0x%X", width, height,
                            texture->levels, texture->d3dFormat);
        return 1;
    }
    pmTexGLFormat f;
    TexGLFormat(pmD3DFormat_A8R8G8B8, &f);
    GLuint id = 0;
    pmGL.GenTextures(1, &id);
    TexBindForUpload(PM_GL_TEXTURE_2D, id);
    TexSetLevelRange(PM_GL_TEXTURE_2D, texture->levels, false);
    // Level 0 alone is uploaded; GenerateMipmap fills the rest up to the maximum level set just
    // before.
    TexUploadLevel(PM_GL_TEXTURE_2D, 0, f, texture->d3dFormat, width, height, 1, pixels.data());
    pmGL.GenerateMipmap(PM_GL_TEXTURE_2D);
    texture->base = id;
    texture->glGeneration = pmGL_GetContextGeneration();
    return 1;
}

// Regenerates the lower levels after level 0 changed.
void TexRegenerateLevels(pmTexture* texture)
{
    if (texture->levels < 2)
        return;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("FilterTexture %s", texture->name);
        return;
    }
    // GL cannot generate levels for block-compressed data, so the lower levels keep what they had.
    if (pmDds_IsCompressed(texture->d3dFormat))
        return;
    TexBindForUpload(texture->glTarget, texture->base);
    pmGL.GenerateMipmap(texture->glTarget);
}

// Writes tightly packed rows into level 0 of a 2D texture.
void TexWriteLevel0(pmTexture* texture, const void* pixels, GLenum format, GLenum type)
{
    // The data must cover the whole level. The format and type describe the caller's pixels, not
    // the stored ones, and are ignored for a compressed texture, whose blocks have to be in its
    // own format already.
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("LockRect %s", texture->name);
        return;
    }
    TexBindForUpload(PM_GL_TEXTURE_2D, texture->base);
    if (pmDds_IsCompressed(texture->d3dFormat))
    {
        pmTexGLFormat f;
        TexGLFormat(texture->d3dFormat, &f);
        pmGL.CompressedTexSubImage2D(PM_GL_TEXTURE_2D, 0, 0, 0, GLsizei(texture->width), GLsizei(texture->height),
                                     f.internal,
                                     GLsizei(pmDds_LevelSize(texture->d3dFormat, texture->width, texture->height)),
                                     pixels);
    }
    else
        pmGL.TexSubImage2D(PM_GL_TEXTURE_2D, 0, 0, 0, GLsizei(texture->width), GLsizei(texture->height), format, type,
                           pixels);
}

// Used for the error text of TexDefault. The index must be 0 to 6 and follows s_texDefaults; both
// missing textures share a getter name.
const char* TexDefaultName(int32_t index)
{
    static const char* const k_getterNames[7] = {"GetWhite",       "GetBlack", "GetMissing",         "GetMissing",
                                                 "GetUnitNormalZ", "GetGrey",  "GetBlackTransparent"};
    return k_getterNames[index];
}

// Returns the table's own pointer without adding a reference, so callers must not destroy it. An
// entry whose creation failed gives null.
pmTexture* TexDefault(int32_t index)
{
    if (s_texDefaultsCount == 0)
    {
        crLog_Error("pmTextureDefaults_%s() has been called before pmTextureDefaults_Startup(). Returning NULL.",
                    TexDefaultName(index));
        return nullptr;
    }
    return s_texDefaults[index].texture;
}

// A record of a name from the dictionary with one more reference, or null.
pmTexture* TexFindShared(const char* name)
{
    // The caller owes a pmTexture_Destroy for the result. A record whose load failed is found like
    // any other, so the file is not tried again on each request.
    pmTexture* found = pmTextureDictionary_Find(name);
    return found != nullptr ? pmTexture_AddReference(found) : nullptr;
}

void TexForgetStale(const void*, uint32_t, void* value, void*)
{
    pmTexture* texture = static_cast<pmTexture*>(value);
    // The release sees the differing generation too and clears the names without deleting them, as
    // this context may have given them to other objects.
    if ((texture->base != 0 || texture->surface != 0) && texture->glGeneration != pmGL_GetContextGeneration())
        pmTexture_ReleaseD3DTexture(texture);
}

// Makes a default texture's 1 x 1 device texture and writes its colour (RGBA, red on top).
int32_t TexFillDefault(pmTexture* texture, uint32_t rgba)
{
    const pmTextureDesc desc = {1, 1, 1, 0, pmD3DFormat_A8R8G8B8, pmPool_Managed};
    if (!pmTexture_CreateD3DTexture(texture, &desc))
        return 0;
    // Moves alpha from the bottom to the top: 0x8080FFFF becomes 0x008080FF | 0xFF000000 =
    // 0xFF8080FF.
    const uint32_t argb = (rgba >> 8) | (rgba << 24);
    TexWriteLevel0(texture, &argb, PM_GL_BGRA, PM_GL_UNSIGNED_BYTE);
    return 1;
}

void TexDumpEntry(const void*, uint32_t, void* value, void*)
{
    crLog_Info("'%s'", static_cast<pmTexture*>(value)->name);
}
}  // namespace

// ---------------------------------------------------------------------------
// Formats

uint32_t pmTextureFormat_GetD3DFormat(pmTextureFormat format)
{
    return TexFormatValid(format) ? k_texFormats[format].d3dFormat : 0;
}

uint32_t pmTextureFormat_GetBytesPerPixel(pmTextureFormat format)
{
    return TexFormatValid(format) ? k_texFormats[format].bytesPerPixel : 0;
}

// The front-buffer and stencil bits have no usage flag and are dropped; an invalid format gives 0.
uint32_t pmTextureFormat_GetUsage(pmTextureFormat format)
{
    if (!TexFormatValid(format))
        return 0;
    const uint32_t bits = k_texFormats[format].bits;
    uint32_t usage = 0;
    if (bits & 0x2)
        usage |= pmUsage_DepthStencil;
    if (bits & 0x4)
        usage |= pmUsage_RenderTarget;
    if (bits & 0x1)
        usage |= pmUsage_AutoGenMipMap;
    return usage;
}

bool pmTextureFormat_IsDepthStencil(pmTextureFormat format)
{
    return TexFormatValid(format) && (k_texFormats[format].bits & 0x2) != 0;
}

bool pmTextureFormat_IsFrontBuffer(pmTextureFormat format)
{
    return TexFormatValid(format) && (k_texFormats[format].bits & 0x8) != 0;
}

bool pmTextureFormat_HasStencil(pmTextureFormat format)
{
    return TexFormatValid(format) && (k_texFormats[format].bits & 0x10) != 0;
}

// Anything that is neither a depth-stencil nor a render target. pmTexture_Create2D uses this to
// choose the pool, and with it whether the texture joins the list rebuilt on a device reset.
bool pmTextureFormat_IsManaged(pmTextureFormat format)
{
    return TexFormatValid(format) && (k_texFormats[format].bits & 0x6) == 0;
}

// Asks whether a texture can be made. It is false for the front-buffer formats, which
// pmTexture_CreateD3DTexture can still make as renderbuffers.
bool pmTextureFormat_IsSupported(pmTextureFormat format)
{
    pmTexGLFormat f;
    return TexFormatValid(format) && TexGLFormat(k_texFormats[format].d3dFormat, &f);
}

// ---------------------------------------------------------------------------
// Device objects

int32_t pmTexture_CreateD3DTexture(pmTexture* texture, const pmTextureDesc* desc)
{
    // Overwrites base and surface without freeing them, so any earlier device objects must have
    // been released. Formats GL can store become textures, and a target in another format becomes
    // a renderbuffer. On failure the size fields are already changed.
    if (texture == nullptr || desc == nullptr)
        return 0;
    const bool target = (desc->usage & (pmUsage_RenderTarget | pmUsage_DepthStencil)) != 0;
    const bool depth = (desc->usage & pmUsage_DepthStencil) != 0;
    pmTexGLFormat f;
    const bool canBeTexture = TexGLFormat(desc->format, &f);
    texture->kind = pmTextureKind_2D;
    texture->glTarget = PM_GL_TEXTURE_2D;
    texture->d3dFormat = desc->format;
    texture->width = desc->width;
    texture->height = desc->height;
    texture->depth = 0;
    // An unknown format is accepted for a target alone, since it can be a renderbuffer.
    if (desc->width == 0 || desc->height == 0 || desc->width > pmDds_MaxSize || desc->height > pmDds_MaxSize ||
        (!canBeTexture && !target))
    {
        crLog_Error("pmTexture_CreateD3DTexture() has failed in a call to IDirect3DDevice9_CreateTexture(). Returning 0.");
        return 0;
    }
    if (canBeTexture)
    {
        // 0 asks for the full chain. More levels than the size allows are refused: 256 x 256 has
        // 9, down to 1 x 1.
        const uint32_t levels = desc->levels == 0 ? pmDds_FullChain(desc->width, desc->height) : desc->levels;
        if (levels > pmDds_FullChain(desc->width, desc->height))
        {
            crLog_Error(
                "pmTexture_CreateD3DTexture() has failed in a call to IDirect3DDevice9_CreateTexture(). Returning 0.");
            return 0;
        }
        texture->levels = levels;
        if (!pmGL_IsAvailable())
        {
            texture->base = TexNewNullId();
            pmNullDevice_Record("CreateTexture %ux%u levels %u usage 0x%X format %u pool %u", desc->width,
                                desc->height, levels, desc->usage, desc->format, desc->pool);
        }
        else
        {
            GLuint id = 0;
            pmGL.GenTextures(1, &id);
            TexBindForUpload(PM_GL_TEXTURE_2D, id);
            TexSetLevelRange(PM_GL_TEXTURE_2D, levels, f.luminance);
            // Null data reserves storage for each level, which makes the texture complete before
            // anything is written to it.
            for (uint32_t level = 0; level < levels; ++level)
                TexUploadLevel(PM_GL_TEXTURE_2D, level, f, desc->format, pmDds_MipSize(desc->width, level),
                               pmDds_MipSize(desc->height, level), 1, nullptr);
            texture->base = id;
            texture->glGeneration = pmGL_GetContextGeneration();
        }
        // The same GL name serves as surface, so it must not be deleted a second time;
        // surfaceIsRenderbuffer stays 0 to say so.
        texture->surface = target ? texture->base : 0;
        texture->surfaceIsRenderbuffer = 0;
        return 1;
    }
    // A format no texture can have (the front buffer's): a stand-alone surface.
    texture->base = 0;
    texture->levels = 0;
    texture->surfaceIsRenderbuffer = 1;
    if (!pmGL_IsAvailable())
    {
        texture->surface = TexNewNullId();
        pmNullDevice_Record("%s %ux%u", depth ? "CreateDepthStencilSurface" : "CreateRenderTarget", desc->width,
                            desc->height);
        return 1;
    }
    GLuint buffer = 0;
    pmGL.GenRenderbuffers(1, &buffer);
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, buffer);
    // The storage is chosen by usage, not by the described format, which has no GL counterpart on
    // this path.
    pmGL.RenderbufferStorage(PM_GL_RENDERBUFFER, depth ? PM_GL_DEPTH24_STENCIL8 : PM_GL_RGBA8, GLsizei(desc->width),
                             GLsizei(desc->height));
    texture->surface = buffer;
    texture->glGeneration = pmGL_GetContextGeneration();
    return 1;
}

// Gives up the device objects and a pending lock but keeps the name, references, description and
// size fields, so the same record can be filled again and its holders keep a valid pointer.
// Calling it twice does no harm.
void pmTexture_ReleaseD3DTexture(pmTexture* texture)
{
    if (texture == nullptr)
        return;
    // Names of an earlier context may belong to another object in this one: they are dropped.
    if (pmGL_IsAvailable() && texture->glGeneration == pmGL_GetContextGeneration())
    {
        if (texture->base != 0)
            pmGL.DeleteTextures(1, &texture->base);
        if (texture->surface != 0 && texture->surfaceIsRenderbuffer)
            pmGL.DeleteRenderbuffers(1, &texture->surface);
    }
    else if (texture->base != 0 || texture->surface != 0)
        pmNullDevice_Record("Release %s", texture->name);
    // Has to come before base is cleared, as the id is what finds the bindings.
    if (texture->base != 0)
        TexForgetBinding(texture->base);
    texture->base = 0;
    texture->surface = 0;
    texture->surfaceIsRenderbuffer = 0;
    delete[] texture->lockBuffer;
    texture->lockBuffer = nullptr;
}

// Does not check for duplicates. The list does not own the texture or add a reference;
// pmTexture_Destroy takes it out.
void pmTexture_AddToDeviceList(pmTexture* texture)
{
    if (texture == nullptr)
        return;
    if (s_texDevicePool == nullptr)
        s_texDevicePool = new std::vector<pmTexture*>();
    s_texDevicePool->push_back(texture);
}

void pmTexture_OnDeviceLost()
{
    if (s_texDevicePool == nullptr)
        return;
    // Releasing leaves the list as it is, so the loop is sound and pmTexture_OnDeviceReset finds
    // the same textures.
    for (pmTexture* texture : *s_texDevicePool)
        pmTexture_ReleaseD3DTexture(texture);
}

void pmTexture_OnDeviceReset()
{
    // A new GL context keeps none of the old one's textures: records that held one are left
    // without (drawn as the missing texture until reloaded); the default textures are made again.
    if (pmGL_IsAvailable() && s_texDictionaryUp)
        s_texDictionary.ForEach(TexForgetStale, nullptr);
    // Runs after the stale names are cleared, because base == 0 is what marks a default texture to
    // be made again.
    for (pmTexDefault& entry : s_texDefaults)
        if (entry.texture != nullptr && entry.texture->base == 0)
            TexFillDefault(entry.texture, entry.rgba);
    if (s_texDevicePool == nullptr)
        return;
    for (pmTexture* texture : *s_texDevicePool)
    {
        // A listed texture without a saved description is not rebuilt, just flagged.
        if (texture->desc != nullptr && !pmTexture_CreateD3DTexture(texture, texture->desc))
            crLog_Error("pmTexture_OnDeviceReset() failed calling pmTexture_CreateD3DTexture. See previous log messages.");
        // Tells the owner that the contents are gone; it is raised even when making the texture
        // failed.
        texture->flags |= 1;
    }
}

// ---------------------------------------------------------------------------
// Creation and loading

pmTexture* pmTexture_Create2D(const char* name, uint32_t width, uint32_t height, pmTextureFormat format,
                              uint32_t levels)
{
    pmTexture* texture = new pmTexture();
    ++s_texRecordCount;
    std::memset(texture, 0, sizeof(*texture));
    texture->references = 1;
    char text[2048];
    // The record's address goes into the name, so two textures created under the same name get
    // separate dictionary entries and a load by the plain name does not find them.
    std::snprintf(text, sizeof(text), "<created> 0x%08X - %s", uint32_t(reinterpret_cast<uintptr_t>(texture)),
                  name != nullptr ? name : "");
    texture->name = TexCopyName(text);
    texture->format = format;
    pmTextureDesc desc = {width, height, levels, pmTextureFormat_GetUsage(format), pmTextureFormat_GetD3DFormat(format),
                          pmTextureFormat_IsManaged(format) ? uint32_t(pmPool_Managed) : uint32_t(pmPool_Default)};
    // GL takes textures of any size with a full chain; only a single level drops the automatic mipmaps.
    if (levels == 1)
        desc.usage &= ~uint32_t(pmUsage_AutoGenMipMap);
    if (!TexFormatValid(format) || !pmTexture_CreateD3DTexture(texture, &desc))
    {
        crLog_Error("pmTexture_Create2D() failed calling pmTexture_CreateD3DTexture. Check previous log messages. "
                    "Returning NULL.");
        // TexFreeRecord does not touch device objects, so the release has to come first.
        pmTexture_ReleaseD3DTexture(texture);
        TexFreeRecord(texture);
        return nullptr;
    }
    pmTextureDictionary_Add(texture);
    // Default-pool textures are the ones lost with the device. Saving the description after the
    // usage was adjusted makes the rebuilt texture match this one.
    if (desc.pool == pmPool_Default)
    {
        texture->desc = new pmTextureDesc(desc);
        pmTexture_AddToDeviceList(texture);
        texture->flags &= ~1u;
    }
    return texture;
}

// A new record has no device texture, so pmTexture_IsGood gives 0 until something is loaded into
// it. Later requests for the name share it.
pmTexture* pmTexture_CreateNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (pmTexture* found = TexFindShared(name))
        return found;
    pmTexture* texture = TexNewRecord(name);
    pmTextureDictionary_Add(texture);
    return texture;
}

// A new name gives a record even when no file could be loaded: holders see it as not good, and a
// later reload can fill it. The loader's result is therefore not tested here.
pmTexture* pmTexture_LoadWithExtensions(const char* name, const char* const* list, int32_t count)
{
    if (name == nullptr)
        return nullptr;
    if (pmTexture* found = TexFindShared(name))
        return found;
    pmTexture* texture = TexNewRecord(name);
    pmTexture_LoadFileWithExtensions(s_texLoadRoot, texture, list, count);
    pmTextureDictionary_Add(texture);
    return texture;
}

pmTexture* pmTexture_Load(const char* name)
{
    // Remapping comes before the lookup, so the dictionary knows the texture by its remapped name.
    // The other load functions take names as they are.
    if (name != nullptr && s_texRemapHook != nullptr)
        name = s_texRemapHook(name);
    return pmTexture_LoadWithExtensions(name, pmTexture_DefaultExtensions, 1);
}

pmTexture* pmTexture_LoadDdsOrPng(const char* name)
{
    return pmTexture_LoadWithExtensions(name, pmTexture_DdsOrPngExtensions, 2);
}

// Takes the full path, without load root, extension list or the suppression setting. Unlike the
// extension loaders it returns null when the file cannot be read; data that is read but cannot be
// decoded still gives a record.
pmTexture* pmTexture_LoadFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    if (pmTexture* found = TexFindShared(path))
        return found;
    pmTexture* texture = TexNewRecord(path);
    size_t size = 0;
    void* buffer = nullptr;
    if (s_texLoadHook != nullptr)
        buffer = s_texLoadHook(texture->name, texture, &size);
    else
    {
        uint32_t read = 0;
        buffer = sfLoadFileIntoAllocation_Aligned(&read, path, 0, 0);
        size = read;
    }
    if (buffer == nullptr)
    {
        crLog_Fatal("pmTexture_Load() was unable to load texture \"%s\"", path);
        TexFreeRecord(texture);
        return nullptr;
    }
    pmTexture_LoadFromMemory(texture, buffer, size);
    // Buffers from the hook end here too, so a hook must return memory that mem_Free can release.
    mem_Free(buffer);
    pmTextureDictionary_Add(texture);
    return texture;
}

// When the name is already known, its record is returned and the data is ignored. The buffer stays
// the caller's.
pmTexture* pmTexture_CreateFromMemory(const char* name, const void* data, size_t size)
{
    if (name == nullptr)
        return nullptr;
    if (pmTexture* found = TexFindShared(name))
        return found;
    pmTexture* texture = TexNewRecord(name);
    pmTexture_LoadFromMemory(texture, data, size);
    pmTextureDictionary_Add(texture);
    return texture;
}

// Replaces whatever the record held. On failure the record stays valid but empty, with no device
// texture and zero sizes, and the result is 0.
int32_t pmTexture_LoadFromMemory(pmTexture* texture, const void* data, size_t size)
{
    if (texture == nullptr)
        return 0;
    if (texture->base != 0 || texture->surface != 0)
        pmTexture_ReleaseD3DTexture(texture);
    // A loaded texture is described by d3dFormat; the engine format belongs to created ones.
    texture->format = pmTextureFormat_None;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool dds = bytes != nullptr && size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0;
    pmDdsImage image;
    const char* reason = nullptr;
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, hence the upper bound. Only the header is read at this
    // point.
    bool headerRead = bytes != nullptr && size > 0 && size <= 0x7FFFFFFF &&
                      (dds ? pmDds_Parse(bytes, size, &image, &reason)
                           : stbi_info_from_memory(bytes, int(size), &w, &h, &channels) != 0);
    // Done on the header's sides, before TexCreateFromPicture decodes and allocates for them.
    if (headerRead && !dds && !TexPictureSidesAllowed(w, h))
    {
        headerRead = false;
        reason = "the picture's sides are out of range (at most 16384 each and 8192 x 8192 pixels)";
    }
    int32_t created = 0;
    if (headerRead)
        created = dds ? TexCreateFromDds(texture, image) : TexCreateFromPicture(texture, bytes, size);
    if (!created)
    {
        // The record never keeps half a device texture.
        pmTexture_ReleaseD3DTexture(texture);
        texture->width = texture->height = texture->depth = texture->levels = 0;
        crLog_Error("pmTexture_LoadFromMemory() has failed in a call to D3DXGetImageInfoFromFileInMemory. Returning "
                    "missing texture.");
        if (reason != nullptr)
            crLog_Info("pmTexture_LoadFromMemory() - \"%s\": %s", texture->name, reason);
        pmTextureDictionary_Add(texture);
        return 0;
    }
    return 1;
}

// Returns early without touching the texture when loads are suppressed or nothing is found. A load
// hook replaces the search altogether: root and extension list are then ignored, and a null from
// it ends the load without a message.
void pmTexture_LoadFileWithExtensions(int32_t root, pmTexture* texture, const char* const* list, int32_t count)
{
    if (s_texLoadSuppressed || texture == nullptr)
        return;
    size_t size = 0;
    void* buffer = nullptr;
    if (s_texLoadHook != nullptr)
    {
        buffer = s_texLoadHook(texture->name, texture, &size);
        if (buffer == nullptr)
            return;
    }
    else
    {
        char path[2048];
        const char* directory = root != pmTexture_NoRoot ? sfFileManager_GetPath(root) : nullptr;
        // Folder and name are joined as they stand, so the separator has to be part of one of
        // them.
        std::snprintf(path, sizeof(path), "%s%s", directory != nullptr ? directory : "", texture->name);
        if (count < 1 || list == nullptr)
        {
            crLog_Warning("pmTexture_Load() was not provided an extension list to load texture \"%s\"", path);
            return;
        }
        std::string joined;
        // The first extension that can be read wins; for the DDS-or-PNG list a .dds hides a .png
        // of the same name.
        for (int32_t i = 0; i < count && buffer == nullptr; ++i)
        {
            char candidate[2100];
            std::snprintf(candidate, sizeof(candidate), "%s%s", path, list[i]);
            uint32_t read = 0;
            buffer = sfLoadFileIntoAllocation_Aligned(&read, candidate, 0, 0);
            size = read;
        }
        if (buffer == nullptr)
        {
            for (int32_t i = 0; i < count; ++i)
                joined += std::string(i > 0 ? ", " : "") + list[i];
            crLog_Warning("pmTexture_Load() was unable to load texture \"%s\" using extensions {%s}\n", path,
                          joined.c_str());
            return;
        }
    }
    pmTexture_LoadFromMemory(texture, buffer, size);
    mem_Free(buffer);
}

// Releases first, so a reload that finds no file or is suppressed leaves the record without a
// device texture. The record itself stays, and everyone who holds it gets the new image.
void pmTexture_ReloadWithExtensions(pmTexture* texture, int32_t root, const char* const* list, int32_t count)
{
    if (texture == nullptr)
        return;
    pmTexture_ReleaseD3DTexture(texture);
    pmTexture_LoadFileWithExtensions(root, texture, list, count);
}

void pmTexture_Reload(pmTexture* texture)
{
    pmTexture_ReloadWithExtensions(texture, s_texLoadRoot, pmTexture_DefaultExtensions, 1);
}

void pmTexture_ReloadDdsOrPng(pmTexture* texture, int32_t root)
{
    pmTexture_ReloadWithExtensions(texture, root, pmTexture_DdsOrPngExtensions, 2);
}

// Reloads a texture that is already known and does not load a new one; null means the name is not
// in the dictionary. No reference is added to the result.
pmTexture* pmTexture_ReloadByNameWithExtensions(const char* name, int32_t root, const char* const* list,
                                                int32_t count)
{
    pmTexture* texture = name != nullptr ? pmTextureDictionary_Find(name) : nullptr;
    if (texture != nullptr)
        pmTexture_ReloadWithExtensions(texture, root, list, count);
    return texture;
}

pmTexture* pmTexture_ReloadByName(const char* name)
{
    return pmTexture_ReloadByNameWithExtensions(name, s_texLoadRoot, pmTexture_DefaultExtensions, 1);
}

pmTexture* pmTexture_ReloadByNameDdsOrPng(const char* name, int32_t root)
{
    return pmTexture_ReloadByNameWithExtensions(name, root, pmTexture_DdsOrPngExtensions, 2);
}

pmTexture* pmTexture_ConvertToDds(const char* sourcePath, const char* destinationPath)
{
    if (sourcePath == nullptr || destinationPath == nullptr)
        return nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load(sourcePath, &w, &h, &channels, 4);
    if (rgba == nullptr)
    {
        crLog_Error("pmTexture_ConvertToDds() could not read \"%s\"", sourcePath);
        return nullptr;
    }
    std::vector<uint8_t> pixels(rgba, rgba + size_t(w) * h * 4);
    stbi_image_free(rgba);
    // RGBA bytes become B, G, R, A, the memory order of A8R8G8B8.
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    // One level, one face, depth 1. The image points into pixels, which has to live until the file
    // is written.
    pmDdsImage image = {pmD3DFormat_A8R8G8B8, uint32_t(w), uint32_t(h), 1, 1, 1, false, false, pixels.data(),
                        pixels.size()};
    if (!pmDds_WriteFile(destinationPath, image))
    {
        crLog_Error("pmTexture_ConvertToDds() could not write \"%s\"", destinationPath);
        return nullptr;
    }
    return pmTexture_LoadFile(destinationPath);
}

// ---------------------------------------------------------------------------
// Settings

void pmTexture_SetLoadRoot(int32_t root) { s_texLoadRoot = root; }
int32_t pmTexture_GetLoadRoot() { return s_texLoadRoot; }
void pmTexture_SetLoadHook(pmTextureLoadHook hook) { s_texLoadHook = hook; }
void pmTexture_SetNameRemapHook(pmTextureNameRemapHook hook) { s_texRemapHook = hook; }
pmTextureNameRemapHook pmTexture_GetNameRemapHook() { return s_texRemapHook; }
void pmTexture_SetLoadSuppressed(int32_t suppressed) { s_texLoadSuppressed = suppressed; }

void pmTexture_InitialiseRecordTable(int32_t count)
{
    s_texRecordCapacity = count > 0 ? count : 0;
}

// Forgets the settings; existing records and their count are not touched.
void pmTexture_ShutdownRecordTable()
{
    s_texRecordCapacity = 0;
    s_texRecordPool = -1;
}

void pmTexture_SetRecordPool(int32_t pool) { s_texRecordPool = pool; }
int32_t pmTexture_GetRecordPool() { return s_texRecordPool; }
int32_t pmTexture_GetRecordCount() { return s_texRecordCount; }
int32_t pmTexture_GetRecordCapacity() { return s_texRecordCapacity; }
// Applies to loads from now on; a texture already loaded keeps its size until it is reloaded.
int32_t pmTexture_SetSizeShift(int32_t shift) { return s_texSizeShift = shift; }
void pmTexture_SetDestroyHook(void (*hook)(pmTexture* texture)) { s_texDestroyHook = hook; }

// ---------------------------------------------------------------------------
// References

pmTexture* pmTexture_AddReference(pmTexture* texture)
{
    if (texture == nullptr)
    {
        crLog_Error("pmTexture_AddReference() has been passed a NULL texture parameter. Aborting function.");
        return nullptr;
    }
    ++texture->references;
    return texture;
}

// Gives back one reference, and the last one takes the record apart. Each pmTexture_Load, create
// or pmTexture_AddReference needs one matching call.
void pmTexture_Destroy(pmTexture* texture)
{
    if (texture == nullptr)
    {
        crLog_Warning("pmTexture_Destroy() Attempted to destroy a texture which is NULL");
        return;
    }
    if (--texture->references > 0)
        return;
    // Called while the name, device objects and dictionary entry are all still there, so the hook
    // can read them.
    if (s_texDestroyHook != nullptr)
        s_texDestroyHook(texture);
    // The dictionary needs the name and the release needs the device ids, so freeing the record
    // comes last.
    pmTextureDictionary_Remove(texture);
    pmTexture_ReleaseD3DTexture(texture);
    TexRemoveFromDevicePool(texture);
    TexFreeRecord(texture);
}

// ---------------------------------------------------------------------------
// Queries

int32_t pmTexture_IsGood(const pmTexture* texture)
{
    // Looks at base alone, so a stand-alone renderbuffer surface is not "good" although it exists.
    if (texture == nullptr)
    {
        crLog_Warning("pmTexture_IsGood() has been passed a NULL texture parameter. Returning 0.");
        return 0;
    }
    return texture->base != 0 ? 1 : 0;
}

const char* pmTexture_GetName(const pmTexture* texture) { return texture != nullptr ? texture->name : nullptr; }
int32_t pmTexture_GetKind(const pmTexture* texture) { return texture != nullptr ? texture->kind : 0; }

pmTextureFormat pmTexture_GetFormat(const pmTexture* texture)
{
    if (texture == nullptr)
    {
        crLog_Error("pmTexture_GetFormat() called with a NULL texture parameter. Aborting function.");
        return pmTextureFormat_None;
    }
    return texture->format;
}

int32_t pmTexture_GetReferenceCount(const pmTexture* texture) { return texture != nullptr ? texture->references : 0; }
uint32_t pmTexture_GetSurface(const pmTexture* texture) { return texture != nullptr ? texture->surface : 0; }
// Also true for depth-stencil textures and stand-alone surfaces.
int32_t pmTexture_IsRenderTarget(const pmTexture* texture) { return texture != nullptr && texture->surface != 0; }

uint32_t pmTexture_GetWidth(const pmTexture* texture)
{
    // The stored width outlives pmTexture_ReleaseD3DTexture, so the device objects decide whether
    // it is reported.
    return texture != nullptr && (texture->base != 0 || texture->surface != 0) ? texture->width : 0;
}

uint32_t pmTexture_GetHeight(const pmTexture* texture)
{
    return texture != nullptr && (texture->base != 0 || texture->surface != 0) ? texture->height : 0;
}

uint32_t pmTexture_GetDepth(const pmTexture* texture)
{
    return texture != nullptr && texture->base != 0 && texture->kind == pmTextureKind_Volume ? texture->depth : 0;
}

uint32_t pmTexture_GetLevelCount(const pmTexture* texture)
{
    if (texture == nullptr)
        return 0;
    if (texture->base != 0)
        return texture->levels;
    // A stand-alone surface stores 0 levels but counts as one here.
    return texture->surface != 0 ? 1 : 0;
}

// Gives 1 once after a device reset and clears the flag, so a second caller in the same reset gets
// 0.
int32_t pmTexture_TakeResetFlag(pmTexture* texture)
{
    if (texture == nullptr)
        return 0;
    const int32_t flag = int32_t(texture->flags & 1);
    texture->flags &= ~1u;
    return flag;
}

uint32_t pmTexture_GetD3DFormat(const pmTexture* texture) { return texture != nullptr ? texture->d3dFormat : 0; }

uint32_t pmTexture_GetGLTexture(const pmTexture* texture)
{
    // Without a GL context base is an invented id and must not reach GL.
    return texture != nullptr && pmGL_IsAvailable() ? texture->base : 0;
}

uint32_t pmTexture_GetGLTarget(const pmTexture* texture) { return texture != nullptr ? texture->glTarget : 0; }

// 0 to 15 stay as they are and 256 to 259 follow as units 16 to 19, so 258 gives 18. The -1 for
// other samplers turns into a huge unsigned unit, which pmTexture_BindToUnit ignores.
int32_t pmTexture_SamplerToUnit(int32_t sampler)
{
    if (sampler >= 0 && sampler < 16)
        return sampler;
    if (sampler >= 256 && sampler < 260)
        return 16 + (sampler - 256);
    return -1;
}

void pmTexture_BindToUnit(const pmTexture* texture, uint32_t unit)
{
    if (unit >= uint32_t(k_texUnits))
        return;
    const uint32_t id = texture != nullptr ? texture->base : 0;
    // Changes are counted against what callers asked for, so the figure does not depend on a GL
    // context being there.
    if (s_texBound[unit] != id)
        pmProfile_CountStateChange();
    s_texBound[unit] = id;
    s_texBoundMipMapped[unit] = id != 0 && texture->levels > 1;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("SetTexture %u %s", unit, id != 0 ? texture->name : "NULL");
        return;
    }
    // Must run before the comparison, or bindings remembered from an earlier context would
    // suppress a bind this one needs.
    TexSyncDeviceGeneration();
    if (s_texDeviceBound[unit] == id)
        return;
    // BindTexture acts on the active unit, so the switch comes first.
    TexActivateUnit(PM_GL_TEXTURE0 + unit);
    pmGL.BindTexture(texture != nullptr && id != 0 ? texture->glTarget : PM_GL_TEXTURE_2D, id);
    s_texDeviceBound[unit] = id;
}

void pmTexture_ForgetUnitBindings()
{
    // The next TexSyncDeviceGeneration sees a different generation and forgets the bindings and
    // the active unit, so the following binds are sent again. This relies on a live context not
    // having generation 0. The requested bindings in s_texBound stay.
    s_texDeviceGeneration = 0;
}

uint32_t pmTexture_GetBoundOnUnit(uint32_t unit) { return unit < uint32_t(k_texUnits) ? s_texBound[unit] : 0; }

bool pmTexture_IsBoundMipMapped(uint32_t unit)
{
    return unit < uint32_t(k_texUnits) && s_texBoundMipMapped[unit];
}

// Covers units 0 to 15 and leaves 16 to 19 alone. Returns how many units held the texture.
int32_t pmTexture_UnbindFromPixelSamplers(const pmTexture* texture)
{
    if (texture == nullptr || texture->base == 0)
        return 0;
    int32_t count = 0;
    for (uint32_t unit = 0; unit < 16; ++unit)
        if (s_texBound[unit] == texture->base)
        {
            pmTexture_BindToUnit(nullptr, unit);
            ++count;
        }
    return count;
}

// ---------------------------------------------------------------------------
// Pixels

void* pmTexture_LockPixelBuffer(pmTexture* texture, uint32_t* pitch)
{
    // Hands out a memory copy of level 0, not device memory; changes reach the texture in
    // pmTexture_UnlockPixelBuffer. The buffer belongs to the record and must not be freed by the
    // caller.
    if (texture == nullptr)
    {
        crLog_Error("pmTexture_LockPixelBuffer() was called with a NULL texture! Aborting function.");
        return nullptr;
    }
    if (texture->kind != pmTextureKind_2D)
    {
        crLog_Error("pmTexture_LockPixelBuffer() was called on a non-2D texture. Only 2D textures are supported. "
                    "Aborting function.");
        return nullptr;
    }
    if (texture->surface != 0)
    {
        crLog_Error("pmTexture_LockPixelBuffer() was called on a render target. Render targets cannot be filled. "
                    "Aborting function.");
        return nullptr;
    }
    if (pitch == nullptr)
    {
        crLog_Error("pmTexture_LockPixelBuffer() was called without a stride pointer. Aborting function.");
        return nullptr;
    }
    if (texture->base == 0)
        return nullptr;
    const bool compressed = pmDds_IsCompressed(texture->d3dFormat);
    // For a compressed format the pitch is one row of 4 x 4 blocks, which is the size of a level 4
    // pixels high: DXT1 at width 256 gives 64 blocks * 8 = 512 bytes. A8R8G8B8 at that width gives
    // 1024.
    const uint32_t rowBytes = compressed ? uint32_t(pmDds_LevelSize(texture->d3dFormat, texture->width, 4))
                                         : texture->width * TexBytesPerPixel(texture->d3dFormat);
    const size_t bytes = pmDds_LevelSize(texture->d3dFormat, texture->width, texture->height);
    // A second lock before the unlock returns the same buffer with the edits made so far.
    if (texture->lockBuffer == nullptr)
    {
        texture->lockBuffer = new uint8_t[bytes > 0 ? bytes : 1]();
        pmTexGLFormat f;
        // Uncompressed textures start from their present pixels, so a caller may change just some
        // of them. For a compressed texture or without GL the buffer starts as zeros.
        if (pmGL_IsAvailable() && !compressed && TexGLFormat(texture->d3dFormat, &f))
        {
            TexBindForUpload(PM_GL_TEXTURE_2D, texture->base);
            pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
            pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, f.format, f.type, texture->lockBuffer);
        }
    }
    texture->lockPitch = rowBytes;
    *pitch = rowBytes;
    return texture->lockBuffer;
}

// Writes the whole of level 0 back and frees the copy, so the pointer from the lock is dead
// afterwards. Without a lock it does nothing.
void pmTexture_UnlockPixelBuffer(pmTexture* texture)
{
    if (texture == nullptr)
    {
        crLog_Error("pmTexture_UnlockPixelBuffer() was called with a NULL texture! Aborting function.");
        return;
    }
    if (texture->lockBuffer == nullptr)
        return;
    pmTexGLFormat f = {};
    TexGLFormat(texture->d3dFormat, &f);
    TexWriteLevel0(texture, texture->lockBuffer, f.format, f.type);
    delete[] texture->lockBuffer;
    texture->lockBuffer = nullptr;
}

// Expects all of level 0 in the texture's own format, with no padding between rows, then rebuilds
// the lower levels.
void pmTexture_FillRaw(pmTexture* texture, const void* pixels)
{
    if (texture == nullptr)
    {
        crLog_Error("pmTexture_FillRaw() was called with a NULL texture! Aborting function.");
        return;
    }
    if (pixels == nullptr)
    {
        crLog_Error("pmTexture_FillRaw() was called with NULL data! Aborting function.");
        return;
    }
    if (texture->kind != pmTextureKind_2D)
    {
        crLog_Error("pmTexture_FillRaw() was called on a non-2D texture. Only 2D textures are supported. Aborting "
                    "function.");
        return;
    }
    if (texture->surface != 0)
    {
        crLog_Error("pmTexture_FillRaw() was called on a render target. Render targets cannot be filled. Aborting "
                    "function.");
        return;
    }
    if (texture->base == 0)
        return;
    pmTexGLFormat f = {};
    TexGLFormat(texture->d3dFormat, &f);
    TexWriteLevel0(texture, pixels, f.format, f.type);
    TexRegenerateLevels(texture);
}

int32_t pmTexture_FillFromRGBA(pmTexture* texture, const uint32_t* pixels)
{
    // Refuses without a message; the caller has the result 0 to go by.
    if (texture == nullptr || pixels == nullptr || texture->kind != pmTextureKind_2D || texture->surface != 0 ||
        texture->base == 0 || pmDds_IsCompressed(texture->d3dFormat))
        return 0;
    const size_t count = size_t(texture->width) * texture->height;
    std::vector<uint32_t> argb(count);
    // Red on top becomes alpha on top: 0x11223344 turns into 0x44112233.
    for (size_t i = 0; i < count; ++i)
        argb[i] = (pixels[i] >> 8) | (pixels[i] << 24);
    // Passed as BGRA bytes whatever the texture stores; GL converts them to the stored format.
    TexWriteLevel0(texture, argb.data(), PM_GL_BGRA, PM_GL_UNSIGNED_BYTE);
    TexRegenerateLevels(texture);
    return 1;
}

// ---------------------------------------------------------------------------
// Dictionary

void pmTextureDictionary_Startup()
{
    if (s_texDictionaryUp)
        return;
    s_texDictionary.Initialise(256, 5000, false);
    s_texDictionaryUp = true;
}

// Does not destroy the records; their holders still have to, and pmTextureDictionary_Remove then
// returns at once.
void pmTextureDictionary_Shutdown()
{
    if (!s_texDictionaryUp)
        return;
    s_texDictionary.Deinitialise();
    s_texDictionaryUp = false;
}

// Returns the record without adding a reference; TexFindShared is the version that adds one.
pmTexture* pmTextureDictionary_Find(const char* name)
{
    if (!s_texDictionaryUp || name == nullptr)
        return nullptr;
    return static_cast<pmTexture*>(s_texDictionary.Find(name));
}

// Does nothing before startup, so textures made that early are not shared by name.
void pmTextureDictionary_Add(pmTexture* texture)
{
    if (!s_texDictionaryUp || texture == nullptr)
        return;
    s_texDictionary.Insert(texture->name, texture);
}

void pmTextureDictionary_Remove(pmTexture* texture)
{
    if (!s_texDictionaryUp || texture == nullptr)
        return;
    // A record whose name another record took over keeps that record's entry.
    if (s_texDictionary.Find(texture->name) != texture || s_texDictionary.Remove(texture->name) < 0)
        crLog_Info("Couldn't remove '%s' from the dictionary", texture->name);
}

void pmTextureDictionary_Dump()
{
    crLog_Info("Dumping texture dictionary");
    crLog_Info(" - Standard deviation '%f'", s_texDictionaryUp ? double(s_texDictionary.GetChainDeviation()) : 0.0);
    if (s_texDictionaryUp)
        s_texDictionary.ForEach(TexDumpEntry, nullptr);
}

int32_t pmTextureDictionary_GetCount() { return s_texDictionaryUp ? int32_t(s_texDictionary.GetUsed()) : 0; }

// ---------------------------------------------------------------------------
// Default textures

pmTexture* pmTextureDefaults_AddDefault(const char* name, uint32_t rgba)
{
    // Works while the defaults are up. The result carries one reference, which belongs to the
    // caller; for the built-in entries that is the table.
    if (s_texDefaultsCount == 0)
    {
        crLog_Error("pmTextureDefaults_AddDefault() has been called before pmTextureDefaults_Startup(). Returning NULL.");
        return nullptr;
    }
    if (name == nullptr)
    {
        crLog_Error("pmTextureDefaults_AddDefault() has been called with a NULL name parameter. Returning NULL.");
        return nullptr;
    }
    pmTexture* texture = TexNewRecord(name);
    if (!TexFillDefault(texture, rgba))
    {
        crLog_Error("pmTextureDefaults_AddDefault() failed in a call to D3DXCreateTexture(). Returning NULL.");
        TexFreeRecord(texture);
        return nullptr;
    }
    pmTextureDictionary_Add(texture);
    return texture;
}

void pmTextureDefaults_Startup()
{
    if (pmRenderControl_GetCurrent() == nullptr)
    {
        crLog_Fatal("pmTextureDefaults_Startup() has been called before pmRenderControl_Create(). Aborting function.");
        return;
    }
    // Raised before the loop below, because pmTextureDefaults_AddDefault refuses to work while the
    // count is 0.
    if (s_texDefaultsCount++ != 0)
    {
        crLog_Warning("pmTextureDefaults_Startup() has been called redundantly %d times.", s_texDefaultsCount - 1);
        return;
    }
    for (pmTexDefault& entry : s_texDefaults)
        entry.texture = pmTextureDefaults_AddDefault(entry.name, entry.rgba);
}

void pmTextureDefaults_ShutDown()
{
    if (s_texDefaultsCount == 0)
    {
        crLog_Warning("pmTextureDefaults_ShutDown() has been called when it is currently shut down. Ignoring call.");
        return;
    }
    // Shutdowns pair with startups, redundant ones included; the textures go with the last.
    if (--s_texDefaultsCount > 0)
    {
        crLog_Warning("pmTextureDefaults_ShutDown() is matching call to startup %d. Texture defaults are not yet "
                      "deallocated.",
                      s_texDefaultsCount + 1);
        return;
    }
    for (pmTexDefault& entry : s_texDefaults)
        if (entry.texture != nullptr)
        {
            // Drops the table's reference; a default somebody else still holds a reference to
            // lives on.
            pmTexture_Destroy(entry.texture);
            entry.texture = nullptr;
        }
}

int32_t pmTextureDefaults_GetStartupCount() { return s_texDefaultsCount; }

pmTexture* pmTextureDefaults_GetWhite() { return TexDefault(0); }
pmTexture* pmTextureDefaults_GetBlack() { return TexDefault(1); }
pmTexture* pmTextureDefaults_GetUnitNormalZ() { return TexDefault(4); }
pmTexture* pmTextureDefaults_GetGrey() { return TexDefault(5); }
pmTexture* pmTextureDefaults_GetBlackTransparent() { return TexDefault(6); }

pmTexture* pmTextureDefaults_GetMissing()
{
    // Goes through TexDefault for its error message and null.
    if (s_texDefaultsCount == 0)
        return TexDefault(2);
    // Bit 5 of the begin count flips every 32 begins: counts 0 to 31 give magenta (entry 3), 32 to
    // 63 green (entry 2). The result changes over time, so callers should ask again rather than
    // keep it.
    return (pmRenderControl_GetBeginCount() & 0x20) != 0 ? s_texDefaults[2].texture : s_texDefaults[3].texture;
}
