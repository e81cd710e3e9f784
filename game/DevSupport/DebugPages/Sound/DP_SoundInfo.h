#pragma once
// "Sound Information": the sound module's summary in every view and seven views chosen with
// "View": the live effects in the world and the event pools, pooled sounds, the mixer's channels, the voice-over queue, the music (with
// its controls, soMusicDebugView), samples and the engine-sound sliders, and the summary alone.
// Made on the sound's floor (the sound module and managers it reads are there); it joins the
// menu through the factory dpSoundInfo_RegisterPage sets.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SO_MusicDebugView.h"

class twDebugControl;
class twDebugControlButton;
class twDebugControlFloat;

namespace SNV
{
class Sound;
}
namespace SNV::Mixer
{
class System;
}

class dpSoundInfo : public twDebugPage
{
public:
    static constexpr int32_t kViewCount = 7;
    static constexpr int32_t kMusicView = 4;
    static constexpr int32_t kEngineView = 5;

    // A playing channel of the mixer as the channel view lists it.
    struct ChannelEntry
    {
        int32_t priority = 0;
        float audibility = 0.0f;
        bool isVirtual = false;
        std::string sound;
        std::string group;
    };

    dpSoundInfo();

    void Update(float) override {}
    void Render() override;

    // "View": the next view (6 wraps to 0), its controls shown and the others hidden.
    void NextView();
    static int32_t GetView();
    // The page's lines of the current view after the summary (scale 0.5).
    std::vector<twDebugTextLine> BuildLines() const;

    // The mixer's playing channels: real ones first, then by priority, then the more audible.
    static std::vector<ChannelEntry> CollectChannels(SNV::Mixer::System* system);
    // Columns of 16 from (64, 271), 500 apart: yellow virtual, green below the software channel
    // count, red beyond.
    static std::vector<twDebugTextLine> ChannelLines(const std::vector<ChannelEntry>& channels, int32_t softwareChannels);

    // View 0's labels of the sound module's live effects: each playing, real one that projects
    // onto the screen gets "{name volume}" 20 pixels right of its point and its parameters
    // (" name: value " joined, at most 255 characters) 20 lower and 40 right; a further effect at
    // the same position starts 40 pixels lower.
    typedef bool (*Projection)(const maVector3D& point, float* x, float* y);
    static std::vector<twDebugTextLine> EffectLabels(const std::vector<SNV::EffectListing>& effects,
                                                     Projection project);
    // The event pools' lines from y 286, 15 apart: white when loaded, orange unloaded, red out of
    // memory.
    static std::vector<twDebugTextLine> PoolLines(const std::vector<SNV::EffectPoolListing>& pools);
    // Each effect's marker (0.2 across; yellow virtual, green real) and shape: a line between its
    // two ends, the box between its corners, a wire sphere of its radius (6 rings across, 4 great
    // circles around, 16 segments each).
    static void AddEffectShapes(twDebugLineBatch& batch, const std::vector<SNV::EffectListing>& effects);
    // View 1 over the game's pooled sounds (soSoundManager::GetPooledSounds): "Sound Pool Count: %i"
    // (the definitions) at y 271 and "Sound Pool Memory Usage: 0 Kilobytes" at 286; each playing
    // 3-D sound that projects onto the screen labelled there with its definition's volume, its
    // category's, its channel's, the occlusion and the audibility (orange virtual, green real);
    // then from y 316, 15 apart, a line per definition in the order of first appearance with its
    // playing real, audible, virtual and pooled counts and its MaxAudible; last, 30 pixels below,
    // "Sound Channel Usage: 0".
    static std::vector<twDebugTextLine> PooledSoundLines(const std::vector<SNV::Sound*>& sounds, Projection project);
    // View 5: "Total: <%i>" (the sample slots) at y 271, then "Count: <%i> Name: <%s>" per
    // definition, 15 pixels apart.
    static std::vector<twDebugTextLine> SampleLines(const std::vector<SNV::SampleListing>& samples, int32_t total);

    twDebugControlButton* GetViewButton() const { return m_view; }
    twDebugControlButton* GetTrackButton() const { return m_track; }
    const std::vector<twDebugControl*>& GetMusicControls() const { return m_musicControls; }
    const std::vector<twDebugControl*>& GetEngineControls() const { return m_engineControls; }
    const soMusicDebugView& GetMusicView() const { return m_music; }

private:
    void ShowViewControls();

    soMusicDebugView m_music;
    twDebugLineBatch m_shapes;
    twDebugControlButton* m_view;
    twDebugControlButton* m_track;
    std::vector<twDebugControl*> m_musicControls;
    std::vector<twDebugControl*> m_engineControls;
};

// Registers the page's factory with the debug pages (called with the sound hooks at start-up)
// and takes it away again.
void dpSoundInfo_RegisterPage();
void dpSoundInfo_UnregisterPage();
