/*
 * Builds a page of buttons and sliders over one process-wide settings record and prints counts for
 * the instanced planes. A table gives most of the buttons a value getter, a press and labels; a
 * press changes the value, copies the record into the plane draw's options and relabels the
 * button. Sliders write their targets in place, so Update copies the record again after the base
 * class update, then reads the profiler. Render prints what Update gathered together with the
 * draw's frame counts, while RenderAlways draws hit-location boxes and level labels straight from
 * the entity manager and the plane registry.
 */
#include "DevSupport/DebugPages/Rendering/DP_SwarmPlane.h"

#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Collision/CN_CollisionModel.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"

namespace
{
// A button row: its label by value, and the press.
struct dpSwarmRow
{
    // Gives the index into labels, so a useful result lies within 0 to 5. It is null in the two
    // scaling rows, which must not reach dpSwarm_Relabel.
    int32_t (*value)();
    // Changes only the value behind the row; the copy to the draw's options and the new label are
    // left to the button's callback.
    void (*press)();
    const char* labels[6];
};

dpSwarmPlaneSettings& S() { return dpSwarmPlane_GetSettings(); }
int32_t dpSwarm_Flag(bool value) { return value ? 1 : 0; }

// A row's index sets its height on the page and its place in m_buttons, and the constructor picks
// out rows 1 and 2 by number, so moving a row means changing those tests and the GetButton calls
// too. The level rows step 0 to 5 and wrap to 0. Their text names what the next press will do: at
// forcedLod 5 it offers LOD0, and the press stores 0 and then shows LOD1. The render mode, dirt
// and anisotropic rows name the current state instead.
const dpSwarmRow k_swarmRows[] = {
    {[] { return dpSwarm_Flag(S().drawPlanes); }, [] { S().drawPlanes = !S().drawPlanes; },
     {"Enable plane rendering", "Disable plane rendering"}},
    {nullptr, nullptr, {}},  // the two scaling radio buttons
    {nullptr, nullptr, {}},
    {[] { return S().forcedLod; }, [] { S().forcedLod = S().forcedLod == 5 ? 0 : S().forcedLod + 1; },
     {"Force all planes to use LOD1", "Force all planes to use LOD2", "Force all planes to use LOD3",
      "Force all planes to use LOD4", "Do not force the LOD", "Force all planes to use LOD0"}},
    {[] { return S().renderedLod; }, [] { S().renderedLod = S().renderedLod == 5 ? 0 : S().renderedLod + 1; },
     {"Render only planes using LOD1", "Render only planes using LOD2", "Render only planes using LOD3",
      "Render only planes using LOD4", "Render all plane LODs", "Render only planes using LOD0"}},
    {[] { return dpSwarm_Flag(S().boundingVolumes); }, [] { S().boundingVolumes = !S().boundingVolumes; },
     {"Render Bounding Volumes", "Do not render Bounding Volumes"}},
    {[] { return dpSwarm_Flag(S().boundingVolumeStream); }, [] { S().boundingVolumeStream = !S().boundingVolumeStream; },
     {"Render Bounding Volume Stream", "Do not render Bounding Volume Stream"}},
    {[] { return dpSwarm_Flag(S().boundingVolumeHierarchyStream); },
     [] { S().boundingVolumeHierarchyStream = !S().boundingVolumeHierarchyStream; },
     {"Render Bounding Volume Hierarchy Stream", "Do not render Bounding Volume Hierarchy Stream"}},
    {[] { return dpSwarm_Flag(S().hitLocations); }, [] { S().hitLocations = !S().hitLocations; },
     {"Render Hit Locations", "Do not Render Hit Locations"}},
    {[] { return dpSwarm_Flag(S().normalsAsColours); }, [] { S().normalsAsColours = !S().normalsAsColours; },
     {"Render Vertex Normals As Colors", "Render Plane in the usual way"}},
    {[] { return gfxPlaneColorAndDecals_GetRenderMode(); },
     [] { gfxPlaneColorAndDecals_SetRenderMode(gfxPlaneColorAndDecals_GetRenderMode() == 2 ? 0 : gfxPlaneColorAndDecals_GetRenderMode() + 1); },
     {"Render Plane as usual", "Render Damage", "Render Without Damage"}},
    {[] { return dpSwarm_Flag(S().dirtCycling); }, [] { S().dirtCycling = !S().dirtCycling; },
     {"Do not cycle dirt and oiliness", "Cycle dirt and oiliness"}},
    {[] { return dpSwarm_Flag(S().anisotropic); }, [] { S().anisotropic = !S().anisotropic; },
     {"Anisotropic Filtering Disabled", "Anisotropic Filtering Enabled"}},
};
constexpr size_t kSwarmRowCount = sizeof(k_swarmRows) / sizeof(k_swarmRows[0]);

// The text is derived from the stored value, which outlives the page, and not from a count of
// presses. A value outside 0 to 5, or one whose label is null, gives an empty text.
void dpSwarm_Relabel(twDebugControlButton* button, const dpSwarmRow& row)
{
    const int32_t value = row.value();
    button->SetLabel(value >= 0 && value < 6 && row.labels[value] != nullptr ? row.labels[value] : "");
}
}  // namespace

