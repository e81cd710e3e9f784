/*
 * Builds two debug pages: one edits the follow camera's attribute sets through sliders, the other
 * reports the weight of the camera slots and sets the default field of view and slew speed. The
 * tweaker's sliders hold raw pointers into one attribute set, so moving a slider writes straight
 * into that set, and Bind has to repoint them when the edited set changes. Two file-level override
 * pointers replace the live camera's sets as soon as either is non-null. Both pages build their
 * text in separate functions that return lines, and Render only places and draws the result.
 */
#include "DevSupport/DebugPages/DP_CameraPages.h"

#include <algorithm>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Cameras/GFX_Camera.h"
#include "Graphics/Cameras/GFX_CameraBlender.h"
#include "Graphics/Cameras/GFX_CameraRecords.h"
#include "Graphics/Cameras/GFX_FollowPlaneCamera.h"
#include "Metagame/ME_GameState.h"
#include "SL_Camera.h"

namespace
{
// The position in this list is the slot number handed to gfxCamera_GetManipulator, so the order
// must follow the camera's slots. A name inserted in the middle would shift the labels after it
// and part "FollowPlane" from kFollowSlot.
const char* const kSlotNames[] = {"Still",
                                  "Orbit",
                                  "FollowPlane",
                                  "Cockpit",
                                  "AKZ_Stage1",
                                  "AKZ_Stage2",
                                  "TargetToTarget",
                                  "FrameTwoTargets",
                                  "FreeMoveTrackTarget",
                                  "MaintainAltitudeTrackTarget",
                                  "LookToTarget",
                                  "Turret",
                                  "CutsceneCameraZero",
                                  "CutsceneCameraOne",
                                  "Bombing",
                                  "FollowBomb",
                                  "EKZ_Stage2",
                                  "Canned_Manoeuvre",
                                  "Spline",
                                  "FreeLook",
                                  "Battle",
                                  "Death",
                                  "Spectator"};
// Taken from the list itself, 23 at present, so the range check and the slot loop follow when a
// name is added.
constexpr int32_t kSlotCount = int32_t(sizeof(kSlotNames) / sizeof(kSlotNames[0]));
// Must stay the index of "FollowPlane" in kSlotNames.
constexpr int32_t kFollowSlot = 2;
constexpr uint32_t kSlotIdleColour = 0xC0C0C0FFu;

// Decides when a control is shown: General in both styles, Classic and NewStyle by the camera
// style that LayOut reads.
enum Group
{
    Group_General,
    Group_Classic,
    Group_NewStyle
};

struct TweakerSlider
{
    const char* label;
    float minimum, maximum, step;
    Group group;
};

// The attribute a slider edits.
float* dpCam_Attribute(gfxFollowPlaneCameraManipulatorDB& set, int32_t index)
{
    // The cases run parallel to the rows of kTweakerSliders: row 9, "Roll Lag", edits case 9,
    // RollLag. A slider added or moved in one must be added or moved in the other, or a label will
    // edit a different attribute. An index without a case gives null, which leaves the slider
    // without a target.
    switch (index)
    {
    case 0: return &set.Fov;
    case 1: return &set.OLD.HeightOffset;
    case 2: return &set.OLD.BankingPanDistance;
    case 3: return &set.OLD.GunElevation;
    case 4: return &set.OLD.Offset;
    case 5: return &set.OLD.TargetOffset.x;
    case 6: return &set.OLD.TargetOffset.y;
    case 7: return &set.OLD.TargetOffset.z;
    case 8: return &set.OLD.TargetLag;
    case 9: return &set.RollLag;
    case 10: return &set.OLD.PositionLag.x;
    case 11: return &set.OLD.PositionLag.y;
    case 12: return &set.OLD.PositionLag.z;
    case 13: return &set.OLD.MinDriftSpeed;
    case 14: return &set.OLD.MaxDriftSpeed;
    case 15: return &set.OffsetStiffness.x;
    case 16: return &set.OffsetStiffness.y;
    case 17: return &set.OffsetZAtMinSpeed;
    case 18: return &set.OffsetZAtMaxSpeed;
    case 19: return &set.ScaleOffset.x;
    case 20: return &set.ScaleOffset.y;
    case 21: return &set.VeriteOffset;
    case 22: return &set.VertiteChangeSideSensitivity;
    default: return nullptr;
    }
}

// Columns are label, minimum, maximum, step and group. The explicit size makes an extra row a
// compile error, but a missing row would compile as zeros with a null label, so kSliderCount must
// be changed together with the table.
const TweakerSlider kTweakerSliders[dpCamTweaker::kSliderCount] = {
    {"Field of View", 0.1f, 100.0f, 0.1f, Group_General},
    {"Height Offset", -3.0f, 3.0f, 0.01f, Group_Classic},
    {"Max pan distance due to banking", 0.01f, 20.0f, 0.1f, Group_Classic},
    {"Gun Elevation", 0.01f, 5.0f, 0.01f, Group_Classic},
    {"Lookat offset from plane Scalar", 0.01f, 5.0f, 0.01f, Group_Classic},
    {"Lookat offset from plane X", 0.01f, 20.0f, 0.01f, Group_Classic},
    {"Lookat offset from plane Y", 0.01f, 20.0f, 0.01f, Group_Classic},
    {"Lookat offset from plane Z", 0.01f, 800.0f, 2.0f, Group_Classic},
    {"Target Lag", 0.01f, 5.0f, 0.01f, Group_Classic},
    {"Roll Lag", 0.01f, 1.0f, 0.01f, Group_General},
    {"Position Lag X", -6.0f, 6.0f, 0.01f, Group_Classic},
    {"Position Lag Y", -2.0f, 2.0f, 0.01f, Group_Classic},
    {"Position Lag Z", -6.0f, 6.0f, 0.01f, Group_Classic},
    {"Min Drift Speed", 0.0f, 2000.0f, 1.0f, Group_Classic},
    {"Max Drift Speed", 0.0f, 2000.0f, 1.0f, Group_Classic},
    {"Offset stiffness X", 0.0f, 1.0f, 0.001f, Group_NewStyle},
    {"Offset stiffness Y", 0.0f, 1.0f, 0.001f, Group_NewStyle},
    {"Z Offset At Min Speed", 0.0f, 70.0f, 0.01f, Group_NewStyle},
    {"Z Offset At Max Speed", 0.0f, 70.0f, 0.01f, Group_NewStyle},
    {"OffsetScale X", 0.0f, 8.0f, 0.01f, Group_NewStyle},
    {"OffsetScale Y", 0.0f, 8.0f, 0.01f, Group_NewStyle},
    {"Verite offset", 0.0f, 8.0f, 0.01f, Group_NewStyle},
    {"Verite change side sensitivity", 0.0f, 8.0f, 0.01f, Group_NewStyle},
};

// Neither pointer is owned. Sliders keep addresses inside these sets, so a set must outlive the
// binding made to it.
gfxFollowPlaneCameraManipulatorDB* s_normalOverride = nullptr;
gfxFollowPlaneCameraManipulatorDB* s_nearGroundOverride = nullptr;

// Style 4 selects the new-style sliders; other values, or no game state, fall back to the classic
// ones.
bool dpCam_NewStyle()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->CameraStyle == 4;
}
}  // namespace

