// Product records and their list, the banner, platform names, the random generator and byte order.

#include <gtest/gtest.h>

#include <string>

#include "KitTestSupport.h"
#include "kit/Core/Platform.h"
#include "kit/Core/ProductInfo.h"

namespace
{
using Ostrel::Platform;
using Ostrel::ProductInfo;

// Covers product records, the banner, the random generator, byte swapping and the platform
// instance. Records join a static list when constructed and leave it when destroyed, so each test
// keeps its records in local variables and counts on no others being alive. The banner is read
// through a log capture, which also puts the log level back. The generator is tested both through
// the static Platform calls and as separate objects.
TEST(KitProductInfo, ListOrderLookupAndNames)
{
    // The last argument is the key for order and lookup. The list runs upwards by it, so game (1)
    // comes before service (6) although it was built later.
    ProductInfo service("Ostrel Convene", -1, false, -1, 6);
    ProductInfo game("Game", 0, true, 0, 1);
    ProductInfo sameKey("Second six", 0, false, 0, 6);
    EXPECT_EQ(ProductInfo::GetFirst(), &game);
    EXPECT_EQ(game.GetNext(), &service);
    EXPECT_EQ(service.GetNext(), &sameKey);  // equal keys keep their construction order
    // Two records have key 6; the lookup returns the one nearer the front of the list.
    EXPECT_EQ(ProductInfo::Find(6), &service);
    EXPECT_EQ(ProductInfo::Find(3), nullptr);
    // With no record for key 3 the fallback is the head of the list, not the nearest key.
    EXPECT_EQ(ProductInfo::FindOrFirst(3), &game);

    const std::string longName(200, 'n');
    ProductInfo cut(longName.c_str(), 0, false, 0, 9);
    // Of the 200 characters the record keeps the first 127. A null name, below, reads back as an
    // empty string.
    EXPECT_EQ(std::string(cut.GetName()), longName.substr(0, 127));
    ProductInfo unnamed(nullptr, 0, false, 0, 10);
    EXPECT_STREQ(unnamed.GetName(), "");

    EXPECT_STREQ(ProductInfo::GetPlatformName(1), "WIN32");
    EXPECT_STREQ(ProductInfo::GetPlatformName(5), "LINUX");
    // Numbers outside the table give an empty string and not null, so the result can be printed
    // without a check.
    EXPECT_STREQ(ProductInfo::GetPlatformName(10), "");
    EXPECT_STREQ(ProductInfo::GetPlatformName(-1), "");
    EXPECT_STREQ(ProductInfo::GetBuildCode(), "RAS");
}

TEST(KitProductInfo, RecordsLeaveTheListWhenDestroyed)
{
    {
        ProductInfo temporary("Temporary", 0, false, 0, 42);
        EXPECT_EQ(ProductInfo::Find(42), &temporary);
    }
    EXPECT_EQ(ProductInfo::Find(42), nullptr);
}

TEST(KitProductInfo, VersionAndBanner)
{
    ProductInfo service("Ostrel Convene", -1, false, -1, 6);
    EXPECT_EQ(service.GetVersionWord(), 0u);
    EXPECT_STREQ(service.GetLongBuildText(), "");
    service.SetVersion("Version 2009.3");
    EXPECT_EQ(service.GetVersionWord(), 0x00120000u);
    // The build word holds both halves of the build number shown in the text: 0x075D is 1885 and
    // 0x002C is 44.
    EXPECT_EQ(service.GetBuildWord(), 0x075D002Cu);
    EXPECT_STREQ(service.GetShortBuildText(), "Version 2009.3 (Build 1885.44)");
    EXPECT_STREQ(service.GetLongBuildText(), "Version 2009.3 (Build 1885.44, Ansi, Release)");

    kitTest::LogCapture capture;
    ProductInfo::PrintBanner("started");
    ASSERT_EQ(capture.Lines().size(), 4u);
    EXPECT_EQ(capture.Lines()[0], "Ostrel Convene, Version 2009.3 (Build 1885.44, Ansi, Release)");
    EXPECT_EQ(capture.Lines()[1], ProductInfo::GetNotice());
    EXPECT_EQ(capture.Lines()[2], "started");
    EXPECT_EQ(capture.Lines()[3], "");
    // At level 7 the banner is held back, so the count of lines stays at the four from the first
    // call.
    Ostrel::EventLog::SetLevel(7);
    ProductInfo::PrintBanner("quiet");
    EXPECT_EQ(capture.Lines().size(), 4u);
}

TEST(KitPlatform, RandomGeneratorFollowsTheReferenceSequence)
{
    // With seed 4357 the generator must give the first outputs of the well-known MT19937 reference
    // code, so a change to its arithmetic shows here.
    Platform::SeedRandom(4357);
    EXPECT_EQ(Platform::GetRandomWord(), 3510405877u);
    EXPECT_EQ(Platform::GetRandomWord(), 4290933890u);
    Platform::SeedRandom(4357);
    // The bounded number is the remainder of the next word: 3510405877 modulo 10 is 7.
    EXPECT_EQ(Platform::GetRandomNumber(10), 7u);

    // A generator never seeded seeds itself with 4357; the state regenerates after 624 draws.
    Ostrel::RandomGenerator fresh;
    EXPECT_EQ(fresh.Next(), 3510405877u);
    Ostrel::RandomGenerator seeded;
    seeded.Seed(4357);
    seeded.Next();
    for (int i = 1; i < 1000; ++i)
    {
        seeded.Next();
        fresh.Next();
    }
    // Both generators have made 1000 draws by now, which takes them past one regeneration of the
    // state; the next draw must still agree.
    EXPECT_EQ(seeded.Next(), fresh.Next());

    for (int i = 0; i < 100; ++i)
    {
        const float f = Platform::GetRandomFloat(2.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 2.0f);
    }
}

TEST(KitPlatform, ByteOrder)
{
    const uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    uint16_t v16;
    uint32_t v32;
    uint64_t v64;
    // The first byte is the most significant, whatever the byte order of the machine.
    Platform::ReadBigEndian16(bytes, v16);
    Platform::ReadBigEndian32(bytes, v32);
    Platform::ReadBigEndian64(bytes, v64);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(v32, 0x12345678u);
    EXPECT_EQ(v64, 0x123456789ABCDEF0ull);
    uint8_t swapped[8];
    Platform::SwapBytes64(bytes, swapped);
    EXPECT_EQ(swapped[0], 0xF0);
    EXPECT_EQ(swapped[7], 0x12);
    uint32_t value = 0x11223344;
    // Source and destination are the same address, so the swap has to read the value before it
    // overwrites any of it.
    Platform::SwapBytes32(&value, &value);  // in place
    EXPECT_EQ(value, 0x44332211u);
    uint16_t half = 0xAABB;
    Platform::SwapBytes16(&half, &half);
    EXPECT_EQ(half, 0xBBAA);
}

TEST(KitPlatform, InstanceLife)
{
    // Holds only if no earlier test in the process left an instance behind.
    EXPECT_EQ(Platform::GetInstance(), nullptr);
    Platform* platform = Platform::CreateInstance();
    EXPECT_NE(platform, nullptr);
    EXPECT_EQ(Platform::GetInstance(), platform);
    Platform::DestroyInstance();
    EXPECT_EQ(Platform::GetInstance(), nullptr);
}
}  // namespace
