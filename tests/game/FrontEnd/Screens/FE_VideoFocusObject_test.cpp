// The video queue and the video screen's choice of video and end command, read from the
// database: visits in turn, the node entering itself again until the queue's last item, the
// defaults of an item, missions that must be completed, "autotest", and the end of a screen whose
// video failed to open.
#include "FrontEnd/Screens/FE_VideoFocusObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_TestSupport.h"
#include "Sound/SNV_SoundProperties.h"
#include "StandardGame/Video/VDP_Video.h"
#include "VE_Encoder.h"
#include "TW_TestSupport.h"
#include "UTL_ObjectFactory.h"

namespace video_screen_test
{
class RecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    void Name(const char* name) { SetName(crString(name)); }
    std::vector<std::string> received;
};

class VideoScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        m_node.Name("trailer");
        dbFolder* queues = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/videoqueues");
        const char* const objects[] = {
            R"(<dbNamedObject name="three" type="muloVideoQueue">
  <dbVector name="Videos" size="3">
    <dbVectorElement><dbAttribute name="FileName" value="one" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="FileName" value="two" /><dbAttribute name="Skippable" value="false" />
      <dbAttribute name="MusicPath" value="music/trailer" /><dbAttribute name="DialoguePath" value="trailer" />
    </dbVectorElement>
    <dbVectorElement><dbAttribute name="FileName" value="three" /><dbAttribute name="IsLocalised" value="true" />
    </dbVectorElement>
  </dbVector>
</dbNamedObject>)",
            R"(<dbNamedObject name="locked" type="muloVideoQueue">
  <dbVector name="Videos" size="1">
    <dbVectorElement><dbAttribute name="FileName" value="secret" />
      <dbVector name="CompletedMissions" size="1"><dbVectorElement value="m1" /></dbVector>
    </dbVectorElement>
  </dbVector>
</dbNamedObject>)",
            R"(<dbNamedObject name="sq072_01" type="muloVideoQueue">
  <dbVector name="Videos" size="2">
    <dbVectorElement><dbAttribute name="FileName" value="a" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="FileName" value="b" /></dbVectorElement>
  </dbVector>
</dbNamedObject>)",
            R"(<dbNamedObject name="empty" type="muloVideoQueue" />)",
        };
        for (const char* object : objects)
            ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), queues, object)) << object;
    }

    void TearDown() override
    {
        m_behaviours.clear();
        fwFlowNode_DispatchSignals();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    muloVideoFocusObjectBehaviour* Screen(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        auto* behaviour = new muloVideoFocusObjectBehaviour();
        behaviour->SetOwner(&m_node);
        for (const auto& attribute : attributes)
            behaviour->SetAttribute(crString(attribute.first), crString(attribute.second));
        m_behaviours.emplace_back(behaviour);
        return behaviour;
    }

    std::vector<std::string> Received()
    {
        fwFlowNode_DispatchSignals();
        std::vector<std::string> received = m_node.received;
        m_node.received.clear();
        return received;
    }

    pmTestFiles m_files;  // the videos' file root: none of their files exists
    RecordingNode m_node;
    std::vector<std::unique_ptr<muloVideoFocusObjectBehaviour>> m_behaviours;
};

