// The sound script functions as scripts call them: voice-over and music calls trace their line on
// "audio" and reach the speech and music managers, nothing at all happens while the game's sound
// is off, placed sounds and ship alarms, and controller rumble.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>


#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI_MissionTestSupport.h"
#include "AI_RouteTestSupport.h"
#include "AI_ScriptedMissionTestSupport.h"
#include "AI_ScriptFunctionsTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_NullDevice.h"
#include "Input/RMB_Rumbler.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"
#include "../../../Sound/SO_TestSupport.h"

namespace
{
// Music records (one definition each) in "Global/Sound/Music/precombat", where the music manager
// finds them; scripts name them "precombat/<name>". Removed again at the end.
class MusicRecords
{
public:
    MusicRecords()
    {
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        dbFolder* folder = root->CreateFolderPath("Global/Sound/Music/precombat");
        for (const char* name : {"theme", "second", "third", "battle", "calm", "victory", "menace", "after", "before"})
        {
            auto* track = new SNV::SoundProperties();
            track->SetName(name);
            track->Definitions.push_back(crString(name));
            folder->AddObject(track, false);
        }
        m_folder = root->FindFolder("Global/Sound");
        m_music = m_folder->FindSubFolder("Music");
    }
    ~MusicRecords() { dbDeleteNamedObject(&m_music); }
    MusicRecords(const MusicRecords&) = delete;
    MusicRecords& operator=(const MusicRecords&) = delete;

private:
    dbFolder* m_folder = nullptr;
    dbFolder* m_music = nullptr;
};

// Entities: 0 a ship, 1 an AI aircraft (placement ids 0 and 1); the speech, music and placement
// managers; the log's trace option "audio" on.
class SoundScriptFunctions : public ScriptFunctionsTest
{
protected:
    void SetUp() override
    {
        ScriptFunctionsTest::SetUp();
        m_environment.reset();
        m_environment = std::make_unique<twScopedEnvironment>(std::vector<std::string>{"tests", "-serve", "-audio"});
        auto ship = std::make_unique<aiShipEntity>();
        ship->type = aiEntityType_Ship;
        ship->entityID = 0;
        ship->m_placementID = 0;
        ship->SetStatus(aiPlacementStatus_Active);
        m_entities.push_back(std::move(ship));
        Add({aiEntityType_ComplexAIAircraft});
        Build();
        m_music.emplace();
        soSpeechManager::CreateInstance();
        soMusicManager::CreateInstance();
        soPlacementManager::CreateInstance();
        soShipEffects::Reset();
        soAudio_ClearTraceLines();
    }
    void TearDown() override
    {
        soPlacementManager::DestroyInstance();
        soMusicManager::DestroyInstance();
        soSpeechManager::DestroyInstance();
        m_music.reset();
        soShipEffects::Reset();
        soAudio_ClearTraceLines();
        ScriptFunctionsTest::TearDown();
    }

    static soSpeechManager& Speech() { return *soSpeechManager::GetInstance(); }
    static soMusicManager& Music() { return *soMusicManager::GetInstance(); }
    // The name of the entry's track; "" for none.
    static std::string TrackOf(int32_t entry)
    {
        const SNV::SoundProperties* track = Music().GetEntryTrack(entry);
        return track != nullptr ? track->GetName() : "";
    }
    static std::string CurrentTrack() { return TrackOf(Music().GetCurrentEntry()); }

