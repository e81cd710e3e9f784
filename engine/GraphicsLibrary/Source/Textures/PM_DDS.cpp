/*
 * Converts between DDS file bytes and pmDdsImage, and decodes the top level of some formats to
 * 32-bit ARGB pixels. The reader and the writer share one table of channel masks and one list of
 * numbered formats, so a format that is written maps back to itself when parsed. pmDds_LevelSize
 * and pmDds_SurfaceOffset define the data layout, and both the parse and write bounds checks rest
 * on them. A parsed image points into the caller's bytes, so that buffer must outlive it. Failures
 * return false, and pmDds_Parse also gives a reason text.
 */
#include "PM_DDS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "PM_Texture.h"

namespace
{
// Header bits by field: k_flag at byte 8, k_pf at byte 80, k_caps at byte 108 and k_caps2 at byte
// 112.
enum : uint32_t
{
    k_ddsMagic = 0x20534444u,  // "DDS "
    k_flagCaps = 0x1,
    k_flagHeight = 0x2,
    k_flagWidth = 0x4,
    k_flagPitch = 0x8,
    k_flagPixelFormat = 0x1000,
    k_flagMipCount = 0x20000,
    k_flagLinearSize = 0x80000,
    k_flagDepth = 0x800000,
    k_pfAlpha = 0x1,
    k_pfFourCC = 0x4,
    k_pfRGB = 0x40,
    k_pfLuminance = 0x20000,
    k_capsComplex = 0x8,
    k_capsTexture = 0x1000,
    k_capsMipMap = 0x400000,
    k_caps2Cube = 0x200,
    // Six bits, one for each cube face.
    k_caps2AllFaces = 0xFC00,
    k_caps2Volume = 0x200000,
};

// Assembles little-endian bytes one at a time, so p needs no alignment and the host's byte order
// does not matter.
uint32_t DdsRead32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void DdsWrite32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Bit masks of the uncompressed formats: bits, r, g, b, a, luminance.
struct DdsMasks
{
    uint32_t format;
    uint32_t bits;
    uint32_t r, g, b, a;
    bool luminance;
};

// Entries must differ in the fields FormatFromPixelFormat compares, since the first match wins.
// A8R8G8B8 and X8R8G8B8 are told apart by the alpha mask alone.
const DdsMasks k_ddsMasks[] = {
    {pmD3DFormat_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false},
    {pmD3DFormat_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, false},
    {pmD3DFormat_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, false},
    {pmD3DFormat_G16R16, 32, 0xFFFF, 0xFFFF0000u, 0, 0, false},
    {pmD3DFormat_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0, false},
    {pmD3DFormat_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false},
    {pmD3DFormat_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0, false},
    {pmD3DFormat_L8, 8, 0xFF, 0, 0, 0, true},
    {pmD3DFormat_L16, 16, 0xFFFF, 0, 0, 0, true},
};

// Formats carried by number in the four-character code.
const uint32_t k_ddsNumbered[] = {pmD3DFormat_R16F, pmD3DFormat_G16R16F, pmD3DFormat_A16B16G16R16F,
                                  pmD3DFormat_R32F, pmD3DFormat_G32R32F, pmD3DFormat_A32B32G32R32F};

// pf is the start of the pixel format block, byte 76 of the file, so pf + 4 is file byte 80. A
// four-character code takes precedence over the masks, which are then not looked at.
uint32_t FormatFromPixelFormat(const uint8_t* pf)
{
    const uint32_t flags = DdsRead32(pf + 4);
    const uint32_t fourCC = DdsRead32(pf + 8);
    if (flags & k_pfFourCC)
    {
        if (fourCC == pmD3DFormat_DXT1 || fourCC == pmD3DFormat_DXT3 || fourCC == pmD3DFormat_DXT5)
            return fourCC;
        for (uint32_t numbered : k_ddsNumbered)
            if (fourCC == numbered)
                return numbered;
        return pmD3DFormat_Unknown;
    }
    const uint32_t bits = DdsRead32(pf + 12);
    const uint32_t r = DdsRead32(pf + 16), g = DdsRead32(pf + 20), b = DdsRead32(pf + 24);
    // Without the alpha flag the stored mask counts as 0, so a 32-bit file with a leftover alpha
    // mask still matches X8R8G8B8.
    const uint32_t a = (flags & k_pfAlpha) ? DdsRead32(pf + 28) : 0;
    const bool luminance = (flags & k_pfLuminance) != 0;
    if (!luminance && !(flags & k_pfRGB))
        return pmD3DFormat_Unknown;
    // Luminance formats compare only the red and alpha masks, so whatever a file holds for green
    // and blue is ignored.
    for (const DdsMasks& m : k_ddsMasks)
        if (m.luminance == luminance && m.bits == bits && m.r == r && (luminance || (m.g == g && m.b == b)) &&
            m.a == a)
            return m.format;
    return pmD3DFormat_Unknown;
}
}  // namespace