// Three items from a node whose end command goes elsewhere: two visits come back to this node,
// the third ends with the node's own command; the fourth plays the first again.
TEST_F(VideoScreenTest, AQueueReentersItsNodeUntilItsLastItem)
{
    muloVideoFocusObjectBehaviour* screen =
        Screen({{"dbPath", "global/videoqueues"}, {"dbObject", "three"}, {"endCommand", "goto:Hangar"}});
    const std::string language = coLocalisedStrings_GetLanguageName().c_str();
    const struct
    {
        std::string video;
        const char* endCommand;
        bool last;
        bool skippable;
    } visits[] = {{"one", "goto:trailer", false, true},
                  {"two", "goto:trailer", false, false},
                  {"three_" + language, "goto:Hangar", true, true},
                  {"one", "goto:trailer", false, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        const muloVideoChoice choice = screen->ChooseVideo();
        EXPECT_EQ(std::string(choice.video.c_str()), visits[i].video) << i;
        EXPECT_EQ(std::string(choice.endCommand.c_str()), visits[i].endCommand) << i;
        EXPECT_EQ(choice.last, visits[i].last) << i;
        EXPECT_EQ(choice.skippable, visits[i].skippable) << i;
        if (i == 1)
        {
            EXPECT_EQ(std::string(choice.music.c_str()), "music/trailer");
            EXPECT_EQ(std::string(choice.dialogue.c_str()), "trailer");
        }
        else
        {
            EXPECT_TRUE(choice.music.empty()) << i;
            EXPECT_TRUE(choice.dialogue.empty()) << i;
        }
        screen->OnStop();  // the node stops: "video" cleared
        EXPECT_TRUE(screen->GetVideo().empty());
    }
}

// The queue's index wraps to the first item after the last; an empty queue gives nothing.
TEST_F(VideoScreenTest, NextItemCycles)
{
    auto* queue = dynamic_cast<muloVideoQueue*>(
        dbObjectManager::Instance()->FindObjectByPath("global/videoqueues/sq072_01"));
    ASSERT_NE(queue, nullptr);
    std::string order;
    for (int32_t i = 0; i < 5; ++i)
        order += queue->NextItem()->FileName.c_str();
    EXPECT_EQ(order, "ababa");
    EXPECT_EQ(queue->GetNextIndex(), 1);
    auto* empty =
        dynamic_cast<muloVideoQueue*>(dbObjectManager::Instance()->FindObjectByPath("global/videoqueues/empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->NextItem(), nullptr);
    EXPECT_EQ(empty->GetNextIndex(), 0);
}

// Without "dbObject" the queue is the current mission's; after the last video of "sq072_01" the
// node goes to the plane select screen, and the node's own command is kept for later visits.
TEST_F(VideoScreenTest, TheLastVideoOfSq072GoesToPlaneSelect)
{
    fwMetaValues::GetInstance()->SetMetaValue("feCurrentMission", "sq072_01");
    muloVideoFocusObjectBehaviour* screen = Screen({{"dbPath", "global/videoqueues"}, {"endCommand", "goto:Map"}});
    EXPECT_EQ(std::string(screen->ChooseVideo().endCommand.c_str()), "goto:trailer");
    screen->OnStop();
    const muloVideoChoice last = screen->ChooseVideo();
    EXPECT_EQ(std::string(last.video.c_str()), "b");
    EXPECT_EQ(std::string(last.endCommand.c_str()), "goto:PlaneSelect");
    EXPECT_EQ(std::string(screen->GetSavedEndCommand().c_str()), "goto:Map");
}

// An item whose missions are not all completed plays nothing: with no "video" the end command
// goes out at once, and no screen is made; completed, it plays. "autotest" posts nothing.
TEST_F(VideoScreenTest, AnItemOfUncompletedMissionsEndsTheVisitAtOnce)
{
    muloVideoFocusObjectBehaviour* screen =
        Screen({{"dbPath", "global/videoqueues"}, {"dbObject", "locked"}, {"endCommand", "goto:Hangar"}});
    screen->OnActivate();
    EXPECT_EQ(screen->GetFocusObject(), nullptr);
    EXPECT_EQ(Received(), std::vector<std::string>{"goto(Hangar)"});
    screen->OnDeactivate();
    {
        twScopedEnvironment autotest({"tarnwing", "-autotest"});
        screen->OnActivate();
        EXPECT_EQ(screen->GetFocusObject(), nullptr);
        EXPECT_TRUE(Received().empty());
        screen->OnDeactivate();
    }
    mePlayerProfileManager::GetInstance()->GetProfile()->SetMissionCompleted("m1", nullptr, 0, 0);
    EXPECT_EQ(std::string(screen->ChooseVideo().video.c_str()), "secret");
}

// "checkCompletion" plays an item only after a completed mission; every deactivation forgets the
// last mission's status, so the next visit plays nothing until a mission completes again.
TEST_F(VideoScreenTest, DeactivationForgetsTheLastMissionStatus)
{
    fwMetaValues::GetInstance()->SetMetaValue("feLastMissionStatus", "Complete");
    muloVideoFocusObjectBehaviour* screen = Screen(
        {{"dbPath", "global/videoqueues"}, {"dbObject", "three"}, {"checkCompletion", "true"}, {"endCommand", "x"}});
    EXPECT_EQ(std::string(screen->ChooseVideo().video.c_str()), "one");
    screen->OnDeactivate();
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("feLastMissionStatus"), "");
    EXPECT_EQ(std::string(screen->ChooseVideo().video.c_str()), "one") << "the video attribute stays until the stop";
    screen->OnStop();
    EXPECT_TRUE(screen->ChooseVideo().video.empty());
}

// A video that cannot be opened counts as finished: the screen posts its end command every frame
// until the flow takes it away (never under "autotest"); its path is below "videos".
TEST_F(VideoScreenTest, AScreenWhoseVideoFailsEndsAtOnce)
{
    muloVideoChoice choice;
    choice.video = crString("missing");
    choice.endCommand = crString("goto:Hangar");
    twLogCapture log;
    // A mixer handed over earlier and shut since is never given to the new video.
    int stale = 0;
    vdpVideo_SetMixer(reinterpret_cast<SNV::Mixer::System*>(&stale));
    muloVideoFocusObject screen(&m_node, choice, "", 1280.0f, 720.0f, false);
    EXPECT_EQ(vdpVideo_GetMixer(), nullptr) << "the sound system is not started";
    EXPECT_EQ(std::string(screen.GetVideoPath()), "videos\\missing");
    EXPECT_EQ(twCountOf(log.Text(), "'VFW_E_NOT_FOUND' error when trying to load video 'videos\\missing'.\n"), 1);
    ASSERT_NE(screen.GetVideo(), nullptr);
    EXPECT_TRUE(screen.GetVideo()->IsFinished());
    screen.UpdateScreen();
    screen.UpdateScreen();
    EXPECT_EQ(Received(), (std::vector<std::string>{"goto(Hangar)", "goto(Hangar)"}));
    twScopedEnvironment autotest({"tarnwing", "-autotest"});
    screen.UpdateScreen();
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(screen.GetEndCommandsPosted(), 3u);
}

// A video's music and dialogue through the sound's hooks, as streams that say when they start.
struct FakeVideoStream
{
    SNV::SoundProperties* properties;
    void (*notify)(void*);
    void* user;
    bool paused = true;
    bool playing = true;
    uint32_t positionMs = 0;
    bool released = false;
};
std::vector<std::unique_ptr<FakeVideoStream>>* s_videoStreams = nullptr;
SNV::SoundProperties* s_videoDialogueRecord = nullptr;

const muloVideoSoundHooks kVideoSound = {
    [](const char* path) -> SNV::SoundProperties* {
        return std::string(path) == "global/sound/dialogue/english/trailer" ? s_videoDialogueRecord : nullptr;
    },
    [](SNV::SoundProperties* properties, void (*notify)(void*), void* user) -> void* {
        s_videoStreams->push_back(std::make_unique<FakeVideoStream>(FakeVideoStream{properties, notify, user}));
        return s_videoStreams->back().get();
    },
    [](void* stream, bool paused) { static_cast<FakeVideoStream*>(stream)->paused = paused; },
    [](void* stream, uint32_t* milliseconds) {
        auto* fake = static_cast<FakeVideoStream*>(stream);
        *milliseconds = fake->positionMs;
        return fake->playing;
    },
    [](void* stream) { static_cast<FakeVideoStream*>(stream)->released = true; }};

// The music and dialogue: made paused at the screen's construction, the screen frozen until both
// have said they started, both unpaused with the first picture; the subtitles follow the
// dialogue's position, and the video is over only once the dialogue has stopped too.
TEST_F(VideoScreenTest, MusicAndDialogueStartWithTheFirstPictureAndTheDialogueTimesTheSubtitles)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    twScopedTempDir scratch;
    veVideoSpec spec;
    spec.frames = 10;
    std::string error;
    ASSERT_TRUE(veEncoder_WriteVideo((scratch.Path() + "/clip.wmv").c_str(), spec, veTestPattern, &error)) << error;
    m_files.Write("videos/clip.wmv", twReadFile(scratch.Path() + "/clip.wmv"));
    auto* music = new SNV::SoundProperties();
    music->SetName("trailer");
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/sound/music")->AddObject(music, false);
    SNV::SoundProperties dialogueRecord;
    s_videoDialogueRecord = &dialogueRecord;
    std::vector<std::unique_ptr<FakeVideoStream>> streams;
    s_videoStreams = &streams;
    muloVideoFocusObject_SetSoundHooks(&kVideoSound);
    meGameState::GetInstance()->SetSoundEnabled(true);
    auto* subtitles = new muloSubtitlePlayer();
    subtitles->SetName("clip");
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/subtitles/video")->AddObject(subtitles, false);

    muloVideoChoice choice;
    choice.video = crString("clip");
    choice.music = crString("music/trailer");
    choice.dialogue = crString("trailer");
    choice.endCommand = crString("goto:Hangar");
    {
        muloVideoFocusObject screen(&m_node, choice, "", 64.0f, 36.0f, false);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0]->properties, music);
        EXPECT_EQ(streams[1]->properties, &dialogueRecord);
        EXPECT_TRUE(streams[0]->paused && streams[1]->paused);
        EXPECT_FALSE(screen.IsMusicReady() || screen.IsDialogueReady());
        // Frozen while a stream has not said it started: the video is not even looked at.
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i)
            {
                screen.RunFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        frames(30);
        EXPECT_EQ(screen.GetVideo()->GetTexture(), nullptr);
        streams[0]->notify(streams[0]->user);
        frames(30);
        EXPECT_EQ(screen.GetVideo()->GetTexture(), nullptr);
        streams[1]->notify(streams[1]->user);
        ASSERT_TRUE(screen.IsMusicReady() && screen.IsDialogueReady());
        // The first picture unpauses both; until then they wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen.GetVideo()->GetTexture() == nullptr && std::chrono::steady_clock::now() < deadline)
        {
            EXPECT_TRUE(streams[0]->paused && streams[1]->paused);
            frames(1);
        }
        ASSERT_NE(screen.GetVideo()->GetTexture(), nullptr);
        frames(1);
        EXPECT_FALSE(streams[0]->paused || streams[1]->paused);
        // The subtitles move by what the dialogue moved since the frame before, never backwards
        // (0.1 + 0.25 + 0 + 0.6 s).
        const float clock = subtitles->GetClock();
        for (uint32_t ms : {100u, 350u, 300u, 900u})
        {
            streams[1]->positionMs = ms;
            frames(1);
        }
        EXPECT_NEAR(subtitles->GetClock() - clock, 0.95f, 1e-4f);
        EXPECT_NEAR(screen.GetLastDialoguePosition(), 0.9f, 1e-4f);
        // The picture ends first: the screen waits for the dialogue.
        while (!screen.GetVideo()->IsFinished() && std::chrono::steady_clock::now() < deadline)
            frames(1);
        ASSERT_TRUE(screen.GetVideo()->IsFinished());
        frames(3);
        EXPECT_TRUE(Received().empty()) << "ended while the dialogue still spoke";
        streams[1]->playing = false;
        frames(2);
        EXPECT_EQ(Received(), (std::vector<std::string>{"goto(Hangar)"}));
    }
    EXPECT_TRUE(streams[0]->released && streams[1]->released);

    // Records that are not there: warned, and the video plays without them.
    streams.clear();
    choice.music = crString("music/none");
    choice.dialogue = crString("none");
    twLogCapture log;
    {
        muloVideoFocusObject screen(&m_node, choice, "", 64.0f, 36.0f, false);
        EXPECT_TRUE(streams.empty());
        EXPECT_TRUE(screen.IsMusicReady() && screen.IsDialogueReady());
    }
    EXPECT_NE(log.Text().find("Failed to find database entry for <global/sound/music/none> mission trailer music."),
              std::string::npos);
    EXPECT_NE(log.Text().find(
                  "Failed to find database entry for <global/sound/dialogue/english/none> mission trailer dialogue."),
              std::string::npos);
    muloVideoFocusObject_SetSoundHooks(nullptr);
    s_videoStreams = nullptr;
    s_videoDialogueRecord = nullptr;
}

