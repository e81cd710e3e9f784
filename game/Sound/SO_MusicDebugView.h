#pragma once
// The music view of the sound debug page: the names of the music records under
// "global/sound/music" (at most 16), the page's track button, its play, queue, stop and cycle
// buttons and intensity slider (acting on the music manager), and the lines the view prints.
// The page (its font, controls and other views) draws what it is given.

#include <cstdint>
#include <string>
#include <vector>

class dbFolder;

class soMusicDebugView
{
public:
    static constexpr int32_t MaxNames = 16;
    static constexpr uint32_t Colour_Active = 0x00FF00FF;
    static constexpr uint32_t Colour_Queued = 0xFFFF00FF;
    static constexpr uint32_t Colour_Empty = 0xFF0000FF;
    static constexpr uint32_t Colour_Text = 0xFFFFFFFF;

    struct Line
    {
        float x = 0.0f;
        float y = 0.0f;
        // RGBA, red in the high byte.
        uint32_t colour = Colour_Text;
        std::string text;
    };

    // Collects the names: sub-folders first (recursively, "<folder>/<name>"), then the folder's
    // own records, stopping at MaxNames.
    soMusicDebugView();

    int32_t GetNameCount() const { return int32_t(m_names.size()); }
    const std::string& GetName(int32_t index) const { return m_names[size_t(index)]; }
    int32_t GetSelected() const { return m_selected; }
    // "Track": the next name, back to the first after the last (stays 0 without names).
    void PressTrack();
    // "Track: <selected name>" (empty without names).
    std::string GetTrackLabel() const;
    // "/global/sound/music/<selected name>".
    std::string GetTrackPath() const;

    // The music buttons and slider; false without a music manager or when it refuses.
    bool PressPlay() const;
    bool PressQueue() const;
    bool PressStop() const;
    bool PressCycle() const;
    void SetIntensity(float intensity) const;

    // The view's text: the six entries from y 271 (the current one with its layer's definition),
    // the cycle track, the current layer and the intensity.
    static std::vector<Line> Lines();

private:
    void Collect(const dbFolder* folder, const std::string& prefix);

    std::vector<std::string> m_names;
    int32_t m_selected = 0;
};
