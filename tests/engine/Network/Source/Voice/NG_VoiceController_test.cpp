// The voice controller: its life in the network system, talk permissions and the microphone with
// its talk timer on a held clock, talkers from the online lobby's player notifications, received
// fragments and the talking indicators they set, the two talker messages and the checks on the
// three voice lists.

#include "NG_LobbyTestSupport.h"
#include "Network/Voice/NG_LinuxVoiceController.h"
#include "Network/Lobby/NG_LobbyDataChunks.h"
#include "Network/NG_PlayerManager.h"
#include "TW_TestSupport.h"
#include "Utility/CR_Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Ticks handed out by the held clock. Time stands still unless a test moves it, and the value is
// not put back between tests, so every check has to rest on differences and not on absolute ticks.
uint64_t s_voiceTicks = 1000;
uint64_t VoiceHeldClock()
{
    return s_voiceTicks;
}
void VoiceAdvance(double seconds)
{
    // Turns seconds into ticks of the real frequency and cuts off any fraction of a tick, which is
    // why elapsed times above zero are compared with EXPECT_NEAR.
    s_voiceTicks += uint64_t(seconds * double(crTime_GetFrequency()));
}

// A named constant because the talker manager takes the user index by address, and a literal has
// none.
const uint32_t kVoiceUser0 = 0;

// Counts the places where `what` starts in `text`. The search resumes one character after each
// hit, so overlapping hits count too: "aa" is found twice in "aaa".
int32_t CountOf(const std::string& text, const std::string& what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class VoiceControllerTest : public ngtest::LobbyFixture
{
protected:
    void SetUp() override
    {
        // The held clock goes in before any system is started, so that start stamps are taken from
        // it. A stamp from another clock would make the elapsed times below meaningless.
        ngVoiceController_SetClock(&VoiceHeldClock);
        LobbyFixture::SetUp();
        // The system left running by the base fixture is stopped and started again, because voice
        // is chosen in the start parameters. The lobby is taken off before the shutdown and put
        // back once the new session is up.
        m_system->SetActiveLobby(nullptr);
        m_system->Shutdown();
        ngSystemStartParams params;
        params.voiceEnabled = true;
        params.useOnlineLobby = true;
        // An arbitrary number dressed as a handle. The tests only compare it with the configured
        // output device and never follow it.
        params.soundOutputHandle = reinterpret_cast<void*>(uintptr_t(0x1234));
        m_system->Start(params);
        m_system->PollStartup();
        // The restart ended the session the base fixture took its peer list from, so the pointer
        // is fetched again.
        m_peers = m_system->GetPeerList();
        m_system->SetActiveLobby(m_lobby.get());
        // The cast is unchecked and relies on this platform's controller being the Linux one. A
        // null result stays null through it, and the assertion below then keeps the test body from
        // running.
        m_voice = static_cast<ngLinuxVoiceController*>(m_system->GetVoice());
        ASSERT_NE(m_voice, nullptr);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the held clock is still installed, so the controller
        // sees one clock for its whole life.
        LobbyFixture::TearDown();
        ngVoiceController_SetClock(nullptr);
    }
    // An active player of node `node` (local slot `local` when it is this node's).
    ngPlayer VoicePlayer(ngPlayerIndex index, ngPeerNodeId node, int32_t local = ngPlayer::NoLocalIndex)
    {
        // With the default `local` the record describes a player of another machine. Nothing is
        // stored here: the caller puts the record into the player list or announces it.
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_peerNodeId = node;
        player.m_active = true;
        player.m_localIndex = local;
        return player;
    }
    ngLobbyPlayerManagement& Online() { return m_system->GetOnlineLobby()->GetPlayerManagement(); }
    ngLinuxVoiceController* m_voice = nullptr;
};
}  // namespace