int32_t s_cacheStatus = 0;  // of every cached screen: 0 loading, 1 cached

const muloQuillaneSystemServices kCachingServices = {
    [](const char*, uint8_t) -> uint32_t { return 1; },
    [](const char*) -> int32_t { return s_cacheStatus; },
    [](const char*) { return false; },
    [](const char*) {},
    [] {},
    [](const char*) -> uint32_t { return 0; },
    [] { return 0.0; },
    [] { return true; }};

// Activate skips on a press; with waitForCaching only once every screen asked to be cached is.
TEST_F(VideoScreenTest, ActivateSkipsOnAPressOnceTheCachedScreensAreReady)
{
    muloQuillaneSystem_SetServices(&kCachingServices);
    muloQuillaneSystem_CacheScreen("frontend/planeselect.qla");
    muloVideoChoice choice;
    choice.video = crString("missing");
    ctlInputData release;
    release.change = -1.0f;
    ctlInputData press;
    press.change = 1.0f;
    const struct
    {
        bool wait;
        int32_t status;
        bool skips;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases)
    {
        s_cacheStatus = c.status;
        muloVideoFocusObject screen(&m_node, choice, "", 1280.0f, 720.0f, c.wait);
        EXPECT_FALSE(muloVideoFocusObject::IsSkipRequested());
        EXPECT_TRUE(screen.OnSkip(release));
        EXPECT_FALSE(muloVideoFocusObject::IsSkipRequested());
        EXPECT_TRUE(screen.OnSkip(press)) << "handled, skipped or not";
        EXPECT_EQ(muloVideoFocusObject::IsSkipRequested(), c.skips) << c.wait << " " << c.status;
    }
    muloQuillaneSystem_UncacheAllScreens();
    muloQuillaneSystem_SetServices(nullptr);
}

