/*
 * Lets a developer tune, inspect and damage the loaded city from one debug page. Build creates the
 * controls once and ties most sliders directly to live stage, shadow and cull settings. Each
 * Update handles the mouse and refreshes the statistics labels, while Render draws the text, the
 * selection's axes and the shadow split rectangles. A press of button 0 goes through Pick, which
 * stores the selection that the menu, BuildLines and Render then read. Without a city the page
 * holds a single label and skips all of this.
 */
#include "DevSupport/DebugPages/Rendering/DP_CityScape.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Tracing/CR_Log.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "UTL_ScreenSpace.h"

namespace
{
// The page that OnMenu forwards to. The menu items are registered with a null user pointer, so
// this static is their only way back to an object; the page constructed last owns it.
dpCityScape* s_dpCityScape = nullptr;
// Damage state last applied by PressForceAll, or -1 before the first press. It lives outside the
// page, so a page built later carries on from the same place in the cycle.
int32_t s_forceCycle = -1;

// ChooseMenuEntry turns a text back into its index here and compares that with the Menu_
// constants, so the order must match them.
const char* const kMenuTexts[4] = {"MinorDamage", "MajorDamage", "Raze", "Reset"};
// Indexed by the damage state that PressForceAll hands to SetAllDamageStates, so label and state
// must stay in step.
const char* const kForceLabels[4] = {"Force All Undamaged", "Force All Minor Damage", "Force All Major Damage",
                                     "Force All Dead"};
// One colour for each of the four shadow splits, in the order BuildSplitRectangles returns them.
const uint32_t kSplitColours[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};


// Null when there is no environment or it has no stage; Build then points the stage sliders at
// spare floats.
gfxCityscapeSettings* dpCityScape_StageSettings()
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr;
    return stage != nullptr ? &stage->CityScapeSettings : nullptr;
}

// A float the page edits in place; a spare value stands in when its owner is missing.
float* dpCityScape_Target(float* field, float* spare) { return field != nullptr ? field : spare; }

twDebugControlButton* dpCityScape_Button(const char* label, float x, float y)
{
    twDebugControlButton* button = new twDebugControlButton(label);
    button->SetPosition({x, y});
    return button;
}

// The structure's name in the first structure library that holds it.
const char* dpCityScape_StructureName(const slCityScapeStructure* structure)
{
    // A missing manager or a null structure fails the loop condition at once, so both end in the
    // empty string, as does a structure that no library holds. Callers can therefore print the
    // result without a null test.
    const slCityScapeStructureManager* manager = slCityScapeStructureManager::GetInstance();
    for (uint32_t l = 0; manager != nullptr && structure != nullptr && l < manager->GetLibraryCount(); ++l)
    {
        const slCityScapeStructureLibrary* library = manager->GetLibrary(l);
        const int32_t index = library->IndexOf(structure);
        if (index >= 0)
        {
            const char* name = library->GetStructureName(index);
            return name != nullptr ? name : "";
        }
    }
    return "";
}

// Any non-zero value counts as on and becomes 0; zero becomes 1.
void dpCityScape_Toggle(uint8_t* flag) { *flag = *flag != 0 ? 0 : 1; }

// Each slider that may lack an owner has its own slot (0 to 8 are used), so moving one ownerless
// slider does not change another. Being static, the slots outlive any page whose sliders point at
// them.
float s_spareFloats[12] = {};
}  // namespace

dpCityScape::dpCityScape() : dpCityScape(gfxEnvironment_GetCityScape()) {}

dpCityScape::dpCityScape(slCityScape* cityscape)
    : twDebugPage("Cityscape Debug Page", "Tarnwing", twDebugPage::kInputFlag), m_cityscape(cityscape), m_menu(120.0f)
{
    // Set before any menu item exists, so OnMenu has a page to forward to from the start.
    s_dpCityScape = this;
    for (const char* text : kMenuTexts)
        m_menu.AddItem({text, &OnMenu, nullptr, false});
    Build();
}