// An out-of-range slot gives an empty string rather than null, so the result can go directly to a
// text formatter.
const char* dpCamera_SlotName(int32_t slot) { return slot >= 0 && slot < kSlotCount ? kSlotNames[slot] : ""; }

// Stores the pointers without touching sliders that are already bound. A page picks them up at its
// next Bind, which happens in the constructor and on switching sets. Passing null for both returns
// to the live camera's sets.
void dpCamTweaker::SetAttributeSetsOverride(gfxFollowPlaneCameraManipulatorDB* normal,
                                            gfxFollowPlaneCameraManipulatorDB* nearGround)
{
    s_normalOverride = normal;
    s_nearGroundOverride = nearGround;
}

dpCamTweaker::dpCamTweaker() : twDebugPage("Follow Camera Tweaker", "Tarnwing", 0)
{
    for (const TweakerSlider& spec : kTweakerSliders)
    {
        // Created without a target; the Bind at the end of the constructor supplies it.
        twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer(spec.label, nullptr);
        slider->SetRange(spec.minimum, spec.maximum, spec.step);
        // The push order makes the index in m_sliders equal to the attribute index that Bind uses.
        m_sliders.push_back(slider);
        (spec.group == Group_General ? m_general : spec.group == Group_Classic ? m_classic : m_newStyle).push_back(slider);
        // m_all fixes the order from top to bottom on the page: the sliders in table order, then
        // the two buttons.
        m_all.push_back(slider);
        AddControl(slider);
    }
    twDebugControlButton* save = new twDebugControlButton("Save");
    save->SetCallback([](void* page) { static_cast<dpCamTweaker*>(page)->Save(); }, this);
    twDebugControlButton* change = new twDebugControlButton("Switch attribute set being edited");
    change->SetCallback([](void* page) { static_cast<dpCamTweaker*>(page)->SwitchAttributeSet(); }, this);
    for (twDebugControlButton* button : {save, change})
    {
        // Being in the general group, the buttons are never hidden by LayOut.
        m_general.push_back(button);
        m_all.push_back(button);
        AddControl(button);
    }
    // Has to follow the slider loop, because Bind indexes m_sliders up to kSliderCount without
    // checking its size.
    Bind();
}