// The skip listens to the input manager's "Activate" from the screen's construction, ahead of the
// screen's own input (connected at its start, which takes Activate for the movie): a skippable
// item skips on the press, a non-skippable one ignores it. Gone, nothing listens.
TEST_F(VideoScreenTest, ANonSkippableItemIgnoresActivate)
{
    ctlSignalName_Clear();
    ctlInputSignals signals;
    ctlInputConfigSignal activate("Activate", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
    activate.AddSource(crString("key_a"));
    signals.Append(activate);
    twInputManager::CreateInstance()->ApplyInputSignals(signals);
    auto pressActivate = [] {
        const crString name("Activate");
        ctlInputData data;
        data.name = &name;
        data.value = 1.0f;
        data.change = 1.0f;
        return twInputManager::GetInstance()->GetSignalManager(0)->FindSignalHead(ctlSignalName_GetIndex(name))->Send(
            data);
    };
    for (const bool skippable : {false, true})
    {
        SCOPED_TRACE(skippable);
        muloVideoChoice choice;
        choice.video = crString("missing");
        choice.skippable = skippable;
        {
            muloVideoFocusObject screen(&m_node, choice, "", 1280.0f, 720.0f, false);
            screen.OnScreenStart();
            EXPECT_TRUE(pressActivate());
            EXPECT_EQ(muloVideoFocusObject::IsSkipRequested(), skippable);
            screen.OnScreenStop();
        }
        EXPECT_FALSE(pressActivate());
    }
    twInputManager::DestroyInstance();
    ctlSignalName_Clear();
}

// The database tool knows the video records: a queue and a subtitle player written to binary
// files by twdb load back with every field.
TEST_F(VideoScreenTest, TheDatabaseToolKeepsQueuesAndSubtitlePlayers)
{
    twScopedTempDir dir;
    const struct
    {
        const char* folder;
        const char* xml;
    } files[] = {
        {"/toolqueues", R"(<dbNamedObject name="q" type="muloVideoQueue">
  <dbVector name="Videos" size="2">
    <dbVectorElement><dbAttribute name="FileName" value="intro" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="FileName" value="globe" /><dbAttribute name="Skippable" value="false" />
      <dbAttribute name="MusicPath" value="music/globe" /><dbAttribute name="DialoguePath" value="globe" />
      <dbAttribute name="IsLocalised" value="true" />
      <dbVector name="CompletedMissions" size="2"><dbVectorElement value="m1" /><dbVectorElement value="m2" /></dbVector>
    </dbVectorElement>
  </dbVector>
</dbNamedObject>)"},
        {"/toolsubtitles", R"(<dbNamedObject name="s" type="muloSubtitlePlayer">
  <dbAttribute name="Font" value="TNR22" />
  <dbAttribute name="FontScale" value="0.75" />
  <dbVector name="SubtitleData" size="2">
    <dbVectorElement><dbAttribute name="time" value="1.5" /><dbAttribute name="text" value="SUB_a" />
      <dbAttribute name="duration" value="2.0" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="time" value="4.0" /><dbAttribute name="text" value="SUB_b" /></dbVectorElement>
  </dbVector>
</dbNamedObject>)"},
    };
    const std::string twdb = twBinaryDir() + "/tools/twdb ";
    for (const auto& file : files)
    {
        const std::string name = dir.Path() + file.folder;
        std::ofstream(name + ".xml") << file.xml;
        ASSERT_EQ(std::system((twdb + "xml2db " + file.folder + " " + name + ".xml " + name + ".db.w32 >/dev/null")
                                  .c_str()),
                  0)
            << file.folder;
        ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), file.folder,
                                          (name + ".db.w32").c_str(), dbByteOrder_Default, -1))
            << file.folder;
    }

    auto* queue = dynamic_cast<muloVideoQueue*>(dbObjectManager::Instance()->FindObjectByPath("toolqueues/q"));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->Videos.size(), 2u);
    EXPECT_STREQ(queue->Videos[0].FileName.c_str(), "intro");
    EXPECT_TRUE(queue->Videos[0].Skippable);
    EXPECT_FALSE(queue->Videos[0].IsLocalised);
    const muloVideoQueueItem& globe = queue->Videos[1];
    EXPECT_STREQ(globe.FileName.c_str(), "globe");
    EXPECT_FALSE(globe.Skippable);
    EXPECT_TRUE(globe.IsLocalised);
    EXPECT_STREQ(globe.MusicPath.c_str(), "music/globe");
    EXPECT_STREQ(globe.DialoguePath.c_str(), "globe");
    ASSERT_EQ(globe.CompletedMissions.size(), 2u);
    EXPECT_STREQ(globe.CompletedMissions[1].c_str(), "m2");

    auto* player =
        dynamic_cast<muloSubtitlePlayer*>(dbObjectManager::Instance()->FindObjectByPath("toolsubtitles/s"));
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->Font.c_str(), "TNR22");
    EXPECT_FLOAT_EQ(player->FontScale, 0.75f);
    ASSERT_EQ(player->SubtitleData.size(), 2u);
    EXPECT_FLOAT_EQ(player->SubtitleData[0].time, 1.5f);
    EXPECT_STREQ(player->SubtitleData[0].text.c_str(), "SUB_a");
    EXPECT_FLOAT_EQ(player->SubtitleData[0].duration, 2.0f);
    EXPECT_STREQ(player->SubtitleData[1].text.c_str(), "SUB_b");
    EXPECT_FLOAT_EQ(player->SubtitleData[1].duration, 0.0f);
}