TEST_F(VoiceControllerTest, MadeFromTheStartParametersAndUpdatedWithTheElapsedDifference)
{
    EXPECT_EQ(m_voice->GetConfig().outputDevice, 0x1234u);
    EXPECT_EQ(m_voice->GetConfig().online, 1);
    EXPECT_TRUE(m_voice->GetManager().IsInitialised());
    ASSERT_NE(m_system->GetTransport(), nullptr);
    EXPECT_EQ(m_system->GetTransport()->GetVoiceReceiver(), m_voice);
    // The controller's update measures from the start stamp on its own clock.
    VoiceAdvance(0.5);
    m_voice->Update();
    EXPECT_NEAR(m_voice->GetLastElapsed(), 0.5f, 1e-4f);
    VoiceAdvance(0.25);
    m_voice->Update();
    // The figure is the total since the stamp, not the step since the last update: 0.5 s and then
    // 0.25 s more read as 0.75.
    EXPECT_NEAR(m_voice->GetLastElapsed(), 0.75f, 1e-4f);
    // Attaching restarts it.
    m_voice->AttachToLobby();
    EXPECT_EQ(m_voice->GetLastElapsed(), 0.0f);
    VoiceAdvance(0.1);
    m_voice->Update();
    EXPECT_NEAR(m_voice->GetLastElapsed(), 0.1f, 1e-4f);
    // Peers connecting and leaving reach it without effect on its state.
    m_system->NotifyPeerNodeConnected(3);
    m_system->NotifyPeerNodeDisconnected(3);
    EXPECT_TRUE(m_voice->IsMicrophoneEnabled());
    // Shutdown detaches it and releases the transport's receiver.
    m_system->SetActiveLobby(nullptr);
    m_system->Shutdown();
    // The controller ends with the session, so `m_voice` must not be used from here on.
    EXPECT_EQ(m_system->GetVoice(), nullptr);
}

