/*
 * Checks a placement record that packs a structure's turn and two horizontal scales into bytes
 * beside a float position, and the transforms that carry points between the structure's frame and
 * the world. Test values are encoded to bytes by local helpers, decoded by the class's static
 * functions, and the decoded numbers feed the expected results, so byte rounding is not mistaken
 * for a transform error. Sine and cosine are separate bytes and need not form a unit pair, which
 * is why the round trip expects a factor of s^2 + c^2.
 */
#include "Cityscape/SL_CityScapePlacement.h"

#include "MA_TestSupport.h"

#include <cstring>

namespace
{
// Maps -1..1 to 0..255 by truncation: 0 gives 127.5, stored as 127. v must stay in that range,
// since converting a float that does not fit a byte is undefined.
uint8_t EncodeUnit(float v) { return uint8_t((v * 0.5f + 0.5f) * 255.0f); }
// Stretches 0.9..1.1 to -1..1 and encodes that: 1.07 gives 0.85 * 255 = 216.75, stored as 216.
uint8_t EncodeScale(float k) { return uint8_t(((k - 1.0f) * 10.0f * 0.5f + 0.5f) * 255.0f); }

slCityScapePlacement MakePlacement(const maVector3D& position, uint8_t s, uint8_t c, uint8_t sx, uint8_t sz)
{
    slCityScapePlacement p;
    // Fields not set below, the structure index among them, start as zero.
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
    // Each field gets a different value, so two swapped fields would show up as well as a moved
    // one.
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
    // 127 / 255 is just under one half, so the result is -1/255. Zero would need code 127.5.
    EXPECT_NEAR(slCityScapePlacement::DecodeUnit(127), -1.0f / 255.0f, 1e-7f);
    EXPECT_NEAR(slCityScapePlacement::DecodeScale(255), 1.1f, 1e-6f);
    EXPECT_NEAR(slCityScapePlacement::DecodeScale(0), 0.9f, 1e-6f);
    // One code step is 0.2 / 255 in scale, and truncation can lose nearly a whole step, not just
    // half of one.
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
        // The matrix uses the decoded bytes, not angle. A truncated code can be off by nearly
        // 2/255, which would shift a point 50 units out by up to about 0.39, far beyond the 1e-3
        // allowed.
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
        // Height is neither turned nor scaled, so one addition has to give exactly this value.
        EXPECT_EQ(byPlacement.y, local.y + p.position.y);
        EXPECT_FLOAT_EQ(p.ScaleRadius(10.0f), 10.0f * std::fmax(sx, sz));
    }
}

