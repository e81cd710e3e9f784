/*
 * Checks how the particles of an offline cloud become vertex data, particle groups and whole
 * clouds. RowCloud builds the input, a generator is constructed over it with a byte order, and its
 * results are read back: raw bytes from FillVertexBuffer, a group from CreateParticleGroup, or a
 * split cloud from CreateCloud. The bytes FillVertexBuffer writes serve as the reference for a
 * group's local data and for its shadow copy. The tests own the clouds and groups they create and
 * destroy them themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_TestSupport.h"
#include "PM_VertexPacking.h"
#include "PM_WriteIterators.h"
#include "SL_Cloud.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "TW_TestSupport.h"

namespace
{
// An offline cloud of count particles in a row, frames 0, 1, 2 ... and one box volume.
slOfflineCloud* RowCloud(uint32_t count, uint32_t columns = 0, uint32_t rows = 0)
{
    // The caller owns the result and frees it with slOfflineCloud::Destroy. Zero columns and rows
    // are passed on as they are, so the 4 x 4 default is left to the code under test. With a count
    // of 0 the cloud has its volume and no particles.
    slOfflineCloud* cloud = slOfflineCloud::Create();
    cloud->SetAtlas(columns, rows, 0, 15);
    slCloudVolume v = slCloudVolume::MakeDefault();
    // Two units wider than the row: 8 particles lie at x = -4 to 3, in a box 10 wide.
    v.size = maVector3D(float(count) + 2, 4, 4);
    cloud->AppendVolume(v);
    cloud->UpdateBounds();
    for (uint32_t i = 0; i < count; ++i)
    {
        slOfflineCloudParticle p{};
        p.position = maVector3D(float(i) - float(count) / 2, 1.0f, -1.0f);
        p.size = 1.5f;
        p.opacity = 0.75f;
        p.rotation = 0.5f * float(i);
        // Frames wrap at 16, the frame count of a 4 x 4 atlas. Up to 16 particles the frame equals
        // the particle index, which the atlas test uses to find its vertices.
        p.textureFrame = i % 16;
        for (int c = 0; c < 4; ++c)
        {
            p.cornerLight[c] = maVector3D(0.1f * float(c + 1), 0, 0);
            p.cornerValues[c] = -0.1f + 0.05f * float(c);
        }
        cloud->Particles().push_back(p);
    }
    return cloud;
}

// Two halves of a component of vertex v.
void HalfPair(const uint8_t* data, uint32_t v, int component, float out[2])
{
    // The component must be one made of two 16-bit halves, because exactly four bytes are read at
    // its offset. In the tests 2 is the texture coordinate, 3 the corner offset, and 4 the sine
    // and cosine of the rotation.
    const pmVertexComponent& c = slClouds_GetParticleVertexComponents()[component];
    const uint32_t stride = pmSmartWriteVI_GetStride(slClouds_GetParticleVertexComponents(), 5, 0);
    uint16_t h[2];
    // Copied with memcpy because a byte buffer promises no alignment for uint16_t.
    std::memcpy(h, data + v * stride + c.offset, 4);
    out[0] = pmFloat_FromHalf(h[0]);
    out[1] = pmFloat_FromHalf(h[1]);
}
}  // namespace

// A 0 x 0 atlas is 4 x 4: frame 5 spans 0.25 to 0.5 both ways, corners in the order
// (lo, lo), (hi, lo), (hi, hi), (lo, hi); the offsets and rotation follow the particle.
TEST(OfflineCloudParticleGroupGen, VerticesCarryTheAtlasFrameOffsetsAndRotation)
{
    struct Case
    {
        uint32_t columns, rows, frame;
        float uLo, vLo, uHi, vHi;
    };
    // Frame 5 is column 5 % columns and row 5 / columns. In the 2 x 8 atlas that is column 1, row
    // 2, so u runs from 1/2 to 1 and v from 2/8 = 0.25 to 3/8 = 0.375. The frame also picks the
    // particle, so it must stay below the cloud's 8 particles.
    const Case cases[] = {
        {0, 0, 5, 0.25f, 0.25f, 0.5f, 0.5f},
        {4, 4, 5, 0.25f, 0.25f, 0.5f, 0.5f},
        {2, 8, 5, 0.5f, 0.25f, 1.0f, 0.375f},
        {1, 1, 0, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        slOfflineCloud* cloud = RowCloud(8, c.columns, c.rows);
        slOfflineCloudParticleGroupGen gen(0, cloud);
        std::vector<uint8_t> data(gen.GetVertexDataSize());
        // Four vertices per particle, one for each corner. The size is settled before HalfPair
        // reads from the buffer.
        ASSERT_EQ(data.size(), 8u * 4u * pmSmartWriteVI_GetStride(slClouds_GetParticleVertexComponents(), 5, 0));
        ASSERT_TRUE(gen.FillVertexBuffer(data.data()));
        const float expectU[4] = {c.uLo, c.uHi, c.uHi, c.uLo}, expectV[4] = {c.vLo, c.vLo, c.vHi, c.vHi};
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            float uv[2], offset[2], rotation[2];
            // Particle 5 owns vertices 20 to 23.
            HalfPair(data.data(), c.frame * 4 + corner, 2, uv);
            EXPECT_FLOAT_EQ(uv[0], expectU[corner]) << c.columns << "x" << c.rows << " corner " << corner;
            EXPECT_FLOAT_EQ(uv[1], expectV[corner]) << c.columns << "x" << c.rows << " corner " << corner;
            HalfPair(data.data(), c.frame * 4 + corner, 3, offset);
            // The particle size of 1.5 acts as a half extent, so the quad is 3 across. 1.5 is
            // exact as a half, which allows the exact comparison.
            EXPECT_EQ(offset[0], corner == 0 || corner == 3 ? -1.5f : 1.5f);
            EXPECT_EQ(offset[1], corner < 2 ? -1.5f : 1.5f);
            HalfPair(data.data(), c.frame * 4 + corner, 4, rotation);
            // Sine comes first, then cosine. Particle 5 is turned by 2.5 radians, about 0.598 and
            // -0.801, which a half can only approximate, hence the tolerance.
            EXPECT_NEAR(rotation[0], std::sin(0.5f * float(c.frame)), 1e-3f);
            EXPECT_NEAR(rotation[1], std::cos(0.5f * float(c.frame)), 1e-3f);
        }
        slOfflineCloud::Destroy(cloud);
    }
}

TEST(OfflineCloudParticleGroupGen, EmptyCloudsAndNullMemory)
{
    slOfflineCloud* cloud = RowCloud(0);
    // No particles means zero bytes of vertex data, yet a null pointer is still refused and
    // logged.
    slOfflineCloudParticleGroupGen gen(0, cloud);
    EXPECT_EQ(gen.GetVertexDataSize(), 0u);
    twLogCapture log;
    EXPECT_FALSE(gen.FillVertexBuffer(nullptr));
    EXPECT_NE(log.Text().find("slOfflineCloudParticleGroupGen::FillVertexBuffer failed. pMemory was NULL. Did we run "
                              "out of memory?"),
              std::string::npos);
    // An empty cloud still yields a group rather than null, and it has to be destroyed like a
    // filled one.
    slCloudParticleGroup* group = gen.CreateParticleGroup(true, false);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParticleCount(), 0u);
    EXPECT_EQ(group->GetVertexDataSize(), 0u);
    slCloudParticleGroup::Destroy(group);
    slOfflineCloud::Destroy(cloud);
}

// Byte orders 1 and 2 reverse every element of every component; 0 leaves the data as written;
// any other order is refused with its message.
TEST(OfflineCloudParticleGroupGen, TargetByteOrdersReverseEveryElement)
{
    slOfflineCloud* cloud = RowCloud(6, 4, 4);
    for (int32_t order : {0, 1, 2})
    {
        slOfflineCloudParticleGroupGen gen(order, cloud);
        // FillVertexBuffer writes unswapped data whatever order the generator was given, so its
        // output is the reference for the group's bytes.
        std::vector<uint8_t> written(gen.GetVertexDataSize());
        ASSERT_TRUE(gen.FillVertexBuffer(written.data()));
        slCloudParticleGroup* group = gen.CreateParticleGroup(true, false);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetVertexDataSize(), written.size());
        const uint8_t* local = group->GetLocalVertexData();
        if (order == 0)
        {
            EXPECT_EQ(std::memcmp(local, written.data(), written.size()), 0);
        }
        else
        {
            // The layout describes one vertex as runs of elements of equal width. The loop below
            // applies it again and again until the data ends.
            pmSwapRun runs[16];
            const int32_t count =
                pmSmartWriteVI_BuildSwapLayout(slClouds_GetParticleVertexComponents(), 5, order, runs, 16);
            // Checked before runs is read, since a larger count would take the loop past the
            // array.
            ASSERT_LE(count, 16);
            size_t at = 0, reversed = 0;
            while (at < written.size())
                for (int32_t r = 0; r < count; ++r)
                    for (uint32_t e = 0; e < runs[r].count; ++e, at += runs[r].width)
                        for (uint32_t b = 0; b < runs[r].width; ++b)
                        {
                            // For a swapped element of width 2 at byte 10, byte 10 must equal
                            // written byte 11 and byte 11 written byte 10. Runs not marked for
                            // swapping must match in place.
                            const uint8_t expected =
                                runs[r].swap ? written[at + runs[r].width - 1 - b] : written[at + b];
                            ASSERT_EQ(local[at + b], expected) << "order " << order << " byte " << at + b;
                            reversed += runs[r].swap && runs[r].width > 1 ? 1 : 0;
                        }
            // A layout that swaps nothing would also pass the comparison above, so more than half
            // of the bytes must lie in reversed elements.
            EXPECT_GT(reversed, written.size() / 2);
        }
        // Positions and bounds come along in this machine's order.
        EXPECT_EQ(group->GetPositions()[2].x, cloud->GetParticles()[2].position.x);
        EXPECT_EQ(group->GetBounds().max.x, cloud->GetBounds().max.x);
        slCloudParticleGroup::Destroy(group);
    }
    // An unknown order stops neither construction nor filling. SwapVertexData, which works in
    // place, is the call that refuses it, and it must leave the bytes alone.
    slOfflineCloudParticleGroupGen unknown(7, cloud);
    std::vector<uint8_t> data(unknown.GetVertexDataSize());
    ASSERT_TRUE(unknown.FillVertexBuffer(data.data()));
    const std::vector<uint8_t> before = data;
    twLogCapture log;
    unknown.SwapVertexData(data.data());
    EXPECT_EQ(data, before);
    EXPECT_NE(log.Text().find("Error, unknown target platform endianness!"), std::string::npos);
    slOfflineCloud::Destroy(cloud);
}

// A second fill of the same cloud reuses the group's buffers and makes no second index buffer; a
// cloud of another size gets new ones.
TEST(OfflineCloudParticleGroupGen, FillingAgainReusesTheBuffers)
{
    // The group is checked through its vertex and index buffers here, so a device is set up first,
    // on the null back end. Being declared first, it outlives the other locals.
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slOfflineCloud* cloud = RowCloud(10);
    slOfflineCloudParticleGroupGen gen(0, cloud);
    slCloudParticleGroup* group = gen.CreateParticleGroup(false, true);
    ASSERT_NE(group, nullptr);
    pmVertexBuffer* buffer = group->GetVertexBuffer();
    pmIndexBuffer* indices = group->GetIndexBuffer(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(indices, nullptr);
    ASSERT_NE(group->GetShadowCopy(), nullptr);
    std::vector<uint8_t> expected(gen.GetVertexDataSize());
    gen.FillVertexBuffer(expected.data());
    EXPECT_EQ(std::memcmp(group->GetShadowCopy(), expected.data(), expected.size()), 0);
    {
        twLogCapture log;
        // The changed particle makes the second fill differ from the first, so the shadow copy
        // comparison below can tell a refill from a skipped one.
        cloud->Particles()[0].opacity = 0.25f;
        gen.Fill(group, false);
        EXPECT_EQ(log.Text().find("already exists"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(group->GetVertexBuffer(), buffer);
    EXPECT_EQ(group->GetIndexBuffer(0), indices);
    // The shadow copy follows the new fill.
    gen.FillVertexBuffer(expected.data());
    EXPECT_EQ(std::memcmp(group->GetShadowCopy(), expected.data(), expected.size()), 0);

    slOfflineCloud* bigger = RowCloud(12);
    // A group is not tied to the generator that made it; another one may fill it. Going from 10 to
    // 12 particles changes the vertex data size.
    slOfflineCloudParticleGroupGen other(0, bigger);
    {
        twLogCapture log;
        other.Fill(group, false);
        EXPECT_EQ(log.Text().find("already exists"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(group->GetParticleCount(), 12u);
    EXPECT_EQ(group->GetVertexDataSize(), other.GetVertexDataSize());
    EXPECT_NE(group->GetIndexBuffer(0), nullptr);
    slCloudParticleGroup::Destroy(group);
    slOfflineCloud::Destroy(bigger);
    slOfflineCloud::Destroy(cloud);
}

// The cloud takes the offline cloud's shape, matrices, lighting and gradient; a cloud above
// 16,384 particles gets one group per 16,384.
TEST(OfflineCloudParticleGroupGen, CreateCloudSplitsLargeClouds)
{
    struct Case
    {
        uint32_t particles;
        std::vector<uint32_t> groups;
    };
    // The limit and one past it are the edges: 16384 still fits one group, 16385 puts a single
    // particle into a second. 40000 - 2 * 16384 leaves 7232 for the third.
    const Case cases[] = {{5, {5}}, {16384, {16384}}, {16385, {16384, 1}}, {40000, {16384, 16384, 7232}}};
    for (const Case& c : cases)
    {
        slOfflineCloud* cloud = RowCloud(c.particles, 4, 4);
        maMatrix4x4_MakeTranslation(&cloud->WorldTransform(), maVector3D(10, 20, 30));
        // The matrix is written through a reference, so the world bounds are brought up to date by
        // a call of their own before the generator reads the cloud.
        cloud->UpdateWorldBounds();
        slOfflineCloudParticleGroupGen gen(0, cloud);
        slCloud* made = gen.CreateCloud(true, false);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetGroupCount(), c.groups.size()) << c.particles;
        // Index of the offline particle at which the current group begins: 0, 16384 and 32768 for
        // 40000 particles. Particles in the row all differ in x, so comparing x shows that a group
        // starts at the right one.
        uint32_t first = 0;
        for (uint32_t g = 0; g < made->GetGroupCount(); ++g)
        {
            const slCloudParticleGroup* group = made->GetGroup(g);
            ASSERT_EQ(group->GetParticleCount(), c.groups[g]);
            EXPECT_EQ(group->GetPositions()[0].x, cloud->GetParticles()[first].position.x);
            first += c.groups[g];
        }
        // Row 3 holds the translation, so [3][1] is y, and the inverse carries it negated.
        EXPECT_EQ(made->GetWorldTransform().m[3][1], 20.0f);
        EXPECT_EQ(made->GetInverseWorldTransform().m[3][1], -20.0f);
        EXPECT_EQ(made->GetShape().GetVolumeCount(), 1u);
        // The light camera lands in slot 2 of the cloud's light matrices, bit for bit.
        EXPECT_EQ(std::memcmp(&made->GetLightMatrices()[2], &cloud->GetLightCamera(), sizeof(maMatrix4x4)), 0);
        EXPECT_EQ(made->GetLighting().y, cloud->GetLighting().y);
        EXPECT_EQ(made->GetGradient()[3].x, cloud->GetGradient()[3].x);
        // A pure translation shifts the box without resizing it, so the world minimum is the local
        // one plus 20.
        EXPECT_FLOAT_EQ(made->GetWorldBounds().min.y, cloud->GetBounds().min.y + 20.0f);
        slCloud::Destroy(made);
        slOfflineCloud::Destroy(cloud);
    }
}
