// Push-to-talk over the network system's voice controller, on the host of a small mesh with a held
// voice clock: the microphone by team size, silence and presses, the talk permissions by game
// state and team, the game end's forced microphone, and every way it has nothing to act on.

#include "AI_NetworkFixture.h"
#include "Network/NG_Properties.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Utility/CR_Time.h"

namespace
{
uint64_t s_pttTicks = 0;
uint64_t PttClock()
{
    return s_pttTicks;
}
void PttAdvance(double seconds)
{
    s_pttTicks += uint64_t(seconds * double(crTime_GetFrequency()));
}

class aiNetworkPushToTalkTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        ngVoiceController_SetClock(&PttClock);
    }
    void TearDown() override
    {
        aiNetworkFixture::TearDown();
        ngVoiceController_SetClock(nullptr);
    }
    // The host's mesh (players 0..2, 0 local) with `extra` more players on node 1, every one in a
    // controller slot, all on team 1 in the game until set otherwise.
    void VoiceMesh(bool voice, int32_t extra)
    {
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->voice = voice;
        m_mesh->registerProperties = [](ngPropertyManager& manager) {
            manager.AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer));
            manager.AddPlayerProperty(ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
        };
        m_mesh->Build(true);
        aiNetwork_SetHost(true);
        m_mesh->AddPlayers(true);
        ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
        for (int32_t i = 0; i < extra; ++i)
            players.AddPlayer(ngPlayer::NoLocalIndex, 200 + uint64_t(i), 1, "extra" + std::to_string(i));
        aiNetworkController::CreateInstance();
        for (uint32_t p = 0; p < players.GetPlayerCount(); ++p)
        {
            Controller().GetSlot(p)->active = true;
            Set(p, 1, 2);
        }
    }
    void Set(uint32_t player, int32_t team, int32_t inGame)
    {
        ngPlayer& record = *m_mesh->system->GetPlayerManager()->GetPlayer(player);
        record.m_properties.FindValue("Team")->SetFromInt(team);
        record.m_properties.FindValue("InGameState")->SetFromInt(inGame);
    }
    ngVoiceController* Voice() { return m_mesh->system->GetVoice(); }
    int32_t Logged(const char* text) { return twCountOf(m_capture.Text(), text); }
};
}  // namespace

