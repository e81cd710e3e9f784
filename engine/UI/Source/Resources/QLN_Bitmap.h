#pragma once
// The bitmaps of a movie. Their pixels become a texture of the graphics library while the movie
// loads, through the texture functions the UI host installs (none installed: no texture).

#include "QLN_Resource.h"

#include <cstdint>
#include <vector>

enum qlnBitmapFormat : uint32_t
{
    qlnBitmapFormat_Argb = 0,       // 32-bit pixels
    qlnBitmapFormat_Luminance = 2,  // 32-bit pixels drawn as 8-bit luminance
    qlnBitmapFormat_Dxt5 = 3,       // DXT5 blocks, width x height bytes
    qlnBitmapFormat_None = 4        // constructed: no texture
};

// Makes a texture of a bitmap's pixels: name, format (0, 2 or 3), width, height and the pixel
// bytes (width x height 32-bit pixels for 0 and 2, width x height bytes of DXT5 blocks for 3).
// Null when no texture could be made.
typedef void* (*qlnCreateTextureFunction)(const char* name, uint32_t format, uint32_t width, uint32_t height,
                                          const void* pixels, uint32_t size);
typedef void (*qlnReleaseTextureFunction)(void* texture);

// Installs the host's texture functions (null, null: none); answers the previous create function.
qlnCreateTextureFunction qlnSetTextureFunctions(qlnCreateTextureFunction create, qlnReleaseTextureFunction release);
// The movie name that texture names carry (copied; the empty text until set).
void qlnSetCurrentMovieName(const char* name);
const char* qlnGetCurrentMovieName();

class qlnBitmap_Base : public qlnResource
{
public:
    qlnBitmap_Base() = default;
    ~qlnBitmap_Base() override;
    qlnBitmap_Base(const qlnBitmap_Base&) = delete;
    qlnBitmap_Base& operator=(const qlnBitmap_Base&) = delete;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Bitmap_Base; }

    void* GetTexture() const { return m_texture; }
    // Makes the texture of the pixels (formats 0, 2 and 3; others make none); false when none was made.
    bool CreateTexture(const void* pixels, uint32_t size);

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_format = qlnBitmapFormat_None;
    void* m_texture = nullptr;
    qlnReleaseTextureFunction m_release = nullptr;
};

class qlnBitmap : public qlnBitmap_Base
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Bitmap; }
    // Bytes of pixel data of a record of the version (64-bit: a record never holds more than 32 bits of them).
    static uint64_t PixelBytes(uint32_t version, uint32_t width, uint32_t height, uint32_t bitsPerPixel);

    uint32_t m_bitsPerPixel = 0;
    std::vector<uint8_t> m_pixels;  // 8-bit bitmaps only
    uint32_t m_paletteCount = 0;
    std::vector<uint32_t> m_palette;  // 8-bit bitmaps only
};

class qlnDxtBitmap : public qlnBitmap_Base
{
public:
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::DxtBitmap; }

    uint32_t m_dataSize = 0;  // stored, not used for reading
};

// Registers qlnBitmap and qlnDxtBitmap with the record reader.
void qlnRegisterBitmapTypes();
