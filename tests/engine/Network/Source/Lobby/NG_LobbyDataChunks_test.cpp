// The lobby's data chunks: the timeout request acting on the connection it arrives on, the three
// voice lists handed to the voice controller, their wire form, counts beyond the arrays, and the
// two timeout operations.

#include "NG_LobbyTestSupport.h"
#include "Network/Lobby/NG_LobbyDataChunks.h"
#include "Network/Voice/NG_LinuxVoiceController.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ngtest::Record;
using ngtest::Refuses;

// The maximum paired with a value that may use all 32 bits. Each expected ngWireValue is a {value,
// maximum} pair, so comparing a Record checks the range as well as the number. The pairs fed to a
// reader below often carry a maximum of 0 and are still expected to read.
constexpr uint32_t kChunkFull = 0xFFFFFFFFu;

class ngLobbyDataChunksTest : public ngtest::LobbyFixture
{
protected:
    // Connection c with timeout control over its transport peer.
    RudpPeer& Controlled(ngPeerConnectionId c)
    {
        // Neither the connection nor its transport peer is checked for null, so c must be a
        // connection that has both. Connection 2 of the client mesh has no transport peer, which
        // is why the first test switches its timeout control on directly.
        ngPeerConnection& connection = *m_peers->GetConnection(c);
        connection.GetLink().SetTimeoutControl(true);
        RudpPeer& peer = *connection.GetLink().GetTransportPeer();
        // Starting from 1 makes a later 0 proof that the code under test switched the timeouts
        // off.
        peer.timeoutsEnabled = 1;
        return peer;
    }
    bool Logged(twLogCapture& capture, const std::string& text) { return capture.Text().find(text) != std::string::npos; }
};

// Every list class, by name, with a fresh instance.
std::vector<std::unique_ptr<ngDataChunk>> VoiceLists()
{
    // Each call builds new lists, so nothing done to a list in one loop carries over to the next.
    // The unique_ptr elements own them.
    std::vector<std::unique_ptr<ngDataChunk>> lists;
    lists.emplace_back(new ngMessage_TalkerList());
    lists.emplace_back(new ngMessage_MuteListChange());
    lists.emplace_back(new ngMessage_MicrophoneChangeList());
    return lists;
}
}  // namespace

