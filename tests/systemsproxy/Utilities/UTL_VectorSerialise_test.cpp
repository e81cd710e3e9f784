/*
 * Checks that vectors and quaternions pass through the two storage routes unchanged or correctly
 * swapped. One route runs a single Serialise method with a sizer, a saver and a loader in turn;
 * the other registers the fields with a hunk, which reverses their bytes when it writes its image.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Maths/MA_Quaternion.h"
#include "Memory/MEM_PoolTable.h"
#include "String/CR_Endian.h"
#include "systemsproxy/Utilities/UTL_VectorSerialise.h"

namespace
{
// A checkpoint record holding a quaternion and a position.
struct Pose
{
    maQuaternion orientation;
    maVector3D position;

    // Sizing, saving and loading all run this one method, so the order of fields cannot differ
    // between them. Changing that order changes the stored format.
    void Serialise(utlSerializer& s)
    {
        utlSerializer::SerialiseVector4(s, &orientation);
        utlSerializer::SerialiseVector3(s, &position);
    }
};
}  // namespace

TEST(VectorSerialise, SizesAndRoundTripsAQuaternionAndAPosition)
{
    Pose pose{maQuaternion(1, 2, 3, 4), maVector3D(5, 6, 7)};
    utlSerialSizer sizer;
    pose.Serialise(sizer);
    // Four floats and three floats, 16 + 12 bytes, with no padding or header.
    EXPECT_EQ(sizer.GetSize(), 28u);

    uint8_t buffer[28];
    utlSerialSaver saver(buffer, sizeof(buffer));
    pose.Serialise(saver);
    EXPECT_FALSE(saver.HasFailed());
    Pose back{};
    utlSerialLoader loader(buffer, sizeof(buffer));
    back.Serialise(loader);
    EXPECT_EQ(std::memcmp(&back, &pose, sizeof(pose)), 0);
}

TEST(VectorSerialise, HunkRegistrationSwapsExactlyTheVectorsWords)
{
    struct Record
    {
        maVector4D a;
        maVector3D b;
        uint32_t untouched;
    } record{maVector4D(1, 2, 3, 4), maVector3D(5, 6, 7), 0x01020304u};
    sfHunk hunk;
    hunk.SetByteOrderMode(1);
    const void* key = hunk.RegisterBlock(&record, sizeof(record));
    const utlHunkWriter writer{&hunk, key};
    // The inner call runs first and returns the writer, which the outer call then uses. The
    // record's last word is left unregistered on purpose.
    const utlHunkWriter chained = utlHunkWriter_RegisterVector3(utlHunkWriter_RegisterVector4(writer, record.a), record.b);
    EXPECT_EQ(chained.m_hunk, &hunk);
    EXPECT_EQ(chained.m_key, key);

    uint32_t size = 0;
    uint8_t* image = hunk.SaveToMemory(&size, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(hunk.CheckEndianSwaps());
    // The record is the image's first block; its seven float words come out reversed.
    const uint8_t* words = nullptr;
    // Looks for the byte-reversed 1.0f that opens the record. The bound leaves room for the full
    // 32 bytes read below.
    for (uint32_t at = 0; at + sizeof(record) <= size && words == nullptr; at += 4)
    {
        uint32_t first;
        std::memcpy(&first, image + at, 4);
        float one = 1.0f;
        uint32_t oneBits;
        std::memcpy(&oneBits, &one, 4);
        if (first == crEndian_Swap32(oneBits))
            words = image + at;
    }
    ASSERT_NE(words, nullptr);
    const float expected[7] = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i)
    {
        uint32_t bits, want;
        std::memcpy(&bits, words + 4 * i, 4);
        std::memcpy(&want, &expected[i], 4);
        EXPECT_EQ(bits, crEndian_Swap32(want)) << i;
    }
    uint32_t last;
    std::memcpy(&last, words + 28, 4);
    // Not registered, so it must keep its bytes although it lies in the same block.
    EXPECT_EQ(last, 0x01020304u);
    // SaveToMemory hands the image over to the caller, who frees it.
    mem_Free(image);
}
