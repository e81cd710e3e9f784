// The UI host's movie textures on the OpenGL device: 32-bit pixels uploaded with their lowest byte
// moved to the top (ARGB), DXT5 blocks into a DXT5 texture, and the formats and sizes refused.
#include "StandardGame/UI/SG_Quillane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_Texture.h"
#include "UI/Resources/QLN_Bitmap.h"

namespace sgQuillaneTextureTest
{
std::vector<uint8_t> ReadBack(pmTexture* texture, size_t bytes)
{
    uint32_t pitch = 0;
    const void* pixels = pmTexture_LockPixelBuffer(texture, &pitch);
    std::vector<uint8_t> out;
    if (pixels != nullptr)
        out.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + bytes);
    pmTexture_UnlockPixelBuffer(texture);
    return out;
}

TEST(SgQuillaneGL, MovieBitmapsBecomeTextures)
{
    gfxTestGLDevice gl(16, 16);
    GFX_SKIP_WITHOUT_GL(gl);
    // Two pixels as the movie stores them (little-endian words).
    const uint32_t words[2] = {0x11223344u, 0xAABBCCDDu};
    void* argb = sgQuillane::CreateMovieTexture("ui argb", qlnBitmapFormat_Argb, 2, 1, words, sizeof(words));
    ASSERT_NE(argb, nullptr);
    const std::vector<uint8_t> read = ReadBack(static_cast<pmTexture*>(argb), 8);
    ASSERT_EQ(read.size(), 8u);
    for (int i = 0; i < 2; ++i)
    {
        uint32_t stored = 0;
        std::memcpy(&stored, read.data() + 4 * i, 4);
        EXPECT_EQ(stored, (words[i] >> 8) | (words[i] << 24)) << i;
    }
    sgQuillane::ReleaseMovieTexture(argb);

    // One DXT5 block of 4 x 4 pixels goes in as it is (the lock reads no compressed level back:
    // the format is checked).
    const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    void* dxt = sgQuillane::CreateMovieTexture("ui dxt", qlnBitmapFormat_Dxt5, 4, 4, block, sizeof(block));
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(pmTexture_GetFormat(static_cast<pmTexture*>(dxt)), 26);
    sgQuillane::ReleaseMovieTexture(dxt);

    // Other formats, empty sizes and pixels too few for the size make none.
    EXPECT_EQ(sgQuillane::CreateMovieTexture("ui one", 1, 2, 1, words, sizeof(words)), nullptr);
    EXPECT_EQ(sgQuillane::CreateMovieTexture("ui zero", qlnBitmapFormat_Argb, 0, 1, words, sizeof(words)), nullptr);
    EXPECT_EQ(sgQuillane::CreateMovieTexture("ui short", qlnBitmapFormat_Argb, 3, 1, words, sizeof(words)), nullptr);
    EXPECT_EQ(sgQuillane::CreateMovieTexture("ui short dxt", qlnBitmapFormat_Dxt5, 8, 4, block, sizeof(block)), nullptr);
}
}  // namespace sgQuillaneTextureTest
