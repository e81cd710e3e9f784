/*
 * Reads two kinds of bitmap record and turns their pixels into textures through functions the host
 * installs. Bitmaps of 8 bits per pixel keep their pixels and palette in memory, while the others
 * go to CreateTexture if their format allows one. Errors travel in the stream, so the serialisers
 * return it in every case. The installed functions and the movie name are shared state read when a
 * texture is made, so both must be set before a movie is loaded.
 */
#include "QLN_Bitmap.h"

#include "QLN_ResourceKinds.h"
#include "SF_RecordReader.h"
#include "UI/Core/QLN_Debug.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
qlnCreateTextureFunction s_create = nullptr;
qlnReleaseTextureFunction s_release = nullptr;
std::string s_movieName;

bool MakesTexture(uint32_t format)
{
    return format == qlnBitmapFormat_Argb || format == qlnBitmapFormat_Luminance || format == qlnBitmapFormat_Dxt5;
}

// Reads size bytes of pixels; a size past the record fails the stream with the reason.
bool ReadPixels(sfStream& reader, const char* kind, uint64_t size, std::vector<uint8_t>& pixels)
{
    // Compared before the resize, so a damaged size cannot cause a huge allocation; passing it
    // also proves that the size fits the 32-bit read below.
    if (size > sfRecord_BytesLeft(reader))
    {
        char reason[160];
        std::snprintf(reason, sizeof(reason), "%s needs %" PRIu64 " bytes of pixels, the record holds %u", kind, size,
                      sfRecord_BytesLeft(reader));
        reader.Fail(reason);
        return false;
    }
    pixels.resize(size_t(size));
    return size == 0 || sfRecord_ReadBytes(reader, pixels.data(), uint32_t(size));
}

sfStream& SerialiseBitmap(sfStream& reader, sfSerialisable* object)
{
    auto* bitmap = static_cast<qlnBitmap*>(object);
    uint32_t words[5] = {};
    for (uint32_t& word : words)
        if (!sfRecord_ReadU32(reader, word))
            return reader;
    bitmap->m_width = words[0];
    bitmap->m_height = words[1];
    bitmap->m_bitsPerPixel = words[2];
    bitmap->m_format = words[3];
    bitmap->m_paletteCount = words[4];
    // The row layout depends on the record's block version, so the size is worked out and not read
    // from the record.
    const uint64_t size = qlnBitmap::PixelBytes(reader.GetBlockVersion(), bitmap->m_width, bitmap->m_height,
                                                bitmap->m_bitsPerPixel);
    if (bitmap->m_bitsPerPixel == 8)
    {
        if (!ReadPixels(reader, "qlnBitmap", size, bitmap->m_pixels))
            return reader;
        std::vector<uint8_t> palette;
        // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
        // pass the size check.
        if (!ReadPixels(reader, "qlnBitmap's palette", uint64_t(bitmap->m_paletteCount) * 4, palette))
            return reader;
        bitmap->m_palette.resize(bitmap->m_paletteCount);
        for (uint32_t i = 0; i < bitmap->m_paletteCount; ++i)
            bitmap->m_palette[i] = uint32_t(palette[i * 4]) | uint32_t(palette[i * 4 + 1]) << 8 |
                                   uint32_t(palette[i * 4 + 2]) << 16 | uint32_t(palette[i * 4 + 3]) << 24;
        return reader;
    }
    // Other formats keep their header fields but get no texture, and their pixels stay unread.
    if (!MakesTexture(bitmap->m_format))
        return reader;
    std::vector<uint8_t> pixels;
    if (ReadPixels(reader, "qlnBitmap", size, pixels))
        bitmap->CreateTexture(pixels.data(), uint32_t(pixels.size()));
    return reader;
}