TEST_F(ngLobbyDataChunksTest, TimeoutRequestsActOnTheirConnection)
{
    // Connection 3 of a list of three connections: false, nothing logged.
    m_system->Shutdown();
    // With three connections the valid ids are 0 to 2, so id 3 is the first one past the end.
    m_system->Start(16, 3);
    // The peer list is fetched again after the restart, because Controlled and the checks below
    // reach connections through m_peers.
    m_peers = m_system->GetPeerList();
    ClientMesh();
    {
        // Each capture lives in its own block, so it is destroyed before the next one is created
        // and a line logged by one request cannot satisfy the check of another.
        twLogCapture capture;
        ngMessage_LobbyEnableTimeouts message;
        message.m_enable = false;
        message.m_seconds = 4.0f;
        EXPECT_FALSE(message.OnReceive(3));
        EXPECT_FALSE(Logged(capture, "connection timeouts"));
    }
    // Disable for 4 s on a connection with a transport peer: off now, back after 4 s of updates.
    RudpPeer& peer = Controlled(1);
    {
        twLogCapture capture;
        ngMessage_LobbyEnableTimeouts message;
        message.m_enable = false;
        message.m_seconds = 4.0f;
        EXPECT_TRUE(message.OnReceive(1));
        EXPECT_TRUE(Logged(capture, "Disabling connection timeouts for peer 1")) << capture.Text();
    }
    EXPECT_EQ(peer.timeoutsEnabled, 0);
    ngRudpPeer& link = m_peers->GetConnection(1)->GetLink();
    // Three updates of 1 s leave 1 s of the 4 s, so the timeouts must still be off. The next step
    // of 1.1 s goes clearly past the end, so the result does not hang on an exact float comparison
    // with zero.
    for (int i = 0; i < 3; ++i)
        link.UpdateTimeouts(1.0f);
    EXPECT_EQ(peer.timeoutsEnabled, 0);
    link.UpdateTimeouts(1.1f);
    EXPECT_EQ(peer.timeoutsEnabled, 1);
    // Enable while on: off for the ten-second grace.
    {
        twLogCapture capture;
        ngMessage_LobbyEnableTimeouts message;
        // The timeouts are on again at this point. An enable request then switches them off first
        // and starts a countdown of 10 s, although the message itself says 0 s.
        message.m_enable = true;
        message.m_seconds = 0.0f;
        EXPECT_TRUE(message.OnReceive(1));
        EXPECT_TRUE(Logged(capture, "Enabling connection timeouts for peer 1"));
    }
    EXPECT_EQ(peer.timeoutsEnabled, 0);
    EXPECT_FLOAT_EQ(link.GetReenableCountdown(), 10.0f);
    // A connection without a transport peer: nothing changes, the line is logged, true.
    m_peers->GetConnection(2)->GetLink().SetTimeoutControl(true);
    {
        twLogCapture capture;
        ngMessage_LobbyEnableTimeouts message;
        message.m_enable = false;
        message.m_seconds = 2.0f;
        EXPECT_TRUE(message.OnReceive(2));
        // The line names peer 16, not connection id 2; with a transport peer, connection 1 was
        // named by its own number. The countdown below stays at 0 instead of taking the 2 s from
        // the message.
        EXPECT_TRUE(Logged(capture, "Disabling connection timeouts for peer 16"));
        EXPECT_FLOAT_EQ(m_peers->GetConnection(2)->GetLink().GetReenableCountdown(), 0.0f);
    }
}