bool pmDds_IsCompressed(uint32_t format)
{
    return format == pmD3DFormat_DXT1 || format == pmD3DFormat_DXT3 || format == pmD3DFormat_DXT5;
}

// Returns 0 for block-compressed and unknown formats. pmDds_LevelSize therefore handles the
// compressed ones first and gives 0 bytes for an unknown one.
uint32_t pmDds_BytesPerPixel(uint32_t format)
{
    for (const DdsMasks& m : k_ddsMasks)
        if (m.format == format)
            return m.bits / 8;
    switch (format)
    {
    case pmD3DFormat_R16F: return 2;
    case pmD3DFormat_G16R16F: return 4;
    case pmD3DFormat_A16B16G16R16F: return 8;
    case pmD3DFormat_R32F: return 4;
    case pmD3DFormat_G32R32F: return 8;
    case pmD3DFormat_A32B32G32R32F: return 16;
    default: return 0;
    }
}

size_t pmDds_LevelSize(uint32_t format, uint32_t width, uint32_t height)
{
    if (pmDds_IsCompressed(format))
    {
        // Partial blocks count as whole ones: a 5x5 DXT1 level has 2 * 2 blocks and takes 32
        // bytes, and a 1x1 level still takes 8.
        const size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
        return blocks * (format == pmD3DFormat_DXT1 ? 8 : 16);
    }
    return size_t(width) * height * pmDds_BytesPerPixel(format);
}