gfxFollowPlaneCameraManipulatorDB* dpCamTweaker::EditedSet() const
{
    // One non-null override is enough to leave the live camera out. If the set then being edited
    // is the null one, the result is null and the sliders lose their targets.
    if (s_normalOverride != nullptr || s_nearGroundOverride != nullptr)
        return m_editingNormal ? s_normalOverride : s_nearGroundOverride;
    const gfxFollowPlaneCameraManipulator* follow = gfxCamera_GetFollowPlaneManipulator();
    if (follow == nullptr)
        return nullptr;
    // The page edits the live set the camera reads.
    return const_cast<gfxFollowPlaneCameraManipulatorDB*>(m_editingNormal ? follow->GetStandardSet()
                                                                          : follow->GetNearGroundSet());
}

void dpCamTweaker::Bind()
{
    gfxFollowPlaneCameraManipulatorDB* set = EditedSet();
    // Without a set the targets are cleared, so no slider keeps an address from the set bound
    // before.
    for (int32_t i = 0; i < kSliderCount; ++i)
        m_sliders[size_t(i)]->SetTarget(set != nullptr ? dpCam_Attribute(*set, i) : nullptr);
}

void dpCamTweaker::SwitchAttributeSet()
{
    // The flag must flip before Bind, which chooses the set from it. Without the new Bind the
    // sliders would go on writing to the previous set while the text marks the other as being
    // edited.
    m_editingNormal = !m_editingNormal;
    Bind();
}

void dpCamTweaker::OnActivate()
{
    ConnectInput();
    // A follow camera that is already dominant is left alone instead of being blended to again,
    // and without a blender no blend is requested.
    if (gfxCamera_GetBlender() != nullptr && gfxCamera_GetDominantManipulator() != kFollowSlot)
        gfxCamera_BlendToManipulator(kFollowSlot, 0.0f, 6);
}

void dpCamTweaker::LayOut()
{
    // Read again at each render, so a style change while the page is open swaps the slider groups
    // on the next draw.
    const bool newStyle = dpCam_NewStyle();
    for (twDebugControl* control : m_newStyle)
        control->SetHidden(!newStyle);
    for (twDebugControl* control : m_classic)
        control->SetHidden(newStyle);
    // Hidden controls take no row, so the visible ones close up. In the new style 12 controls
    // remain, at heights 128 to 513; in the classic style 17, at 128 to 688.
    float y = 128.0f;
    for (twDebugControl* control : m_all)
        if (!control->IsHidden())
        {
            control->SetPosition({100.0f, y});
            y += 35.0f;
        }
}