dpCityScape::~dpCityScape()
{
    // A newer page may have taken over the pointer; clearing it only when it still names this page
    // keeps the newer page's menu working.
    if (s_dpCityScape == this)
        s_dpCityScape = nullptr;
}

int32_t dpCityScape::GetForceCycle() { return s_forceCycle; }
void dpCityScape::SetForceCycle(int32_t value) { s_forceCycle = value; }

void dpCityScape::Build()
{
    // Returning here leaves the switches uncreated and m_textLines empty, so code that uses them
    // must first check for a city or for the expected number of lines.
    if (m_cityscape == nullptr)
    {
        twDebugControlTextLabel* label = new twDebugControlTextLabel("No CityScape loaded");
        label->SetPosition({64.0f, 92.0f});
        AddControl(label);
        return;
    }
    slCityScapeCullSettings& cull = slCityScape_GetCullSettings();
    gfxCityscapeSettings* stage = dpCityScape_StageSettings();
    slSceneShadow* shadow = slSceneShadow::GetInstance();
    // Null without scene shadows. The frustum sliders below then fall back to spare floats, while
    // the toggle buttons look the shadow object up again at each press.
    slShadowFrustumData* frustum = shadow != nullptr ? &shadow->Frustum() : nullptr;

    m_collisionSwitch = new twDebugControlRadioButton("Render collision", "Stop rendering collision", false);
    m_collisionSwitch->SetPosition({64.0f, 40.0f});
    AddControl(m_collisionSwitch);
    m_gridSwitch = new twDebugControlRadioButton("Render placement grid", "Stop rendering grid", false);
    m_gridSwitch->SetPosition({240.0f, 40.0f});
    AddControl(m_gridSwitch);
    twDebugControlButton* transfer = dpCityScape_Button("Transfer Grid Visibilty", 440.0f, 40.0f);
    // The callback is a plain function without captures, so the page travels as the user pointer.
    // The city needs no null test because this button is created only when there is one.
    transfer->SetCallback([](void* page) { static_cast<dpCityScape*>(page)->m_cityscape->RenderDebugGrid(2); }, this);
    AddControl(transfer);
    twDebugControlButton* shadows = dpCityScape_Button("Toggle Shadows", 64.0f, 70.0f);
    shadows->SetCallback([](void*) {
        if (slSceneShadow* s = slSceneShadow::GetInstance())
            dpCityScape_Toggle(&s->Frustum().shadowsOn);
    }, nullptr);
    AddControl(shadows);
    twDebugControlButton* models = dpCityScape_Button("Toggle Models Only", 64.0f, 100.0f);
    models->SetCallback([](void*) { dpCityScape_Toggle(&slCityScape_GetCullSettings().modelsOnly); }, nullptr);
    AddControl(models);
    m_forceAll = dpCityScape_Button("Force All Undamaged", 64.0f, 130.0f);
    m_forceAll->SetCallback([](void* page) { static_cast<dpCityScape*>(page)->PressForceAll(); }, this);
    AddControl(m_forceAll);

    // One table row per slider, so that addSliders can build them all the same way. The target
    // must never be null, since it is read while the slider is being built.
    struct Slider
    {
        const char* label;
        float x, y, minimum, maximum, step;
        float* target;
    };
    // The addresses are taken once, here. The sliders keep using them for as long as the page
    // lives, so the stage settings must not be moved or freed before the page is.
    const Slider first[] = {
        {"Shadows Length", 320.0f, 130.0f, 0.0f, 10.0f, 0.05f,
         dpCityScape_Target(stage != nullptr ? &stage->CityscapeShadowsLength : nullptr, &s_spareFloats[0])},
        {"Max Shadow Distance", 64.0f, 160.0f, 0.0f, 10000.0f, 10.0f,
         dpCityScape_Target(stage != nullptr ? &stage->MaxShadowsDistance : nullptr, &s_spareFloats[1])},
        {"Shadow Fade Distance", 320.0f, 160.0f, 0.0f, 10000.0f, 10.0f,
         dpCityScape_Target(stage != nullptr ? &stage->FadeShadowsDistance : nullptr, &s_spareFloats[2])},
    };
    // Both calls pass the row count by hand, so adding a row to a table means raising the count at
    // its call as well.
    const auto addSliders = [this](const Slider* sliders, size_t count) {
        for (size_t i = 0; i < count; ++i)
        {
            const Slider& s = sliders[i];
            twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer(s.label, s.target);
            slider->SetRange(s.minimum, s.maximum, s.step);
            // Starts the slider at the setting's current value, once the range is in place.
            slider->SetValue(*s.target);
            slider->SetPosition({s.x, s.y});
            AddControl(slider);
        }
    };
    addSliders(first, 3);

    const char* const initialTexts[3] = {"City-stats<?>", "City-jobs-stats<?>", "Shad-Lod-stats<?>"};
    // These buttons get no callback and serve only as text lines. They take indices 0 to 2 of
    // m_textLines, and RefreshStatistics relies on that order.
    for (int32_t i = 0; i < 3; ++i)
    {
        m_textLines.push_back(dpCityScape_Button(initialTexts[i], 64.0f, 190.0f + 30.0f * float(i)));
        AddControl(m_textLines.back());
    }
    twDebugControlButton* maps = dpCityScape_Button("Toggle CSM Maps", 64.0f, 280.0f);
    maps->SetCallback([](void*) {
        // Flips only the lowest display flag and leaves the others as they were.
        if (slSceneShadow* s = slSceneShadow::GetInstance())
            s->SetDebugDisplayFlags(s->GetDebugDisplayFlags() ^ 1u);
    }, nullptr);
    AddControl(maps);
    twDebugControlButton* precull = dpCityScape_Button("Precull in Shadows", 64.0f, 310.0f);
    precull->SetCallback([](void*) { dpCityScape_Toggle(&slCityScape_GetCullSettings().precullInShadowPass); },
                         nullptr);
    AddControl(precull);
    twDebugControlButton* expanded = dpCityScape_Button("Precull-exp.frust.", 320.0f, 310.0f);
    expanded->SetCallback([](void*) { dpCityScape_Toggle(&slCityScape_GetCullSettings().precullExpandedFrustum); },
                          nullptr);
    AddControl(expanded);

    // The shadow bias row needs no spare float because the cull settings come as a reference; the
    // other six rows depend on the shadow frustum and use slots 3 to 8.
    const Slider second[] = {
        {"Csm-S-bias", 64.0f, 340.0f, 0.0f, 10.0f, 0.01f,
         dpCityScape_Target(frustum != nullptr ? &frustum->zBias[0] : nullptr, &s_spareFloats[3])},
        {"Csm-C-bias", 320.0f, 340.0f, 0.0f, 1.0f, 0.001f,
         dpCityScape_Target(frustum != nullptr ? &frustum->zBias[1] : nullptr, &s_spareFloats[4])},
        {"Shadows Bias", 64.0f, 370.0f, 0.0f, 100.0f, 0.1f, &cull.shadowBias},
        {"Shadows VNorm Y-Offset", 320.0f, 370.0f, 0.0f, 100.0f, 0.1f,
         dpCityScape_Target(frustum != nullptr ? &frustum->normalOffsets[1] : nullptr, &s_spareFloats[5])},
        {"Shadows VNorm Z-Offset", 64.0f, 400.0f, 0.0f, 100.0f, 0.1f,
         dpCityScape_Target(frustum != nullptr ? &frustum->normalOffsets[2] : nullptr, &s_spareFloats[6])},
        {"Shadows VNorm W-Offset", 320.0f, 400.0f, 0.0f, 100.0f, 0.1f,
         dpCityScape_Target(frustum != nullptr ? &frustum->normalOffsets[3] : nullptr, &s_spareFloats[7])},
        {"CSM:CastersZpull", 64.0f, 430.0f, -5000.0f, 5000.0f, 10.0f,
         dpCityScape_Target(frustum != nullptr ? &frustum->minPullBack : nullptr, &s_spareFloats[8])},
    };
    addSliders(second, 7);

    // The coverage is shown in thousandths, so this slider goes through a callback instead of a
    // pointer: a stored 0.0025 appears as 2.5, and setting 4 stores 0.004.
    m_lodCoverage = new twDebugControlFloat("CSM:Lod3-coverage (1/1000)");
    m_lodCoverage->SetRange(0.0f, 10.0f, 0.0001f);
    m_lodCoverage->SetValue(slCityScape_GetLodCoverage(3) * 1000.0f);
    m_lodCoverage->SetPosition({64.0f, 460.0f});
    // Installed after the initial value, so filling in the slider cannot write the coverage back.
    m_lodCoverage->SetCallback(
        [](twDebugControlFloat* control, void*) { slCityScape_SetLodCoverage(3, control->GetValue() / 1000.0f); },
        nullptr);
    AddControl(m_lodCoverage);

    // Index 3 shows the split update counters, index 4 the split ranges and indices 5 to 8 one
    // split each. With the three lines above that makes the nine RefreshStatistics expects.
    m_textLines.push_back(dpCityScape_Button("Stats", 64.0f, 490.0f));
    AddControl(m_textLines.back());
    m_textLines.push_back(dpCityScape_Button("Stats2", 320.0f, 490.0f));
    AddControl(m_textLines.back());
    for (int32_t i = 0; i < 4; ++i)
    {
        m_textLines.push_back(dpCityScape_Button("Stats3", 64.0f, 520.0f + 30.0f * float(i)));
        AddControl(m_textLines.back());
    }
}