// Counts halvings of the larger side down to 1, rounding down: 256x64 gives 9 levels, and 5x5
// gives 3 (5, 2, 1).
uint32_t pmDds_FullChain(uint32_t width, uint32_t height)
{
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Faces are stored one after another, each with its whole mip chain; a volume level counts all its
// depth slices. With level sizes 64, 16 and 4, face 2 level 1 starts at 2 * 84 + 64 = 232. Passing
// the face count with level 0 gives the size of all the data, which parse and write both use.
size_t pmDds_SurfaceOffset(const pmDdsImage& image, uint32_t face, uint32_t level)
{
    size_t faceSize = 0;
    size_t before = 0;
    for (uint32_t l = 0; l < image.levels; ++l)
    {
        const size_t bytes = pmDds_LevelSize(image.format, pmDds_MipSize(image.width, l),
                                             pmDds_MipSize(image.height, l)) *
                             (image.volume ? pmDds_MipSize(image.depth, l) : 1);
        if (l < level)
            before += bytes;
        faceSize += bytes;
    }
    return size_t(face) * faceSize + before;
}

// Averages each 2x2 group per channel. Sizes round down, so a 5-pixel row becomes 2 and its last
// column is not sampled. Both sizes must be at least 1 and rgba must hold width * height * 4
// bytes.
std::vector<uint8_t> pmImage_HalveRGBA(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    const uint32_t w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t k = 0; k < 4; ++k)
                {
                    // The clamp matters when a side is 1: the same column or row is then read
                    // twice instead of reading past the edge.
                    const uint32_t sx = std::min(width - 1, 2 * x + (k & 1));
                    const uint32_t sy = std::min(height - 1, 2 * y + (k >> 1));
                    sum += rgba[(size_t(sy) * width + sx) * 4 + c];
                }
                // Adding 2 rounds to nearest: a sum of 10 gives 3, a sum of 9 gives 2.
                out[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
    return out;
}

// Writes *image only on success and *reason only on failure; reason may be null, image may not.
bool pmDds_Parse(const void* data, size_t size, pmDdsImage* image, const char** reason)
{
    const char* dummy = nullptr;
    const char** why = reason != nullptr ? reason : &dummy;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < pmDds_HeaderSize)
        return *why = "the header is cut short", false;
    // 124 and 32 are the size fields of the header (without the magic) and of the pixel format
    // block.
    if (DdsRead32(bytes) != k_ddsMagic || DdsRead32(bytes + 4) != 124 || DdsRead32(bytes + 76) != 32)
        return *why = "not a DDS header", false;
    pmDdsImage out = {};
    const uint32_t flags = DdsRead32(bytes + 8);
    out.height = DdsRead32(bytes + 12);
    out.width = DdsRead32(bytes + 16);
    const uint32_t caps2 = DdsRead32(bytes + 112);
    // Both the caps bit and the depth flag are needed; with only one, the file is read as a flat
    // image of depth 1.
    out.volume = (caps2 & k_caps2Volume) != 0 && (flags & k_flagDepth) != 0;
    out.depth = out.volume ? DdsRead32(bytes + 24) : 1;
    out.levels = (flags & k_flagMipCount) ? DdsRead32(bytes + 28) : 1;
    if (out.levels == 0)
        out.levels = 1;
    out.cube = (caps2 & k_caps2Cube) != 0;
    out.faces = out.cube ? 6 : 1;
    if (out.width == 0 || out.height == 0 || out.depth == 0)
        return *why = "a size is zero", false;
    if (out.width > pmDds_MaxSize || out.height > pmDds_MaxSize || out.depth > pmDds_MaxSize)
        return *why = "a size is too large", false;
    if (out.cube && (out.volume || (caps2 & k_caps2AllFaces) != k_caps2AllFaces || out.width != out.height))
        return *why = "a cube map needs all six square faces", false;
    // The level limit uses the largest of the three sizes, so a 4x4x16 volume may have 5 levels.
    // It also bounds the loop in pmDds_SurfaceOffset, so it has to come before that call.
    if (out.levels > pmDds_FullChain(out.width > out.depth ? out.width : out.depth, out.height))
        return *why = "more levels than the size has", false;
    out.format = FormatFromPixelFormat(bytes + 76);
    if (out.format == pmD3DFormat_Unknown)
        return *why = "the pixel format is not supported", false;
    out.data = bytes + pmDds_HeaderSize;
    out.dataSize = size - pmDds_HeaderSize;
    const size_t needed = pmDds_SurfaceOffset(out, out.faces, 0);
    if (needed > out.dataSize)
        return *why = "the surfaces run past the end of the file", false;
    // Trailing bytes after the last surface are left out of the image.
    out.dataSize = needed;
    *image = out;
    return true;
}