TEST_F(VoiceControllerTest, PermissionsMicrophoneAndTalkTimer)
{
    // `act` is run on a fresh controller, then `index` is the permission read back and `changed`
    // the expected change flag. Valid indices are 0 to 15; a read past them answers false and a
    // write there is ignored. Writing the value already held does not raise the flag.
    const struct
    {
        const char* name;
        void (*act)(ngVoiceController&);
        uint32_t index;
        bool allowed;
        bool changed;
    } cases[] = {
        {"fresh: all 16 allowed", [](ngVoiceController&) {}, 15, true, false},
        {"index 16 reads false", [](ngVoiceController&) {}, 16, false, false},
        {"index 200 reads false", [](ngVoiceController&) {}, 200, false, false},
        {"setting 16 changes nothing", [](ngVoiceController& v) { v.SetTalkPermission(16, false); }, 16, false, false},
        {"setting to the same value", [](ngVoiceController& v) { v.SetTalkPermission(3, true); }, 3, true, false},
        {"refusing one", [](ngVoiceController& v) { v.SetTalkPermission(3, false); }, 3, false, true},
        {"refused then reset",
         [](ngVoiceController& v) {
             v.SetTalkPermission(7, false);
             // The reset gives 7 its permission back, yet the flag still reads true: it tells that
             // something happened, not that the permissions differ from the fresh state.
             v.ResetTalkPermissions();
         },
         7, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new session, since a change flag raised by one case would spoil the
        // next. This ends the controller `m_voice` points to, so the test goes through GetVoice()
        // from here on.
        m_system->SetActiveLobby(nullptr);
        m_system->Shutdown();
        ngSystemStartParams params;
        params.voiceEnabled = true;
        m_system->Start(params);
        ngVoiceController& voice = *m_system->GetVoice();
        c.act(voice);
        EXPECT_EQ(voice.GetTalkPermission(c.index), c.allowed);
        EXPECT_EQ(voice.HaveTalkPermissionsChanged(), c.changed);
        for (uint32_t i = 0; i < 16; ++i)
        {
            // Leaves out the indices the cases work on; the others must still be allowed. With
            // index 16, fourteen are checked, so a write at 16 that wrapped round to 0 would show
            // up here.
            const bool touched = i == c.index || i == 3 || i == 7;
            EXPECT_TRUE(touched || voice.GetTalkPermission(i)) << i;
        }
    }

    // The controller of the last case is still running, and the clock has not moved since it was
    // started.
    ngVoiceController& voice = *m_system->GetVoice();
    EXPECT_TRUE(voice.IsMicrophoneEnabled());
    VoiceAdvance(2.0);
    // No Update() is called between the advance and this read, so the talk timer has to follow the
    // clock by itself.
    EXPECT_NEAR(voice.GetSecondsSinceTalk(), 2.0f, 1e-3f);
    voice.SetMicrophoneEnabled(false);
    EXPECT_FALSE(voice.IsMicrophoneEnabled());
    // Switching the microphone off also restarts the talk timer: the 2 seconds gathered above are
    // gone.
    EXPECT_EQ(voice.GetSecondsSinceTalk(), 0.0f);
    VoiceAdvance(0.5);
    EXPECT_NEAR(voice.GetSecondsSinceTalk(), 0.5f, 1e-3f);
    voice.ResetTalkTimer();
    EXPECT_EQ(voice.GetSecondsSinceTalk(), 0.0f);
    // The reverse does not hold: restarting the timer leaves the microphone switched off.
    EXPECT_FALSE(voice.IsMicrophoneEnabled());
}

TEST_F(VoiceControllerTest, TalkersFromThePlayerNotifications)
{
    // This machine is node 2 of a client mesh.
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    // This record is in the player list but not active, which sets it apart from the empty slot 8,
    // where no record was put.
    ngPlayer inactive = VoicePlayer(9, 0);
    inactive.m_active = false;
    players.SetPlayer(inactive);

    // `setPlayer` tells whether the record is announced and listed before the controller hears of
    // it; the last two fields are the talkers expected afterwards. Only the player in local slot 0
    // becomes user 0's talker. One in slot 1 must give neither that talker nor a remote one,
    // though it is a listed, active player.
    const struct
    {
        const char* name;
        ngPlayer record;
        bool setPlayer;
        bool localTalker;
        int32_t remoteTalkers;
    } cases[] = {
        {"local player, user 0", VoicePlayer(2, 2, 0), true, true, 0},
        {"local player, user 1", VoicePlayer(4, 2, 1), true, false, 0},
        {"remote player", VoicePlayer(5, 0), true, false, 1},
        {"index beyond the list", VoicePlayer(15, 0), false, false, 0},
        {"empty slot", VoicePlayer(8, 0), false, false, 0},
        {"inactive player", inactive, false, false, 0},
    };
    m_voice->AttachToLobby();
    EXPECT_TRUE(m_voice->IsAttached());
    ngLinuxVoiceManager& manager = m_voice->GetManager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.setPlayer)
        {
            // For the remote player the announcement alone already registers a talker, as the
            // check after the loop shows. The direct call further down is then a second join for
            // the same index, and the count must stay at 1.
            ngPlayer record = c.record;
            Online().OnJoinAnnouncement(record);
            if (record.m_localIndex != ngPlayer::NoLocalIndex)
                players.SetLocalPlayer(record.m_playerIndex, record.m_localIndex);
            // The local slot is set after the announcement here: tell the controller again.
            uint8_t index = record.m_playerIndex;
            m_voice->OnPlayerJoined(&index);
        }
        else
        {
            // Only the index is passed, so the controller has to look the player up itself and
            // register nothing when it finds no active one.
            uint8_t index = c.record.m_playerIndex;
            m_voice->OnPlayerJoined(&index);
        }
        EXPECT_EQ(manager.IsLocalTalkerRegistered(&kVoiceUser0), c.localTalker);
        if (c.localTalker)
        {
            EXPECT_TRUE(manager.IsLocalTalkerMicrophoneOn(&kVoiceUser0));
        }
        EXPECT_EQ(manager.GetRemoteTalkerCount(), c.remoteTalkers);
        uint8_t index = c.record.m_playerIndex;
        // Run for every case, so leaving must also be harmless for a player that was never
        // registered. It empties the talkers, which the next case's counts depend on.
        m_voice->OnPlayerLeft(&index);
        EXPECT_FALSE(manager.IsLocalTalkerRegistered(&kVoiceUser0));
        EXPECT_EQ(manager.GetRemoteTalkerCount(), 0);
    }

    // The lobby's own notification registers a remote talker; detached, it no longer does.
    Online().OnJoinAnnouncement(VoicePlayer(6, 1));
    EXPECT_EQ(manager.GetRemoteTalkerCount(), 1);
    m_voice->DetachFromLobby();
    EXPECT_FALSE(m_voice->IsAttached());
    Online().OnJoinAnnouncement(VoicePlayer(7, 1));
    // The count of 1 is player 6, registered before the detach: detaching stops new notifications
    // but does not remove the talkers already there.
    EXPECT_EQ(manager.GetRemoteTalkerCount(), 1);
    // Null pointers from a listener list do nothing.
    m_voice->OnPlayerJoined(nullptr);
    m_voice->OnPlayerLeft(nullptr);
    EXPECT_EQ(manager.GetRemoteTalkerCount(), 1);
}