std::vector<std::string> dpCamTweaker::BuildLines() const
{
    const gfxFollowPlaneCameraManipulatorDB* normal = s_normalOverride;
    const gfxFollowPlaneCameraManipulatorDB* nearGround = s_nearGroundOverride;
    // With an override in place this stays 0, so the lines show 1.00 and 0.00. With the live
    // camera a near-ground weight of 0.25 shows as 0.75 for the standard set and 0.25 for the
    // near-ground one.
    float weight = 0.0f;
    if (normal == nullptr && nearGround == nullptr)
        if (const gfxFollowPlaneCameraManipulator* follow = gfxCamera_GetFollowPlaneManipulator())
        {
            normal = follow->GetStandardSet();
            nearGround = follow->GetNearGroundSet();
            weight = follow->GetNearGroundWeight();
        }
    return {twDebug_Format("Current Attributes: %s (%.2f) %s", normal != nullptr ? normal->Name.c_str() : "",
                           1.0f - weight, m_editingNormal ? "(editing)" : ""),
            twDebug_Format("Near Ground Attributes: %s (%.2f) %s", nearGround != nullptr ? nearGround->Name.c_str() : "",
                           weight, m_editingNormal ? "" : "(editing)")};
}

void dpCamTweaker::Render()
{
    // Comes before the base class draws the controls, so that they appear with this frame's
    // visibility and positions.
    LayOut();
    twDebugPage::Render();
    twDebug_PrintText("Note: open database/global/camera/followcamerascollection.db.xml for edit before saving", 280.0f,
                      60.0f, 0.75f, 0xFF0000FFu);
    const std::vector<std::string> lines = BuildLines();
    for (size_t i = 0; i < lines.size(); ++i)
        twDebug_PrintText(lines[i].c_str(), 280.0f, 80.0f + 20.0f * float(i), 0.75f, twDebugColour_White);
}

// Hands over the whole camera folder, not just the set being edited. Returns false when the
// database, its root or the folder is missing, or when the write reports failure; the Save button
// discards that result.
bool dpCamTweaker::Save()
{
    const dbObjectManager* database = dbObjectManager::GetInstance();
    dbFolder* root = database != nullptr ? database->GetRootFolder() : nullptr;
    dbFolder* camera = root != nullptr ? root->FindFolder("global/camera") : nullptr;
    return camera != nullptr && twDebugSave_WriteFolder(camera, "database/global/camera");
}

dpCameraInfo::dpCameraInfo() : twDebugPage("Camera Information", "Tarnwing", 0)
{
    const meGameState* state = meGameState::GetInstance();
    m_fov = new twDebugControlFloat("Default Field of View");
    m_fov->SetRange(0.1f, 180.0f, 0.1f);
    // Without a game state the slider starts at the bottom of its range. The value is set before
    // the callback is attached, so this first fill cannot write back to the game state.
    m_fov->SetValue(state != nullptr ? state->GetDefaultFOV() : 0.1f);
    m_fov->SetPosition({550.0f, 85.0f});
    m_fov->SetCallback(
        [](twDebugControlFloat* control, void*) {
            // Looked up at each change instead of captured, since the game state may be absent
            // when the page is built or when the slider moves.
            if (meGameState* game = meGameState::GetInstance())
                game->SetDefaultFOV(control->GetValue());
        },
        this);
    AddControl(m_fov);
    m_slew = new twDebugControlFloat("Slew Cam Speed");
    m_slew->SetRange(0.0f, 10.0f, 0.01f);
    m_slew->SetValue(1.0f);
    m_slew->SetPosition({550.0f, 120.0f});
    m_slew->SetCallback([](twDebugControlFloat* control, void*) { gfxCamera_SetSlewSpeedScale(control->GetValue()); },
                        this);
    AddControl(m_slew);
}

