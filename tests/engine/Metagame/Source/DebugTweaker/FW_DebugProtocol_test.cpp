#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DebugTweaker/FW_DebugElement.h"
#include "DebugTweaker/FW_DebugProtocol.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes EncodedBytes(uint32_t value)
{
    Bytes out;
    fwVarUInt::Encode(value).AppendTo(out);
    return out;
}
} // namespace

TEST(FwVarUInt, EncodesTheFewestGroupsLowestFirstAndRefusesTheLimit)
{
    const struct
    {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
        {268435456, {}},
        {0xFFFFFFFFu, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const fwVarUInt encoded = fwVarUInt::Encode(c.value);
        EXPECT_EQ(c.bytes, EncodedBytes(c.value));
        if (!c.bytes.empty())
            EXPECT_EQ(c.value, encoded.Decode());
        else
            EXPECT_EQ(0u, encoded.Decode());
    }
}

TEST(FwVarUInt, CopyFromTakesOneValueWithinWhatIsAvailable)
{
    const uint8_t bytes[] = {0xAC, 0x02, 0x05};
    fwVarUInt v = fwVarUInt::CopyFrom(bytes, sizeof(bytes));
    EXPECT_EQ(2u, v.count);
    EXPECT_EQ(300u, v.Decode());

    // Cut short: decodes only what was taken.
    v = fwVarUInt::CopyFrom(bytes, 1);
    EXPECT_EQ(1u, v.count);
    EXPECT_EQ(0x2Cu, v.Decode());

    // Nothing available: no bytes, and nothing is read.
    v = fwVarUInt::CopyFrom(nullptr, 0);
    EXPECT_EQ(0u, v.count);
    EXPECT_EQ(0u, v.Decode());

    // Never more than four bytes, even when every byte says another follows.
    const uint8_t runaway[] = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81};
    v = fwVarUInt::CopyFrom(runaway, sizeof(runaway));
    EXPECT_EQ(4u, v.count);
    EXPECT_EQ(1u | (1u << 7) | (1u << 14) | (1u << 21), v.Decode());
}

TEST(FwDebugMessage, BuildsIdTypeLengthAndPayloadInOneBuffer)
{
    EXPECT_EQ(Bytes({0x00, 0x07, 0x00}), fwDebugMessage::Build(0, 7, 0, nullptr).GetBytes());

    Bytes greeting(11);
    std::memcpy(greeting.data() + 3, fwDebugMessage_GreetingBytes, 8);
    greeting[0] = 0x00;
    greeting[1] = 0x05;
    greeting[2] = 0x08;
    EXPECT_EQ(greeting, fwDebugMessage::Build(0, 5, 8, fwDebugMessage_GreetingBytes).GetBytes());

    // A payload of 200 bytes on element 300: two id bytes and two length bytes.
    const Bytes payload(200, 0x5A);
    const Bytes built = fwDebugMessage::Build(300, 1, 200, payload.data()).GetBytes();
    ASSERT_EQ(size_t(2 + 1 + 2 + 200), built.size());
    EXPECT_EQ(Bytes({0xAC, 0x02, 0x01, 0xC8, 0x01}), Bytes(built.begin(), built.begin() + 5));

    // The largest payload a reader can frame still builds; one byte more would not be read back.
    const Bytes largest(16383, 1);
    EXPECT_EQ(size_t(1 + 1 + 2 + 16383), fwDebugMessage::Build(1, 0, 16383, largest.data()).GetBytes().size());
    const Bytes tooLong(16384, 1);
    EXPECT_TRUE(fwDebugMessage::Build(1, 0, 16384, tooLong.data()).GetBytes().empty());
}

TEST(FwDebugMessage, ParseReadsBuiltFramesBackAndRefusesEveryCutShortPrefix)
{
    const Bytes payload = {'a', 'b', 'c'};
    const Bytes built = fwDebugMessage::Build(16384, 9, 3, payload.data()).GetBytes();
    fwDebugMessage message;
    size_t used = 0;
    ASSERT_TRUE(message.Parse(built.data(), built.size(), &used));
    EXPECT_EQ(built.size(), used);
    EXPECT_EQ(16384u, message.GetId());
    EXPECT_EQ(9, message.GetType());
    EXPECT_EQ(payload, Bytes(message.GetPayload(), message.GetPayload() + message.GetLength()));

    for (size_t cut = 0; cut < built.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const Bytes prefix(built.begin(), built.begin() + long(cut));
        EXPECT_FALSE(message.Parse(prefix.data(), prefix.size(), &used));
        EXPECT_EQ(0u, used);
        EXPECT_EQ(0u, message.GetLength());
    }

    // Two frames back to back: the first parse takes only the first.
    const Bytes first = fwDebugMessage::Build(1, 2, 0, nullptr).GetBytes();
    const Bytes second = fwDebugMessage::Build(2, 3, 3, payload.data()).GetBytes();
    Bytes two(first.size() + second.size());
    std::memcpy(two.data(), first.data(), first.size());
    std::memcpy(two.data() + first.size(), second.data(), second.size());
    ASSERT_TRUE(message.Parse(two.data(), two.size(), &used));
    EXPECT_EQ(3u, used);
    ASSERT_TRUE(message.Parse(two.data() + used, two.size() - used, &used));
    EXPECT_EQ(2u, message.GetId());
}

TEST(FwDebugMessage, ALengthTakesAtMostTwoBytesAndAnIdAtMostFour)
{
    // Length 80 81: the second byte still has bit 7 set, yet the length ends there (128).
    Bytes frame = {0x01, 0x00, 0x80, 0x81};
    frame.insert(frame.end(), 128, 0x33);
    frame.push_back(0x44); // the next frame's first byte
    fwDebugMessage message;
    size_t used = 0;
    ASSERT_TRUE(message.Parse(frame.data(), frame.size(), &used));
    EXPECT_EQ(128u, message.GetLength());
    EXPECT_EQ(frame.size() - 1, used);

    // An id of five bytes with bit 7 set: four are the id, the fifth is the type.
    const Bytes longId = {0x81, 0x81, 0x81, 0x81, 0x07, 0x00};
    ASSERT_TRUE(message.Parse(longId.data(), longId.size(), &used));
    EXPECT_EQ(7, message.GetType());
    EXPECT_EQ(0u, message.GetLength());
    EXPECT_EQ(1u | (1u << 7) | (1u << 14) | (1u << 21), message.GetId());
}

TEST(FwDebugLink, PayloadCarriesThePluginIndexOnlyForPluginLinks)
{
    EXPECT_EQ(Bytes({0x07, 0x06, 0x02}), fwDebugLink_BuildPayload(7, 6, 2));
    EXPECT_EQ(Bytes({0x07, 0x01}), fwDebugLink_BuildPayload(7, 1, 2));
    // An unregistered plugin (-1) has no encoding and adds nothing.
    EXPECT_EQ(Bytes({0x07, 0x06}), fwDebugLink_BuildPayload(7, 6, -1));
}
