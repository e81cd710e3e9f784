/*
 * Pins down the event payload layer: the size and name tables, the defaults written into raw
 * payload memory, and the limits that some event setters apply. Defaults are checked as bytes at
 * fixed offsets rather than through the payload structs, so a moved member fails here even though
 * the code still compiles. The table tests use the event type number, 0 to 28, as their key and
 * expect 29 to be refused. The remaining tests call setters and a static lookup directly and need
 * no event system around them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/Events/EV_EventTypes.h"

TEST(EventTypes, NamesAndSizes)
{
    // Indexed by event type, 29 entries in all. When a size changes here, the offsets listed in
    // DefaultPayloads need checking too.
    const uint32_t sizes[evEventType_Count] = {108, 128, 4,  12, 32, 24,   28, 24, 136, 324, 20, 20, 16, 12, 1,
                                               8,   280, 1024, 4, 16, 20, 20, 12, 16, 16,  68,  12, 8,  4};
    for (int32_t type = 0; type < evEventType_Count; ++type)
        EXPECT_EQ(k_evEventPayloadSizes[type], sizes[type]) << type;
    EXPECT_STREQ(evEventType_GetName(0), "evEvent_DamageEffect");
    EXPECT_STREQ(evEventType_GetName(1), "evEvent_EntityDying");
    EXPECT_STREQ(evEventType_GetName(14), "evEvent_Reserved14");
    EXPECT_STREQ(evEventType_GetName(28), "evEvent_DispatchEnd");
    // 29 is the first number past the last type; a negative type must not index the name table
    // either.
    EXPECT_EQ(evEventType_GetName(29), nullptr);
    EXPECT_EQ(evEventType_GetName(-1), nullptr);
    // A pipe id is the base plus the type number: with DispatchEnd at 28 (0x1C) the base comes to
    // 0x0E1E1001.
    EXPECT_EQ(evEventPipeIdBase + evEventType_DispatchEnd, 0x0E1E101Du);
}

namespace
{
// One 32-bit field of a default payload: its byte offset and its bits (an int or a float).
struct Field
{
    int32_t type;
    uint32_t offset;
    int32_t asInt;
    float asFloat;
    bool isFloat;
};
Field I(int32_t type, uint32_t offset, int32_t value)
{
    // The value that does not apply stays zero; isFloat decides which of the two is compared.
    return {type, offset, value, 0.0f, false};
}
Field F(int32_t type, uint32_t offset, float value)
{
    return {type, offset, 0, value, true};
}
} // namespace

TEST(EventTypes, DefaultPayloads)
{
    const Field fields[] = {
        I(0, 0, -1), I(0, 4, -1), F(0, 8, 0.0f), I(0, 36, -1), I(0, 64, -1), F(0, 68, 0.0f), I(0, 100, 0),
        I(1, 0, -1), I(1, 4, 0), I(1, 8, 0), I(1, 12, -1), I(1, 120, -1), F(1, 124, 0.0f),
        I(2, 0, -1),
        I(3, 0, -1), I(3, 4, 0), I(3, 8, -1),
        I(4, 0, -1), I(4, 4, -1), F(4, 8, 1.0f), F(4, 12, -1.0f), I(4, 16, 3), I(4, 20, 0), I(4, 28, 0),
        I(5, 0, -1), I(5, 4, -1), I(5, 8, 0), F(5, 12, -1.0f), F(5, 16, 1.0f), I(5, 20, 0),
        I(6, 0, -1), I(6, 4, -1), I(6, 8, 0), I(6, 12, 0), F(6, 24, 0.0f),
        I(7, 0, -1), I(7, 4, 0), I(7, 8, 8), F(7, 20, 0.0f),
        I(8, 20, 3), I(8, 24, 0), I(8, 28, -1), I(8, 32, -1),
        I(9, 0, -1), I(9, 4, 0), I(9, 68, 0),
        I(10, 0, -1), I(10, 4, 0),
        I(11, 0, -1), I(11, 4, 0), I(11, 8, 1), I(11, 12, -1), I(11, 16, 0),
        I(12, 0, -1), I(12, 4, 0), I(12, 8, 1), I(12, 12, -1),
        I(13, 0, -1), F(13, 4, 0.0f), I(13, 8, 0),
        I(15, 0, -1), I(15, 4, -1),
        I(16, 0, -1), I(16, 4, 0), I(16, 8, -1), I(16, 12, 16), I(16, 16, -1), I(16, 20, -1), I(16, 24, -1),
        I(17, 0, 0),
        I(18, 0, -1),
        I(19, 0, -1), I(19, 4, -1), F(19, 8, 0.0f), I(19, 12, 0),
        I(20, 0, -1), I(20, 4, 0), I(21, 0, -1), I(21, 16, 0),
        I(22, 0, -1), I(22, 4, 0), I(22, 8, -1),
        I(23, 0, -1), I(23, 4, -1), F(23, 8, 0.0f), I(23, 12, 3),
        I(24, 0, 4), I(24, 4, -1), F(24, 8, 0.0f), I(24, 12, 3),
        I(25, 0, -1), I(25, 4, 16), F(25, 64, 0.0f),
        I(26, 0, -1), I(26, 4, -1), I(26, 8, 1),
        I(27, 0, -1), I(27, 4, -1),
        I(28, 0, 0),
    };
    for (const Field& field : fields)
    {
        // Filled with a pattern first: the default must write every listed field.
        alignas(8) uint8_t payload[1024];
        // 0x5A5A5A5A equals none of the expected values, so a field the default skips shows up as
        // a failure. The 1024 bytes fit the largest payload, that of type 17.
        std::memset(payload, 0x5A, sizeof(payload));
        ASSERT_TRUE(evEvent_SetDefault(field.type, payload));
        if (field.isFloat)
        {
            float value;
            std::memcpy(&value, payload + field.offset, sizeof(value));
            EXPECT_EQ(value, field.asFloat) << evEventType_GetName(field.type) << " +" << field.offset;
        }
        else
        {
            int32_t value;
            std::memcpy(&value, payload + field.offset, sizeof(value));
            EXPECT_EQ(value, field.asInt) << evEventType_GetName(field.type) << " +" << field.offset;
        }
    }
    alignas(8) uint8_t payload[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    // Type 14 has a payload of one byte, too short for a Field entry. Byte 0 is cleared, and byte
    // 1 keeping its pattern shows that the write stops there.
    ASSERT_TRUE(evEvent_SetDefault(evEventType_Reserved14, payload));
    EXPECT_EQ(payload[0], 0);
    EXPECT_EQ(payload[1], 0x5A);
    EXPECT_FALSE(evEvent_SetDefault(29, payload));
}

TEST(EventTypes, RecycledEntityListsAndCountLimit)
{
    evEvent_RecycleEntities recycle;
    std::vector<int32_t> ids(70);
    for (int32_t i = 0; i < 70; ++i)
        ids[size_t(i)] = 100 + i;

    recycle.SetEntities(ids.data(), 3);
    EXPECT_EQ(recycle.entityIds[2], 102);
    // A list shorter than 64 ends with -1: after the three ids 100 to 102 it stands at index 3.
    EXPECT_EQ(recycle.entityIds[3], -1);

    // Exactly 64 carry no terminator; more are cut at 64.
    recycle.SetEntities(ids.data(), 64);
    EXPECT_EQ(recycle.entityIds[63], 163);
    recycle.SetEntities(ids.data(), 70);
    EXPECT_EQ(recycle.entityIds[63], 163);
    recycle.SetEntities(ids.data(), 0);
    EXPECT_EQ(recycle.entityIds[0], -1);

    // The limit is capped at 16, so 40 is cut while 5 passes unchanged.
    recycle.SetCountLimit(40);
    EXPECT_EQ(recycle.countLimit, 16);
    recycle.SetCountLimit(5);
    EXPECT_EQ(recycle.countLimit, 5);
}

TEST(EventTypes, CityscapeSizeClassByWeaponKind)
{
    // Indexed by weapon kind; the classes run from 1 to 3.
    const int32_t expected[12] = {3, 1, 1, 2, 2, 2, 3, 3, 2, 1, 3, 3};
    for (int32_t kind = 0; kind < 12; ++kind)
        EXPECT_EQ(evEvent_CityscapeDamage::SizeClassOfWeapon(kind), expected[kind]) << kind;
}