    std::optional<MusicRecords> m_music;
};

// The family: every row with its argument kinds, under the binding rules.
TEST_F(SoundScriptFunctions, EveryRowKeepsTheBindingRules)
{
    const ScriptFunctionRow rows[] = {
        {"VO_Play", "s"},          {"VO_PlayBanter", "s"},     {"VO_PlayAfterDelay", "si"},
        {"VO_Cache", "s"},         {"VO_AddToGroup", "ss"},    {"VO_PlayFromGroup", "s"},
        {"VO_CacheGroup", "s"},    {"VO_StopAll", ""},         {"VO_ClearQueue", ""},
        {"VO_IsQueueEmpty", ""},   {"VO_QueueEmptyEvent", "s"}, {"MU_Play", "s"},
        {"MU_Queue", "s"},         {"MU_Cycle", "s"},          {"MU_Stop", ""},
        {"MU_ClearQuedTracks", ""}, {"SO_PlayPlacement", "i"},  {"SO_StopPlacement", "i"},
        {"SO_Ship_SetAlarmEnabled", "ib"}, {"Rumble_SetPaused", "b"}, {"Rumble_PlayEffect", "s"},
        {"Rumble_StopAllEffects", ""},
    };
    EXPECT_EQ(std::size(rows), aiScriptFunctions_GetSoundFamily().size());
    ExpectBindingRules(aiScriptFamily_Sound, rows, std::size(rows));
    // Nothing of the raised calls reached the managers or the trace.
    EXPECT_TRUE(Speech().IsQueueEmpty());
    EXPECT_EQ(Music().GetCurrentEntry(), -1);
    EXPECT_EQ(soAudio_GetTraceCount(), 0u);
    // A String argument may be a number (its text).
    ASSERT_TRUE(Run("VO_Play(42)"));
    EXPECT_STREQ(Speech().GetQueued(soSpeech_VoiceOver, 0)->name.c_str(), "42");
}

// Each voice-over and music call that goes ahead traces its line on "audio" first (then the
// speech manager's own queue lines); the others trace nothing.
TEST_F(SoundScriptFunctions, EachCallTracesItsLineAndAnswers)
{
    const struct
    {
        const char* call;
        const char* result;
        std::vector<std::string> traces;
    } rows[] = {
        {"VO_Play('vo_intro')", "true",
         {"soSpeechManager: Script call to play VO <vo_intro>.", "VO: vo_intro added to the queue."}},
        {"VO_PlayBanter('banter_1')", "true",
         {"soSpeechManager: Script call to play Banter <banter_1>.",
          "Banter request: Element Count: <0> Is Response: <0> Timer: <0.000000>", "Banter added to queue."}},
        {"VO_PlayAfterDelay('vo_late', 3.9)", "true",
         {"soSpeechManager: Script call to play VO <vo_late> with delay <3>.", "VO: vo_late added to the queue."}},
        {"VO_Cache('vo_intro')", "true", {}},
        {"VO_Cache('vo_intro')", "false", {}},
        {"VO_AddToGroup('chatter', 'c1')", "true", {}},
        {"VO_PlayFromGroup('chatter')", "true", {"VO: c1 added to the queue."}},
        {"VO_PlayFromGroup('nobody')", "false", {}},
        {"VO_CacheGroup('chatter')", "false", {}},
        {"VO_IsQueueEmpty()", "false", {}},
        {"VO_QueueEmptyEvent('AllSaid')", "true", {"soSpeechManager: Script call set queue empty event <AllSaid>."}},
        {"VO_ClearQueue()", "true",
         {"soSpeechManager: Script call to clear VO queue.", "VO: vo_intro removed from the queue.",
          "VO: vo_late removed from the queue.", "VO: c1 removed from the queue.", "VO Queue has now been emptied."}},
        {"VO_IsQueueEmpty()", "true", {}},
        {"VO_ClearQueue()", "true", {"soSpeechManager: Script call to clear VO queue."}},
        {"VO_StopAll()", "true",
         {"soSpeechManager: Script call to stop VO playback.", "Banter: banter_1 removed from the queue.",
          "Banter Queue has now been emptied."}},
        {"MU_Queue('precombat/second')", "false", {"soMusicManager: Script call to queue track <precombat/second>."}},
        {"MU_Play('precombat/theme')", "true", {"soMusicManager: Script call to play track <precombat/theme>."}},
        {"MU_Queue('precombat/second')", "true", {"soMusicManager: Script call to queue track <precombat/second>."}},
        {"MU_Cycle('precombat/third')", "true", {"soMusicManager: Script call to cycle track <precombat/third>."}},
        {"MU_Stop()", "true", {"soMusicManager: Script call to stop current track."}},
        {"MU_Stop()", "false", {"soMusicManager: Script call to stop current track."}},
        {"MU_ClearQuedTracks()", "", {"soMusicManager: Script call to stop all tracks."}},
    };
    for (const auto& row : rows)
    {
        soAudio_ClearTraceLines();
        twLogCapture log;
        EXPECT_EQ(Eval(row.call), row.result) << row.call;
        EXPECT_EQ(soAudio_GetTraceLines(), row.traces) << row.call;
        for (const std::string& trace : row.traces)
            EXPECT_NE(log.Text().find(trace), std::string::npos) << row.call << ": " << log.Text();
    }
}

// Sound off for the run: the voice-over functions answer false (VO_IsQueueEmpty true), the
// music functions true, the managers are not asked and nothing is traced.
TEST_F(SoundScriptFunctions, SoundOffAnswersDefaultsAndTracesNothing)
{
    ASSERT_TRUE(Run("VO_Play('before') MU_Play('precombat/before')"));
    ASSERT_TRUE(Speech().SetQueueEmptyEvent("Kept"));
    meGameState::GetInstance()->SetSoundEnabled(false);
    soAudio_ClearTraceLines();
    const struct
    {
        const char* call;
        const char* result;
    } rows[] = {
        {"VO_Play('x')", "false"},          {"VO_PlayBanter('x')", "false"},   {"VO_PlayAfterDelay('x', 1)", "false"},
        {"VO_Cache('x')", "false"},         {"VO_AddToGroup('g', 'x')", "false"}, {"VO_PlayFromGroup('g')", "false"},
        {"VO_CacheGroup('g')", "false"},    {"VO_StopAll()", "false"},         {"VO_ClearQueue()", "false"},
        {"VO_IsQueueEmpty()", "true"},      {"VO_QueueEmptyEvent('e')", "false"},
        {"MU_Play('x')", "true"},           {"MU_Queue('x')", "true"},         {"MU_Cycle('x')", "true"},
        {"MU_Stop()", "true"},              {"MU_ClearQuedTracks()", ""},
        {"SO_Ship_SetAlarmEnabled(0, true)", ""},
    };
    twLogCapture log;
    for (const auto& row : rows)
        EXPECT_EQ(Eval(row.call), row.result) << row.call;
    EXPECT_EQ(soAudio_GetTraceCount(), 0u);
    EXPECT_EQ(log.Text().find("Script call"), std::string::npos) << log.Text();
    // Nothing reached the managers.
    ASSERT_EQ(Speech().GetQueueCount(soSpeech_VoiceOver), 1);
    EXPECT_STREQ(Speech().GetQueued(soSpeech_VoiceOver, 0)->name.c_str(), "before");
    EXPECT_STREQ(Speech().GetQueueEmptyEvent(), "Kept");
    EXPECT_FALSE(Speech().IsCached("x"));
    EXPECT_EQ(Speech().GetStopAllCount(), 0u);
    EXPECT_EQ(CurrentTrack(), "before");
    EXPECT_EQ(Music().GetCount(), 1u);
    EXPECT_FALSE(soShipEffects::IsAlarmEnabled(0));
}

// Scripted lines go to the VO or the banter queue with their delays; a group's line is picked at
// random and queued unscripted; caching a group is refused beyond the cache's ten streams (and
// always answers false); the seventeenth VO is refused with the queue's limit.
TEST_F(SoundScriptFunctions, VoiceOverReachesTheSpeechQueues)
{
    ASSERT_TRUE(Run("VO_Play('vo_a') VO_PlayBanter('b_a') VO_PlayAfterDelay('vo_b', 5)"
                    "VO_AddToGroup('g', 'g1') VO_AddToGroup('g', 'g2') VO_PlayFromGroup('g') VO_PlayFromGroup('g')"));
    ASSERT_EQ(Speech().GetQueueCount(soSpeech_VoiceOver), 4);
    ASSERT_EQ(Speech().GetQueueCount(soSpeech_Banter), 1);
    EXPECT_STREQ(Speech().GetQueued(soSpeech_Banter, 0)->name.c_str(), "b_a");
    const struct
    {
        const char* name;
        float delay;
        uint8_t scripted;
    } expected[] = {{"vo_a", 0.0f, 1}, {"vo_b", 5.0f, 1}};
    for (int32_t i = 0; i < 2; ++i)
    {
        const soSpeechElement* line = Speech().GetQueued(soSpeech_VoiceOver, i);
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->name.c_str(), expected[i].name) << i;
        EXPECT_FLOAT_EQ(line->delay, expected[i].delay) << i;
        EXPECT_EQ(line->scripted, expected[i].scripted) << i;
    }
    for (int32_t i = 2; i < 4; ++i)
    {
        const std::string name = Speech().GetQueued(soSpeech_VoiceOver, i)->name.c_str();
        EXPECT_TRUE(name == "g1" || name == "g2") << name;
        EXPECT_EQ(Speech().GetQueued(soSpeech_VoiceOver, i)->scripted, 0);
    }
    EXPECT_EQ(Speech().GetQueued(soSpeech_VoiceOver, 4), nullptr);
    EXPECT_EQ(Eval("VO_CacheGroup('g')"), "false");
    EXPECT_TRUE(Speech().IsGroupCached("g"));
    EXPECT_TRUE(Speech().IsCached("g1") && Speech().IsCached("g2"));
    EXPECT_EQ(Speech().GetCachedStreamCount(), 2u);
    EXPECT_EQ(Eval("VO_CacheGroup('none')"), "false");