// Built at the first call and kept until the program ends, so the sliders can hold the addresses
// of its fields.
dpSwarmPlaneSettings& dpSwarmPlane_GetSettings()
{
    static dpSwarmPlaneSettings settings;
    return settings;
}

// Overwrites these options on every call, so a value written to them elsewhere lasts only until
// the next press or page update. A new switch meant for the draw needs a line here as well as a
// table row.
void dpSwarmPlane_ApplySettings()
{
    gfxSwarmPlaneRenderOptions& options = gfxSwarmPlanes_AccessOptions();
    options.drawPlanes = S().drawPlanes;
    options.levelOverride = S().forcedLod;
    options.renderedLevel = S().renderedLod;
    options.drawBoundingVolumes = S().boundingVolumes;
    options.drawBoundingVolumeStream = S().boundingVolumeStream;
    options.drawBoundingVolumeHierarchyStream = S().boundingVolumeHierarchyStream;
    options.normalsAsColours = S().normalsAsColours;
    options.dirtCycling = S().dirtCycling;
    options.anisotropic = S().anisotropic;
    options.spotIntensity = S().spotIntensity;
    options.mipMapBias = S().mipMapBias;
}

dpSwarmPlane::dpSwarmPlane() : twDebugPage("Swarm Plane Information", "Tarnwing", twDebugPage::kInputFlag)
{
    // Has to come before the first push_back: growth would move the entries and leave the earlier
    // callbacks with dangling pointers. Eleven of the thirteen rows add an entry, so this capacity
    // is not exceeded.
    m_rowButtons.reserve(kSwarmRowCount);
    for (size_t row = 0; row < kSwarmRowCount; ++row)
    {
        // Thirteen rows 28 apart run from y 40 to y 376, which is why the fixed controls after the
        // loop start at 404; a further row would need those moved down.
        const float y = 40.0f + 28.0f * float(row);
        twDebugControlButton* button = nullptr;
        if (row == 1 || row == 2)
        {
            const bool defaultScaling = row == 1;
            twDebugControlRadioButton* radio =
                new twDebugControlRadioButton(defaultScaling ? "Enable default scaling" : "Enable scaling with distance",
                                              defaultScaling ? "Disable default scaling" : "Disable scaling with distance", true);
            // Either button sends both states, reading them back through GetButton. The casts hold
            // only while m_buttons keeps the two radio buttons at indices 1 and 2.
            radio->SetCallback([](void* page) {
                dpSwarmPlane* swarm = static_cast<dpSwarmPlane*>(page);
                gfxSwarmPlane_SetDefaultScalingEnabled(static_cast<twDebugControlRadioButton*>(swarm->GetButton(1))->GetState());
                aiSwarmActorBridge::SetPlaneScaling(static_cast<twDebugControlRadioButton*>(swarm->GetButton(2))->GetState());
            }, this);
            button = radio;
        }
        else
        {
            button = new twDebugControlButton("");
            m_rowButtons.push_back({button, &k_swarmRows[row]});
            // The lambda captures nothing, so button and row arrive through the RowButton pointer.
            // The press has to come before the copy and the relabelling, since both read the new
            // value.
            button->SetCallback([](void* data) {
                const RowButton* entry = static_cast<const RowButton*>(data);
                const dpSwarmRow& table = *static_cast<const dpSwarmRow*>(entry->row);
                table.press();
                dpSwarmPlane_ApplySettings();
                dpSwarm_Relabel(entry->button, table);
                // The page takes no keys: a click presses a row, and the log names what it left.
                crLog_Info("dpSwarmPlane - pressed, now \"%s\"\n", entry->button->GetText());
            }, &m_rowButtons.back());
            dpSwarm_Relabel(button, k_swarmRows[row]);
        }
        button->SetPosition({64.0f, y});
        m_buttons.push_back(button);
        AddControl(button);
    }
    // Edits the record without a callback, so the draw sees a change once
    // dpSwarmPlane_ApplySettings next runs. The bias slider works the same way.
    twDebugControlFloatViaPointer* spot = new twDebugControlFloatViaPointer("Spot Intensity", &S().spotIntensity);
    spot->SetRange(0.0f, 2.0f, 0.01f);
    spot->SetPosition({64.0f, 404.0f});
    AddControl(spot);
    twDebugControlRadioButton* pageSwitch = new twDebugControlRadioButton("Disabled", "Enabled", S().pageSwitch);
    pageSwitch->SetCallback([](void*) { S().pageSwitch = !S().pageSwitch; }, nullptr);
    pageSwitch->SetPosition({64.0f, 432.0f});
    AddControl(pageSwitch);
    twDebugControlFloatViaPointer* bias = new twDebugControlFloatViaPointer("MIP Map Bias", &S().mipMapBias);
    bias->SetRange(-20.0f, 20.0f, 0.1f);
    bias->SetPosition({64.0f, 460.0f});
    AddControl(bias);
    // The layout from here on depends on the plane types registered now: three types put sliders
    // at 488, 516 and 544 and the label switch at 572. A slot without a type leaves no gap, a type
    // registered later gets no slider, and without a registry the switch sits at 488.
    float y = 488.0f;
    if (const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance())
        for (int32_t slot : registry->GetSlots())
            if (gfxPlaneType* type = registry->GetPlaneType(slot))
            {
                // Points into the plane type itself, so a change bypasses the settings record and
                // its copy to the options.
                twDebugControlFloatViaPointer* scale =
                    new twDebugControlFloatViaPointer(twDebug_Format("%s Default Scale", type->name.c_str()).c_str(), &type->scale);
                scale->SetRange(0.5f, 2.0f, 0.01f);
                scale->SetPosition({64.0f, y});
                AddControl(scale);
                y += 28.0f;
                ++m_typeSliders;
            }
    m_lodLabels = new twDebugControlRadioButton("Enable LOD labels", "Disable LOD labels", S().lodLabels);
    m_lodLabels->SetCallback([](void*) { S().lodLabels = !S().lodLabels; }, nullptr);
    m_lodLabels->SetPosition({64.0f, y});
    AddControl(m_lodLabels);
}

