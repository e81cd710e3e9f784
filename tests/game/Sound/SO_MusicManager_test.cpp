// The level's music over the running sound module (offline output): layer choice by intensity
// and its cross-fade, the queue's rules (play, queue, cycle, stop, stop all, the full ring), the
// sync point half a second before a track's end, the checkpoint record, the track list, and an
// offline mix of a layer cross-fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Metagame/State/ME_GameState.h"
#include "SO_ModuleTestSupport.h"
#include "Sound/SO_MusicDebugView.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_SoundHooks.h"
#include "UTL_XmlElement.h"
#include "UTL_Serializer.h"

namespace
{
constexpr float k_muFrame = soModuleTest::FrameTime;

// The module with layer banks "quiet" (silence, 4 s), "tone" (500 Hz, 4 s) and "short" (700 Hz,
// 1.5 s); music volume 1. Tracks go into "Global/Sound/Music/precombat" before the music manager
// is made.
class MusicTest : public soModuleTest
{
protected:
    void SetUp() override
    {
        StartModule({{"sounds/quiet.fsb.w32.chunk", soModuleTest_ToneBank("quiet", 500.0, 4.0, 0.0)},
                     {"sounds/tone.fsb.w32.chunk", soModuleTest_ToneBank("tone", 500.0, 4.0, 0.5)},
                     {"sounds/short.fsb.w32.chunk", soModuleTest_ToneBank("short", 700.0, 1.5, 0.5)}},
                    40);
        soSoundManager::GetInstance()->SetCategoryVolume(soSoundCategory_Music, 1.0f);
        m_folder = objects->GetRootFolder()->CreateFolderPath("Global/Sound/Music/precombat");
    }

    void TearDown() override
    {
        StopModule([] { soMusicManager::DestroyInstance(); });
    }

    // A 2-D track of the layer banks, one definition each.
    SNV::SoundProperties* Track(const char* name, std::vector<const char*> layers)
    {
        return Properties("Global/Sound/Music/precombat", name, layers);
    }

    soMusicManager& Music()
    {
        if (soMusicManager::GetInstance() == nullptr)
            soMusicManager::CreateInstance();
        return *soMusicManager::GetInstance();
    }

    static std::string PathOf(const char* name) { return std::string("/global/sound/music/precombat/") + name; }

    // The name of the track at the position counted from the head; "" when empty.
    std::string At(uint32_t position)
    {
        const SNV::SoundProperties* track =
            Music().GetEntryTrack(int32_t((Music().GetHead() + position) % soMusicManager::QueueLength));
        return track != nullptr ? track->GetName() : "";
    }

    std::string NameOf(int32_t entry)
    {
        const SNV::SoundProperties* track = Music().GetEntryTrack(entry);
        return track != nullptr ? track->GetName() : "";
    }

    // One game frame: files, the music manager, the sound module.
    void Frame() override { Step(k_muFrame); }
    void Step(float step)
    {
        fiSystem_Update();
        Music().Update(step);
        SNV::System::Update();
    }

    static bool FramesUntil(const std::function<bool()>& condition) { return ModuleUntil(condition); }

    bool LayersLoaded(int32_t entry)
    {
        for (int32_t layer = 0; layer < soMusicManager::MaxLayers; ++layer)
        {
            const SNV::Sound* sound = Music().GetLayer(entry, layer);
            if (sound != nullptr && !sound->HasState(SNV::SoundState_StreamLoaded))
                return false;
        }
        return true;
    }

    // The left channel of one game frame's output.
    std::vector<float> RenderLeft() { return snvTest::ChannelOf(RenderFrame(), 0); }