    twLogCapture log;
    for (int32_t i = 4; i < soSpeechManager::QueueLength; ++i)
        ASSERT_EQ(Eval("VO_Play('more')"), "true");
    EXPECT_EQ(Eval("VO_Play('seventeenth')"), "false");
    EXPECT_NE(log.Text().find("Couldn't play speech seventeenth. Speech queue limit of 16 items reached"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(Eval("VO_ClearQueue()"), "true");
    EXPECT_EQ(Speech().GetQueueCount(soSpeech_VoiceOver), 0);
    EXPECT_EQ(Eval("VO_IsQueueEmpty()"), "true");
}

// The queue-empty event: set once (a second set warns and keeps the first, a name of 32
// characters is refused), posted once when the VO queue runs empty, clearing included, and then
// forgotten; stopping all empties the queue and posts it too.
TEST_F(SoundScriptFunctions, TheQueueEmptyEventIsPostedOnceWhenTheQueueEmpties)
{
    static std::vector<std::string> fired;
    fired.clear();
    soSpeechManager& speech = Speech();
    speech.SetEventHook([](const char* name) { fired.emplace_back(name); });
    twLogCapture log;
    EXPECT_FALSE(speech.SetQueueEmptyEvent(std::string(32, 'e').c_str()));
    EXPECT_NE(log.Text().find("queue empty event name too long [32 chars]"), std::string::npos) << log.Text();
    ASSERT_TRUE(speech.SetQueueEmptyEvent(std::string(31, 'e').c_str()));
    EXPECT_FALSE(speech.SetQueueEmptyEvent("Second"));
    EXPECT_NE(log.Text().find("tried to set speech queue empty event to 'Second' when it's already set to '" +
                              std::string(31, 'e') + "'"),
              std::string::npos);
    ASSERT_TRUE(speech.QueueLine("one", soSpeech_VoiceOver));
    ASSERT_TRUE(speech.QueueLine("two", soSpeech_VoiceOver));
    ASSERT_TRUE(speech.QueueLine("b", soSpeech_Banter));
    speech.ClearVOQueue();
    EXPECT_EQ(fired, std::vector<std::string>{std::string(31, 'e')});
    EXPECT_STREQ(speech.GetQueueEmptyEvent(), "");
    EXPECT_STREQ(speech.GetLastVOName(), "two");
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), 1);
    speech.ClearVOQueue();
    EXPECT_EQ(fired.size(), 1u);