// Tests a segment of kPickLength along the direction and selects the placement it hits. A miss
// returns false and keeps the previous selection, although the stored ray has already changed.
bool dpCityScape::Pick(const maVector3D& origin, const maVector3D& direction)
{
    if (m_cityscape == nullptr)
        return false;
    m_rayStart = origin;
    m_rayEnd = maVector3D(origin.x + direction.x * kPickLength, origin.y + direction.y * kPickLength,
                          origin.z + direction.z * kPickLength);
    // Doubles as the no-hit marker: a value still at FLT_MAX after the test is treated as a miss.
    float fraction = FLT_MAX;
    slCityScapeHit hit;
    if (!m_cityscape->IntersectSegment(m_rayStart, m_rayEnd, fraction, &hit) || fraction >= FLT_MAX)
        return false;
    m_selected = 1;
    m_selection = hit.id;
    // The fraction runs along the whole segment, not in world units: from x = 100 to x = 500, a
    // fraction of 0.25 gives x = 200.
    m_hitPoint = maVector3D(m_rayStart.x + (m_rayEnd.x - m_rayStart.x) * fraction,
                            m_rayStart.y + (m_rayEnd.y - m_rayStart.y) * fraction,
                            m_rayStart.z + (m_rayEnd.z - m_rayStart.z) * fraction);
    return true;
}

