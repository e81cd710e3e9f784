/*
 * Ties each slider to a mission placement index instead of a zone pointer, and resolves that index
 * through the placement's id to the running zone whenever the zone is needed. Moving a slider
 * writes the zone's progress, and opening the page reads it back into the sliders. RenderAlways
 * rebuilds the circles from the same progress while the switch is on. The slider and placement
 * vectors run in parallel and must grow together.
 */
#include "DevSupport/DebugPages/Entities/DP_FireZones.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kZoneOuterColour = 0x808080FFu;
constexpr uint32_t kZoneFrontColour = 0xFF4000FFu;
}  // namespace

void dpFireZones::AddZoneCircles(twDebugLineBatch& batch, const maVector3D& centre, float maxRadius, float progress)
{
    batch.AddHorizontalCircle(centre, maxRadius, 24, kZoneOuterColour);
    // Progress is a fraction of the full radius: 0.25 with a MaxRadius of 400 puts the front at
    // 100. At 0 the circle would shrink to a point, so none is added.
    if (progress > 0.0f)
        batch.AddHorizontalCircle(centre, maxRadius * progress, 24, kZoneFrontColour);
}

dpFireZones::dpFireZones() : twDebugPage("Fire Zone Info", "Tarnwing", twDebugPage::kInputFlag)
{
    m_switch = new twDebugControlRadioButton("Enable debug rendering", "Disable debug rendering", false);
    m_switch->SetPosition({64.0f, 128.0f});
    AddControl(m_switch);
    AddSliders();
}

// Gives null without a game state or mission spec, or when the index lies past the current
// mission's list, so a kept index is range-checked on each use.
const aiFireZonePlacement* dpFireZones::Placement(uint32_t index)
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    return spec != nullptr && index < spec->GetFireZoneCount() ? spec->GetFireZone(index) : nullptr;
}

aiFireZone* dpFireZones::FindZone(uint32_t index)
{
    const aiFireZonePlacement* placement = Placement(index);
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    return placement != nullptr && scripts != nullptr ? scripts->FindFireZone(placement->GetPlacementID()) : nullptr;
}

// A call that finds no running zone leaves the list empty, so the next opening tries again; once
// one slider exists, later calls return at once.
void dpFireZones::AddSliders()
{
    // The pages are made before the mission's script objects: the zones running by the time the
    // page opens get their sliders then.
    if (!m_sliders.empty())
        return;
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec == nullptr)
        return;
    for (uint32_t i = 0; i < spec->GetFireZoneCount(); ++i)
    {
        const aiFireZonePlacement* placement = spec->GetFireZone(i);
        // Skipped placements make slider numbers and placement indices differ. With placements 0,
        // 1 and 2 of which 0 and 2 are running, m_placements holds {0, 2} and the sliders sit at y
        // 160 and 192.
        if (placement == nullptr || FindZone(i) == nullptr)
            continue;
        twDebugControlFloat* slider =
            new twDebugControlFloat(twDebug_Format("ID:%d MaxRadius:%.1f", placement->GetPlacementID(), placement->MaxRadius).c_str());
        slider->SetRange(0.0f, 100.0f, 1.0f);
        slider->SetPosition({64.0f, 160.0f + 32.0f * float(m_sliders.size())});
        // Placement and zone are looked up at each change: a restart makes the script objects anew.
        slider->SetCallback([](twDebugControlFloat* control, void* data) {
            const dpFireZones* page = static_cast<const dpFireZones*>(data);
            // The callback data is the page, so the slider's own pointer is used to find its place
            // and with it the placement index.
            for (size_t n = 0; n < page->m_sliders.size(); ++n)
                if (page->m_sliders[n] == control)
                    if (aiFireZone* zone = FindZone(page->m_placements[n]))
                    {
                        // The slider works in percent and the zone in fractions, so 25 on the
                        // slider sets 0.25.
                        zone->SetProgress(control->GetValue() / 100.0f);
                        crLog_Info("dpFireZones - %s: progress %.4f\n", control->GetText(), double(zone->GetProgress()));
                    }
        }, this);
        m_sliders.push_back(slider);
        m_placements.push_back(i);
        AddControl(slider);
    }
    ShowLiveProgress();
}

void dpFireZones::ShowLiveProgress()
{
    // A slider whose zone isn't found keeps the value it had.
    for (size_t i = 0; i < m_sliders.size(); ++i)
        if (const aiFireZone* zone = FindZone(m_placements[i]))
            m_sliders[i]->SetValue(zone->GetProgress() * 100.0f);
}

void dpFireZones::OnActivate()
{
    twDebugPage::OnActivate();
    AddSliders();
    ShowLiveProgress();
}

void dpFireZones::RenderAlways()
{
    // Emptied before the switch is tested, so the batch holds no circles from an earlier frame
    // while drawing is off.
    m_batch.lines.clear();
    if (!m_switch->GetState())
        return;
    for (uint32_t index : m_placements)
        if (const aiFireZone* zone = FindZone(index))
        {
            // Needs no null test: FindZone gives a zone only when Placement succeeds for the same
            // index.
            const aiFireZonePlacement* placement = Placement(index);
            AddZoneCircles(m_batch, placement->GetPosition(), placement->MaxRadius, zone->GetProgress());
        }
    m_batch.Draw();
}