TEST_F(ngLobbyDataChunksTest, HostileSuspensionsAreRefusedOrCapped)
{
    ClientMesh();
    RudpPeer& peer = Controlled(0);
    // The countdown column is compared only in rows that are taken. The hour is accepted by the
    // reader and shortened to 10 s on receive, while zero is a valid suspension that switches
    // timeouts off with no countdown.
    const struct
    {
        const char* name;
        float seconds;
        bool taken;
        float countdown;
    } cases[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
        {"infinite", std::numeric_limits<float>::infinity(), false, 0.0f},
        {"negative", -1.0f, false, 0.0f},
        {"an hour is capped", 3600.0f, true, 10.0f},
        {"ten seconds", 10.0f, true, 10.0f},
        {"zero", 0.0f, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each row, because a taken row leaves 0 behind. Without this, "ten seconds"
        // would pass its check on the 0 left by the capped hour.
        peer.timeoutsEnabled = 1;
        ngMessage_LobbyEnableTimeouts message;
        message.m_enable = false;
        message.m_seconds = c.seconds;
        // On the wire the reader refuses it; a message that reached its receive anyway acts the same.
        ngMessage_LobbyEnableTimeouts read;
        EXPECT_EQ(Refuses(read, Record(message)), !c.taken);
        EXPECT_EQ(message.OnReceive(0), c.taken);
        EXPECT_EQ(peer.timeoutsEnabled, c.taken ? 0 : 1);
        if (c.taken)
        {
            EXPECT_FLOAT_EQ(m_peers->GetConnection(0)->GetLink().GetReenableCountdown(), c.countdown);
        }
    }
    // An enable request carries no suspension: its seconds are not looked at.
    ngMessage_LobbyEnableTimeouts enable;
    enable.m_enable = true;
    // The same NaN is refused in the first row above, where m_enable is false, so the check on the
    // seconds has to depend on the flag.
    enable.m_seconds = std::numeric_limits<float>::quiet_NaN();
    ngMessage_LobbyEnableTimeouts read;
    EXPECT_FALSE(Refuses(read, Record(enable)));
    EXPECT_TRUE(enable.OnReceive(0));
}

TEST_F(ngLobbyDataChunksTest, TimeoutMessageOnTheWire)
{
    ngMessage_LobbyEnableTimeouts message;
    message.m_enable = false;
    message.m_seconds = 4.0f;
    // The flag has a maximum of 1. The float travels as its bit pattern, 0x40800000 for 4.0, which
    // needs the full 32-bit range.
    EXPECT_EQ(Record(message), (std::vector<ngWireValue>{{0, 1}, {std::bit_cast<uint32_t>(4.0f), kChunkFull}}));
    ngMessage_LobbyEnableTimeouts read;
    EXPECT_FALSE(Refuses(read, Record(message)));
    EXPECT_FALSE(read.m_enable);
    EXPECT_FLOAT_EQ(read.m_seconds, 4.0f);
}

TEST_F(ngLobbyDataChunksTest, TheTimeoutOperationsCoverEveryConnectionInUse)
{
    ClientMesh();
    RudpPeer& host = Controlled(0);
    RudpPeer& direct = Controlled(1);
    // This acts on the local links directly. The single chunk found on each connection further
    // down comes from ngSendEnableTimeouts, so this call must not have sent one of its own.
    ngSetAllConnectionTimeouts(false, 3.0f);
    EXPECT_EQ(host.timeoutsEnabled, 0);
    EXPECT_EQ(direct.timeoutsEnabled, 0);
    EXPECT_FLOAT_EQ(m_peers->GetConnection(1)->GetLink().GetReenableCountdown(), 3.0f);
    // The request goes to each direct connection's own node only (not routed on).
    ngSendEnableTimeouts(true, 0.0f);
    const std::vector<ngtest::SentChunk> toHost = Sent(0);
    ASSERT_EQ(toHost.size(), 1u);
    EXPECT_EQ(toHost[0].type, "ngMessage_LobbyEnableTimeouts");
    // The destination mask has one bit per node: bit 0 for the host on connection 0 and bit 1 for
    // the node on connection 1. A wider mask would let a request reach nodes beyond the direct
    // neighbour.
    EXPECT_EQ(toHost[0].masks.m_destination, 1u << 0);
    EXPECT_EQ(toHost[0].values[0].value, 1u);
    const std::vector<ngtest::SentChunk> toDirect = Sent(1);
    ASSERT_EQ(toDirect.size(), 1u);
    EXPECT_EQ(toDirect[0].masks.m_destination, 1u << 1);
    EXPECT_TRUE(Sent(2).empty());
}

TEST_F(ngLobbyDataChunksTest, VoiceListsNeedTheVoiceControllerAndChangeNothing)
{
    for (auto& list : VoiceLists())
        EXPECT_FALSE(list->OnReceive(0)) << list->GetType()->GetName() << " with voice off";
    m_system->Shutdown();
    // Voice is chosen by the start parameters, so the system has to be shut down and started again
    // to get a controller.
    ngSystemStartParams params;
    params.voiceEnabled = true;
    m_system->Start(params);
    m_peers = m_system->GetPeerList();
    ngVoiceController* voice = m_system->GetVoice();
    // An ASSERT, because the pointer is dereferenced below and the test cannot go on without it.
    ASSERT_NE(voice, nullptr);
    for (auto& list : VoiceLists())
        EXPECT_TRUE(list->OnReceive(0)) << list->GetType()->GetName() << " with voice on";
    // One count for each of the three lists; the calls made with voice off reached no controller.
    // The static_cast is unchecked and relies on the system having built the Linux controller.
    EXPECT_EQ(static_cast<ngLinuxVoiceController*>(voice)->GetListsReceived(), 3);
}

TEST_F(ngLobbyDataChunksTest, VoiceListsOnTheWire)
{
    // An empty talker list is one value; talkers travel as ids.
    ngMessage_TalkerList talkers;
    EXPECT_EQ(Record(talkers), (std::vector<ngWireValue>{{0, 255}}));
    talkers.m_talkerCount = 1;
    talkers.m_talkers[0] = 0x0102030405060708ull;
    // One talker gives the talker count, then the id as a byte count of 8 and its bytes from
    // lowest to highest, so 0x0102030405060708 starts with 8 and ends with 1.
    std::vector<ngWireValue> expected = {{1, 255}, {8, kChunkFull}};
    for (uint32_t b : {8u, 7u, 6u, 5u, 4u, 3u, 2u, 1u})
        expected.push_back({b, 255});
    EXPECT_EQ(Record(talkers), expected);
    ngMessage_TalkerList readTalkers;
    EXPECT_FALSE(Refuses(readTalkers, expected));
    EXPECT_EQ(readTalkers.m_talkers[0], 0x0102030405060708ull);

    // A mute list with n = 0 writes owner, 0, 0 and 0.
    ngMessage_MuteListChange mutes;
    EXPECT_EQ(mutes.m_lists[0].m_owner, ngInvalidId);
    // An unused id has only its low 32 bits set; it is not the all-ones 64-bit value.
    EXPECT_EQ(mutes.m_lists[3].m_ids[15], 0xFFFFFFFFull);
    mutes.m_listCount = 1;
    mutes.m_lists[0].m_owner = 3;
    EXPECT_EQ(Record(mutes), (std::vector<ngWireValue>{{1, 255}, {3, 255}, {0, kChunkFull}, {0, kChunkFull}, {0, 255}}));
    mutes.m_lists[0].m_count = 1;
    mutes.m_lists[0].m_ids[0] = 0xAAull;
    mutes.m_lists[0].m_flags[0] = 1;
    const std::vector<ngWireValue> one = Record(mutes);
    // In order: list count, owner, id byte count, the 8 bytes of one id, flag count, one flag, and
    // n, which makes 14 values. The id count is in bytes, so one id gives 8.
    ASSERT_EQ(one.size(), 1u + 1 + 1 + 8 + 1 + 1 + 1);
    EXPECT_EQ(one[2], (ngWireValue{8, kChunkFull}));
    EXPECT_EQ(one[3], (ngWireValue{0xAA, 255}));
    EXPECT_EQ(one.back(), (ngWireValue{1, 255}));

    // A list's n is its last value, not the two counts before it.
    ngMessage_MuteListChange read;
    // One list with owner 5 and 16 id bytes, enough for two ids. One flag of value 9 follows, then
    // n = 2. The flag count of 1 differs from n on purpose, so m_count shows which of them was
    // used.
    std::vector<ngWireValue> values = {{1, 0}, {5, 0}, {16, 0}};
    for (int i = 0; i < 16; ++i)
        values.push_back({uint32_t(i + 1), 0});
    values.insert(values.end(), {{1, 0}, {9, 0}, {2, 0}});
    EXPECT_FALSE(Refuses(read, values));
    EXPECT_EQ(read.m_lists[0].m_owner, 5);
    EXPECT_EQ(read.m_lists[0].m_count, 2);
    EXPECT_EQ(read.m_lists[0].m_ids[0], 0x0807060504030201ull);
    EXPECT_EQ(read.m_lists[0].m_ids[1], 0x100F0E0D0C0B0A09ull);
    EXPECT_EQ(read.m_lists[0].m_flags[0], 9);

    ngMessage_MicrophoneChangeList microphones;
    microphones.m_changeCount = 2;
    microphones.m_changes[1][0] = 4;
    microphones.m_changes[1][1] = 1;
    // The count is followed by both bytes of each pair. Pair 0 was never set and still travels as
    // 0, 0, ahead of pair 1 with 4, 1.
    EXPECT_EQ(Record(microphones),
              (std::vector<ngWireValue>{{2, 255}, {0, 255}, {0, 255}, {4, 255}, {1, 255}}));
    for (const auto& list : VoiceLists())
        EXPECT_EQ(list->m_delivery, ngDelivery_Reliable);
}

TEST_F(ngLobbyDataChunksTest, CountsBeyondTheArraysAreRefused)
{
    // Most rows go just one past the limit: 16 ids of 8 bytes make 128, so 129 is the first byte
    // count refused. In "n of 17" the earlier counts are 0, so only the final n can cause the
    // refusal. The table holds unique_ptr members, so the loop has to take its rows by reference.
    const struct
    {
        const char* name;
        std::unique_ptr<ngDataChunk> chunk;
        std::vector<ngWireValue> values;
    } cases[] = {
        {"five talkers", std::make_unique<ngMessage_TalkerList>(), {{5, 0}}},
        {"a talker id of 9 bytes", std::make_unique<ngMessage_TalkerList>(), {{1, 0}, {9, 0}}},
        {"five mute lists", std::make_unique<ngMessage_MuteListChange>(), {{5, 0}}},
        {"129 id bytes", std::make_unique<ngMessage_MuteListChange>(), {{1, 0}, {0, 0}, {129, 0}}},
        {"4 billion id bytes", std::make_unique<ngMessage_MuteListChange>(), {{1, 0}, {0, 0}, {kChunkFull, 0}}},
        {"17 flags", std::make_unique<ngMessage_MuteListChange>(), {{1, 0}, {0, 0}, {0, 0}, {17, 0}}},
        {"n of 17", std::make_unique<ngMessage_MuteListChange>(), {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {17, 0}}},
        {"five microphone pairs", std::make_unique<ngMessage_MicrophoneChangeList>(), {{5, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Refuses(*c.chunk, c.values, 400)) << c.name;
}

TEST_F(ngLobbyDataChunksTest, EveryLobbyMessageIsRegistered)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    const ngDataChunk* prototypes[] = {
        &ngMessage_LobbyEnableTimeouts::s_prototype,       &ngMessage_TalkerList::s_prototype,
        &ngMessage_MuteListChange::s_prototype,            &ngMessage_MicrophoneChangeList::s_prototype,
        &ngMessage_NetPlayerJoinRequest::s_prototype,      &ngMessage_NetPlayerJoinResponse::s_prototype,
        &ngMessage_NetPlayerJoinAnnouncement::s_prototype, &ngMessage_PlayerUpdate::s_prototype,
        &ngMessage_NetPlayerReadyStateChange::s_prototype, &ngMessage_NetPlayerLeaving::s_prototype,
        &ngMessage_NetPlayerLeftAnnouncement::s_prototype, &ngMessage_LobbyEnded::s_prototype,
        &ngMessage_LobbyTransitionToStarting::s_prototype, &ngMessage_GameDetailsUpdate::s_prototype,
    };
    for (const ngDataChunk* prototype : prototypes)
    {
        SCOPED_TRACE(prototype->GetType()->GetName());
        EXPECT_TRUE(registrar->IsRegistered(*prototype));
        // Pointers are compared, so the registrar must return the static prototype itself and not
        // an equal object.
        EXPECT_EQ(registrar->FindPrototype(prototype->GetType()), prototype);
        std::unique_ptr<ngDataChunk> fresh(prototype->CreateNew());
        // A new instance holds no id of its own, yet GetTypeId gives the one stored in the
        // prototype of its class. Code that needs an instance's id must go through GetTypeId and
        // not read m_typeId.
        EXPECT_EQ(fresh->m_typeId, ngDataChunk::NoTypeId);
        EXPECT_EQ(*fresh->GetTypeId(), prototype->m_typeId);
    }
    // Ids follow the names: the later name in byte order has the lower id.
    EXPECT_LT(ngMessage_TalkerList::s_prototype.m_typeId, ngMessage_MuteListChange::s_prototype.m_typeId);
}