void dpCityScape::OpenMenu(const maVector2D& point)
{
    // Every menu entry acts on the selected placement, so without one the menu stays shut.
    if (m_selected != 0)
        m_menu.Open(point);
}

void dpCityScape::OnMenu(const char* text)
{
    // A choice that arrives after the page is destroyed is dropped.
    if (s_dpCityScape != nullptr)
        s_dpCityScape->ChooseMenuEntry(text);
}

// Applies a menu entry to the selected placement. The menu closes even when the text is unknown,
// nothing is selected or the placement can no longer be found.
void dpCityScape::ChooseMenuEntry(const char* text)
{
    m_menu.Close();
    int32_t entry = -1;
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(text, kMenuTexts[i]) == 0)
            entry = i;
    if (entry < 0 || m_selected == 0 || m_cityscape == nullptr)
        return;
    slCityScapePlacement* placement = m_cityscape->GetPlacement(m_selection);
    if (placement == nullptr)
        return;
    // Done for every entry, so the amount worked out below is counted from an undamaged placement
    // and choosing entries in turn does not add up their damage.
    placement->ResetDamage();
    if (entry == Menu_Reset)
    {
        LogPlacement(text, *placement);
        return;
    }
    const uint16_t total = placement->GetTotalHealth();
    const slCityScapeStructure* structure = placement->GetStructure();
    // Share of the total health used as the dividing line; 0.667 stands in when the placement has
    // no structure.
    const float ratio = structure != nullptr ? structure->MinorDamageThreshold : 0.667f;
    // Raze keeps this full amount. The other two land one point either side of the threshold: with
    // a total of 300 and a ratio of 0.667 the line is 200.1, so minor damage deals 199 and major
    // damage 201.
    int32_t amount = total;
    if (entry == Menu_MinorDamage)
        amount = int32_t(ratio * float(total) - 1.0f);
    else if (entry == Menu_MajorDamage)
        amount = int32_t(ratio * float(total) + 1.0f);
    // With very little health the minor amount can fall below zero (a total of 0 gives -1). The
    // clamp stops that from wrapping to a huge value in the 16-bit conversion.
    m_cityscape->DamagePlacement(m_selection, uint16_t(std::clamp<int32_t>(amount, 0, 0xFFFF)), true);
    LogPlacement(text, *placement);
}