    dbFolder* m_folder = nullptr;
};

// The wanted layer is floor(layers x min(intensity, 0.99)); a change starts a 1 s cross-fade and
// a change during one waits until its timer has run out.
TEST_F(MusicTest, IntensityPicksTheLayerAndACrossFadeFinishesFirst)
{
    Track("four", {"tone", "tone", "tone", "tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("four").c_str()));
    const int32_t current = Music().GetCurrentEntry();
    ASSERT_GE(current, 0);
    EXPECT_EQ(Music().GetStreamCount(), 4);

    Music().SetIntensity(1.0f);
    Music().Update(0.1f);
    EXPECT_EQ(Music().GetCurrentLayer(), 3);
    EXPECT_FLOAT_EQ(Music().GetCrossFadeTimer(), 0.9f);
    // During the cross-fade the current layer rises and the others fall.
    EXPECT_NEAR(Music().GetLayer(current, 3)->GetVolume(), 0.0f, 1e-6f);
    EXPECT_NEAR(Music().GetLayer(current, 0)->GetVolume(), 1.0f, 1e-6f);
    Music().Update(0.25f);
    EXPECT_NEAR(Music().GetLayer(current, 3)->GetVolume(), 0.1f, 1e-5f);
    EXPECT_NEAR(Music().GetLayer(current, 0)->GetVolume(), 0.9f, 1e-5f);

    Music().SetIntensity(0.5f);
    Music().Update(0.25f);
    EXPECT_EQ(Music().GetCurrentLayer(), 3);
    for (int32_t i = 0; i < 4 && Music().GetCurrentLayer() == 3; ++i)
        Music().Update(0.25f);
    EXPECT_EQ(Music().GetCurrentLayer(), 2);
    EXPECT_LE(Music().GetCrossFadeTimer(), 1.0f);

    // Outside a cross-fade only the current layer is heard.
    for (int32_t i = 0; i < 6; ++i)
        Music().Update(0.25f);
    for (int32_t layer = 0; layer < 4; ++layer)
        EXPECT_EQ(Music().GetLayer(current, layer)->HasState(SNV::SoundState_Muted), layer != 2) << layer;
}

// Queueing needs a current track and playing needs none (both change nothing when refused); the
// seventh track is refused with the queue's length; an unknown track is reported.
TEST_F(MusicTest, TheQueueRefusesWithoutChangingAnything)
{
    Track("a", {"tone"});
    Track("b", {"tone"});
    twLogCapture log;
    EXPECT_FALSE(Music().QueueTrack(PathOf("a").c_str()));
    EXPECT_EQ(Music().GetCount(), 0u);
    EXPECT_EQ(Music().GetStreamCount(), 0);
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    EXPECT_FALSE(Music().PlayTrack(PathOf("b").c_str()));
    EXPECT_EQ(Music().GetCount(), 1u);
    EXPECT_EQ(Music().GetStreamCount(), 1);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Music().QueueTrack(PathOf("B").c_str()));
    EXPECT_EQ(Music().GetCount(), 6u);
    EXPECT_EQ(Music().GetHead(), Music().GetTail());
    EXPECT_EQ(log.Text().find("maximum length"), std::string::npos);
    EXPECT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    EXPECT_NE(log.Text().find("Music queue is at maximum length <6>."), std::string::npos) << log.Text();
    EXPECT_EQ(Music().GetCount(), 6u);
    EXPECT_EQ(Music().GetStreamCount(), 6);
    Music().StopAllTracks();
    EXPECT_TRUE(Music().QueueTrack(PathOf("nothing").c_str()));
    EXPECT_NE(log.Text().find("Failed to find music sound properties </global/sound/music/precombat/nothing>."),
              std::string::npos);
    EXPECT_EQ(Music().GetCount(), 1u);
}

// A stop starts the queued track at once; the old one ends over a 1 s tail whose last 0.5 s fade
// it out, and is then released from the head of the ring.
TEST_F(MusicTest, StoppingStartsTheNextTrackAndFadesTheOldOne)
{
    Track("a", {"tone", "tone"});
    Track("b", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    const int32_t a = Music().GetCurrentEntry();
    const int32_t b = (a + 1) % soMusicManager::QueueLength;
    EXPECT_FALSE(Music().GetLayer(b, 0)->HasState(SNV::SoundState_Playing));
    Music().Update(0.1f);
    ASSERT_TRUE(Music().StopTrack());
    EXPECT_FALSE(Music().StopTrack());
    EXPECT_EQ(Music().GetCurrentEntry(), b);
    EXPECT_EQ(Music().GetEndingEntry(), a);
    EXPECT_TRUE(Music().GetLayer(b, 0)->HasState(SNV::SoundState_Playing));
    EXPECT_FLOAT_EQ(Music().GetEndingTimeLeft(), 1.0f);
    EXPECT_TRUE(Music().IsFadingOut());

    const struct
    {
        float step;
        float volume;
    } steps[] = {{0.25f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}, {0.125f, 0.25f}};
    for (const auto& step : steps)
    {
        Music().Update(step.step);
        for (int32_t layer = 0; layer < 2; ++layer)
            EXPECT_NEAR(Music().GetLayer(a, layer)->GetVolume(), step.volume, 1e-5f) << Music().GetEndingTimeLeft();
    }
    EXPECT_EQ(Music().GetCount(), 2u);
    Music().Update(0.25f);
    EXPECT_EQ(Music().GetEndingEntry(), -1);
    EXPECT_FALSE(Music().IsFadingOut());
    EXPECT_EQ(Music().GetEntryTrack(a), nullptr);
    EXPECT_EQ(Music().GetHead(), uint32_t(b));
    EXPECT_EQ(Music().GetCount(), 1u);
    EXPECT_EQ(Music().GetStreamCount(), 1);
}

// Cycling A while B plays: at each end the two swap, the one that ended queued again as the
// cycle entry, for as long as nothing else is queued.
TEST_F(MusicTest, CyclingAlternatesTwoTracks)
{
    Track("a", {"tone"});
    Track("b", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("b").c_str()));
    ASSERT_TRUE(Music().CycleTrack(PathOf("a").c_str()));
    EXPECT_FALSE(Music().CycleTrack(PathOf("b").c_str()));
    std::vector<std::string> heard{NameOf(Music().GetCurrentEntry())};
    for (int32_t round = 0; round < 4; ++round)
    {
        Music().Update(0.1f);
        // The current track reaches its sync point.
        Music().GetLayer(Music().GetCurrentEntry(), 0)->OnSyncPoint();
        heard.push_back(NameOf(Music().GetCurrentEntry()));
        ASSERT_NE(Music().GetCycleTrack(), nullptr);
        EXPECT_STREQ(Music().GetCycleTrack()->GetName(), heard[heard.size() - 2].c_str());
        EXPECT_FLOAT_EQ(Music().GetEndingTimeLeft(), 0.5f);
        EXPECT_EQ(Music().GetCount(), 3u);
        Music().Update(0.6f);
        EXPECT_EQ(Music().GetCount(), 2u);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "a", "b", "a", "b"}));
    // Queueing something else ends the cycle.
    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    EXPECT_EQ(Music().GetCycleTrack(), nullptr);
    EXPECT_EQ(Music().GetCount(), 2u);
}

