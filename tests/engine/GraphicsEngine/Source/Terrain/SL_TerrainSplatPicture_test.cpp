// A tile's splats drawn on the processor: each texel covered once (a quad's shared diagonal not
// blended twice), the blend source-alpha over in colour and alpha, both channels' sources, the
// splatlas read with v = 0 at row 0, and the box filter's means.
#include <gtest/gtest.h>

#include "SL_TerrainSplatTestSupport.h"
#include "Terrain/SL_TerrainSplatData.h"
#include "Terrain/SL_TerrainSplatPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Two layers of 4 x 4: layer 0 opaque 0x204060 over its top two rows and 0xE0A040 below, layer 1
// 0xC0A0E0 at half alpha.
constexpr uint32_t k_pictureTop = 0xFF204060u, k_pictureBottom = 0xFFE0A040u, k_pictureHalf = 0x80C0A0E0u;

std::vector<uint32_t> PictureVolume()
{
    std::vector<uint32_t> argb(32, k_pictureHalf);
    for (uint32_t i = 0; i < 16; ++i)
        argb[i] = i < 8 ? k_pictureTop : k_pictureBottom;
    return argb;
}

struct PictureQuad
{
    float x0, y0, x1, y1;
    uint32_t layer;
    uint32_t colour;  // 0xAABBGGRR
};

// Quads as the capture writes them (corners around the quad, the diagonal from corner 1 to 3),
// texture coordinates inset by half a texel as the capture does at the edges.
slSplatData* PictureData(const std::vector<PictureQuad>& quads)
{
    std::vector<slSplatVertex> vertices;
    std::vector<uint32_t> indices;
    for (const PictureQuad& q : quads)
    {
        const uint32_t base = uint32_t(vertices.size());
        const float w = (float(q.layer) + 0.5f) / 2.0f, lo = 0.125f, hi = 0.875f;
        vertices.push_back({q.x0, q.y0, q.colour, lo, lo, w});
        vertices.push_back({q.x1, q.y0, q.colour, hi, lo, w});
        vertices.push_back({q.x1, q.y1, q.colour, hi, hi, w});
        vertices.push_back({q.x0, q.y1, q.colour, lo, hi, w});
        for (uint32_t i : {0u, 1u, 3u, 3u, 1u, 2u})
            indices.push_back(base + i);
    }
    return slSplatData::Create(vertices, indices);
}

float PictureChannel(uint32_t argb, int c)
{
    const int shifts[4] = {16, 8, 0, 24};
    return float((argb >> shifts[c]) & 0xFFu) / 255.0f;
}

// Layer 0 under a whole-tile quad at row j of 8: the sample's row is 3 x the texel's v, so the top
// rows hold to v = 1/3 and the bottom ones from 2/3, with a linear step between.
float PictureLayer0(uint32_t j, int c)
{
    const float t = std::clamp(3.0f * (float(j) + 0.5f) / 8.0f - 1.0f, 0.0f, 1.0f);
    return PictureChannel(k_pictureTop, c) + t * (PictureChannel(k_pictureBottom, c) - PictureChannel(k_pictureTop, c));
}
}  // namespace