// Reads the placement as it is at the call, so callers log after changing it to record the result.
void dpCityScape::LogPlacement(const char* choice, const slCityScapePlacement& placement) const
{
    crLog_Info("dpCityScape - %s: placement %u/%u took %u of %u, damage state %u\n", choice, m_selection.cellIndex,
               m_selection.entryIndex,
               unsigned(placement.GetDamageTaken()), unsigned(placement.GetTotalHealth()),
               unsigned(placement.GetDamageState()));
}

void dpCityScape::PressForceAll()
{
    // Steps 0, 1, 2, 3 and back to 0; the initial -1 makes the first press apply state 0. The
    // label therefore names the state just applied, not the next one.
    s_forceCycle = s_forceCycle + 1 > 3 ? 0 : s_forceCycle + 1;
    if (m_forceAll != nullptr)
        m_forceAll->SetLabel(kForceLabels[s_forceCycle]);
    if (m_cityscape != nullptr)
        m_cityscape->SetAllDamageStates(s_forceCycle);
    crLog_Info("dpCityScape - every placement forced to damage state %d\n", int(s_forceCycle));
}

void dpCityScape::Update(float dt)
{
    if (m_cityscape != nullptr)
    {
        // A press while the menu is open belongs to the menu (and closes it), not to picking.
        const bool menuWasOpen = m_menu.IsOpen();
        // Runs after menuWasOpen is read, because the menu may close during this call. Testing
        // only the state afterwards would let the press that closed it also pick a placement
        // behind it.
        m_menu.Update();
        if (const twDebugInput* input = twDebugInput::GetInstance())
        {
            if (!menuWasOpen && !m_menu.IsOpen())
            {
                // Picking comes before the button 2 test, so if both are pressed in one update the
                // menu opens for the newly picked placement. The camera test guards the conversion
                // from screen point to world ray.
                if (input->GetButton(0).pressed != 0 && gfxCamera_GetMainCamera() != nullptr)
                {
                    maVector3D origin, direction;
                    utlScreenSpace_ScreenToWorldRay(maVector2D(input->GetX(), input->GetY()), &origin, &direction);
                    Pick(origin, direction);
                }
                if (input->GetButton(2).pressed != 0)
                    OpenMenu(maVector2D(input->GetX(), input->GetY()));
            }
            else if (m_menu.IsOpen() && input->GetButton(0).pressed != 0)
                m_menu.Close();
        }
        RefreshStatistics();
    }
    // Runs with or without a city, so the base page keeps updating in both cases.
    twDebugPage::Update(dt);
}