// The last track ending leaves no current track; a start notification in the same update keeps
// the sync point from ending a track that just began.
TEST_F(MusicTest, TheLastTrackEndsWithoutASuccessor)
{
    Track("a", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    const int32_t a = Music().GetCurrentEntry();
    ASSERT_TRUE(FramesUntil([&] { return LayersLoaded(a); }));
    Frame();
    Music().Update(0.1f);
    Music().GetLayer(a, 0)->OnStart();
    Music().GetLayer(a, 0)->OnSyncPoint();
    EXPECT_EQ(Music().GetEndingEntry(), -1);
    Music().Update(0.1f);
    Music().GetLayer(a, 0)->OnSyncPoint();
    EXPECT_EQ(Music().GetCurrentEntry(), -1);
    EXPECT_EQ(Music().GetEndingEntry(), a);
    // A second sync point of the same layer is no longer heard.
    Music().Update(0.6f);
    EXPECT_EQ(Music().GetCount(), 0u);
    EXPECT_EQ(Music().GetHead(), Music().GetTail());
}

// The next track starts at the sync point 500 ms before the current one's end, from the layer's
// own start, within one game frame.
TEST_F(MusicTest, TheNextTrackStartsHalfASecondBeforeTheEnd)
{
    Track("short", {"short"});
    Track("next", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("short").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("next").c_str()));
    const int32_t first = Music().GetCurrentEntry();
    const int32_t second = (first + 1) % soMusicManager::QueueLength;
    ASSERT_TRUE(FramesUntil([&] { return LayersLoaded(first) && LayersLoaded(second); }));
    int32_t startFrame = -1;
    int32_t switchFrame = -1;
    for (int32_t frame = 0; frame < 90 && switchFrame < 0; ++frame)
    {
        RenderFrame();
        if (startFrame < 0 && Music().GetLayer(first, 0)->GetChannel() != nullptr)
            startFrame = frame;
        if (Music().GetCurrentEntry() == second)
            switchFrame = frame;
    }
    ASSERT_GE(startFrame, 0);
    ASSERT_GE(switchFrame, 0);
    EXPECT_NEAR(float(switchFrame - startFrame) * k_muFrame, 1.0f, 1.5f * k_muFrame);
    EXPECT_EQ(Music().GetEndingEntry(), first);
}