    ASSERT_TRUE(speech.SetQueueEmptyEvent("AllSaid"));
    ASSERT_TRUE(speech.QueueLine("three", soSpeech_VoiceOver));
    EXPECT_TRUE(speech.StopAll());
    EXPECT_EQ(fired, (std::vector<std::string>{std::string(31, 'e'), "AllSaid"}));
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), 0);
    EXPECT_TRUE(speech.IsQueueEmpty());
}

// Banter: a generic line is refused while the cooldown runs unless it answers the only queued
// line; scripted lines skip the cooldown; the seventeenth banter line is refused with a warning.
TEST_F(SoundScriptFunctions, BanterKeepsItsCooldownAndItsLimit)
{
    soSpeechManager& speech = Speech();
    soSpeechElement line;
    line.name = crString("chatter");
    ASSERT_TRUE(speech.AddSpeech(line, false, true, false));
    // Without the game sound settings the cooldown is 0: lines keep coming.
    EXPECT_FLOAT_EQ(speech.GetBanterCooldown(), 0.0f);
    ASSERT_TRUE(speech.AddSpeech(line, false, true, false));
    speech.StopAll();

    soTestSoundManager sound;
    sound.settings->m_soSpeechManager_BanterCooldownTime = 5.0f;
    ASSERT_TRUE(speech.AddSpeech(line, false, true, false));
    EXPECT_FLOAT_EQ(speech.GetBanterCooldown(), 5.0f);
    EXPECT_FALSE(speech.AddSpeech(line, false, true, false));
    EXPECT_TRUE(speech.AddSpeech(line, false, true, true));
    // Two queued: a response no longer gets in.
    EXPECT_FALSE(speech.AddSpeech(line, false, true, true));
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), 2);
    twLogCapture log;
    for (int32_t i = 2; i < soSpeechManager::QueueLength; ++i)
        ASSERT_TRUE(speech.AddSpeech(line, true, true, false));
    EXPECT_FALSE(speech.AddSpeech(line, true, true, false));
    EXPECT_NE(log.Text().find("Couldn't play speech chatter. Speech queue limit of 16 items reached"), std::string::npos);
    EXPECT_EQ(speech.GetQueueCount(soSpeech_Banter), soSpeechManager::QueueLength);
    speech.StopAll();
}

