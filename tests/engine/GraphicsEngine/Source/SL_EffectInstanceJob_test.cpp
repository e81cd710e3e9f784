// The effect-instance visibility job: behind-camera instances, the distance cut-off at 90
// degrees, inactive instances, the saturated far distance, equality of worker and serial runs,
// and the particle attribute sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "../../Core/Source/Job/JOB_TestSupport.h"
#include "SL_EffectInstanceJob.h"
#include "SL_Scene.h"

namespace
{
// A camera at position looking along +z (or -z when turned), 90 degrees, square, near 1.
slEffectInstanceView MakeView(const maVector3D& position, bool turned = false, float far = 100000.0f)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    if (turned)
    {
        m.m[0][0] = -1.0f;
        m.m[2][2] = -1.0f;
    }
    maMatrix4x4_SetAxis(&m, 3, position, 1.0f);
    maProjection projection;
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, maFieldOfView{1.5707964f, 1.0f, 1.0f, far});
    slEffectInstanceView view;
    slScene_FrustumPlanes(view.frustum.planes, m, projection);
    view.position = position;
    return view;
}

slEffectInstanceVisibilityInput MakeInstance(const maVector3D& position, int32_t box = 0, bool active = true)
{
    slEffectInstanceVisibilityInput instance = {};
    instance.active = active ? 1 : 0;
    instance.position = position;
    instance.boxIndex = box;
    return instance;
}

slEffectInstanceVisibility RunVisibility(const slEffectInstanceVisibilityInput& instance,
                                         const std::vector<slEffectInstanceView>& views, const maAlignedBox& box,
                                         int32_t degrees = 90)
{
    slEffectInstanceVisibility result = {7, {}, 12345};
    slEffectInstance_UpdateVisibility(&instance, 1, views.data(), uint32_t(views.size()), &box, &result, degrees);
    return result;
}
} // namespace

TEST(SlEffectInstanceJob, VisibilityAndNearestSquaredDistance)
{
    const maAlignedBox point = {{0, 0, 0}, {0, 0, 0}};
    // Both cameras look away from an instance between them.
    const std::vector<slEffectInstanceView> away = {MakeView({0, 0, 100}), MakeView({0, 0, -30}, true)};
    slEffectInstanceVisibility r = RunVisibility(MakeInstance({0, 0, 0}), away, point);
    EXPECT_EQ(r.visible, 0);
    EXPECT_EQ(r.nearestDistanceSquared, 900);

    // One camera of two sees it; the distance is still the nearest camera's.
    const std::vector<slEffectInstanceView> one = {MakeView({0, 0, 10}), MakeView({3, 4, -50})};
    r = RunVisibility(MakeInstance({0, 0, 0}), one, point);
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.nearestDistanceSquared, 100);

    // Fractional squared distances truncate toward zero.
    r = RunVisibility(MakeInstance({0.5f, 0, 0}), {MakeView({0, 0, -20})}, point);
    EXPECT_EQ(r.nearestDistanceSquared, 400);

    // No cameras: invisible with distance -1.
    r = RunVisibility(MakeInstance({0, 0, 0}), {}, point);
    EXPECT_EQ(r.visible, 0);
    EXPECT_EQ(r.nearestDistanceSquared, -1);

    // An inactive instance keeps its record as it was.
    r = RunVisibility(MakeInstance({0, 0, 0}, 0, false), one, point);
    EXPECT_EQ(r.visible, 7);
    EXPECT_EQ(r.nearestDistanceSquared, 12345);
}

TEST(SlEffectInstanceJob, AtNinetyDegreesTheCutOffIsRadiusOverTanOfAHundredthOfTheAngle)
{
    // A point box grows by 10 each side: radius = 10 sqrt(3).
    const maAlignedBox point = {{0, 0, 0}, {0, 0, 0}};
    const float radius = 10.0f * std::sqrt(3.0f);
    const float cutOff = radius / std::tan(0.0157080f);
    EXPECT_NEAR(cutOff / radius, 63.66f, 0.01f);
    struct Case
    {
        float distance;
        int32_t degrees;
        uint8_t visible;
    };
    const Case cases[] = {
        {cutOff * 0.99f, 90, 1},
        {cutOff * 1.01f, 90, 0},
        {cutOff * 1.45f, 60, 1},  // a narrower view sees further (1.5 x as far)
        {cutOff * 1.55f, 60, 0},
        {cutOff * 0.55f, 150, 1},  // a wider one less far (0.6 x)
        {cutOff * 0.65f, 150, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<slEffectInstanceView> views = {MakeView({0, 0, -c.distance})};
        const slEffectInstanceVisibility r = RunVisibility(MakeInstance({0, 0, 0}), views, point, c.degrees);
        EXPECT_EQ(r.visible, c.visible) << c.distance << " at " << c.degrees;
    }
    // The instance's box counts: a larger box is seen from further away, and a box that
    // reaches into the view makes an instance beside it visible.
    const maAlignedBox large = {{-100, -100, -100}, {100, 100, 100}};
    EXPECT_EQ(RunVisibility(MakeInstance({0, 0, 0}), {MakeView({0, 0, -cutOff * 2.0f})}, large).visible, 1);
    const maAlignedBox reaching = {{-5, -5, -5}, {5, 5, 200}};
    EXPECT_EQ(RunVisibility(MakeInstance({0, 0, 0}), {MakeView({0, 0, 150}, false)}, reaching).visible, 1);
}

TEST(SlEffectInstanceJob, FarDistancesSaturateInsteadOfReadingAsNearest)
{
    struct Case
    {
        float distanceSquared;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0f, 0},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT32_MAX},
        {1.0e12f, INT32_MAX},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slEffectInstance_DistanceToInt(c.distanceSquared), c.expected) << c.distanceSquared;
    // An instance 50 km away is the farthest, not the nearest of all.
    const maAlignedBox point = {{0, 0, 0}, {0, 0, 0}};
    const slEffectInstanceVisibility r = RunVisibility(MakeInstance({0, 0, 50000}), {MakeView({0, 0, 0})}, point);
    EXPECT_EQ(r.nearestDistanceSquared, INT32_MAX);
}

