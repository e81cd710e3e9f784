/*
 * Tests slCloudParticleGroup through its whole life: allocation, index buffers, sorting, drawing,
 * release and writing to an in-place image. A group takes its vertex data once, in local or in
 * video memory, and then needs index buffers before Sort has anywhere to write. CreateVideoObjects
 * makes both from local data, and Sort moves through five index buffers, with number 0 being the
 * one written last. Misuse is refused with a log message, so many tests compare the captured text
 * as well as the group's state. Each test builds its null device first and destroys the group
 * while that device still exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "SL_CloudTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Copies the indices out of buffer 0, the one the latest Sort wrote, so a later Sort cannot change
// the result. Call it after Sort, with index buffers in place.
std::vector<uint16_t> CloudIndices(const slCloudParticleGroup& group)
{
    const auto* data = reinterpret_cast<const uint16_t*>(pmIndexBuffer_GetData(group.GetIndexBuffer(0)));
    return std::vector<uint16_t>(data, data + group.GetIndexCount());
}

// A group whose index buffers exist, with particles at the points.
slCloudParticleGroup* CloudSortableGroup(const std::vector<maVector3D>& particles)
{
    // The support function leaves the group with local vertex data alone; CreateVideoObjects then
    // adds the vertex buffer and the index buffers that Sort fills.
    slCloudParticleGroup* group = twMakeCloudGroup(particles, 1);
    group->CreateVideoObjects();
    return group;
}
}  // namespace

// Every refusal logs its text and leaves the group as it was.
TEST(CloudParticleGroup, RefusalsLogAndLeaveTheGroupUnchanged)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, so the table can hold
        // them.
        void (*act)(slCloudParticleGroup*);
        const char* message;
    };
    const Case cases[] = {
        {"second local", [](slCloudParticleGroup* g) { g->AllocateLocal(9, 90); },
         "slCloudParticleGroup::AllocateLocal() failed. vertex data already exists!"},
        {"video after local", [](slCloudParticleGroup* g) { g->AllocateVideo(9, 90); },
         "slCloudParticleGroup::AllocateVideo() failed. vertex data already exists!"},
        {"second index buffer", [](slCloudParticleGroup* g) { g->CreateIndexBuffer(); },
         "slCloudParticleGroup::CreateIndexBuffer() failed. index buffer already exists!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh group that already has local data and index buffers, which is the
        // state in which all three calls must be refused.
        slCloudParticleGroup* group = twMakeCloudGroup({maVector3D(0, 0, 0), maVector3D(1, 0, 0)}, 3);
        ASSERT_TRUE(group->CreateIndexBuffer());
        // The pointers and the byte count are noted before the call; finding the same ones
        // afterwards shows that nothing was freed and made again.
        pmIndexBuffer* first = group->GetIndexBuffer(0);
        const uint8_t* local = group->GetLocalVertexData();
        const uint32_t bytes = group->GetVideoBytes();
        twLogCapture log;
        c.act(group);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_EQ(group->GetParticleCount(), 2u);
        EXPECT_EQ(group->GetVertexDataSize(), 2 * k_twCloudVertexBytes);
        EXPECT_EQ(group->GetLocalVertexData(), local);
        EXPECT_EQ(group->GetVertexBuffer(), nullptr);
        EXPECT_EQ(group->GetIndexBuffer(0), first);
        EXPECT_EQ(group->GetVideoBytes(), bytes);
        slCloudParticleGroup::Destroy(group);
    }
}

TEST(CloudParticleGroup, TheDeclarationIsSetOnce)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    // The group only keeps the declaration: two distinct addresses serve.
    int first = 0, second = 0;
    pmVertexDecl* a = reinterpret_cast<pmVertexDecl*>(&first);
    pmVertexDecl* b = reinterpret_cast<pmVertexDecl*>(&second);
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    group->SetVertexDecl(a);
    twLogCapture log;
    // The first declaration wins: the second call is logged and changes nothing.
    group->SetVertexDecl(b);
    EXPECT_NE(log.Text().find("slCloudParticleGroup::SetVertexDecl() failed. Not allowed to change vertex decl once "
                              "set!"),
              std::string::npos);
    EXPECT_EQ(group->GetVertexDecl(), a);
    slCloudParticleGroup::Destroy(group);
}

// The mend: indices are 16-bit, so a group takes at most 16384 particles.
TEST(CloudParticleGroup, MoreParticlesThanSixteenBitIndicesReachAreRefused)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    // Each particle takes four vertices, so 16384 particles use indices 0 to 65535, exactly the
    // range of 16 bits. Particle 16385 would need 65536 to 65539, which would wrap round to 0 to
    // 3.
    for (bool video : {false, true})
    {
        SCOPED_TRACE(video ? "video" : "local");
        slCloudParticleGroup* group = slCloudParticleGroup::Create();
        twLogCapture log;
        const bool ok = video ? group->AllocateVideo(16385, 16385 * 4) : group->AllocateLocal(16385, 16385 * 4);
        EXPECT_FALSE(ok);
        EXPECT_NE(log.Text().find("16385 particles is more than the 16384 a group can address"), std::string::npos);
        EXPECT_EQ(group->GetParticleCount(), 0u);
        EXPECT_EQ(group->GetPositions(), nullptr);
        EXPECT_EQ(group->GetVertexBuffer(), nullptr);
        // The largest group still fits.
        EXPECT_TRUE(video ? group->AllocateVideo(16384, 16) : group->AllocateLocal(16384, 16));
        slCloudParticleGroup::Destroy(group);
    }
}

TEST(CloudParticleGroup, ZeroParticlesNeverDraw)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    group->AllocateLocal(0, 0);
    twLogCapture log;
    // With no particles the index buffers are refused, so Sort and Draw below have to cope with a
    // group that has none.
    group->CreateVideoObjects();
    EXPECT_NE(log.Text().find("slCloudParticleGroup::CreateIndexBuffer() failed. zero particle count!"),
              std::string::npos);
    EXPECT_EQ(group->GetIndexBuffer(0), nullptr);
    group->Sort(maPlane{maVector3D(0, 0, 1), 0.0f});
    EXPECT_EQ(group->GetIndexCount(), 0u);
    // The draw counters are not tied to the group, so they are cleared right before the call being
    // measured.
    pmDrawStats_Reset();
    group->Draw();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    slCloudParticleGroup::Destroy(group);
}

TEST(CloudParticleGroup, VideoBytesCountTheVertexDataAndFiveIndexBuffers)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    ASSERT_TRUE(group->AllocateVideo(10, 1120));
    EXPECT_NE(group->GetVertexBuffer(), nullptr);
    EXPECT_NE(group->GetShadowCopy(), nullptr);
    // The shadow copy exists by now but is not counted: the figure is the size of the vertex data
    // alone.
    EXPECT_EQ(group->GetVideoBytes(), 1120u);
    ASSERT_TRUE(group->CreateIndexBuffer());
    // A particle has six 16-bit indices, 12 bytes. Ten particles make 120 bytes a buffer and 600
    // for five, so the total is 1720.
    EXPECT_EQ(group->GetVideoBytes(), 1120u + 5 * 12 * 10);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(pmIndexBuffer_GetCount(group->GetIndexBuffer(i)), 60u);
    // The builder's path: lock the buffer, fill, copy to the shadow, unlock.
    uint8_t* memory = group->LockVertexData();
    ASSERT_NE(memory, nullptr);
    for (uint32_t i = 0; i < 1120; ++i)
        memory[i] = uint8_t(i);
    // The shadow is filled while the buffer is still locked, hence before UnlockVertexData.
    group->CopyToShadow();
    group->UnlockVertexData();
    EXPECT_EQ(std::memcmp(group->GetShadowCopy(), pmVertexBuffer_GetData(group->GetVertexBuffer()), 1120), 0);
    EXPECT_EQ(group->GetShadowCopy()[77], 77);
    // Goes further than ReleaseVideoObjects: the shadow copy and the positions are dropped too,
    // and the byte count returns to 0.
    group->ReleaseAll();
    EXPECT_EQ(group->GetVideoBytes(), 0u);
    EXPECT_EQ(group->GetVertexBuffer(), nullptr);
    EXPECT_EQ(group->GetShadowCopy(), nullptr);
    EXPECT_EQ(group->GetPositions(), nullptr);
    slCloudParticleGroup::Destroy(group);
}

TEST(CloudParticleGroup, FiveSortsBringTheFirstBufferBackAtTheSixth)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slCloudParticleGroup* group = CloudSortableGroup({maVector3D(0, 0, 0), maVector3D(0, 0, 1)});
    const maPlane plane{maVector3D(0, 0, 1), 0.0f};
    group->Sort(plane);
    // Number 0 is always the buffer written last, so its address changes from sort to sort; the
    // addresses are collected to tell the buffers apart.
    pmIndexBuffer* first = group->GetIndexBuffer(0);
    std::vector<pmIndexBuffer*> seen = {first};
    for (int i = 2; i <= 5; ++i)
    {
        group->Sort(plane);
        seen.push_back(group->GetIndexBuffer(0));
    }
    std::sort(seen.begin(), seen.end());
    // With the addresses sorted, std::unique returns the end only if no two are equal.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "five sorts write five buffers";
    group->Sort(plane);
    EXPECT_EQ(group->GetIndexBuffer(0), first);
    slCloudParticleGroup::Destroy(group);
}

// Decreasing key; each particle's quad as v, v+1, v+2, v, v+2, v+3.
TEST(CloudParticleGroup, SortWritesQuadsFarthestAlongThePlaneFirst)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slCloudParticleGroup* group =
        CloudSortableGroup({maVector3D(0, 0, 1), maVector3D(0, 0, 3), maVector3D(5, 5, 2), maVector3D(-1, 0, 3)});
    // Set by hand, so that the middle is (0, 0, 2) and the sort direction checked at the end has a
    // z of 1.
    group->Bounds() = {maVector3D(0, 0, 1), maVector3D(0, 0, 3)};
    // The normal is the z axis, so the particles rank by z: 1, 3, 2, 3. The plane's distance
    // shifts every key alike and leaves the order as it is.
    group->Sort(maPlane{maVector3D(0, 0, 1), -10.0f});
    ASSERT_EQ(group->GetIndexCount(), 24u);
    const std::vector<uint16_t> indices = CloudIndices(*group);
    // Gives the six indices expected for particle q, whose vertices start at 4 * q. For q = 3 they
    // are 12, 13, 14, 12, 14, 15.
    auto quad = [](uint16_t q) {
        const uint16_t v = uint16_t(4 * q);
        return std::vector<uint16_t>{v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
    };
    // Particles 1 and 3 share the largest key, in either order; then 2, then 0.
    const std::vector<uint16_t> a(indices.begin(), indices.begin() + 6), b(indices.begin() + 6, indices.begin() + 12);
    // Equal keys may come out either way round, so both orders pass.
    EXPECT_TRUE((a == quad(1) && b == quad(3)) || (a == quad(3) && b == quad(1)));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 12, indices.begin() + 18), quad(2));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 18, indices.end()), quad(0));
    // The sort direction points at the middle of the bounds.
    EXPECT_FLOAT_EQ(group->GetSortDirection().z, 1.0f);
    slCloudParticleGroup::Destroy(group);
}

TEST(CloudParticleGroup, RecreatedVideoObjectsRepeatTheLocalVertexBytes)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    slCloudParticleGroup* group = twMakeCloudGroup({maVector3D(0, 0, 0), maVector3D(1, 2, 3), maVector3D(4, 5, 6)}, 9);
    // Copied before any video object exists, as the reference for both vertex buffers made below.
    const std::vector<uint8_t> local(group->GetLocalVertexData(), group->GetLocalVertexData() + 3 * k_twCloudVertexBytes);
    group->CreateVideoObjects();
    ASSERT_NE(group->GetVertexBuffer(), nullptr);
    const std::vector<uint8_t> first(pmVertexBuffer_GetData(group->GetVertexBuffer()),
                                     pmVertexBuffer_GetData(group->GetVertexBuffer()) + local.size());
    EXPECT_EQ(first, local);
    // Drops the buffers and the sort array but keeps the local data, from which the second
    // CreateVideoObjects fills the buffer again.
    group->ReleaseVideoObjects();
    EXPECT_EQ(group->GetVertexBuffer(), nullptr);
    EXPECT_EQ(group->GetIndexBuffer(0), nullptr);
    EXPECT_EQ(group->GetSortArray(), nullptr);
    group->CreateVideoObjects();
    ASSERT_NE(group->GetVertexBuffer(), nullptr);
    ASSERT_NE(group->GetIndexBuffer(4), nullptr);
    const std::vector<uint8_t> second(pmVertexBuffer_GetData(group->GetVertexBuffer()),
                                      pmVertexBuffer_GetData(group->GetVertexBuffer()) + local.size());
    EXPECT_EQ(second, first);
    slCloudParticleGroup::Destroy(group);
}

// Device objects cannot go into an image: each one set is reported, in order, and the build
// goes on without them.
TEST(CloudParticleGroup, InPlaceComplaintsComeInOrderAndTheBuildGoesOn)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    int declaration = 0;
    pmVertexDecl* decl = reinterpret_cast<pmVertexDecl*>(&declaration);
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    group->SetVertexDecl(decl);
    ASSERT_TRUE(group->AllocateVideo(2, 2 * k_twCloudVertexBytes));
    ASSERT_TRUE(group->CreateIndexBuffer());
    // The lock is held on purpose while the image is built, so that the locked pointer is set and
    // its complaint comes too.
    ASSERT_NE(group->LockVertexData(), nullptr);

    twLogCapture log;
    crInPlaceDataBuilder builder;
    // Writes the group as a single element; the callback passes it on to WriteInPlace, which logs
    // the complaints.
    builder.SerialisePointer(
        nullptr, group, 1, sizeof(slCloudParticleGroup),
        [](crInPlaceDataBuilder& b, void* g, uint32_t, uint32_t, void*) {
            static_cast<slCloudParticleGroup*>(g)->WriteInPlace(b);
        },
        nullptr);
    const std::vector<std::string> lines = log.Take();
    // Nine lines in the order of the checks: declaration, vertex buffer, shadow copy, the five
    // index buffers, locked memory.
    const char* expected[] = {"m_pVertexDecl is not NULL.",      "m_pVertexBuffer is not NULL.",
                              "m_pShadowVxBuf is not NULL.",     "m_pIndexBuffer[0] is not NULL.",
                              "m_pIndexBuffer[1] is not NULL.",  "m_pIndexBuffer[2] is not NULL.",
                              "m_pIndexBuffer[3] is not NULL.",  "m_pIndexBuffer[4] is not NULL.",
                              "m_pLockedMem_VxBuf is not NULL."};
    std::vector<std::string> complaints;
    // Keeps only the group's own complaints, so other lines in the log do not upset the count.
    for (const std::string& line : lines)
        if (line.find("Cannot in-place data build slCloudParticleGroup - ") != std::string::npos)
            complaints.push_back(line);
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(complaints.size(), std::size(expected));
    for (size_t i = 0; i < complaints.size(); ++i)
        EXPECT_NE(complaints[i].find(expected[i]), std::string::npos) << complaints[i];
    uint32_t size = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    ASSERT_NE(image, nullptr);
    // Resolve returns a group that lies inside the image, so freeing the image disposes of it and
    // it gets no Destroy of its own.
    auto* copy = static_cast<slCloudParticleGroup*>(crInPlaceDataBuilder::Resolve(image, size));
    ASSERT_NE(copy, nullptr);
    // Plain values such as the count survive the trip, while the device pointers complained about
    // arrive as null.
    EXPECT_EQ(copy->GetParticleCount(), 2u);
    EXPECT_EQ(copy->GetVertexBuffer(), nullptr);
    EXPECT_EQ(copy->GetLocalVertexData(), nullptr);
    mem_Free(image);
    // Ends the lock taken before the build, so the group is not destroyed with its buffer still
    // locked.
    group->UnlockVertexData();
    slCloudParticleGroup::Destroy(group);
}