// The demo's data: the opening node's queue plays "videos/intro", then (the node entering itself
// again) "videos/globe" and goes to the start screen; both videos have captions that the string
// tables hold.
TEST_F(VideoScreenTest, TheDemoOpeningPlaysIntroThenGlobeWithCaptions)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    twScopedTempDir dir;
    const std::string file = dir.Path() + "/global.db.w32";
    ASSERT_EQ(std::system((twBinaryDir() + "/tools/twdb xml2db /global " + source + "/data/databases/global " + file +
                           " >/dev/null")
                              .c_str()),
              0);
    // The file's top folder "global" goes below the root, beside the fixture's queues.
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), "/global", file.c_str(),
                                      dbByteOrder_Default, -1));
    std::ifstream flow(std::string(source) + "/data/wads/startup/feglobal/config/frontend.xml");
    const std::string flowText((std::istreambuf_iterator<char>(flow)), std::istreambuf_iterator<char>());
    EXPECT_NE(flowText.find(
                  R"(<VideoFocusObject dbPath="global/videoqueues" dbObject="intro" endCommand="goto:StartScreen" />)"),
              std::string::npos);
    std::ifstream strings(std::string(source) + "/data/wads/mdata/stringtables/english/common_strings.csv");
    const std::string stringText((std::istreambuf_iterator<char>(strings)), std::istreambuf_iterator<char>());

    muloVideoFocusObjectBehaviour* screen =
        Screen({{"dbPath", "global/videoqueues"}, {"dbObject", "intro"}, {"endCommand", "goto:StartScreen"}});
    const muloVideoChoice first = screen->ChooseVideo();
    EXPECT_EQ(std::string(first.video.c_str()), "intro");
    EXPECT_EQ(std::string(first.endCommand.c_str()), "goto:trailer");
    screen->OnStop();
    const muloVideoChoice second = screen->ChooseVideo();
    EXPECT_EQ(std::string(second.video.c_str()), "globe");
    EXPECT_EQ(std::string(second.endCommand.c_str()), "goto:StartScreen");
    screen->OnStop();

    for (const char* name : {"intro", "globe"})
    {
        auto* player = dynamic_cast<muloSubtitlePlayer*>(
            dbObjectManager::Instance()->FindObjectByPath((std::string("global/subtitles/video/") + name).c_str()));
        ASSERT_NE(player, nullptr) << name;
        EXPECT_FALSE(player->Font.empty()) << name;
        ASSERT_GT(player->SubtitleData.size(), 0u) << name;
        for (const muloSubtitle& caption : player->SubtitleData)
        {
            EXPECT_GT(caption.duration, 0.0f) << name;
            EXPECT_NE(stringText.find("\"" + std::string(caption.text.c_str()) + "\","), std::string::npos)
                << caption.text.c_str();
        }
    }
}

// The flow's "VideoFocusObject" nodes are video screens, registered over the plain screen.
TEST(VideoScreenFactory, VideoNodesMakeVideoScreens)
{
    utlObjectFactory_Base factory;
    muloQuillaneSystem_RegisterBehaviours(&factory);
    muloVideoFocusObject_RegisterBehaviour(&factory);
    std::unique_ptr<utlObject> object(factory.Create(crString("VideoFocusObject"), utlObjectDefinition()));
    EXPECT_NE(dynamic_cast<muloVideoFocusObjectBehaviour*>(object.get()), nullptr);
}

}  // namespace video_screen_test