// Music tracks are database paths under "/global/sound/music/" (the script's name cut to 255
// characters in all) and follow the queue's rules: queueing needs a current track, playing needs
// none, a stop starts the next track and lets the old one end, cycling alternates, and stopping
// all keeps only the current and the ending track.
TEST_F(SoundScriptFunctions, MusicPlaysTracksByDatabasePath)
{
    EXPECT_EQ(Eval("MU_Queue('precombat/calm')"), "false");
    EXPECT_EQ(Music().GetCount(), 0u);
    ASSERT_EQ(Eval("MU_Play('precombat/battle')"), "true");
    EXPECT_EQ(CurrentTrack(), "battle");
    EXPECT_EQ(Eval("MU_Play('precombat/calm')"), "false");
    ASSERT_TRUE(Run("MU_Queue('precombat/calm') MU_Queue('PreCombat/Victory')"));
    ASSERT_EQ(Music().GetCount(), 3u);
    EXPECT_EQ(TrackOf(2), "victory");
    EXPECT_EQ(Eval("MU_Stop()"), "true");
    EXPECT_EQ(CurrentTrack(), "calm");
    EXPECT_EQ(TrackOf(Music().GetEndingEntry()), "battle");
    EXPECT_EQ(Eval("MU_Stop()"), "false");
    EXPECT_EQ(Eval("MU_Cycle('precombat/menace')"), "true");
    ASSERT_NE(Music().GetCycleTrack(), nullptr);
    EXPECT_STREQ(Music().GetCycleTrack()->GetName(), "menace");
    EXPECT_EQ(Eval("MU_Cycle('precombat/after')"), "false");
    // Queueing drops the cycle entry.
    ASSERT_TRUE(Run("MU_Queue('precombat/after')"));
    EXPECT_EQ(Music().GetCycleTrack(), nullptr);
    EXPECT_EQ(Music().GetCount(), 4u);
    ASSERT_TRUE(Run("MU_ClearQuedTracks()"));
    EXPECT_EQ(Music().GetCount(), 2u);
    EXPECT_EQ(CurrentTrack(), "calm");
    EXPECT_EQ(TrackOf(Music().GetEndingEntry()), "battle");

    // An unknown track is reported (its path cut to 255 characters) and plays nothing.
    Music().Reset();
    twLogCapture log;
    EXPECT_EQ(Eval("MU_Play(string.rep('t', 400))"), "true");
    EXPECT_EQ(Music().GetCurrentEntry(), -1);
    EXPECT_NE(log.Text().find("Failed to find music sound properties </global/sound/music/" + std::string(255 - 20, 't') +
                              ">."),
              std::string::npos)
        << log.Text();

    // Without a music manager the calls go ahead (they trace) and answer false.
    soMusicManager::DestroyInstance();
    soAudio_ClearTraceLines();
    EXPECT_EQ(Eval("MU_Play('x')"), "false");
    EXPECT_EQ(soAudio_GetTraceCount(), 1u);
    soMusicManager::CreateInstance();
}