// With all six entries in use the ring's head equals its tail; stopping all walks the six entries
// from the head and keeps the ending and the current track in front.
TEST_F(MusicTest, StoppingAllOfAFullRingKeepsTheCurrentAndTheEndingTrack)
{
    Track("a", {"tone"});
    Track("b", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    Music().StopAllTracks();
    EXPECT_EQ(Music().GetCount(), 1u);
    EXPECT_EQ(Music().GetTail(), (Music().GetHead() + 1) % soMusicManager::QueueLength);
    EXPECT_EQ(Music().GetStreamCount(), 1);

    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    Music().Update(0.1f);
    ASSERT_TRUE(Music().StopTrack());
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(Music().QueueTrack(PathOf("a").c_str()));
    ASSERT_EQ(Music().GetCount(), 6u);
    Music().StopAllTracks();
    EXPECT_EQ(Music().GetCount(), 2u);
    EXPECT_EQ(At(0), "a");
    EXPECT_EQ(At(1), "b");
    EXPECT_EQ(Music().GetTail(), (Music().GetHead() + 2) % soMusicManager::QueueLength);
    // An empty ring stays empty.
    Music().Reset();
    Music().StopAllTracks();
    EXPECT_EQ(Music().GetCount(), 0u);
    EXPECT_EQ(Music().GetHead(), Music().GetTail());
}

// The checkpoint record: its 11 fields in their widths; read back after a reset it rebuilds the
// queue from the head, the current, ending and cycle entries and the fade state.
TEST_F(MusicTest, TheCheckpointRecordRebuildsTheQueue)
{
    Track("a", {"tone"});
    Track("b", {"tone", "tone"});
    Track("c", {"tone"});
    Track("d", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("c").c_str()));
    Music().Update(0.1f);
    ASSERT_TRUE(Music().StopTrack());
    ASSERT_TRUE(Music().CycleTrack(PathOf("d").c_str()));
    Music().SetIntensity(0.75f);
    Music().Update(0.25f);
    ASSERT_EQ(Music().GetCount(), 4u);

    uint8_t buffer[128] = {};
    utlSerialSaver saver(buffer, sizeof(buffer));
    Music().Serialise(saver);
    ASSERT_FALSE(saver.HasFailed());
    EXPECT_EQ(saver.GetUsed(), 4u + 1u + 4u * 4u + 4u + 4u + 4u + 1u + 4u * 4u);
    uint32_t stored = 0;
    std::memcpy(&stored, buffer, 4);
    EXPECT_EQ(stored, 4u);
    EXPECT_EQ(buffer[4], 1u);

    const std::vector<std::string> queue{At(0), At(1), At(2), At(3)};
    EXPECT_EQ(queue, (std::vector<std::string>{"a", "b", "c", "d"}));
    const uint32_t current = (uint32_t(Music().GetCurrentEntry()) + 6 - Music().GetHead()) % 6;
    const uint32_t ending = (uint32_t(Music().GetEndingEntry()) + 6 - Music().GetHead()) % 6;
    const float timeLeft = Music().GetEndingTimeLeft();
    const float fadeIn = Music().GetCrossFadeIn();
    const float fadeOut = Music().GetCrossFadeOut();
    const float timer = Music().GetCrossFadeTimer();

    soMusicManager::DestroyInstance();
    utlSerialLoader loader(buffer, saver.GetUsed());
    Music().Serialise(loader);
    ASSERT_FALSE(loader.HasFailed());
    EXPECT_EQ(loader.GetUsed(), saver.GetUsed());
    EXPECT_EQ((std::vector<std::string>{At(0), At(1), At(2), At(3)}), queue);
    EXPECT_EQ(Music().GetCount(), 4u);
    EXPECT_EQ((uint32_t(Music().GetCurrentEntry()) + 6 - Music().GetHead()) % 6, current);
    EXPECT_EQ((uint32_t(Music().GetEndingEntry()) + 6 - Music().GetHead()) % 6, ending);
    ASSERT_NE(Music().GetCycleTrack(), nullptr);
    EXPECT_STREQ(Music().GetCycleTrack()->GetName(), "d");
    EXPECT_TRUE(Music().GetLayer(Music().GetCurrentEntry(), 0)->HasState(SNV::SoundState_Playing));
    EXPECT_FLOAT_EQ(Music().GetEndingTimeLeft(), timeLeft);
    EXPECT_TRUE(Music().IsFadingOut());
    EXPECT_FLOAT_EQ(Music().GetIntensity(), 0.75f);
    EXPECT_FLOAT_EQ(Music().GetCrossFadeIn(), fadeIn);
    EXPECT_FLOAT_EQ(Music().GetCrossFadeOut(), fadeOut);
    EXPECT_FLOAT_EQ(Music().GetCrossFadeTimer(), timer);
}