// Several slots may carry the name, so their times are added up. The test for an empty history
// also keeps the modulo below from dividing by zero.
float dpSwarmPlane::PlanesRenderTime(const crExecutionProfilerThread* record)
{
    if (record == nullptr || record->m_slots == nullptr || record->m_historyLength == 0)
        return 0.0f;
    // The newest sample is the one just before m_currentIndex in the ring. Adding the length first
    // keeps index 0 from going below zero: with a length of 60, index 0 gives 59 and index 5 gives
    // 4.
    const uint32_t newest = (record->m_currentIndex + record->m_historyLength - 1) % record->m_historyLength;
    float total = 0.0f;
    for (uint32_t i = 0; i < record->m_slotsUsed; ++i)
        if (record->m_slots[i].m_name != nullptr && std::strcmp(record->m_slots[i].m_name, "Planes render") == 0)
            total += record->m_slots[i].m_times[newest];
    return total;
}

// Counts again from zero on each call, so types and instances that come or go are followed. A type
// without a pool still counts as a type but adds no instances.
void dpSwarmPlane::Update(float dt)
{
    m_typeCount = 0;
    m_instances = 0;
    if (const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance())
        for (int32_t slot : registry->GetSlots())
            if (const gfxPlaneType* type = registry->GetPlaneType(slot))
            {
                ++m_typeCount;
                if (type->pool != nullptr)
                    m_instances += int32_t(type->pool->GetInstanceCount());
            }
    twDebugPage::Update(dt);
    // The sliders write the values in place: the draw takes them each update.
    dpSwarmPlane_ApplySettings();
    // Without a thread record null is passed on and the time becomes 0.
    m_renderTime = PlanesRenderTime(crExecutionProfiling_HasThreadRecord() ? crExecutionProfiling_GetThreadRecord() : nullptr);
}

// Drops the time kept from the page's last use, so it is not printed before Update has measured
// again.
void dpSwarmPlane::OnActivate() { m_renderTime = 0.0f; }

std::vector<twDebugTextLine> dpSwarmPlane::BuildLines() const { return BuildLines(gfxSwarmPlanes_GetFrameStats()); }

