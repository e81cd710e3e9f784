#include "DevSupport/DebugPages/Entities/DP_FireZones.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "DevSupport/TW_DebugControls.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
constexpr uint32_t kZoneOuterColour = 0x808080FFu;
constexpr uint32_t kZoneFrontColour = 0xFF4000FFu;
}  // namespace

void dpFireZones::AddZoneCircles(twDebugLineBatch& batch, const maVector3D& centre, float maxRadius, float progress)
{
    batch.AddHorizontalCircle(centre, maxRadius, 24, kZoneOuterColour);
    if (progress > 0.0f)
        batch.AddHorizontalCircle(centre, maxRadius * progress, 24, kZoneFrontColour);
}

dpFireZones::dpFireZones() : twDebugPage("Fire Zone Info", "Tarnwing", twDebugPage::kInputFlag)
{
    m_switch = new twDebugControlRadioButton("Enable debug rendering", "Disable debug rendering", false);
    m_switch->SetPosition({64.0f, 128.0f});
    AddControl(m_switch);
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    if (spec == nullptr || scripts == nullptr)
        return;
    for (uint32_t i = 0; i < spec->GetFireZoneCount(); ++i)
    {
        const aiFireZonePlacement* placement = spec->GetFireZone(i);
        aiFireZone* zone = placement != nullptr ? scripts->FindFireZone(placement->GetPlacementID()) : nullptr;
        if (zone == nullptr)
            continue;
        twDebugControlFloat* slider =
            new twDebugControlFloat(twDebug_Format("ID:%d MaxRadius:%.1f", placement->GetPlacementID(), placement->MaxRadius).c_str());
        slider->SetRange(0.0f, 100.0f, 1.0f);
        slider->SetValue(zone->GetProgress() * 100.0f);
        slider->SetPosition({64.0f, 160.0f + 32.0f * float(m_sliders.size())});
        slider->SetCallback([](twDebugControlFloat* control, void* data) {
            static_cast<aiFireZone*>(data)->SetProgress(control->GetValue() / 100.0f);
        }, zone);
        m_sliders.push_back(slider);
        m_zones.push_back({placement, zone});
        AddControl(slider);
    }
}

void dpFireZones::RenderAlways()
{
    m_batch.lines.clear();
    if (!m_switch->GetState())
        return;
    for (const Zone& zone : m_zones)
        AddZoneCircles(m_batch, zone.placement->GetPosition(), zone.placement->MaxRadius, zone.zone->GetProgress());
    m_batch.Draw();
}
