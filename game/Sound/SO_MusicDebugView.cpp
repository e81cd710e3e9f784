/*
 * Gives a debug page its list of music track names and the text that describes the music queue.
 * The names are gathered once from the record folders when the view is made; the buttons then turn
 * the selected name into a full path and hand it to the music manager, which looks the track up
 * itself. The printed lines are read from the manager afresh at each call, and placeholder text
 * stands in while there is no manager.
 */
#include "Sound/SO_MusicDebugView.h"

#include <cstdarg>
#include <cstdio>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_MusicManager.h"

namespace
{
constexpr float k_mdvX = 64.0f;
constexpr float k_mdvFirstY = 271.0f;
constexpr float k_mdvStep = 15.0f;

std::string MdvFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than 511 characters is cut; vsnprintf still ends it with a zero.
std::string MdvFormat(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}
} // namespace

soMusicDebugView::soMusicDebugView()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    if (const dbFolder* music = root != nullptr ? root->FindFolder("global/sound/music") : nullptr)
        Collect(music, "");
}

void soMusicDebugView::Collect(const dbFolder* folder, const std::string& prefix)
{
    // Names stay relative to the music folder: record b in sub-folder a becomes a/b, and
    // GetTrackPath puts the root back in front.
    const auto named = [&](const char* name) { return prefix.empty() ? std::string(name) : prefix + "/" + name; };
    // The limit is tested again after each nested call, because a sub-folder may already have
    // filled the list.
    for (uint32_t i = 0; i < folder->GetSubFolderCount() && GetNameCount() < MaxNames; ++i)
    {
        const dbFolder* sub = folder->GetSubFolderAt(i);
        Collect(sub, named(sub->GetName()));
    }
    for (uint32_t i = 0; i < folder->GetObjectCount() && GetNameCount() < MaxNames; ++i)
        m_names.push_back(named(folder->GetObjectAt(i)->GetName()));
}

void soMusicDebugView::PressTrack()
{
    // Without names the modulo would divide by zero. With three names the selection runs 0, 1, 2,
    // 0.
    if (!m_names.empty())
        m_selected = (m_selected + 1) % GetNameCount();
}

std::string soMusicDebugView::GetTrackLabel() const
{
    return "Track: " + (m_names.empty() ? std::string() : m_names[size_t(m_selected)]);
}

std::string soMusicDebugView::GetTrackPath() const
{
    // The leading slash is needed here, though the folder lookup does without it: the manager
    // compares this whole text, ignoring case, with the path a track reports.
    return "/global/sound/music/" + (m_names.empty() ? std::string() : m_names[size_t(m_selected)]);
}

bool soMusicDebugView::PressPlay() const
{
    soMusicManager* music = soMusicManager::GetInstance();
    return music != nullptr && music->PlayTrack(GetTrackPath().c_str());
}

bool soMusicDebugView::PressQueue() const
{
    soMusicManager* music = soMusicManager::GetInstance();
    return music != nullptr && music->QueueTrack(GetTrackPath().c_str());
}

bool soMusicDebugView::PressStop() const
{
    soMusicManager* music = soMusicManager::GetInstance();
    return music != nullptr && music->StopTrack();
}

bool soMusicDebugView::PressCycle() const
{
    soMusicManager* music = soMusicManager::GetInstance();
    return music != nullptr && music->CycleTrack(GetTrackPath().c_str());
}

void soMusicDebugView::SetIntensity(float intensity) const
{
    if (soMusicManager* music = soMusicManager::GetInstance())
        music->SetIntensity(intensity);
}

std::vector<soMusicDebugView::Line> soMusicDebugView::Lines()
{
    const soMusicManager* music = soMusicManager::GetInstance();
    std::vector<Line> lines;
    for (int32_t entry = 0; entry < soMusicManager::QueueLength; ++entry)
    {
        // Lines follow the ring's slots, not the playing order, so the current track can stand on
        // any of them. Slot 0 is at 271 and slot 5 at 346.
        const float y = k_mdvFirstY + k_mdvStep * float(entry);
        const SNV::SoundProperties* track = music != nullptr ? music->GetEntryTrack(entry) : nullptr;
        if (track == nullptr)
            lines.push_back({k_mdvX, y, Colour_Empty, "Track: NULL"});
        else if (entry != music->GetCurrentEntry())
            lines.push_back({k_mdvX, y, Colour_Queued, MdvFormat("Track: %s", track->GetName())});
        else if (const int32_t layer = music->GetCurrentLayer(); layer >= 0 && size_t(layer) < track->Definitions.size())
            lines.push_back({k_mdvX, y, Colour_Active,
                             MdvFormat("Track: %s (%s)", track->GetName(), track->Definitions[size_t(layer)].c_str())});
        else
            lines.push_back(
                {k_mdvX, y, Colour_Active, MdvFormat("Track: %s (no valid track definition)", track->GetName())});
    }
    // 30 pixels below the last entry, 30 more, then 15.
    float y = lines.back().y + 30.0f;
    // After the last entry at 346, the three closing lines land at 376, 406 and 421.
    const SNV::SoundProperties* cycle = music != nullptr ? music->GetCycleTrack() : nullptr;
    lines.push_back({k_mdvX, y, Colour_Text,
                     cycle != nullptr ? MdvFormat("Cycle Track: %s", cycle->GetName()) : std::string("Cycle Track: None")});
    y += 30.0f;
    lines.push_back({k_mdvX, y, Colour_Text,
                     MdvFormat("Active Track Definition: %i", music != nullptr ? music->GetCurrentLayer() : 0)});
    y += k_mdvStep;
    lines.push_back({k_mdvX, y, Colour_Text,
                     MdvFormat("Active Track Intensity: %f", music != nullptr ? double(music->GetIntensity()) : 0.0)});
    return lines;
}