// Scripts switch placements by id through the placement manager: switching one to the state it
// is in, or an unknown id, answers false; without the manager every call answers false.
TEST_F(SoundScriptFunctions, PlacedSoundsSwitchByIdThroughThePlacementManager)
{
    twXmlDocument placements("<Placements><SoundPlacement_Point><PlacementID>900</PlacementID>"
                             "</SoundPlacement_Point></Placements>");
    soPlacementManager::GetInstance()->CreatePlacements(placements.Root());
    const soPlacementManager::soPlacement* placement = soPlacementManager::GetInstance()->GetPlacement(0);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->active, 0);
    EXPECT_EQ(Eval("SO_PlayPlacement(900)"), "true");
    EXPECT_EQ(placement->active, 1);
    EXPECT_EQ(Eval("SO_PlayPlacement(900)"), "false");
    EXPECT_EQ(Eval("SO_PlayPlacement(901)"), "false");
    EXPECT_EQ(Eval("SO_StopPlacement(900)"), "true");
    EXPECT_EQ(placement->active, 0);
    EXPECT_EQ(Eval("SO_StopPlacement(900)"), "false");
    soPlacementManager::DestroyInstance();
    EXPECT_EQ(Eval("SO_PlayPlacement(900)"), "false");
    EXPECT_EQ(Eval("SO_StopPlacement(900)"), "false");
    soPlacementManager::CreateInstance();
}

// A ship's alarm follows the switch; an unknown id and a non-ship each count their own warning.
TEST_F(SoundScriptFunctions, ShipAlarmsAndTheirOwnWarningCounts)
{
    twLogCapture log;
    soEntityEffectsListener* listener = soEntityEffectsListener::CreateInstance();
    auto* handler = dynamic_cast<soShipEffectsHandler*>(listener->AddHandler(soEntityEffectsListener::Store_Ships, 0));
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(Run("SO_Ship_SetAlarmEnabled(0, true)"));
    EXPECT_TRUE(soShipEffects::IsAlarmEnabled(0));
    EXPECT_TRUE(handler->m_alarmEnabled);
    ASSERT_TRUE(Run("SO_Ship_SetAlarmEnabled(0, false)"));
    EXPECT_FALSE(soShipEffects::IsAlarmEnabled(0));
    EXPECT_FALSE(handler->m_alarmEnabled) << "the ship's handler holds its alarm";
    soEntityEffectsListener::DestroyInstance();
    EXPECT_EQ(log.Text().find("SO_Ship_SetAlarmEnabled"), std::string::npos);

    ASSERT_TRUE(Run("SO_Ship_SetAlarmEnabled(77, true) SO_Ship_SetAlarmEnabled(-1, true)"));
    ASSERT_TRUE(Run("SO_Ship_SetAlarmEnabled(1, true)"));
    EXPECT_EQ(soShipEffects::GetWarningCount(soShipEffects::Warning_UnknownEntity), 2);
    EXPECT_EQ(soShipEffects::GetWarningCount(soShipEffects::Warning_NotAShip), 1);
    EXPECT_FALSE(soShipEffects::IsAlarmEnabled(1));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Script SO_Ship_SetAlarmEnabled couldn't find entity with placement id <77>."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Script SO_Ship_SetAlarmEnabled refers to a non-ship entity type."), std::string::npos) << text;
    // A Boolean argument takes only true or false.
    EXPECT_NE(ErrorOf("SO_Ship_SetAlarmEnabled(0, 1)").find("bad argument #2"), std::string::npos);
}

ctlControllerImplementor* MakeNullDevice() { return new ctlControllerImplementor_Null(); }

// Rumble through the input manager's active rumbler: an effect found by name starts at
// intensity 1 and the call answers true only then.
class RumbleScriptFunctions : public ScriptFunctionsTest
{
protected:
    void SetUp() override
    {
        ScriptFunctionsTest::SetUp();
        ctlSignalName_Clear();
        ctl_SetImplementorFactory(&MakeNullDevice);
        meGameState_SetActiveControllerPort(-1);
        dbObjectManager* objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        objects->Clear();
        dbTypeManager::Instance()->ResolveAll();
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
            dbTypeManager::Instance(), objects->GetRootFolder(),
            "<dbFolder name=\"global\"><dbFolder name=\"input\"><dbFolder name=\"rumbleeffects\">"
            "<dbFolder name=\"win32\">"
            "<dbNamedObject name=\"Once\" type=\"rmbRumbleEffect\">"
            "<dbAttribute name=\"CanPlayMultiple\" value=\"false\" /></dbNamedObject>"
            "<dbNamedObject name=\"Many\" type=\"rmbRumbleEffect\" />"
            "</dbFolder></dbFolder></dbFolder></dbFolder>"));
        Build();
    }
    void TearDown() override
    {
        twInputManager::DestroyInstance();
        meGameState_SetActiveControllerPort(-1);
        ctl_SetImplementorFactory(nullptr);
        ctlSignalName_Clear();
        dbObjectManager::Instance()->Clear();
        ScriptFunctionsTest::TearDown();
    }
    rmbRumbler* StartInput()
    {
        twInputManager* input = twInputManager::CreateInstance();
        input->ApplyInputSignals(ctlInputSignals());
        meGameState_SetActiveControllerPort(0);
        return input->GetActiveRumbler();
    }
};