std::vector<dpCameraInfo::SlotLine> dpCameraInfo::BuildSlotLines()
{
    std::vector<SlotLine> lines;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const gfxCameraManipulator* manipulator = gfxCamera_GetManipulator(slot);
        const float weight = manipulator != nullptr ? manipulator->GetWeight() : 0.0f;
        // Zero means no bar. A slot with weight gets blue when steady, green when its blend target
        // is above its start and red otherwise: a blend from 0.2 to 1.0 is green, one from 1.0 to
        // 0.0 red.
        uint32_t bar = 0;
        if (weight > 0.0f)
            bar = manipulator != nullptr && manipulator->IsBlending()
                      ? (manipulator->GetBlendTargetWeight() > manipulator->GetBlendStartWeight() ? 0x00FF00FFu : 0xFF0000FFu)
                      : 0x0000FFFFu;
        lines.push_back({twDebug_Format("%.2f   %s", weight, kSlotNames[slot]), weight > 0.0f ? twDebugColour_White : kSlotIdleColour,
                         weight, bar});
    }
    return lines;
}

std::vector<std::string> dpCameraInfo::BuildCameraLines()
{
    std::vector<std::string> lines;
    lines.push_back("Camera Manipulators:");
    const slCamera* camera = gfxCamera_GetMainCamera();
    // The heading is already in the list, so without a camera the page still shows that one line.
    if (camera == nullptr)
        return lines;
    maVector3D position;
    camera->GetPosition(&position);
    const maMatrix4x4 matrix = camera->GetCameraMatrix();
    maQuaternion q;
    maQuaternion_FromMatrix(&q, matrix);
    lines.push_back(twDebug_Format("Camera Position %.2f,  %.2f,  %.2f  Orientation %.2f,  %.2f,  %.2f,  %.2f",
                                   position.x, position.y, position.z, q.w, q.x, q.y, q.z));
    lines.push_back(twDebug_Format("Current FOV : %.2f", camera->GetFieldOfViewDegrees()));
    // The near-ground figures appear just while the follow camera contributes to the picture.
    if (gfxCamera_GetManipulatorWeight(kFollowSlot) > 0.0f)
        if (const gfxFollowPlaneCameraManipulator* follow = gfxCamera_GetFollowPlaneManipulator())
            lines.push_back(twDebug_Format("Follow Cam near ground weight : %.2f (target weight : %.2f, altitude : %.1f)",
                                           follow->GetNearGroundWeight(), follow->GetNearGroundTarget(),
                                           follow->GetHeightAboveGround()));
    return lines;
}

void dpCameraInfo::Render()
{
    twDebugPage::Render();
    const float step = twDebug_LineStep(0.7f, 2.5f);
    float y = step + 128.0f;
    const std::vector<std::string> camera = BuildCameraLines();
    for (size_t i = 0; i < camera.size(); ++i)
    {
        twDebug_PrintText(camera[i].c_str(), 44.0f, y, 0.7f, twDebugColour_White);
        // The heading gets a slightly larger gap below it than the other lines.
        y += i == 0 ? 1.2f * step : step;
    }
    y += 0.2f * step;
    const std::vector<SlotLine> slots = BuildSlotLines();
    // The widest line has to be known before drawing, so that the bars share one left edge to the
    // right of the text.
    float widest = 0.0f;
    for (const SlotLine& line : slots)
    {
        float width = 0.0f, height = 0.0f;
        twDebug_MeasureText(line.text.c_str(), 0.7f, &width, &height);
        widest = std::max(widest, width);
    }
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const float lineY = y + step * float(i);
        twDebug_PrintText(slots[i].text.c_str(), 64.0f, lineY, 0.7f, slots[i].colour);
        // A full weight of 1.0 is 150 units long, so 0.5 gives 75. Taking 6 off the line step
        // keeps the bars of neighbouring slots apart.
        if (slots[i].barColour != 0)
            twDebug_FillRect(widest + 69.0f, lineY, slots[i].weight * 150.0f, step - 6.0f, slots[i].barColour);
    }
}