// Every check comes before *out is touched, so a failure leaves it as it was. image.data must not
// point into *out, because the assign would overwrite or free it before the copy.
bool pmDds_Write(const pmDdsImage& image, std::vector<uint8_t>* out)
{
    if (out == nullptr || image.width == 0 || image.height == 0 || image.width > pmDds_MaxSize ||
        image.height > pmDds_MaxSize || image.levels == 0 || image.levels > pmDds_FullChain(image.width, image.height))
        return false;
    const bool compressed = pmDds_IsCompressed(image.format);
    const DdsMasks* masks = nullptr;
    for (const DdsMasks& m : k_ddsMasks)
        if (m.format == image.format)
            masks = &m;
    bool numbered = false;
    for (uint32_t n : k_ddsNumbered)
        numbered |= n == image.format;
    if (!compressed && masks == nullptr && !numbered)
        return false;
    // The face count and depth follow from the cube and volume flags, so the caller's own faces
    // field is not relied on.
    pmDdsImage layout = image;
    layout.faces = image.cube ? 6 : 1;
    layout.depth = image.volume ? image.depth : 1;
    const size_t dataSize = pmDds_SurfaceOffset(layout, layout.faces, 0);
    if (image.data == nullptr || image.dataSize < dataSize)
        return false;
    // Zero filling covers the header fields that are not set below.
    out->assign(pmDds_HeaderSize + dataSize, 0);
    uint8_t* h = out->data();
    uint32_t flags = k_flagCaps | k_flagHeight | k_flagWidth | k_flagPixelFormat;
    flags |= compressed ? k_flagLinearSize : k_flagPitch;
    if (image.levels > 1)
        flags |= k_flagMipCount;
    if (image.volume)
        flags |= k_flagDepth;
    DdsWrite32(h, k_ddsMagic);
    DdsWrite32(h + 4, 124);
    DdsWrite32(h + 8, flags);
    DdsWrite32(h + 12, image.height);
    DdsWrite32(h + 16, image.width);
    // Compressed formats store the byte size of the top level, others the bytes in one row: 32768
    // for 256x256 DXT1, 1024 for 256-wide A8R8G8B8.
    DdsWrite32(h + 20, compressed ? uint32_t(pmDds_LevelSize(image.format, image.width, image.height))
                                  : image.width * pmDds_BytesPerPixel(image.format));
    DdsWrite32(h + 24, image.volume ? image.depth : 0);
    DdsWrite32(h + 28, image.levels);
    DdsWrite32(h + 76, 32);
    if (masks != nullptr)
    {
        DdsWrite32(h + 80, (masks->luminance ? k_pfLuminance : k_pfRGB) | (masks->a != 0 ? uint32_t(k_pfAlpha) : 0u));
        DdsWrite32(h + 88, masks->bits);
        DdsWrite32(h + 92, masks->r);
        DdsWrite32(h + 96, masks->g);
        DdsWrite32(h + 100, masks->b);
        DdsWrite32(h + 104, masks->a);
    }
    else
    {
        // DXT and numbered formats have no masks; the format value itself is the code that
        // FormatFromPixelFormat reads back.
        DdsWrite32(h + 80, k_pfFourCC);
        DdsWrite32(h + 84, image.format);
    }
    uint32_t caps = k_capsTexture;
    if (image.levels > 1)
        caps |= k_capsComplex | k_capsMipMap;
    if (image.cube || image.volume)
        caps |= k_capsComplex;
    DdsWrite32(h + 108, caps);
    DdsWrite32(h + 112, (image.cube ? uint32_t(k_caps2Cube | k_caps2AllFaces) : 0u) | (image.volume ? uint32_t(k_caps2Volume) : 0u));
    std::memcpy(h + pmDds_HeaderSize, image.data, dataSize);
    return true;
}

bool pmDds_WriteFile(const char* path, const pmDdsImage& image)
{
    std::vector<uint8_t> bytes;
    if (path == nullptr || !pmDds_Write(image, &bytes))
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may reach the disk only at close, so a failed close counts as a failed write.
    // Either failure deletes the file rather than leaving a partial one.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(path);
        return false;
    }
    return true;
}