void dpCityScape::RefreshStatistics()
{
    // The fixed indices below need all nine lines that Build creates; with any other count nothing
    // is touched.
    if (m_textLines.size() != 9)
        return;
    std::string text;
    slCityScape_GetCullStatsText(text);
    m_textLines[0]->SetLabel(text.c_str());
    slCityScape_GetJobStatsText(text);
    m_textLines[1]->SetLabel(text.c_str());
    slCityScape_GetLodStatsText(text);
    m_textLines[2]->SetLabel(text.c_str());
    const slSceneShadow* shadow = slSceneShadow::GetInstance();
    // Without scene shadows the last six labels keep the text they had.
    if (shadow == nullptr)
        return;
    const uint32_t* c = shadow->GetSplitUpdateCounters();
    m_textLines[3]->SetLabel(twDebug_Format("# updated splits: %d %d %d %d %d %d %d %d", int(c[0]), int(c[1]),
                                            int(c[2]), int(c[3]), int(c[4]), int(c[5]), int(c[6]), int(c[7]))
                                 .c_str());
    char line[1024];
    shadow->FormatSplitRanges(line, sizeof(line));
    m_textLines[4]->SetLabel(line);
    for (int32_t i = 0; i < 4; ++i)
    {
        shadow->FormatSplitFrame(line, sizeof(line), i);
        m_textLines[size_t(5 + i)]->SetLabel(line);
    }
}

// Returns three general lines, followed by three about the selection if its placement still
// exists. Render picks the column from the index, so the general lines must stay first and stay
// three.
std::vector<std::string> dpCityScape::BuildLines() const
{
    std::vector<std::string> lines;
    if (m_cityscape == nullptr)
        return lines;
    // A usage of 1536 prints as 1.50 KB.
    lines.push_back(twDebug_Format("Memory: %.2f KB", double(m_cityscape->GetMemoryUsage()) / 1024.0));
    lines.push_back(twDebug_Format("Instances rendered: %6d", int(slRenderStats_GetInstances())));
    lines.push_back(twDebug_Format("Vertices rendered: %6d", int(slRenderStats_GetVertices())));
    const slCityScapePlacement* placement = m_selected != 0 ? m_cityscape->GetPlacement(m_selection) : nullptr;
    if (placement != nullptr)
    {
        lines.push_back(twDebug_Format("Selected: %s", dpCityScape_StructureName(placement->GetStructure())));
        lines.push_back(twDebug_Format("rot cos: %f, sin: %f", double(slCityScapePlacement::DecodeUnit(placement->cosine)),
                                       double(slCityScapePlacement::DecodeUnit(placement->sine))));
        lines.push_back(twDebug_Format("scale x: %f, z: %f", double(slCityScapePlacement::DecodeScale(placement->scaleX)),
                                       double(slCityScapePlacement::DecodeScale(placement->scaleZ))));
    }
    return lines;
}