// The checkpoint's generic block carries the record while the game's sound is on: saved there and
// loaded after the manager was remade, it rebuilds the same queue, current and ending entries;
// with sound off the block holds an empty manager's record and a load leaves the manager alone.
// The sound's hooks, its checkpoint piece among them, for one test.
struct SoundHooksForTheTest
{
    SoundHooksForTheTest() { soSound_RegisterHooks(); }
    ~SoundHooksForTheTest() { soSound_UnregisterHooks(); }
};

TEST_F(MusicTest, TheCheckpointsGenericBlockCarriesTheRecordWithSoundOn)
{
    SoundHooksForTheTest hooks;
    Track("a", {"tone"});
    Track("b", {"tone", "tone"});
    Track("c", {"tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    Music().Update(0.1f);
    ASSERT_TRUE(Music().StopTrack());
    ASSERT_TRUE(Music().CycleTrack(PathOf("c").c_str()));
    Music().SetIntensity(0.5f);
    Music().Update(0.25f);
    const std::vector<std::string> queue{At(0), At(1), At(2)};
    ASSERT_EQ(queue, (std::vector<std::string>{"a", "b", "c"}));
    const int32_t current = Music().GetCurrentEntry();
    const int32_t ending = Music().GetEndingEntry();
    const float timeLeft = Music().GetEndingTimeLeft();

    meGameState* state = meGameState::CreateInstance();
    // One pass per setting: the sizes tell the record's share of the block.
    uint32_t sizes[2] = {};
    for (bool sound : {false, true})
    {
        state->SetSoundEnabled(sound);
        utlSerialSizer sizer;
        twLogCapture log;
        ASSERT_TRUE(meCheckpoint_SerialiseGeneric(sizer, true));
        sizes[sound] = sizer.GetSize();
        EXPECT_EQ(log.Text().find("soMusicManager size: 46") != std::string::npos, sound) << log.Text();
    }
    // Only the three queued tracks' indices: with sound off an empty record stands in its place.
    EXPECT_EQ(sizes[1] - sizes[0], 3u * 4u);

    std::vector<uint8_t> block(sizes[1]);
    utlSerialSaver saver(block.data(), sizes[1]);
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(saver, false));
    ASSERT_FALSE(saver.HasFailed());
    ASSERT_EQ(saver.GetUsed(), sizes[1]);

    soMusicManager::DestroyInstance();
    ASSERT_EQ(Music().GetCount(), 0u);
    utlSerialLoader loader(block.data(), sizes[1]);
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(loader, false));
    EXPECT_EQ(loader.GetUsed(), sizes[1]);
    EXPECT_EQ((std::vector<std::string>{At(0), At(1), At(2)}), queue);
    EXPECT_EQ(Music().GetCurrentEntry(), current);
    EXPECT_EQ(Music().GetEndingEntry(), ending);
    EXPECT_FLOAT_EQ(Music().GetEndingTimeLeft(), timeLeft);
    ASSERT_NE(Music().GetCycleTrack(), nullptr);
    EXPECT_STREQ(Music().GetCycleTrack()->GetName(), "c");
    EXPECT_FLOAT_EQ(Music().GetIntensity(), 0.5f);

    // Sound off: a block of the silent size loads without touching the queue.
    state->SetSoundEnabled(false);
    std::vector<uint8_t> silent(sizes[0]);
    utlSerialSaver silentSaver(silent.data(), sizes[0]);
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(silentSaver, false));
    soMusicManager::DestroyInstance();
    utlSerialLoader silentLoader(silent.data(), sizes[0]);
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(silentLoader, false));
    EXPECT_EQ(silentLoader.GetUsed(), sizes[0]);
    EXPECT_EQ(Music().GetCount(), 0u);
    meGameState::DestroyInstance();
}

