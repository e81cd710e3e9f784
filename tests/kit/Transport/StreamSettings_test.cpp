// Stream types and their settings records, the bundling delay and the access key.

#include "TransportTestSupport.h"

#include "kit/Transport/Network.h"
#include "kit/Transport/Stream.h"
#include "kit/Transport/StreamSettings.h"

namespace
{
using Ostrel::StreamSettings;
using Ostrel::StreamType;

// Exercises the settings records kept per stream type, the delay that holds packets back for
// bundling, and the access key that seeds a checksum. Tests that change shared records open a
// StreamSettingsScope first, so ResetAll runs on entry and again on exit, while the others work on
// local records or only read. Log checks count lines since a capture began, which makes the order
// of calls matter. Bundling is timed on the fixture's stepped clock, with no sleeping.
TEST(KitStreamSettings, AFreshRecordHasTheDefaults)
{
    const StreamSettings fresh;
    EXPECT_EQ(fresh.ChecksumSeed, 0);
    EXPECT_EQ(fresh.Compression, nullptr);
    EXPECT_EQ(fresh.Encryption, nullptr);
    EXPECT_FALSE(fresh.Bundling.IsEnabled());
    EXPECT_EQ(fresh.Bundling.GetDelay(), 0u);
    EXPECT_EQ(fresh.GetMaxSendCount(), 20u);
    EXPECT_EQ(fresh.GetKeepAliveTimeout(), 1000u);
    EXPECT_EQ(fresh.GetIdleTimeout(), 5000u);
    EXPECT_EQ(fresh.GetWindowSize(), 8u);
    EXPECT_FLOAT_EQ(fresh.GetEarlyResendFactor(), 1.25f);
    EXPECT_FLOAT_EQ(fresh.GetLateResendFactor(), 1.0f);
    EXPECT_EQ(fresh.GetResendFactorThreshold(), 50u);
    EXPECT_EQ(fresh.GetInitialRTT(), 250u);
    EXPECT_EQ(fresh.GetRTTSampleMaxSendCount(), 50u);
    EXPECT_TRUE(fresh.GetSendKeepAlive());
    EXPECT_FALSE(fresh.TracePackets);

    // A copy has its own bundling object with the same values.
    StreamSettings source;
    // Enabled before copying, so the copy must carry values that differ from the defaults (off,
    // 0).
    source.Bundling.Enable(30);
    StreamSettings copy(source);
    EXPECT_TRUE(copy.Bundling.IsEnabled());
    EXPECT_EQ(copy.Bundling.GetDelay(), 30u);
    EXPECT_NE(&copy.Bundling, &source.Bundling);
    EXPECT_TRUE(copy.SetWindowSize(16).IsSuccess());
    EXPECT_EQ(copy.GetWindowSize(), 16u);
    EXPECT_EQ(source.GetWindowSize(), 8u);
}

TEST(KitStreamSettings, ChecksumKeysSumTheirBytes)
{
    StreamSettings settings;
    EXPECT_TRUE(settings.SetChecksumKey("").IsSuccess());
    EXPECT_EQ(settings.ChecksumSeed, 0);
    settings.SetChecksumKey("ac");
    // 'a' + 'c' is 97 + 99 = 196, and 'b' + 'b' is 98 + 98 = 196, so order and choice of letters
    // don't matter, only the sum.
    const uint8_t ac = settings.ChecksumSeed;
    settings.SetChecksumKey("bb");
    EXPECT_EQ(settings.ChecksumSeed, ac) << "equal byte sums give one seed";
    EXPECT_EQ(ac, uint8_t('a' + 'c'));
    // The sum keeps its low byte: 0xFF + 0xFF = 0x1FE, stored as 0xFE.
    settings.SetChecksumKey("\xFF\xFF");
    EXPECT_EQ(settings.ChecksumSeed, 0xFE);
    // The cast selects the integer form, which adds the four bytes of the value: 1 + 2 + 3 + 4 =
    // 10.
    settings.SetChecksumKey(uint32_t(0x01020304));
    EXPECT_EQ(settings.ChecksumSeed, 10);
    settings.SetChecksumKey(uint32_t(0xFFFFFFFF));
    EXPECT_EQ(settings.ChecksumSeed, 0xFC);
}

TEST(KitStreamSettings, TypesAbove8AreLoggedAndStillAnswered)
{
    kitTest::LogCapture log;
    EXPECT_EQ(&Ostrel::Network::GetStreamSettings(9), &StreamSettings::Get(9));
    EXPECT_EQ(&Ostrel::Network::GetStreamSettings(12), &StreamSettings::Get(12));
    EXPECT_EQ(&Ostrel::Network::GetStreamSettings(8), &StreamSettings::Get(8));
    EXPECT_NE(&StreamSettings::Get(9), &StreamSettings::Get(8));
    // One line each for 9 and 12 through Network; StreamSettings::Get logs nothing for the same
    // types.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), "Invalid stream type provided to Stream::Stream.");
    kitTransportTest::TestStream twelve(12);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[2]), "Invalid stream type provided to Stream::Stream, oStreamType=12");
    EXPECT_EQ(twelve.GetStreamType(), 12u);
    kitTransportTest::TestStream eight(8);
    EXPECT_EQ(log.Lines().size(), 3u);

    // Indexed by type, with the unnamed values 0 and 9 at either end of the range.
    const char* const names[] = {"Unknown!", "DO",      "CV",      "CVSec",    "SBMGMT",
                                 "NAT",      "SessionDiscovery", "NATEcho", "Routing", "Unknown!"};
    for (uint32_t type = 0; type <= 9; ++type)
        EXPECT_STREQ(StreamType::GetName(type), names[type]);
}