TEST_F(RumbleScriptFunctions, PlayEffectAnswersWhetherItStarted)
{
    // No input manager: nothing starts and nothing breaks.
    EXPECT_EQ(Eval("Rumble_PlayEffect('Many')"), "false");
    ASSERT_TRUE(Run("Rumble_SetPaused(true) Rumble_StopAllEffects()"));

    rmbRumbler* rumbler = StartInput();
    ASSERT_NE(rumbler, nullptr);
    const struct
    {
        const char* call;
        const char* result;
    } rows[] = {
        {"Rumble_PlayEffect('Once')", "true"},
        {"Rumble_PlayEffect('Once')", "false"}, // already playing, may not play twice
        {"Rumble_PlayEffect('Unknown')", "false"},
        {"Rumble_PlayEffect('Many')", "true"},
        {"Rumble_PlayEffect('Many')", "true"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Eval(row.call), row.result) << row.call;
    int32_t active = 0;
    for (const rmbRumblerSlot& slot : rumbler->GetSlots())
        if (slot.active)
        {
            ++active;
            EXPECT_EQ(slot.intensity, 1.0f);
        }
    EXPECT_EQ(active, 3);
    // Every slot busy: the next one does not start.
    for (int32_t i = active; i < twInputManager::kRumbleSlots; ++i)
        ASSERT_EQ(Eval("Rumble_PlayEffect('Many')"), "true");
    EXPECT_EQ(Eval("Rumble_PlayEffect('Many')"), "false");

    ASSERT_TRUE(Run("Rumble_SetPaused(true)"));
    EXPECT_TRUE(rumbler->paused);
    ASSERT_TRUE(Run("Rumble_SetPaused(false) Rumble_StopAllEffects()"));
    EXPECT_FALSE(rumbler->paused);
    for (const rmbRumblerSlot& slot : rumbler->GetSlots())
        EXPECT_FALSE(slot.active);

    // No active controller port: no rumbler is reached.
    meGameState_SetActiveControllerPort(-1);
    EXPECT_EQ(Eval("Rumble_PlayEffect('Many')"), "false");
}

// ---------------------------------------------------------------------------
// The demo test mission's audio scripter (placement 740): its event plays music and a
// voice-over line, read back from the managers.

class SoundScriptMission : public twScriptedMissionFixture
{
protected:
    void SetUp() override
    {
        twScriptedMissionFixture::SetUp();
        // The mission's music folder with its track record as the data lists it.
        m_previousMission = meGameState::GetInstance()->GetMissionName();
        meGameState::GetInstance()->SetMissionName("test_mission");
        m_theme = std::make_unique<SNV::SoundProperties>();
        m_theme->SetName("Theme");
        m_theme->m_mode = SNV::SoundProperties::Mode_2D;
        m_theme->Looped = true;
        m_theme->Definitions.push_back(crString("music"));
        m_themeFolder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("Global/Sound/Music/test_mission");
        m_themeFolder->AddObject(m_theme.get(), false);
        soSpeechManager::CreateInstance();
        soMusicManager::CreateInstance();
        soAudio_ClearTraceLines();
    }
    void TearDown() override
    {
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        soMusicManager::DestroyInstance();
        m_themeFolder->RemoveObject(m_theme.get());
        m_theme.reset();
        meGameState::GetInstance()->SetMissionName(m_previousMission.c_str());
        soSpeechManager::DestroyInstance();
        soAudio_ClearTraceLines();
        twScriptedMissionFixture::TearDown();
    }

    std::string m_previousMission;
    std::unique_ptr<SNV::SoundProperties> m_theme;
    dbFolder* m_themeFolder = nullptr;
};

TEST_F(SoundScriptMission, TheTestMissionPlaysMusicAndAVoiceOverLine)
{
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(StartWithMasterScripts());
    aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    ASSERT_NE(scripts.FindScripter(740), nullptr);
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    EXPECT_EQ(soMusicManager::GetInstance()->GetCurrentEntry(), -1);
    EXPECT_TRUE(soSpeechManager::GetInstance()->IsQueueEmpty());

    // A logged event is handed out at the frame after the next. The mission's music folder lists
    // "test_mission/theme": the play starts it.
    twLogCapture log;
    scripts.LogEvent("PlayTestAudio");
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    EXPECT_NE(soMusicManager::GetInstance()->GetCurrentEntry(), -1);
    EXPECT_EQ(log.Text().find("Failed to find music sound properties"), std::string::npos) << log.Text();
    ASSERT_EQ(soSpeechManager::GetInstance()->GetQueueCount(soSpeech_VoiceOver), 1);
    EXPECT_STREQ(soSpeechManager::GetInstance()->GetQueued(soSpeech_VoiceOver, 0)->name.c_str(), "VO_TEST_BRIEFING");
    EXPECT_EQ(soSpeechManager::GetInstance()->GetQueued(soSpeech_VoiceOver, 0)->scripted, 1);
    EXPECT_EQ(soAudio_GetTraceLines(),
              (std::vector<std::string>{"soMusicManager: Script call to play track <test_mission/theme>.",
                                        "soSpeechManager: Script call to play VO <VO_TEST_BRIEFING>.",
                                        "VO: VO_TEST_BRIEFING added to the queue."}));
    lua_State* state = luaScriptEnvironment::GetInstance()->GetState();
    lua_getglobal(state, "MissionVars");
    ASSERT_TRUE(lua_istable(state, -1));
    lua_getfield(state, -1, "musicStarted");
    EXPECT_TRUE(lua_toboolean(state, -1));
    lua_getfield(state, -2, "voQueued");
    EXPECT_TRUE(lua_toboolean(state, -1));
    lua_pop(state, 3);

    // The queue-empty event a script names reaches the mission's events when the queue empties.
    luaScriptEnvironment& lua = *luaScriptEnvironment::GetInstance();
    ASSERT_TRUE(lua.CallFunction("VO_QueueEmptyEvent", "s", "BriefingDone"));
    const int32_t before = scripts.GetNextEventCount();
    soSpeechManager::GetInstance()->ClearVOQueue();
    ASSERT_EQ(scripts.GetNextEventCount(), before + 1);
    EXPECT_STREQ(scripts.GetNextEvent(before), "BriefingDone");
}
} // namespace