TEST_F(VoiceControllerTest, ReceivedFragmentsAreLoggedAndHandedOnUnlessRefused)
{
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    players.SetPlayer(VoicePlayer(5, 0));
    players.SetPlayer(VoicePlayer(6, 1));
    m_voice->AttachToLobby();
    // The players were written straight into the list, without an announcement, so the joins are
    // reported by hand. The list has to be filled first, because a join for an empty slot
    // registers nobody.
    for (uint8_t index : {uint8_t(5), uint8_t(6)})
        m_voice->OnPlayerJoined(&index);
    ngLinuxVoiceManager& manager = m_voice->GetManager();
    ASSERT_EQ(manager.GetRemoteTalkerCount(), 2);
    const ngPlayerIndex five = 5;
    const ngPlayerIndex six = 6;
    ngVoiceFragment fragment;
    // Only the low byte names the player: 0x105 is logged as 5 and sets talker 5 talking.
    fragment.playerIndex = 0x105;
    fragment.sequence = 16;
    fragment.length = 20;
    {
        twLogCapture capture;
        m_voice->OnReceiveVoicePacket(0x105, fragment);
        EXPECT_NE(capture.Text().find("OnReceiveVoicePacket() playerIndex=[5] voiceFragmentSequence=[16]"),
                  std::string::npos)
            << capture.Text();
    }
    EXPECT_TRUE(manager.IsRemoteTalkerTalking(&five, &kVoiceUser0));
    // Refused here: logged, not mixed.
    m_voice->SetTalkPermission(6, false);
    fragment.playerIndex = 6;
    {
        twLogCapture capture;
        // The false result marks the refusal. The log line is written all the same, so a fragment
        // in the log does not prove that it was played.
        EXPECT_FALSE(m_voice->OnReceiveVoicePacket(6, fragment));
        EXPECT_NE(capture.Text().find("playerIndex=[6]"), std::string::npos);
    }
    EXPECT_FALSE(manager.IsRemoteTalkerTalking(&six, &kVoiceUser0));
    m_voice->ResetTalkPermissions();
    // The very fragment refused above is now taken, so the refusal left nothing behind that would
    // block the player once permissions are reset.
    m_voice->OnReceiveVoicePacket(6, fragment);
    EXPECT_TRUE(manager.IsRemoteTalkerTalking(&six, &kVoiceUser0));
    // Through the transport's receiver, as the connection hands them over.
    rudpVoiceRecord record = {};
    fragment.playerIndex = 5;
    fragment.sequence = 3;
    // The receiver interface takes transport records, so the fragment is packed into one and the
    // controller has to unpack it again. Index 5 and the new sequence 3 in the log show that both
    // fields came through.
    ngVoiceFragment_ToRecord(fragment, record);
    twLogCapture capture;
    m_voice->BeginReceiveVoice();
    m_voice->ReceiveVoice(0, record);
    m_voice->EndReceiveVoice();
    EXPECT_NE(capture.Text().find("playerIndex=[5] voiceFragmentSequence=[3]"), std::string::npos) << capture.Text();
}