class KitBundling : public kitTest::KitClockFixture
{
};

TEST_F(KitBundling, APacketQueuedInsideTheDelayWaitsForTheFirstAttemptPastIt)
{
    kitTransportTest::StreamSettingsScope settings;
    StreamSettings::Get(1).Bundling.Enable(100);
    // Read before the clock moves, as the baseline for every time below.
    const Ostrel::Time mark = StreamSettings::Get(1).Bundling.GetMark();
    clock.now += 40;
    Ostrel::PacketOut* packet = kitTransportTest::MakePacket(Ostrel::PacketType::USER, 0, {1});
    // The high four bits are the stream type and the low four the source id, so this packet
    // belongs to type 1, whose delay was just enabled.
    packet->m_source = 0x11;
    packet->m_queuedTime = Ostrel::Time::GetTime();
    EXPECT_EQ(packet->m_queuedTime.GetValue() - mark.GetValue(), 40u);
    // Times count from the mark, not from queueing: at 101 the packet is only 61 ms old yet ready.
    // Exactly 100 still waits.
    const struct
    {
        uint64_t at;
        bool ready;
    } attempts[] = {{50, false}, {99, false}, {100, false}, {101, true}, {150, true}};
    for (const auto& attempt : attempts)
    {
        SCOPED_TRACE(attempt.at);
        // Takes off the time elapsed since the mark and adds the wanted offset; the first pass
        // goes from 40 to 50.
        clock.now = clock.now - (Ostrel::Time::GetTime().GetValue() - mark.GetValue()) + attempt.at;
        EXPECT_EQ(packet->IsReadyToSend(), attempt.ready);
    }
    // The mark jumped at the first attempt past the delay, and stays for the next 100 ms.
    EXPECT_EQ(StreamSettings::Get(1).Bundling.GetMark().GetValue() - mark.GetValue(), 101u);
    packet->Release();
}

// Puts back the process-wide key and number, which would otherwise carry over into later tests.
class AccessKeyScope
{
public:
    AccessKeyScope() : m_key(Ostrel::AccessKey::Get()), m_number(Ostrel::AccessKey::GetNumber()) {}
    ~AccessKeyScope()
    {
        Ostrel::AccessKey::Set(m_key.CStr());
        Ostrel::AccessKey::SetNumber(m_number);
    }

private:
    Ostrel::String m_key;
    int32_t m_number;
};

TEST(KitAccessKey, IsASettingOfAtMost127CharactersNeverLogged)
{
    AccessKeyScope restore;
    kitTransportTest::StreamSettingsScope settings;
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("AccessKey"), &Ostrel::AccessKey::Text);
    EXPECT_EQ(Ostrel::SystemSetting::Find("AccessKeyNumber"), &Ostrel::AccessKey::Number);
    const std::string longest(127, 'k');
    ASSERT_TRUE(Ostrel::AccessKey::Set(longest.c_str()));
    EXPECT_EQ(std::string(Ostrel::AccessKey::Get().CStr()), longest);
    kitTest::LogCapture log;
    // 128 characters. The false return is what shows refusal, since a cut to 127 would leave the
    // same text.
    const std::string tooLong = std::string(127, 'k') + "Z";
    EXPECT_FALSE(Ostrel::AccessKey::Set(tooLong.c_str())) << "refused, not cut";
    EXPECT_EQ(std::string(Ostrel::AccessKey::Get().CStr()), longest);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("at most 127 characters"), std::string::npos);
    EXPECT_EQ(log.Lines()[0].find("kkk"), std::string::npos) << "the key is never logged";

    ASSERT_TRUE(Ostrel::AccessKey::Set("shared"));
    EXPECT_STREQ(Ostrel::AccessKey::GetChecksumText().CStr(), "shared");
    Ostrel::AccessKey::SetNumber(42);
    EXPECT_STREQ(Ostrel::AccessKey::GetChecksumText().CStr(), "shared42");
    Ostrel::AccessKey::ApplyTo(StreamType::CVSec);
    StreamSettings expected;
    expected.SetChecksumKey("shared42");
    // The bytes of "shared42" sum to 733, which leaves 221 in a byte; "shared" alone would give
    // 119, so the number counts too.
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).ChecksumSeed, expected.ChecksumSeed);
    EXPECT_EQ(StreamSettings::Get(StreamType::CV).ChecksumSeed, 0);
}
}  // namespace