TEST(SlEffectInstanceJob, WorkersGiveTheSerialResult)
{
    std::mt19937 random(84);
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    std::uniform_real_distribution<float> extent(0.0f, 60.0f);
    const uint32_t count = 3000;
    // World boxes about each instance, some sharing a box that lies off to one side.
    std::vector<maAlignedBox> boxes(count + 1);
    boxes[count] = {{-50, -50, -50}, {50, 50, 50}};
    std::vector<slEffectInstanceVisibilityInput> instances(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const maVector3D p(coordinate(random), coordinate(random) * 0.1f, coordinate(random));
        const float e = extent(random);
        boxes[i] = {{p.x - e, p.y - e, p.z - e}, {p.x + e, p.y + e, p.z + e}};
        instances[i] = MakeInstance(p, random() % 10 == 0 ? int32_t(count) : int32_t(i), random() % 5 != 0);
    }
    const std::vector<slEffectInstanceView> views = {MakeView({0, 10, -2000}), MakeView({500, 0, 2500}, true),
                                                     MakeView({-1000, 50, 0})};
    std::vector<slEffectInstanceVisibility> serial(count, slEffectInstanceVisibility{3, {}, -7});
    std::vector<slEffectInstanceVisibility> parallel = serial;
    slEffectInstance_UpdateVisibility(instances.data(), count, views.data(), uint32_t(views.size()), boxes.data(),
                                      serial.data(), 90);

    const uint32_t jobs = 7;
    {
        jobTestSystem system(4);
        JobBatch batch("EffectVisibility", jobs, 0, 128, 1);
        for (uint32_t j = 0; j < jobs; ++j)
        {
            const uint32_t first = count * j / jobs, last = count * (j + 1) / jobs;
            Job* job = batch.AddJob(&slEffectInstanceUpdateJob_Type);
            ASSERT_NE(job, nullptr);
            slEffectInstanceUpdateJob_Fill(job, instances.data(), first, last - first, views.data(),
                                           uint32_t(views.size()), boxes.data(), parallel.data(), 90);
        }
        batch.Kick();
        batch.WaitForAllJobsToFinish(true);
    }
    EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), count * sizeof(slEffectInstanceVisibility)), 0);
    // The data is not trivial: some instances are seen, some not, some inactive.
    uint32_t seen = 0, kept = 0;
    for (const slEffectInstanceVisibility& r : serial)
    {
        seen += r.visible == 1;
        kept += r.visible == 3;
    }
    EXPECT_GT(seen, 0u);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(seen + kept, count);
}

TEST(SlParticleAttribute, ElementAndArraySizes)
{
    struct Case
    {
        uint32_t flag;
        int32_t element;
    };
    const Case cases[] = {{0x1, 12},   {0x2, 12},   {0x8, 12},   {0x200, 12},  {0x400, 12},  {0x800, 12},
                          {0x4, 16},   {0x10, 4},   {0x20, 4},   {0x40, 4},    {0x80, 4},    {0x100, 4},
                          {0x1000, 4}, {0x2000, 4}, {0x4000, 4}, {0x3, -1},    {0x0, -1},    {0x8000, -1},
                          {0x6, -1},   {0xFFFFFFFFu, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(slParticleAttribute_GetElementSize(c.flag), c.element) << std::hex << c.flag;
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x4, 3), 48);
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x10, 5), 32);
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x1, 1), 16);
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x1, 4), 48);
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x10, 0), 0);
    EXPECT_EQ(slParticleAttribute_GetArraySize(0x3, 4), -1);
}