// The type and instance counts and the CPU time are those of the last Update; the drawn, per-level
// and row counts come from stats.
std::vector<twDebugTextLine> dpSwarmPlane::BuildLines(const gfxSwarmPlaneRenderStats& stats) const
{
    std::vector<twDebugTextLine> lines;
    float y = 480.0f;
    // With advance false y stays put, so the next text lands on the same line.
    auto add = [&](float x, const std::string& text, bool advance) {
        lines.push_back({x, y, twDebugColour_White, text});
        if (advance)
            y += 15.0f;
    };
    add(400.0f, twDebug_Format("Number of plane types: %d", m_typeCount), true);
    add(400.0f, twDebug_Format("Total number of swarm plane instances: %d", m_instances), true);
    add(400.0f, twDebug_Format("Total number of plane instances rendered: %d", stats.drawn), true);
    for (int32_t lod = 0; lod < 5; ++lod)
        add(400.0f, twDebug_Format("Total number of LOD%d planes: %d", lod, stats.perLevel[lod]), true);
    add(400.0f, twDebug_Format("CPU: %f, GPU: %f", double(m_renderTime), 0.0), true);
    add(400.0f, twDebug_Format("GPU crew: %f, planes: %f, chunks: %f", 0.0, 0.0, 0.0), true);
    // Ten lines of 15 put the first row at y 630. Intact counts go to x 400 and damaged ones to x
    // 530 on the same line, and only the second call moves down.
    for (int32_t row = 0; row < gfxSwarmPlaneRenderStats::kRows; ++row)
    {
        const int32_t* intact = stats.rows[row];
        const int32_t* damaged = stats.damagedRows[row];
        add(400.0f, twDebug_Format("LOD: %d, %d, %d, %d, %d", intact[0], intact[1], intact[2], intact[3], intact[4]), false);
        add(530.0f, twDebug_Format("LOD dmg: %d, %d, %d, %d, %d", damaged[0], damaged[1], damaged[2], damaged[3], damaged[4]),
            true);
    }
    return lines;
}

void dpSwarmPlane::Render()
{
    twDebugPage::Render();
    twDebug_PrintLines(BuildLines(), 0.5f);
}

std::vector<twDebugTextLine> dpSwarmPlane::BuildLodLabels()
{
    std::vector<twDebugTextLine> labels;
    const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
    if (!S().lodLabels || registry == nullptr)
        return labels;
    for (int32_t slot : registry->GetSlots())
    {
        const gfxPlaneType* type = registry->GetPlaneType(slot);
        if (type == nullptr || type->pool == nullptr)
            continue;
        // The instance count serves as the index bound, and free places may lie below it, so
        // IsInUse is asked before an instance is fetched.
        for (uint32_t i = 0; i < type->pool->GetInstanceCount(); ++i)
        {
            const gfxSwarmPlaneInstance* instance = type->pool->IsInUse(int32_t(i)) ? type->pool->GetInstance(int32_t(i)) : nullptr;
            float x = 0.0f, y = 0.0f;
            // Axis 3 of the matrix is the instance's position. A failed projection drops the label
            // instead of leaving it at 0, 0.
            if (instance != nullptr && twDebugPage_WorldToScreen(maMatrix4x4_GetAxis(instance->State().matrix, 3), &x, &y))
                labels.push_back({x, y, twDebugColour_White, twDebug_Format("%d", instance->currentLod)});
        }
    }
    return labels;
}

twDebugLineBatch dpSwarmPlane::BuildHitLocationBatch()
{
    twDebugLineBatch batch;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (!S().hitLocations || manager == nullptr)
        return batch;
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
    {
        const aiEntity* entity = manager->GetEntity(id);
        const bool plane = entity != nullptr && (entity->type == aiEntityType_SimpleAIAircraft ||
                                                 entity->type == aiEntityType_ComplexAIAircraft ||
                                                 entity->type == aiEntityType_PlayerAircraft ||
                                                 entity->type == aiEntityType_DyingAircraft);
        // The plane flag is false for a null entity, so it has to stand before the IsActive call.
        // Inactive aircraft and those without a collision model add no boxes.
        if (const cnCollisionModel* model = plane && entity->IsActive() ? entity->GetCollisionModel() : nullptr)
            dpAceKillOcclusion::AddModelBoxes(batch, *model, 0x00CC66FFu);
    }
    return batch;
}

// The builders test the same switches themselves and return nothing when off, so the tests here
// only spare an empty draw or print.
void dpSwarmPlane::RenderAlways()
{
    if (S().hitLocations)
        BuildHitLocationBatch().Draw();
    if (S().lodLabels)
        twDebug_PrintLines(BuildLodLabels(), 0.5f);
}