// Fits the four splits into one 512 by 512 area, from x = 512 and y = 0, and returns each as left,
// top, width and height. Only the first four bounds of a split are read: minimum and maximum x,
// then minimum and maximum y. The axes are scaled separately, so proportions are not kept.
std::vector<maVector4D> dpCityScape::BuildSplitRectangles(const float extents[4][6])
{
    float x0 = FLT_MAX, x1 = -FLT_MAX, y0 = FLT_MAX, y1 = -FLT_MAX;
    for (int32_t i = 0; i < 4; ++i)
    {
        x0 = std::min(x0, extents[i][0]);
        x1 = std::max(x1, extents[i][1]);
        y0 = std::min(y0, extents[i][2]);
        y1 = std::max(y1, extents[i][3]);
    }
    // If all splits share a single coordinate on an axis, the range is taken as 1 to avoid
    // dividing by zero.
    const float w = x1 - x0 > 0.0f ? x1 - x0 : 1.0f, h = y1 - y0 > 0.0f ? y1 - y0 : 1.0f;
    std::vector<maVector4D> rectangles;
    for (int32_t i = 0; i < 4; ++i)
    {
        // With x running from -100 to 300 over all splits, one covering -100 to 0 gets left 512
        // and right 640, a width of 128.
        const float left = 512.0f + 512.0f * (extents[i][0] - x0) / w;
        const float right = 512.0f + 512.0f * (extents[i][1] - x0) / w;
        // Screen y grows downwards, so the maximum y gives the top edge. With y from -200 to 200
        // overall, a split covering 100 to 200 gets top 0 and bottom 128.
        const float top = 512.0f * (1.0f - (extents[i][3] - y0) / h);
        const float bottom = 512.0f * (1.0f - (extents[i][2] - y0) / h);
        rectangles.push_back(maVector4D(left, top, right - left, bottom - top));
    }
    return rectangles;
}

void dpCityScape::Render()
{
    if (m_cityscape != nullptr)
    {
        const std::vector<std::string> lines = BuildLines();
        // Height advances across both columns: the general lines sit at 575, 600 and 625, and the
        // selection's begin at 650 in the right-hand column.
        float y = 575.0f;
        for (size_t i = 0; i < lines.size(); ++i, y += 25.0f)
            twDebug_PrintText(lines[i].c_str(), i < 3 ? 60.0f : 660.0f, y, 0.6f, twDebugColour_White);
        // Looked up again each time instead of keeping a pointer, so a selection that no longer
        // resolves simply draws no axes.
        const slCityScapePlacement* placement = m_selected != 0 ? m_cityscape->GetPlacement(m_selection) : nullptr;
        if (placement != nullptr)
        {
            // The axes of the placement, turned about the vertical by its orientation.
            const float angle = std::atan2(slCityScapePlacement::DecodeUnit(placement->sine),
                                           slCityScapePlacement::DecodeUnit(placement->cosine)) +
                                3.14159265f;
            // The added half turn means an unrotated placement (cosine 1, sine 0) has c = -1 and s
            // near 0: the first axis points towards -x and the third towards -z, each 10 units
            // long.
            const float c = std::cos(angle), s = std::sin(angle);
            const maVector3D& p = placement->position;
            twDebugLineBatch axes;
            axes.Add(p, maVector3D(p.x + 10.0f * c, p.y, p.z - 10.0f * s), 0xFF0000FFu, 0xFF0000FFu);
            axes.Add(p, maVector3D(p.x, p.y + 10.0f, p.z), 0x00FF00FFu, 0x00FF00FFu);
            axes.Add(p, maVector3D(p.x + 10.0f * s, p.y, p.z + 10.0f * c), 0x0000FFFFu, 0x0000FFFFu);
            axes.Draw();
        }
        if (const slSceneShadow* shadow = slSceneShadow::GetInstance())
        {
            float extents[4][6];
            // Copies six floats per split, so GetSplitBounds must point to at least that many.
            for (int32_t i = 0; i < 4; ++i)
                std::memcpy(extents[i], shadow->GetSplitBounds(i), sizeof(extents[i]));
            const std::vector<maVector4D> rectangles = BuildSplitRectangles(extents);
            for (size_t i = 0; i < rectangles.size(); ++i)
                twDebug_OutlineRect(rectangles[i].x, rectangles[i].y, rectangles[i].z, rectangles[i].w,
                                    kSplitColours[i]);
        }
        m_menu.Render();
    }
    twDebugPage::Render();
}

void dpCityScape::RenderAlways()
{
    // Besides protecting the city calls, this protects the two switches, which Build creates only
    // when there is a city.
    if (m_cityscape == nullptr)
        return;
    if (m_collisionSwitch->GetState())
        m_cityscape->RenderDebugBoundingBoxes();
    if (m_gridSwitch->GetState())
        m_cityscape->RenderDebugGrid(1);
}