namespace
{
TEST(soSoundManagers, MadeTogetherOnceAndDeletedTogether)
{
    soSound_CreateManagers();
    soSpeechManager* speech = soSpeechManager::GetInstance();
    ASSERT_NE(speech, nullptr);
    ASSERT_NE(soMusicManager::GetInstance(), nullptr);
    ASSERT_NE(soPlacementManager::GetInstance(), nullptr);
    soSound_CreateManagers();
    EXPECT_EQ(soSpeechManager::GetInstance(), speech);
    ASSERT_TRUE(soShipEffects::SetAlarmEnabled(3, true));
    soSound_DestroyManagers();
    EXPECT_EQ(soSpeechManager::GetInstance(), nullptr);
    EXPECT_EQ(soMusicManager::GetInstance(), nullptr);
    EXPECT_EQ(soPlacementManager::GetInstance(), nullptr);
    EXPECT_FALSE(soShipEffects::IsAlarmEnabled(3));
}
} // namespace

namespace
{
// The trace keeps the last lines in order once it wraps, and cuts an overlong line.
TEST(soAudioTrace, KeepsTheLastLinesInOrder)
{
    soAudio_ClearTraceLines();
    const size_t total = soAudio_TraceCapacity + 5;
    for (size_t i = 0; i < total; ++i)
        soAudio_Trace("line %zu", i);
    ASSERT_EQ(soAudio_GetTraceCount(), soAudio_TraceCapacity);
    EXPECT_STREQ(soAudio_GetTraceLine(0), "line 5");
    EXPECT_STREQ(soAudio_GetTraceLine(soAudio_TraceCapacity - 1),
                 ("line " + std::to_string(total - 1)).c_str());
    EXPECT_EQ(soAudio_GetTraceLine(soAudio_TraceCapacity), nullptr);
    soAudio_Trace("%s", std::string(1000, 'x').c_str());
    EXPECT_EQ(std::string(soAudio_GetTraceLine(soAudio_TraceCapacity - 1)).size(), soAudio_TraceLineLength - 1);
    soAudio_ClearTraceLines();
    EXPECT_EQ(soAudio_GetTraceCount(), 0u);
    EXPECT_EQ(soAudio_GetTraceLine(0), nullptr);
}

} // namespace