// A checkpoint saved under one sound setting restores under the other: with sound off the saved
// sound records are read past and the managers left alone; saved with sound off, a restore with
// sound on empties the queue (an empty manager's record) and keeps the placements' own flags.
TEST_F(MusicTest, ACheckpointRestoresUnderTheOtherSoundSetting)
{
    SoundHooksForTheTest hooks;
    Track("a", {"tone"});
    Track("b", {"tone"});
    utlXmlElement* xml = utlXmlElement::CreateFromString(crString(
        "<Placements><SoundPlacement_Point><PlacementID>1</PlacementID><Active>true</Active></SoundPlacement_Point>"
        "<SoundPlacement_Point><PlacementID>2</PlacementID></SoundPlacement_Point></Placements>"));
    ASSERT_NE(xml, nullptr);
    soPlacementManager* placements = soPlacementManager::CreateInstance();
    placements->CreatePlacements(xml->GetFirstChild());
    xml->Destroy();
    delete xml;
    ASSERT_EQ(placements->GetPlacementCount(), 2);
    const auto flags = [placements] {
        return std::vector<int>{placements->GetPlacement(0)->active, placements->GetPlacement(1)->active};
    };
    meGameState::CreateInstance();
    const auto save = [](bool sound) {
        meGameState::GetInstance()->SetSoundEnabled(sound);
        utlSerialSizer sizer;
        meCheckpoint_SerialiseGeneric(sizer, false);
        std::vector<uint8_t> block(sizer.GetSize());
        utlSerialSaver saver(block.data(), sizer.GetSize());
        EXPECT_TRUE(meCheckpoint_SerialiseGeneric(saver, false));
        EXPECT_EQ(saver.GetUsed(), sizer.GetSize());
        return block;
    };
    const auto restore = [](bool sound, const std::vector<uint8_t>& block) {
        meGameState::GetInstance()->SetSoundEnabled(sound);
        utlSerialLoader loader(block.data(), uint32_t(block.size()));
        return meCheckpoint_SerialiseGeneric(loader, false) && loader.GetUsed() == block.size();
    };

    // Sound on, then off.
    ASSERT_TRUE(Music().PlayTrack(PathOf("a").c_str()));
    ASSERT_TRUE(Music().QueueTrack(PathOf("b").c_str()));
    const std::vector<uint8_t> loud = save(true);
    Music().Reset();
    placements->GetPlacement(0)->active = 0;
    placements->GetPlacement(1)->active = 1;
    EXPECT_TRUE(restore(false, loud));
    EXPECT_EQ(Music().GetCount(), 0u) << "the record is dropped with sound off";
    EXPECT_EQ(flags(), (std::vector<int>{0, 1}));
    // The same block with sound on restores both records.
    EXPECT_TRUE(restore(true, loud));
    EXPECT_EQ((std::vector<std::string>{At(0), At(1)}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(flags(), (std::vector<int>{1, 0}));

    // Sound off, then on.
    const std::vector<uint8_t> silent = save(false);
    EXPECT_LT(silent.size(), loud.size());
    placements->GetPlacement(1)->active = 1;
    ASSERT_EQ(Music().GetCount(), 2u);
    twLogCapture log;
    EXPECT_TRUE(restore(true, silent));
    EXPECT_EQ(Music().GetCount(), 0u) << "an empty manager's record";
    EXPECT_EQ(Music().GetCurrentEntry(), -1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1})) << "no flags saved: the placements keep theirs";
    EXPECT_NE(log.Text().find("Checkpoint holds 0 sound placement flags for 2 placements"), std::string::npos)
        << log.Text();

    // A block cut inside the placements' count is refused, not read past its end.
    std::vector<uint8_t> cut(loud.begin(), loud.end() - 4);
    EXPECT_FALSE(restore(true, cut));
    meGameState::DestroyInstance();
    soPlacementManager::DestroyInstance();
}