// The talking indicators: a player's fragment shows it talking for half a second of the
// controller's updates (on its own clock); a refused talker, an index past 15 and a player that
// left do not talk; this machine's own player talks only as its local talker does.
TEST_F(VoiceControllerTest, APlayerTalksForHalfASecondAfterItsVoiceArrived)
{
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    for (ngPlayerIndex index : {ngPlayerIndex(5), ngPlayerIndex(6)})
        players.SetPlayer(VoicePlayer(index, 0));
    // Player 2 is this node's own, in local slot 0. No join is reported for it, so it has no local
    // talker that could be talking.
    players.SetPlayer(VoicePlayer(2, 2, 0));
    players.SetLocalPlayer(2, 0);
    m_voice->AttachToLobby();
    for (uint8_t index : {uint8_t(5), uint8_t(6)})
        m_voice->OnPlayerJoined(&index);

    enum Step
    {
        Arrive,
        Wait,
        Refuse,
        Leave
    };
    // The steps build on each other and share one time line. Player 5 is heard at 0 s and player 6
    // at 0.3 s. At 0.55 s player 5 is past its half second, while 6 is only 0.25 s old. Player 5
    // is heard again then, so at 0.85 s its age is 0.3 s and that of 6 is 0.55 s. Player 5 then
    // leaves with time to spare and stops at once.
    const struct
    {
        const char* name;
        Step step;
        uint32_t player;
        double seconds;
        std::vector<uint32_t> talking;
    } steps[] = {
        {"nobody at first", Wait, 0, 0.0, {}},
        {"5 arrives", Arrive, 5, 0.0, {5}},
        {"0.3 s later", Wait, 0, 0.3, {5}},
        {"6 arrives", Arrive, 6, 0.0, {5, 6}},
        {"0.25 s more: 5 is past its half second", Wait, 0, 0.25, {6}},
        {"5 again", Arrive, 5, 0.0, {5, 6}},
        {"0.3 s more", Wait, 0, 0.3, {5}},
        {"6 refused, its fragment arrives", Refuse, 6, 0.0, {5}},
        {"index 31 (past the players)", Arrive, 31, 0.0, {5}},
        {"own player's index arrives", Arrive, 2, 0.0, {5}},
        {"5 leaves", Leave, 5, 0.0, {}},
        {"a long wait", Wait, 0, 5.0, {}},
    };
    ngVoiceFragment fragment;
    fragment.sequence = 16;
    fragment.length = 17;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        switch (s.step)
        {
        case Refuse:
            m_voice->SetTalkPermission(s.player, false);
            // A refusal alone would prove little, so the same step goes on to deliver a fragment
            // from the refused player.
            [[fallthrough]];
        case Arrive:
            fragment.playerIndex = s.player;
            m_voice->OnReceiveVoicePacket(s.player, fragment);
            break;
        case Wait:
            VoiceAdvance(s.seconds);
            // The indicators run on the controller's updates, so moving the clock has to be
            // followed by one before the expected list is compared.
            m_voice->Update();
            break;
        case Leave:
        {
            uint8_t index = uint8_t(s.player);
            m_voice->OnPlayerLeft(&index);
            break;
        }
        }
        std::vector<uint32_t> talking;
        // Goes past the last player index, 15, so that out-of-range answers are tested too.
        // Indices are gathered in rising order, which is how the table lists them.
        for (uint32_t index = 0; index < 20; ++index)
            if (m_voice->IsPlayerTalking(index))
                talking.push_back(index);
        EXPECT_EQ(talking, s.talking);
    }
}