TEST(SlSplatPicture, QuadsCoverEachTexelOnceAndBlendSourceAlphaOver)
{
    const std::vector<uint32_t> argb = PictureVolume();
    const slSplatVolume volume{argb.data(), 4, 4, 2};
    constexpr uint32_t white = 0xFFFFFFFFu;
    // The expected texel (r, g, b, a) of a column and row of an 8 x 8 picture.
    using Expect = void (*)(uint32_t i, uint32_t j, float out[4]);
    struct Case
    {
        const char* what;
        int32_t channel;
        std::vector<PictureQuad> quads;
        Expect expect;
    };
    const Case cases[] = {
        {"one opaque quad: the layer, its top rows above",
         1,
         {{0, 0, 1, 1, 0, white}},
         [](uint32_t, uint32_t j, float out[4]) {
             for (int c = 0; c < 4; ++c)
                 out[c] = PictureLayer0(j, c);
         }},
        {"a half-alpha quad over it: once over every texel, the diagonal's too",
         1,
         {{0, 0, 1, 1, 0, white}, {0, 0, 1, 1, 1, white}},
         [](uint32_t, uint32_t j, float out[4]) {
             const float a = PictureChannel(k_pictureHalf, 3);
             for (int c = 0; c < 3; ++c)
                 out[c] = a * PictureChannel(k_pictureHalf, c) + (1.0f - a) * PictureLayer0(j, c);
             out[3] = a * a + (1.0f - a);
         }},
        {"a normal splat's vertex alpha weighs it; its colour does not",
         1,
         {{0, 0, 1, 1, 0, white}, {0, 0, 0.5f, 1, 1, 0xFF000000u}, {0.5f, 0, 1, 1, 1, 0x00FFFFFFu}},
         [](uint32_t i, uint32_t j, float out[4]) {
             const float a = i < 4 ? PictureChannel(k_pictureHalf, 3) : 0.0f;
             for (int c = 0; c < 3; ++c)
                 out[c] = a * PictureChannel(k_pictureHalf, c) + (1.0f - a) * PictureLayer0(j, c);
             out[3] = a * a + (1.0f - a);
         }},
        {"a colour splat is its vertex colour times the texel, alpha over alpha too, clipped to the tile",
         0,
         {{-0.5f, -0.5f, 0.5f, 0.5f, 1, 0xFF0080FFu}},
         [](uint32_t i, uint32_t j, float out[4]) {
             const float tint[3] = {1.0f, 128.0f / 255.0f, 0.0f};
             const float a = i < 4 && j < 4 ? PictureChannel(k_pictureHalf, 3) : 0.0f;
             for (int c = 0; c < 3; ++c)
                 out[c] = tint[c] * PictureChannel(k_pictureHalf, c) * a;
             out[3] = a * a;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        slSplatData* data = PictureData(c.quads);
        ASSERT_NE(data, nullptr);
        std::vector<float> picture;
        ASSERT_TRUE(slSplatData_DrawPicture(*data, c.channel, volume, 8, &picture));
        slSplatData::Destroy(data);
        ASSERT_EQ(picture.size(), 8u * 8u * 4u);
        for (uint32_t j = 0; j < 8; ++j)
            for (uint32_t i = 0; i < 8; ++i)
            {
                float want[4];
                c.expect(i, j, want);
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(picture[(j * 8 + i) * 4 + k], want[k], 1e-4f) << "texel " << i << ", " << j << ", channel " << k;
            }
    }
}

TEST(SlSplatPicture, MalformedDataAndSizesDrawNothing)
{
    const std::vector<uint32_t> argb = PictureVolume();
    const slSplatVolume volume{argb.data(), 4, 4, 2};
    slSplatData* data = PictureData({{0, 0, 1, 1, 0, 0xFFFFFFFFu}});
    ASSERT_NE(data, nullptr);
    std::vector<float> picture;
    EXPECT_FALSE(slSplatData_DrawPicture(*data, 1, slSplatVolume{}, 8, &picture));
    EXPECT_FALSE(slSplatData_DrawPicture(*data, 1, volume, 0, &picture));
    slSplatData::Destroy(data);
    // An index past the vertices, after a whole triangle: nothing stays drawn.
    const slSplatVertex corner{0, 0, 0xFFFFFFFFu, 0.5f, 0.5f, 0.25f};
    data = slSplatData::Create({corner, {1, 0, 0xFFFFFFFFu, 0.5f, 0.5f, 0.25f}, {0, 1, 0xFFFFFFFFu, 0.5f, 0.5f, 0.25f}},
                               {0, 1, 2, 0, 1, 9});
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(slSplatData_DrawPicture(*data, 1, volume, 8, &picture));
    ASSERT_EQ(picture.size(), 8u * 8u * 4u);
    for (float value : picture)
        ASSERT_EQ(value, 0.0f);
    slSplatData::Destroy(data);
}

TEST(SlSplatPicture, TheBoxFilterTakesEachBlocksMeanAndTheWordsRound)
{
    // A 4 x 4 picture whose red is the column and whose alpha is the row (in 255ths).
    std::vector<float> picture(4 * 4 * 4, 0.0f);
    for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i)
        {
            picture[(j * 4 + i) * 4 + 0] = float(i) / 255.0f;
            picture[(j * 4 + i) * 4 + 3] = float(j) / 255.0f;
        }
    const std::vector<float> half = slSplatPicture_BoxFilter(picture, 4, 2);
    ASSERT_EQ(half.size(), 2u * 2u * 4u);
    EXPECT_NEAR(half[0], 0.5f / 255.0f, 1e-6f);
    EXPECT_NEAR(half[(1 * 2 + 1) * 4 + 0], 2.5f / 255.0f, 1e-6f);
    EXPECT_NEAR(half[(1 * 2 + 0) * 4 + 3], 2.5f / 255.0f, 1e-6f);
    const std::vector<uint32_t> words = slSplatPicture_ToArgb(slSplatPicture_BoxFilter(picture, 4, 4));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], 0x02020000u);  // 1.5 rounds to 2 in red and alpha
    EXPECT_TRUE(slSplatPicture_BoxFilter(picture, 4, 3).empty());
    EXPECT_TRUE(slSplatPicture_BoxFilter(picture, 5, 1).empty());
    EXPECT_EQ(slSplatPicture_ToArgb({2.0f, -1.0f, 0.5f, 1.0f})[0], 0xFFFF0080u);
}