// The track list: the mission's folder, then post-combat, then pre-combat, each with its
// sub-folders first; at most 128 tracks (the rest reported, not listed); missing folders warned.
TEST_F(MusicTest, TheTrackListHoldsAtMostOneHundredAndTwentyEight)
{
    dbFolder* post = objects->GetRootFolder()->CreateFolderPath("Global/Sound/Music/postcombat");
    auto* late = new SNV::SoundProperties();
    late->SetName("late");
    post->AddObject(late, false);
    dbFolder* sub = m_folder->CreateFolderPath("sub");
    auto* inner = new SNV::SoundProperties();
    inner->SetName("inner");
    sub->AddObject(inner, false);
    for (int32_t i = 0; i < 130; ++i)
        Track(("t" + std::to_string(i)).c_str(), {"tone"});
    twLogCapture log;
    soMusicManager& music = Music();
    EXPECT_EQ(music.GetTrackCount(), soMusicManager::MaxTracks);
    EXPECT_EQ(music.GetTrack(0), late);
    EXPECT_EQ(music.GetTrack(1), inner);
    EXPECT_STREQ(music.GetTrack(2)->GetName(), "t0");
    EXPECT_STREQ(music.GetTrack(127)->GetName(), "t125");
    EXPECT_EQ(music.GetTrackIndex(late), 0);
    EXPECT_EQ(music.GetTrackIndex(nullptr), 0);
    EXPECT_NE(log.Text().find("<t128> is not listed"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("<t129> is not listed"), std::string::npos);
    EXPECT_NE(log.Text().find("Failed to find <global/sound/music/> music root data directory."), std::string::npos);
    EXPECT_EQ(log.Text().find("Failed to find postcombat"), std::string::npos);
    EXPECT_TRUE(late->IsInitialised());
    soMusicManager::DestroyInstance();
    EXPECT_FALSE(late->IsInitialised());
}

// Offline mix: a silent layer 0 and a 500 Hz layer 1; raising the intensity cross-fades to layer
// 1, which reaches full level after 1 s (within one mix block) and is half way at 0.5 s.
TEST_F(MusicTest, OfflineALayerCrossFadeTakesOneSecond)
{
    Track("layers", {"quiet", "tone"});
    ASSERT_TRUE(Music().PlayTrack(PathOf("layers").c_str()));
    const int32_t entry = Music().GetCurrentEntry();
    ASSERT_TRUE(FramesUntil([&] { return LayersLoaded(entry); }));
    for (int32_t i = 0; i < 4; ++i)
        RenderFrame();
    EXPECT_LT(snvTest::Rms(RenderLeft()), 1e-4);
    double full = 0.0;
    Music().SetIntensity(1.0f);
    std::vector<double> levels;
    for (int32_t i = 0; i < 45; ++i)
        levels.push_back(snvTest::Rms(RenderLeft()));
    full = levels.back();
    ASSERT_GT(full, 0.1);
    int32_t firstFull = -1;
    for (int32_t i = 0; i < int32_t(levels.size()) && firstFull < 0; ++i)
        if (levels[size_t(i)] > 0.98 * full)
            firstFull = i;
    ASSERT_GE(firstFull, 0);
    EXPECT_NEAR(float(firstFull) * k_muFrame, 1.0f, 1.5f * k_muFrame);
    EXPECT_NEAR(levels[15] / full, 0.5, 0.1);
}
} // namespace

