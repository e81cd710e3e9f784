#include "Cityscape/SL_CityScapePlacement.h"

#include "MA_TestSupport.h"

#include <cstring>

namespace
{
uint8_t EncodeUnit(float v) { return uint8_t((v * 0.5f + 0.5f) * 255.0f); }
uint8_t EncodeScale(float k) { return uint8_t(((k - 1.0f) * 10.0f * 0.5f + 0.5f) * 255.0f); }

slCityScapePlacement MakePlacement(const maVector3D& position, uint8_t s, uint8_t c, uint8_t sx, uint8_t sz)
{
    slCityScapePlacement p;
    std::memset(&p, 0, sizeof(p));
    p.position = position;
    p.sine = s;
    p.cosine = c;
    p.scaleX = sx;
    p.scaleZ = sz;
    return p;
}
} // namespace

TEST(slCityScapePlacement, RecordLayout)
{
    // The culling kernel reads 36-byte records with the model index at byte 20.
    uint8_t bytes[36] = {};
    const float position[3] = {1.0f, 2.0f, 3.0f};
    std::memcpy(bytes, position, sizeof(position));
    bytes[14] = 200;
    bytes[15] = 100;
    bytes[16] = 30;
    bytes[17] = 220;
    bytes[20] = 9;
    slCityScapePlacement p;
    std::memcpy(&p, bytes, sizeof(p));
    EXPECT_EQ(p.position.z, 3.0f);
    EXPECT_EQ(p.sine, 200);
    EXPECT_EQ(p.cosine, 100);
    EXPECT_EQ(p.scaleX, 30);
    EXPECT_EQ(p.scaleZ, 220);
    EXPECT_EQ(p.structureIndex, 9);
}

TEST(slCityScapePlacement, DecodesTheByteEncodings)
{
    EXPECT_EQ(slCityScapePlacement::DecodeUnit(255), 1.0f);
    EXPECT_EQ(slCityScapePlacement::DecodeUnit(0), -1.0f);
    EXPECT_NEAR(slCityScapePlacement::DecodeUnit(127), -1.0f / 255.0f, 1e-7f);
    EXPECT_NEAR(slCityScapePlacement::DecodeScale(255), 1.1f, 1e-6f);
    EXPECT_NEAR(slCityScapePlacement::DecodeScale(0), 0.9f, 1e-6f);
    for (float k : {0.9f, 0.95f, 1.0f, 1.07f})
        EXPECT_NEAR(slCityScapePlacement::DecodeScale(EncodeScale(k)), k, 0.2f / 255.0f + 1e-6f);
}

TEST(slCityScapePlacement, TransformPointMatchesThePlacementMatrix)
{
    std::mt19937 rng(50);
    for (int i = 0; i < 500; ++i)
    {
        const float angle = Uniform(rng, -3.14f, 3.14f);
        const slCityScapePlacement p =
            MakePlacement(RandomVector(rng, 1000.0f), EncodeUnit(std::sin(angle)), EncodeUnit(std::cos(angle)),
                          uint8_t(rng() & 0xff), uint8_t(rng() & 0xff));
        const float s = slCityScapePlacement::DecodeUnit(p.sine), c = slCityScapePlacement::DecodeUnit(p.cosine);
        const float sx = slCityScapePlacement::DecodeScale(p.scaleX), sz = slCityScapePlacement::DecodeScale(p.scaleZ);
        // Rows (sx c, 0, sx s), (0, 1, 0), (-sz s, 0, sz c), position.
        const maMatrix4x4 m = {{{sx * c, 0, sx * s, 0}, {0, 1, 0, 0}, {-sz * s, 0, sz * c, 0},
                                {p.position.x, p.position.y, p.position.z, 1}}};
        const maVector3D local = RandomVector(rng, 50.0f);
        maVector3D byPlacement, byMatrix;
        p.TransformPoint(&byPlacement, local);
        maMatrix4x4_TransformPoint(&byMatrix, m, local);
        EXPECT_LT(MaxDifference(byPlacement, byMatrix), 1e-3f);
        EXPECT_EQ(byPlacement.y, local.y + p.position.y);
        EXPECT_FLOAT_EQ(p.ScaleRadius(10.0f), 10.0f * std::fmax(sx, sz));
    }
}

TEST(slCityScapePlacement, KnownPlacements)
{
    // A quarter turn (s = 1, c = 0 up to the byte rounding) at unit scale-ish bytes.
    const slCityScapePlacement p = MakePlacement(maVector3D(100, 10, -50), 255, 127, 127, 127);
    maVector3D r;
    p.TransformPoint(&r, maVector3D(2, 1, 0));
    EXPECT_NEAR(r.x, 100.0f, 0.02f);
    EXPECT_NEAR(r.y, 11.0f, 1e-6f);
    EXPECT_NEAR(r.z, -48.0f, 0.02f);
    // The scales apply before the rotation: x by 1.1, z by 0.9, then c = 1 and s = 1/255.
    const slCityScapePlacement q = MakePlacement(maVector3D(0, 0, 0), 128, 255, 255, 0);
    q.TransformPoint(&r, maVector3D(10, 0, 10));
    EXPECT_NEAR(r.x, 11.0f - 9.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(r.z, 9.0f + 11.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(q.ScaleRadius(2.0f), 2.2f, 1e-5f);
}