sfStream& SerialiseDxtBitmap(sfStream& reader, sfSerialisable* object)
{
    auto* bitmap = static_cast<qlnDxtBitmap*>(object);
    if (!sfRecord_ReadU32(reader, bitmap->m_width) || !sfRecord_ReadU32(reader, bitmap->m_height) ||
        !sfRecord_ReadU32(reader, bitmap->m_format) || !sfRecord_ReadU32(reader, bitmap->m_dataSize))
        return reader;
    if (!MakesTexture(bitmap->m_format))
        return reader;
    std::vector<uint8_t> pixels;
    // One byte per pixel, as DXT5 packs each 4x4 block into 16 bytes: 64x64 needs 4096.
    if (ReadPixels(reader, "qlnDxtBitmap", uint64_t(bitmap->m_width) * bitmap->m_height, pixels))
        bitmap->CreateTexture(pixels.data(), uint32_t(pixels.size()));
    return reader;
}

}  // namespace

// Only the previous create function is returned, so a caller wanting to restore both must keep the
// release function itself. Textures already made are unaffected, as each bitmap holds its own
// release function.
qlnCreateTextureFunction qlnSetTextureFunctions(qlnCreateTextureFunction create, qlnReleaseTextureFunction release)
{
    const qlnCreateTextureFunction previous = s_create;
    s_create = create;
    s_release = release;
    return previous;
}

void qlnSetCurrentMovieName(const char* name) { s_movieName = name != nullptr ? name : ""; }

// The pointer is good until the next qlnSetCurrentMovieName call.
const char* qlnGetCurrentMovieName() { return s_movieName.c_str(); }

qlnBitmap_Base::~qlnBitmap_Base()
{
    if (m_texture != nullptr && m_release != nullptr)
        m_release(m_texture);
}

bool qlnBitmap_Base::CreateTexture(const void* pixels, uint32_t size)
{
    if (!MakesTexture(m_format) || m_texture != nullptr)
        return false;
    const bool dxt = m_format == qlnBitmapFormat_Dxt5;
    // A 16x16 bitmap needs 256 bytes as DXT5 and 1024 in the other formats. Extra bytes are
    // accepted and passed on with their full size.
    const uint64_t needed = uint64_t(m_width) * m_height * (dxt ? 1 : 4);
    if (uint64_t(size) < needed)
    {
        qlnDebugWarning("A bitmap of %ux%u holds %u bytes of pixels, fewer than its texture needs; it draws untextured.",
                        m_width, m_height, size);
        return false;
    }
    if (s_create == nullptr)
        return false;
    char name[256];
    std::snprintf(name, sizeof(name), "quillane serialiser, animation'%s', %s, width:%d, height:%d", s_movieName.c_str(),
                  dxt ? "dxt5" : "rgb", int32_t(m_width), int32_t(m_height));
    m_texture = s_create(name, m_format, m_width, m_height, pixels, size);
    // Stored with the texture so the destructor uses the function installed alongside its creator,
    // even if the pair has been replaced since.
    m_release = m_texture != nullptr ? s_release : nullptr;
    return m_texture != nullptr;
}

// From version 2 rows are padded to whole 32-bit words: 5 pixels of 8 bits take ((40 + 31) / 32) *
// 4 = 8 bytes, so 3 rows take 24. Earlier versions pack rows without padding, giving 15.
uint64_t qlnBitmap::PixelBytes(uint32_t version, uint32_t width, uint32_t height, uint32_t bitsPerPixel)
{
    uint64_t bytes = 0;
    if (version >= 2)
        bytes = uint64_t(height) * (((uint64_t(bitsPerPixel) * width + 31) / 32) * 4);
    else
        bytes = uint64_t(height) * (bitsPerPixel / 8) * width;
    return bytes;
}

void qlnRegisterBitmapTypes()
{
    qlnRegisterKind(&qlnTypeIdentity::Bitmap, &SerialiseBitmap, &qlnCreateKind<qlnBitmap>);
    qlnRegisterKind(&qlnTypeIdentity::DxtBitmap, &SerialiseDxtBitmap, &qlnCreateKind<qlnDxtBitmap>);
}