TEST_F(VoiceControllerTest, TalkerMessagesAreNumberedAndDroppedOnceLogged)
{
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    const ngDataChunk* prototypes[] = {&ngMessage_VoiceTalker::s_prototype, &ngMessage_VoiceTalkerRequest::s_prototype};
    for (const ngDataChunk* prototype : prototypes)
    {
        SCOPED_TRACE(prototype->GetType()->GetName());
        EXPECT_TRUE(registrar->IsRegistered(*prototype));
        // The lookup must return the very prototype object, not merely one of the same type.
        EXPECT_EQ(registrar->FindPrototype(prototype->GetType()), prototype);
    }
    EXPECT_STREQ(ngMessage_VoiceTalker::s_prototype.GetType()->GetName(), "ngMessage_VoiceTalker");
    EXPECT_STREQ(ngMessage_VoiceTalkerRequest::s_prototype.GetType()->GetName(), "ngMessage_VoiceTalkerRequest");
    // The later name in byte order has the lower id.
    EXPECT_LT(ngMessage_VoiceTalkerRequest::s_prototype.m_typeId, ngMessage_VoiceTalker::s_prototype.m_typeId);

    // One field of maximum 16, initially 16.
    ngMessage_VoiceTalker talker;
    EXPECT_EQ(talker.m_playerIndex, ngInvalidId);
    talker.m_playerIndex = 7;
    // Each recorded value is paired with its maximum: player 7 out of 16.
    EXPECT_EQ(ngtest::Record(talker), (std::vector<ngWireValue>{{7, 16}}));
    ngMessage_VoiceTalkerRequest request;
    // The maximum itself, 16, is a legal value on the wire and is stored unchanged, so the initial
    // value can be sent.
    EXPECT_FALSE(ngtest::Refuses(request, {{16, 0}}));
    EXPECT_EQ(request.m_playerIndex, 16);

    // A peer repeating them fills no log: one line per class per session.
    {
        twLogCapture capture;
        // A hundred messages arrive in all and each is refused, but only the first of each class
        // leaves a line.
        for (int i = 0; i < 50; ++i)
        {
            EXPECT_FALSE(talker.OnReceive(0));
            EXPECT_FALSE(request.OnReceive(0));
        }
        EXPECT_EQ(CountOf(capture.Text(), "Dropping a received ngMessage_VoiceTalker:"), 1) << capture.Text();
        EXPECT_EQ(CountOf(capture.Text(), "Dropping a received ngMessage_VoiceTalkerRequest:"), 1) << capture.Text();
    }
    m_system->SetActiveLobby(nullptr);
    m_system->Shutdown();
    // The same `talker` object logs once more after the restart, so the limit belongs to the
    // session and not to the message object.
    m_system->Start(16, 15);
    {
        twLogCapture capture;
        EXPECT_FALSE(talker.OnReceive(0));
        EXPECT_FALSE(talker.OnReceive(0));
        EXPECT_EQ(CountOf(capture.Text(), "Dropping a received ngMessage_VoiceTalker:"), 1) << capture.Text();
    }
}

TEST_F(VoiceControllerTest, VoiceListsNameOnlyTheSendersPlayers)
{
    // Node 2 here; connection 0 leads to node 0 (the host), whose player is 1; player 4 is node 1's.
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    players.SetPlayer(VoicePlayer(1, 0));
    players.SetPlayer(VoicePlayer(4, 1));
    // `player` is 64 bits wide for the last case: 0x100000001 cut to 32 bits, or to a byte, is 1,
    // the sender's own player, so a check made after narrowing would wrongly accept it.
    const struct
    {
        const char* name;
        uint64_t player;
        bool accepted;
    } cases[] = {
        {"the sender's player", 1, true},
        {"another node's player", 4, false},
        {"a free index", 3, false},
        {"index 16", 16, false},
        {"index 255", 255, false},
        {"a 64-bit id", 0x100000001ull, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t before = m_voice->GetListsReceived();
        ngMessage_TalkerList talkers;
        talkers.m_talkerCount = 2;
        // The first entry is the sender's own player in every case, so a single bad entry must be
        // enough to refuse the whole list.
        talkers.m_talkers[0] = 1;
        talkers.m_talkers[1] = c.player;
        ngMessage_MuteListChange mutes;
        mutes.m_listCount = 1;
        // The owner is one byte wide. The clamp only keeps the conversion in range: for a larger
        // id this message and the microphone one are built but not delivered.
        mutes.m_lists[0].m_owner = uint8_t(c.player > 255 ? 255 : c.player);
        ngMessage_MicrophoneChangeList microphones;
        microphones.m_changeCount = 1;
        microphones.m_changes[0][0] = uint8_t(c.player > 255 ? 255 : c.player);
        microphones.m_changes[0][1] = 1;
        EXPECT_EQ(talkers.OnReceive(0), c.accepted);
        if (c.player <= 255)
        {
            EXPECT_EQ(mutes.OnReceive(0), c.accepted);
            EXPECT_EQ(microphones.OnReceive(0), c.accepted);
        }
        // An accepted case delivers one list of each of the three kinds. The counter runs on
        // through the cases, hence the difference from `before`.
        const int32_t delivered = c.accepted ? 3 : 0;
        EXPECT_EQ(m_voice->GetListsReceived() - before, delivered);
    }
    // A connection that is not in the list refuses every named player.
    ngMessage_MicrophoneChangeList microphones;
    microphones.m_changeCount = 1;
    microphones.m_changes[0][0] = 1;
    // Player 1 is accepted on connection 0, so it is the unknown connection that causes the
    // refusal here.
    EXPECT_FALSE(microphones.OnReceive(200));
}