TEST_F(aiNetworkPushToTalkTest, MicrophoneByTeamSizeSilenceAndPresses)
{
    const char* hot = "PTT: less than 4 players on team, mic going hot";
    const char* cold = "PTT: user hasn't talked for 1.0 seconds, disabling microphone";
    const char* press = "PTT: enabling microphone on button press";
    const struct
    {
        const char* name;
        int32_t teamPlayers;
        bool openBefore;
        // Seconds of silence, then whether a press comes, then seconds more before the update.
        double silence;
        bool pressed;
        double after;
        bool openAfter;
        int32_t hotLines, coldLines, pressLines;
    } cases[] = {
        {"4 players, closed: forced open", 4, false, 0.0, false, 0.0, true, 1, 0, 0},
        {"4 players, open and silent: stays open", 4, true, 5.0, false, 0.0, true, 0, 0, 0},
        {"5 players, 0.5 s silent: stays open", 5, true, 0.5, false, 0.0, true, 0, 0, 0},
        {"5 players, 1.5 s silent: closes", 5, true, 1.5, false, 0.0, false, 0, 1, 0},
        {"5 players, closed: stays closed", 5, false, 3.0, false, 0.0, false, 0, 0, 0},
        {"5 players, closed, press: opens", 5, false, 3.0, true, 0.0, true, 0, 0, 1},
        {"5 players, press at 0.9 s restarts the limit", 5, true, 0.9, true, 0.9, true, 0, 0, 0},
        {"5 players, no press: 1.8 s closes", 5, true, 0.9, false, 0.9, false, 0, 1, 0},
        {"3 players of 6 on the team", 3, false, 0.0, false, 0.0, true, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        VoiceMesh(true, 3);
        // Players 0..5: the first teamPlayers on team 1 in the game, the rest on team 2.
        for (uint32_t p = uint32_t(c.teamPlayers); p < 6; ++p)
            Set(p, 2, 2);
        ASSERT_EQ(aiNetwork_CountTeamPlayersInGame(1), c.teamPlayers);
        ngVoiceController& voice = *Voice();
        voice.SetMicrophoneEnabled(c.openBefore);
        m_capture.Take();
        PttAdvance(c.silence);
        if (c.pressed)
            aiNetwork_OnPushToTalkPressed();
        PttAdvance(c.after);
        aiNetwork_UpdatePushToTalk();
        EXPECT_EQ(voice.IsMicrophoneEnabled(), c.openAfter);
        EXPECT_EQ(Logged(hot), c.hotLines) << m_capture.Text();
        EXPECT_EQ(Logged(cold), c.coldLines);
        EXPECT_EQ(Logged(press), c.pressLines);
        EXPECT_EQ(aiNetwork_IsLargeTeam(), c.teamPlayers > 4);
    }
    // The update every frame keeps a small team's microphone open however long it is silent.
    Set(4, 2, 2);
    Set(5, 2, 2);
    Voice()->SetMicrophoneEnabled(false);
    for (int frame = 0; frame < 5; ++frame)
    {
        PttAdvance(2.0);
        aiNetwork_UpdatePushToTalk();
        EXPECT_TRUE(Voice()->IsMicrophoneEnabled()) << frame;
    }
}

TEST_F(aiNetworkPushToTalkTest, TalkPermissionsFollowGameStateAndTeam)
{
    const struct
    {
        const char* name;
        int32_t localState, remoteState;
        bool sameTeam;
        bool allowed;
    } cases[] = {
        {"local 0, remote 2", 0, 2, true, false},
        {"both 0", 0, 0, false, true},
        {"local 2, remote 1, same team", 2, 1, true, true},
        {"local 2, remote 1, other team", 2, 1, false, false},
        {"local 2, remote 0, same team", 2, 0, true, false},
        {"local 3, remote 2, other team", 3, 2, false, true},
        {"local 1, remote 0", 1, 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        VoiceMesh(true, 0);
        Set(0, 1, c.localState);
        Set(1, c.sameTeam ? 1 : 2, c.remoteState);
        aiNetwork_UpdatePushToTalk();
        ngVoiceController& voice = *Voice();
        EXPECT_EQ(voice.GetTalkPermission(1), c.allowed);
        EXPECT_TRUE(voice.GetTalkPermission(0)) << "the local player";
        // Indices with no player are left as they were.
        EXPECT_TRUE(voice.GetTalkPermission(9));
    }
}

TEST_F(aiNetworkPushToTalkTest, TheGameEndForcesTheMicrophoneOpenAndAllowsAll)
{
    VoiceMesh(true, 3);
    Set(1, 2, 2);
    aiNetwork_UpdatePushToTalk();
    ngVoiceController& voice = *Voice();
    ASSERT_FALSE(voice.GetTalkPermission(1));
    voice.SetMicrophoneEnabled(false);
    EXPECT_TRUE(aiNetwork_HasTalkedRecently());
    PttAdvance(1.5);
    EXPECT_FALSE(aiNetwork_HasTalkedRecently());
    m_capture.Take();
    aiNetwork_EndGame();
    EXPECT_EQ(Logged("PTT: forcing microphone to be enabled"), 1);
    EXPECT_TRUE(voice.IsMicrophoneEnabled());
    EXPECT_TRUE(aiNetwork_HasTalkedRecently());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(voice.GetTalkPermission(i)) << i;
    // The game end left the local player in state 3: the next match's update applies the rules again.
    aiNetwork_UpdatePushToTalk();
    EXPECT_TRUE(voice.GetTalkPermission(1));
    Set(0, 1, 2);
    aiNetwork_UpdatePushToTalk();
    EXPECT_FALSE(voice.GetTalkPermission(1));
}

TEST_F(aiNetworkPushToTalkTest, NothingToActOn)
{
    // Outside a network game the press and the update do nothing.
    VoiceMesh(true, 3);
    ngVoiceController& voice = *Voice();
    voice.SetMicrophoneEnabled(false);
    Set(1, 2, 2);
    meGameState::GetInstance()->SetNetworkGame(false);
    aiNetwork_OnPushToTalkPressed();
    aiNetwork_UpdatePushToTalk();
    EXPECT_FALSE(voice.IsMicrophoneEnabled());
    EXPECT_TRUE(voice.GetTalkPermission(1));
    EXPECT_FALSE(aiNetwork_IsLargeTeam());
    meGameState::GetInstance()->SetNetworkGame(true);

    // Without a local player in slot 0 the update does nothing, not even the permissions.
    ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
    players.Clear();
    const ngPlayerIndex remote = players.AddPlayer(ngPlayer::NoLocalIndex, 300, 1, "remote");
    ASSERT_NE(remote, ngInvalidId);
    Set(remote, 2, 0);
    ASSERT_EQ(players.GetLocalPlayer(0), nullptr);
    aiNetwork_UpdatePushToTalk();
    EXPECT_FALSE(voice.IsMicrophoneEnabled());
    EXPECT_TRUE(voice.GetTalkPermission(remote));
    EXPECT_FALSE(aiNetwork_IsLargeTeam());

    // A network system made with voice off has no controller: nothing happens, nothing fails.
    TearDown();
    SetUp();
    VoiceMesh(false, 3);
    EXPECT_EQ(Voice(), nullptr);
    aiNetwork_OnPushToTalkPressed();
    aiNetwork_UpdatePushToTalk();
    aiNetwork_ForceMicrophoneOn();
    EXPECT_FALSE(aiNetwork_HasTalkedRecently());
    m_mesh.reset();
    aiNetwork_OnPushToTalkPressed();
    aiNetwork_UpdatePushToTalk();
    aiNetwork_ForceMicrophoneOn();
    EXPECT_FALSE(aiNetwork_HasTalkedRecently());
}
