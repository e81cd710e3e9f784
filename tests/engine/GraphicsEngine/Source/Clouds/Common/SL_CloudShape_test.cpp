/*
 * Exercises slCloudShape as a container of box volumes with shared metaball points: density along
 * a segment, bounds, volume editing, generation, preview, copy and transform. CloudBallShape sets
 * up the metaball cases with a single volume whose pointCount spans the whole point array. Each
 * test takes a shape from Create and gives it back through Destroy, since nothing else frees it.
 * Expected values come either from hand arithmetic or from a second random generator with the same
 * seed, so the order of random draws is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// A shape of one 10-unit box at the origin holding the metaballs (weight 2, squared radius 4).
slCloudShape* CloudBallShape(const std::vector<maVector3D>& balls, const maVector3D& size = maVector3D(10, 10, 10))
{
    // The caller owns the returned shape and must destroy it. UpdateBounds runs after the volume
    // is in place, because the bounds are taken from the volumes.
    slCloudShape* shape = slCloudShape::Create();
    slCloudVolume v = slCloudVolume::MakeDefault();
    v.size = size;
    v.pointCount = uint32_t(balls.size());
    v.metaballWeight = 2.0f;
    v.metaballRadiusSq = 4.0f;
    shape->AppendVolume(v);
    shape->SetPoints(balls.data(), uint32_t(balls.size()));
    shape->UpdateBounds();
    return shape;
}
}  // namespace

TEST(CloudShape, NoVolumesGiveNothingAndTheEmptyBox)
{
    slCloudShape* shape = slCloudShape::Create();
    shape->UpdateBounds();
    // The segment is 20,000 units long, so the zero comes from having no volumes and not from
    // missing them.
    EXPECT_EQ(shape->ApproximateDensityThroughLine(maVector3D(-1e4f, 0, 0), maVector3D(1e4f, 0, 0)), 0.0f);
    // The empty box is inverted, with min at the largest float and max at its negative, so the
    // first real box merged into it replaces both ends.
    EXPECT_EQ(shape->GetBounds().min.x, 3.4028235e38f);
    EXPECT_EQ(shape->GetBounds().max.y, -3.4028235e38f);
    slCloudShape::Destroy(shape);
}

TEST(CloudShape, DensityAlongASegment)
{
    // Metaballs one unit off the x axis: each adds (1 - 1/4) x 2 = 1.5 when its closest point lies
    // strictly inside the segment.
    const std::vector<maVector3D> balls = {maVector3D(-1, 1, 0), maVector3D(0, 1, 0), maVector3D(1, 1, 0)};
    struct Case
    {
        const char* name;
        maVector3D from, to;
        float expected;
    };
    // Inside the box a ball counts only if its foot on the line lies between the ends. From x =
    // -0.5 to 0.5 only the middle ball does, giving 1.5. Starting at x = 1 puts the last ball's
    // foot exactly on the end, so it adds nothing. At y = 3.5 the squared distance is 2.5 x 2.5 =
    // 6.25, above 4.
    const Case cases[] = {
        {"through all three", maVector3D(-4, 0, 0), maVector3D(4, 0, 0), 4.5f},
        {"short, inside the box", maVector3D(-0.5f, 0, 0), maVector3D(0.5f, 0, 0), 1.5f},
        {"closest approach at the start", maVector3D(1, 0, 0), maVector3D(3, 0, 0), 0.0f},
        {"closest approach at the end", maVector3D(-3, 0, 0), maVector3D(-1, 0, 0), 0.0f},
        {"beyond the radius", maVector3D(-4, 3.5f, 0), maVector3D(4, 3.5f, 0), 0.0f},
        {"along z through the middle ball", maVector3D(0, 1, -3), maVector3D(0, 1, 3), 2.0f + 1.5f + 1.5f},
        {"outside the box", maVector3D(-4, 6, 0), maVector3D(4, 6, 0), 0.0f},
        {"a point", maVector3D(0, 0, 0), maVector3D(0, 0, 0), 0.0f},
    };
    slCloudShape* shape = CloudBallShape(balls);
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(shape->ApproximateDensityThroughLine(c.from, c.to), c.expected) << c.name;
    slCloudShape::Destroy(shape);
}

TEST(CloudShape, ZeroSizedAndRotatedVolumesAreSkipped)
{
    // The ball alone gives 1.5 on this segment. The two volumes added below cover the same point,
    // so counting either of them as well would raise the sum.
    slCloudShape* shape = CloudBallShape({maVector3D(0, 1, 0)});
    // A second volume over the same ball, rotated a quarter turn about y; a third with no depth.
    slCloudVolume rotated = shape->GetVolume(0);
    // Row 0 sends x to -z and row 2 sends z to x, so the box is no longer aligned with its
    // original axes, although a quarter turn still leaves its sides parallel to the world axes.
    rotated.transform = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    shape->AppendVolume(rotated);
    slCloudVolume flat = shape->GetVolume(0);
    flat.size.z = 0.0f;
    shape->AppendVolume(flat);
    // The capture must exist before the query, because the message is logged while the density is
    // computed.
    twLogCapture log;
    EXPECT_FLOAT_EQ(shape->ApproximateDensityThroughLine(maVector3D(-4, 0, 0), maVector3D(4, 0, 0)), 1.5f);
    EXPECT_NE(log.Text().find("slCloudShape::ApproximateDensityThroughLine(): Arbitrarily-aligned cloud volumes not "
                              "supported"),
              std::string::npos);
    slCloudShape::Destroy(shape);
}

TEST(CloudShape, RemovingVolumes)
{
    slCloudShape* shape = slCloudShape::Create();
    for (int i = 0; i < 3; ++i)
    {
        slCloudVolume v = slCloudVolume::MakeDefault();
        // fillFactor serves as a tag here, so the checks below can tell which volumes survived a
        // removal.
        v.fillFactor = float(i);
        shape->AppendVolume(v);
    }
    shape->RemoveVolume(3);  // at the count: nothing
    ASSERT_EQ(shape->GetVolumeCount(), 3u);
    shape->RemoveVolume(1);
    ASSERT_EQ(shape->GetVolumeCount(), 2u);
    EXPECT_EQ(shape->GetVolume(0).fillFactor, 0.0f);
    EXPECT_EQ(shape->GetVolume(1).fillFactor, 2.0f);
    // Index 1 is now the last volume, so this covers removal at the end, where no later volume has
    // to move.
    shape->RemoveVolume(1);
    EXPECT_EQ(shape->GetVolumeCount(), 1u);
    // Growing from one to three keeps volume 0 with its tag and fills the new places with default
    // volumes.
    shape->ResizeVolumes(3);
    EXPECT_EQ(shape->GetVolumeCount(), 3u);
    EXPECT_EQ(shape->GetVolume(0).fillFactor, 0.0f);
    EXPECT_EQ(shape->GetVolume(2).size.y, 1.0f);  // a default volume
    EXPECT_FLOAT_EQ(shape->GetVolume(2).params[5], 0.09f);
    slCloudShape::Destroy(shape);
}

TEST(CloudShape, SubdivisionMakesOnePlusFourPerLevel)
{
    // Each level adds four children per box of the level before: depth 1 gives 1 + 4 = 5 and depth
    // 2 gives 1 + 4 + 16 = 21.
    const struct
    {
        uint32_t depth;
        uint32_t volumes;
    } cases[] = {{0, 1}, {1, 5}, {2, 21}};
    for (const auto& c : cases)
    {
        utlRandom rng;
        utlRandom_Seed(&rng, 7);
        slCloudShape* shape = slCloudShape::Create();
        shape->BuildBySubdivision(&rng, maVector3D(100, 0, 0), maVector3D(40, 20, 40), c.depth, 0.5f);
        EXPECT_EQ(shape->GetVolumeCount(), c.volumes) << c.depth;
        EXPECT_EQ(shape->GetVolume(0).params[0], 0.5f);
        EXPECT_EQ(shape->GetVolume(0).transform.m[3][0], 100.0f);
        // The first box is 40 wide around x = 100 and so starts at 80. Children may widen the
        // bounds but cannot shrink them, hence the inequality.
        EXPECT_LE(shape->GetBounds().min.x, 80.0f);
        slCloudShape::Destroy(shape);
    }
}

// Per box: the size vector first, then params[1], then params[0].
TEST(CloudShape, RandomBoxesDrawSizeThenParamsOneThenParamsZero)
{
    // Both generators start from the same seed. The second replays the draws one by one in the
    // loop below, so an added, dropped or reordered draw in AddRandomBoxes makes the values
    // disagree from there on.
    utlRandom rng, expected;
    utlRandom_Seed(&rng, 666);
    utlRandom_Seed(&expected, 666);
    slCloudShape* shape = slCloudShape::Create();
    const maVector3D size(100, 50, 80);
    shape->AddRandomBoxes(&rng, maVector3D(5, 6, 7), size, 2, 1.0f, 0.5f, 1.5f);
    ASSERT_EQ(shape->GetVolumeCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const slCloudVolume& v = shape->GetVolume(i);
        // The factors 0.5 and 1.5 limit each side: for x that is 50 + 100 x draw, so a draw of
        // 0.25 gives 75. The checks must stay in this order, since each consumes one draw.
        EXPECT_FLOAT_EQ(v.size.x, 50.0f + 100.0f * utlRandom_Float(&expected));
        EXPECT_FLOAT_EQ(v.size.y, 25.0f + 50.0f * utlRandom_Float(&expected));
        EXPECT_FLOAT_EQ(v.size.z, 40.0f + 80.0f * utlRandom_Float(&expected));
        EXPECT_FLOAT_EQ(v.params[1], 0.3f + 0.7f * utlRandom_Float(&expected));
        EXPECT_FLOAT_EQ(v.params[0], utlRandom_Float(&expected));
        EXPECT_EQ(v.params[2], 0.9f);
        EXPECT_EQ(v.fillFactor, 1.0f);
        EXPECT_EQ(v.transform.m[3][2], 7.0f);
    }
    slCloudShape::Destroy(shape);
}

// One ball of squared radius 4 and weight 2 at (0, 2, 0) in a 10-unit box: each pixel is
// 255 - trunc(density x 255), clamped, with the density (1 - d^2 / 4) x 2 at distance d.
TEST(CloudShape, PreviewFollowsTheDensityFormula)
{
    slCloudShape* shape = CloudBallShape({maVector3D(0, 2, 0)});
    std::vector<uint8_t> rgb(128 * 128 * 3);
    shape->MakePreview(rgb.data());
    int dark = 0;
    for (int r = 0; r < 128; ++r)
        for (int i = 0; i < 128; ++i)
        {
            // Dividing by 127 and not 128 puts the first pixel at -5 and the last at 5, both
            // exactly on the faces of the box.
            const float x = -5.0f + 10.0f * float(i) / 127.0f;
            const float y = -5.0f + 10.0f * float(127 - r) / 127.0f;
            const float d2 = x * x + (y - 2.0f) * (y - 2.0f);
            const float density = d2 < 4.0f ? (1.0f - d2 / 4.0f) * 2.0f : 0.0f;
            // Density reaches 2 at the ball's centre, where 255 - 510 = -255 is clamped to 0.
            // Every density of 1 or more therefore comes out black.
            const float value = std::fmin(std::fmax(255.0f - std::trunc(density * 255.0f), 0.0f), 255.0f);
            const uint8_t* pixel = &rgb[size_t(r * 128 + i) * 3];
            ASSERT_EQ(pixel[0], uint8_t(value)) << r << "," << i;
            ASSERT_EQ(pixel[1], pixel[0]);
            ASSERT_EQ(pixel[2], pixel[0]);
            dark += pixel[0] == 0 ? 1 : 0;
        }
    // The ball sits above the middle: row 0 is the top.
    EXPECT_GT(dark, 0);
    // Row 30 lies at y = -5 + 10 x 97 / 127, about 2.64, close to the ball's centre and so black.
    // Its mirror, row 97, lies at about -2.64, out of reach and so white. A picture drawn upside
    // down would swap the two.
    EXPECT_EQ(rgb[(size_t(30) * 128 + 64) * 3], 0);
    EXPECT_EQ(rgb[(size_t(97) * 128 + 64) * 3], 255);
    slCloudShape::Destroy(shape);
}

TEST(CloudShape, CopyDuplicatesVolumesBoundsAndPoints)
{
    slCloudShape* shape = CloudBallShape({maVector3D(0, 1, 0), maVector3D(1, 1, 0)});
    slCloudShape* copy = slCloudShape::Create();
    copy->CopyFrom(*shape);
    // The source goes before the copy is read, so the checks below hold only if the copy has its
    // own volumes and points.
    slCloudShape::Destroy(shape);
    ASSERT_EQ(copy->GetVolumeCount(), 1u);
    ASSERT_EQ(copy->GetPointCount(), 2u);
    EXPECT_EQ(copy->GetPoints()[1].x, 1.0f);
    EXPECT_EQ(copy->GetBounds().max.x, 5.0f);
    // Both balls have their closest point strictly inside the segment, so each adds 1.5.
    EXPECT_FLOAT_EQ(copy->ApproximateDensityThroughLine(maVector3D(-4, 0, 0), maVector3D(4, 0, 0)), 3.0f);
    slCloudShape::Destroy(copy);
}

// Transforming a shape applies the matrix after each volume's own transform: the offsets turn and
// scale with it, the sizes grow by the lengths of its rows and the rotation rows stay unit length.
TEST(CloudShape, TransformMovesEveryVolumeAfterItsOwnTransform)
{
    struct Case
    {
        float yawDegrees, scale;
        float offsetX, offsetZ;  // where the volume at (10, 0, 0) goes
    };
    const Case cases[] = {{0, 1, 10, 0}, {0, 2, 20, 0}, {90, 1, 0, -10}, {90, 3, 0, -30}};
    for (const Case& c : cases)
    {
        slCloudShape* shape = slCloudShape::Create();
        slCloudVolume v = slCloudVolume::MakeDefault();
        maMatrix4x4_MakeTranslation(&v.transform, maVector3D(10, 0, 0));
        v.size = maVector3D(2, 4, 6);
        shape->AppendVolume(v);
        const float a = c.yawDegrees * 3.14159265f / 180.0f;
        const float cs = std::cos(a) * c.scale, sn = std::sin(a) * c.scale;
        // Vectors multiply from the left, so the point (10, 0, 0) lands on ten times row 0. At 90
        // degrees and scale 3 that is (0, 0, -30).
        const maMatrix4x4 m = {{{cs, 0, -sn, 0}, {0, c.scale, 0, 0}, {sn, 0, cs, 0}, {0, 0, 0, 1}}};
        shape->Transform(m);
        const slCloudVolume& t = shape->GetVolume(0);
        EXPECT_NEAR(t.transform.m[3][0], c.offsetX, 1e-4f) << c.yawDegrees << " " << c.scale;
        EXPECT_NEAR(t.transform.m[3][2], c.offsetZ, 1e-4f) << c.yawDegrees << " " << c.scale;
        EXPECT_NEAR(t.size.x, 2 * c.scale, 1e-4f);
        EXPECT_NEAR(t.size.z, 6 * c.scale, 1e-4f);
        // The scale has moved into the sizes, so leaving it in the rows too would apply it twice.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(std::sqrt(t.transform.m[r][0] * t.transform.m[r][0] + t.transform.m[r][1] * t.transform.m[r][1] +
                                  t.transform.m[r][2] * t.transform.m[r][2]),
                        1.0f, 1e-5f);
        // The bounds follow: the box of the moved volume.
        EXPECT_NEAR(shape->GetBounds().max.y, 2 * c.scale, 1e-4f);
        slCloudShape::Destroy(shape);
    }
}