// The debug page's music view: at most 16 names (sub-folders first), the track button wrapping,
// the buttons and slider acting on the music manager, and the printed entries.
TEST_F(MusicTest, TheDebugViewListsTracksAndDrivesTheMusic)
{
    {
        soMusicDebugView empty;
        EXPECT_EQ(empty.GetNameCount(), 0);
        empty.PressTrack();
        EXPECT_EQ(empty.GetSelected(), 0);
        EXPECT_EQ(empty.GetTrackLabel(), "Track: ");
    }
    Track("a", {"tone", "short"});
    Track("b", {"tone"});
    for (int32_t i = 0; i < 18; ++i)
        Properties("Global/Sound/Music/zz", ("n" + std::to_string(i)).c_str(), {"tone"});
    soMusicDebugView view;
    ASSERT_EQ(view.GetNameCount(), soMusicDebugView::MaxNames);
    EXPECT_EQ(view.GetName(0), "precombat/a");
    EXPECT_EQ(view.GetName(1), "precombat/b");
    EXPECT_EQ(view.GetName(2), "zz/n0");
    EXPECT_EQ(view.GetName(15), "zz/n13");
    EXPECT_EQ(view.GetTrackLabel(), "Track: precombat/a");
    EXPECT_EQ(view.GetTrackPath(), "/global/sound/music/precombat/a");

    // No music manager: the buttons do nothing and every entry is empty.
    EXPECT_FALSE(view.PressPlay());
    std::vector<soMusicDebugView::Line> lines = soMusicDebugView::Lines();
    ASSERT_EQ(lines.size(), 9u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(lines[i].text, "Track: NULL") << i;
        EXPECT_EQ(lines[i].colour, soMusicDebugView::Colour_Empty) << i;
        EXPECT_EQ(lines[i].y, 271.0f + 15.0f * float(i)) << i;
        EXPECT_EQ(lines[i].x, 64.0f) << i;
    }
    EXPECT_EQ(lines[6].text, "Cycle Track: None");
    EXPECT_EQ(lines[6].y, 376.0f);
    EXPECT_EQ(lines[7].text, "Active Track Definition: 0");
    EXPECT_EQ(lines[7].y, 406.0f);
    EXPECT_EQ(lines[8].text, "Active Track Intensity: 0.000000");
    EXPECT_EQ(lines[8].y, 421.0f);

    // Play the first name, cycle the second, set the intensity.
    Music();
    EXPECT_FALSE(view.PressStop());
    EXPECT_TRUE(view.PressPlay());
    view.PressTrack();
    EXPECT_EQ(view.GetTrackLabel(), "Track: precombat/b");
    EXPECT_TRUE(view.PressCycle());
    view.SetIntensity(0.5f);
    EXPECT_EQ(Music().GetIntensity(), 0.5f);
    view.SetIntensity(3.0f);
    EXPECT_EQ(Music().GetIntensity(), 1.0f);
    const int32_t current = Music().GetCurrentEntry();
    const int32_t cycle = Music().GetCycleEntry();
    ASSERT_GE(current, 0);
    ASSERT_GE(cycle, 0);
    lines = soMusicDebugView::Lines();
    EXPECT_EQ(lines[size_t(current)].text, "Track: a (tone)");
    EXPECT_EQ(lines[size_t(current)].colour, soMusicDebugView::Colour_Active);
    EXPECT_EQ(lines[size_t(cycle)].text, "Track: b");
    EXPECT_EQ(lines[size_t(cycle)].colour, soMusicDebugView::Colour_Queued);
    EXPECT_EQ(lines[6].text, "Cycle Track: b");
    EXPECT_EQ(lines[8].text, "Active Track Intensity: 1.000000");
    // The track button wraps after the last name.
    for (int32_t i = 1; i < soMusicDebugView::MaxNames; ++i)
        view.PressTrack();
    EXPECT_EQ(view.GetSelected(), 0);
}