namespace
{
// Repeats the top bits of each channel in the low bits so the full range is reached: 31 becomes
// 248 | 7 = 255, and 0 stays 0.
uint32_t DdsExpand565(uint16_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Per channel (a + b) weights of two 0x00RRGGBB colours: (wa * a + wb * b) / total.
uint32_t DdsMix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t total)
{
    uint32_t out = 0;
    // Stops before the top byte, so the result has alpha 0 and callers set it themselves. The
    // division truncates.
    for (int32_t shift = 0; shift < 24; shift += 8)
        out |= (((a >> shift & 0xFF) * wa + (b >> shift & 0xFF) * wb) / total) << shift;
    return out;
}

// The 16 colours of a colour block (alpha 255, or 0 for DXT1's transparent index).
void DdsColourBlock(const uint8_t* block, bool dxt1, uint32_t out[16])
{
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    palette[0] = DdsExpand565(c0) | 0xFF000000u;
    palette[1] = DdsExpand565(c1) | 0xFF000000u;
    // In DXT1 the order of the two end colours selects the mode: c0 > c1 gives four opaque
    // colours, otherwise three and a transparent black. The other formats use four colours
    // whatever the order.
    if (!dxt1 || c0 > c1)
    {
        palette[2] = DdsMix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = DdsMix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    }
    else
    {
        palette[2] = DdsMix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;
    }
    // Two index bits per pixel, row by row from the lowest bits.
    const uint32_t bits = DdsRead32(block + 4);
    for (int32_t i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

// Replaces only the top byte of each colour, so DdsColourBlock must have filled the array first.
void DdsAlphaBlock(const uint8_t* block, bool explicitAlpha, uint32_t colours[16])
{
    uint8_t alpha[16];
    if (explicitAlpha)
        for (int32_t i = 0; i < 16; ++i)
        {
            // Low nibble first; times 17 spreads 0..15 evenly over 0..255.
            const uint32_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            alpha[i] = uint8_t(nibble * 17);
        }
    else
    {
        uint32_t a[8] = {block[0], block[1]};
        // The order of the end values selects the mode: six steps between them, or four steps plus
        // fixed 0 and 255. For ends 255 and 0, entry 2 is 6 * 255 / 7 = 218.
        if (a[0] > a[1])
            for (uint32_t i = 2; i < 8; ++i)
                a[i] = ((8 - i) * a[0] + (i - 1) * a[1]) / 7;
        else
        {
            for (uint32_t i = 2; i < 6; ++i)
                a[i] = ((6 - i) * a[0] + (i - 1) * a[1]) / 5;
            a[6] = 0;
            a[7] = 255;
        }
        // The 3-bit indices cross byte boundaries (pixel 2 uses bits 6 to 8), so all 48 bits are
        // joined before they are split.
        uint64_t bits = 0;
        for (int32_t i = 0; i < 6; ++i)
            bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int32_t i = 0; i < 16; ++i)
            alpha[i] = uint8_t(a[(bits >> (3 * i)) & 7]);
    }
    for (int32_t i = 0; i < 16; ++i)
        colours[i] = (colours[i] & 0x00FFFFFFu) | uint32_t(alpha[i]) << 24;
}
}  // namespace

// Decodes only the surface at the start of the data: the first face, or the first slice of a
// volume. The output is width * height values of 0xAARRGGBB without row padding. An unsupported
// format returns false after argb has already been resized and zeroed.
bool pmDds_DecodeLevel0(const pmDdsImage& image, std::vector<uint32_t>* argb)
{
    const uint32_t w = image.width, h = image.height;
    if (argb == nullptr || image.data == nullptr || w == 0 || h == 0 ||
        image.dataSize < pmDds_LevelSize(image.format, w, h))
        return false;
    argb->assign(size_t(w) * h, 0);
    const uint8_t* data = image.data;
    if (pmDds_IsCompressed(image.format))
    {
        const bool dxt1 = image.format == pmD3DFormat_DXT1;
        const uint32_t blockBytes = dxt1 ? 8 : 16;
        const uint32_t blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx)
            {
                const uint8_t* block = data + (size_t(by) * blocksX + bx) * blockBytes;
                uint32_t colours[16];
                // A 16-byte block holds alpha in its first half and colour in its second; a DXT1
                // block is colour alone.
                DdsColourBlock(dxt1 ? block : block + 8, dxt1, colours);
                if (!dxt1)
                    DdsAlphaBlock(block, image.format == pmD3DFormat_DXT3, colours);
                for (uint32_t i = 0; i < 16; ++i)
                {
                    const uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                    // Edge blocks extend past sizes that are not multiples of 4; for a width of 5,
                    // columns 5 to 7 of the second block are dropped.
                    if (x < w && y < h)
                        (*argb)[size_t(y) * w + x] = colours[i];
                }
            }
        return true;
    }
    if (image.format != pmD3DFormat_A8R8G8B8 && image.format != pmD3DFormat_X8R8G8B8 &&
        image.format != pmD3DFormat_A8B8G8R8)
        return false;
    for (size_t i = 0; i < argb->size(); ++i)
    {
        // X8R8G8B8 gets full alpha in place of its unused byte. A8B8G8R8 has red and blue swapped:
        // 0x11223344 becomes 0x11443322.
        uint32_t v = DdsRead32(data + i * 4);
        if (image.format == pmD3DFormat_X8R8G8B8)
            v |= 0xFF000000u;
        else if (image.format == pmD3DFormat_A8B8G8R8)
            v = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
        (*argb)[i] = v;
    }
    return true;
}