TEST(slCityScapePlacement, KnownPlacements)
{
    // A quarter turn (s = 1, c = 0 up to the byte rounding) at unit scale-ish bytes.
    const slCityScapePlacement p = MakePlacement(maVector3D(100, 10, -50), 255, 127, 127, 127);
    maVector3D r;
    // Local +x turns into world +z: x = 100 - 2/255, about 99.992, and z = -50 + 2 * 0.9996, about
    // -48.0008.
    p.TransformPoint(&r, maVector3D(2, 1, 0));
    EXPECT_NEAR(r.x, 100.0f, 0.02f);
    EXPECT_NEAR(r.y, 11.0f, 1e-6f);
    EXPECT_NEAR(r.z, -48.0f, 0.02f);
    // The scales apply before the rotation: x by 1.1, z by 0.9, then c = 1 and s = 1/255.
    const slCityScapePlacement q = MakePlacement(maVector3D(0, 0, 0), 128, 255, 255, 0);
    q.TransformPoint(&r, maVector3D(10, 0, 10));
    // Turning before scaling would give 11 - 11/255 here, which the tolerance tells apart.
    EXPECT_NEAR(r.x, 11.0f - 9.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(r.z, 9.0f + 11.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(q.ScaleRadius(2.0f), 2.2f, 1e-5f);
}

TEST(slCityScapePlacement, EveryCodeDecodesByTheStoredReciprocal)
{
    for (int b = 0; b < 256; ++b)
    {
        // The exact comparison fixes the order of operations as well as the constant; dividing by
        // 255 instead can round differently.
        const float unit = (float(b) * 0.003921569f - 0.5f) * 2.0f;
        EXPECT_EQ(slCityScapePlacement::DecodeUnit(uint8_t(b)), unit) << b;
        EXPECT_EQ(slCityScapePlacement::DecodeScale(uint8_t(b)), 1.0f + 0.1f * unit) << b;
        // Zero lies between codes 127 and 128, so no stored turn has a sine or cosine of exactly
        // 0.
        EXPECT_NE(slCityScapePlacement::DecodeUnit(uint8_t(b)), 0.0f) << b;
    }
    EXPECT_NEAR(slCityScapePlacement::DecodeUnit(127), -0.0039215f, 1e-7f);
    EXPECT_NEAR(slCityScapePlacement::DecodeUnit(128), 0.0039216f, 1e-7f);
}

TEST(slCityScapePlacement, ScaleRadiusTakesTheLargerScale)
{
    struct Case
    {
        uint8_t scaleX, scaleZ;
        float radius;
    };
    // A sphere grown by the larger scale still encloses the stretched structure: scales 1.1 and
    // 0.9 turn radius 10 into 11, whichever axis has which.
    const Case cases[] = {{255, 0, 11.0f}, {0, 255, 11.0f}, {0, 0, 9.0f}, {255, 255, 11.0f}};
    for (const Case& c : cases)
    {
        const slCityScapePlacement p = MakePlacement(maVector3D(0, 0, 0), 128, 255, c.scaleX, c.scaleZ);
        EXPECT_NEAR(p.ScaleRadius(10.0f), c.radius, 1e-5f) << int(c.scaleX) << "," << int(c.scaleZ);
    }
}

TEST(slCityScapePlacement, WorldToLocalCarriesPointsIntoTheStructureFrame)
{
    const maVector3D position(100.0f, 20.0f, -40.0f);
    maVector3D local;
    // Straight up stays straight up whatever the codes.
    for (uint8_t code : {uint8_t(0), uint8_t(77), uint8_t(128), uint8_t(255)})
    {
        // These sine and cosine codes are mostly no real rotation. The horizontal offset is zero,
        // so every product with it is zero too.
        const slCityScapePlacement p = MakePlacement(position, code, uint8_t(255 - code), code, uint8_t(code / 2));
        p.WorldToLocal(&local, maVector3D(position.x, position.y + 7.0f, position.z));
        EXPECT_EQ(local.x, 0.0f) << int(code);
        EXPECT_EQ(local.y, 7.0f) << int(code);
        EXPECT_EQ(local.z, 0.0f) << int(code);
    }
    // The nearest code to no turn is not quite none.
    const slCityScapePlacement nearlyNone = MakePlacement(position, 128, 255, 128, 128);
    nearlyNone.WorldToLocal(&local, maVector3D(position.x + 10.0f, position.y, position.z));
    // Code 128 decodes to a scale of 1.00039, which is divided out: x = 10 / 1.00039 = 9.996 and z
    // = -(10 / 255) / 1.00039 = -0.0392.
    EXPECT_NEAR(local.x, 9.996f, 5e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-6f);
    EXPECT_NEAR(local.z, -0.0392f, 5e-5f);

    // With the codes of a turn, WorldToLocal undoes TransformPoint for random points and scales.
    std::mt19937 rng(84);
    for (int i = 0; i < 200; ++i)
    {
        const uint8_t s = uint8_t(rng() & 0xff);
        const float sv = slCityScapePlacement::DecodeUnit(s);
        // Taking the cosine from the decoded sine keeps the pair near the unit circle; fmax keeps
        // rounding from handing sqrt a negative number.
        const float cv = std::sqrt(std::fmax(0.0f, 1.0f - sv * sv));
        const uint8_t c = uint8_t(std::lround((cv * 0.5f + 0.5f) * 255.0f));
        const slCityScapePlacement p =
            MakePlacement(RandomVector(rng, 1000.0f), s, c, uint8_t(rng() & 0xff), uint8_t(rng() & 0xff));
        const float sd = slCityScapePlacement::DecodeUnit(p.sine), cd = slCityScapePlacement::DecodeUnit(p.cosine);
        const float norm = sd * sd + cd * cd;
        const maVector3D original = RandomVector(rng, 50.0f);
        maVector3D world, back;
        p.TransformPoint(&world, original);
        p.WorldToLocal(&back, world);
        // The codes' sine and cosine are not normalised: the result is the point times s^2 + c^2.
        EXPECT_NEAR(back.x, original.x * norm, 0.02f) << i;
        // Height only has position.y added and then subtracted, so the factor does not apply to
        // it.
        EXPECT_NEAR(back.y, original.y, 1e-3f) << i;
        EXPECT_NEAR(back.z, original.z * norm, 0.02f) << i;
    }
}
