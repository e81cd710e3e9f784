/*
 * Edits the follow camera's two attribute sets, one at a time, through sliders that hold pointers
 * into the set. Bind is the one place that aims those pointers; it runs at construction, on
 * opening and after a switch of set, so a set replaced in between isn't picked up until then. Each
 * draw first decides from the game's camera style which sliders show, and stacks them. The dpCam
 * functions for the slew camera also serve the bomb camera page and move the view between the main
 * and slew chains.
 */
#include "DevSupport/DebugPages/Cameras/DP_CamTweaker.h"
#include "Graphics/GFX_RenderSwitches.h"

#include <algorithm>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Metagame/State/ME_GameState.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t kTweakerFollowSlot = 2;

// General controls show in both styles; of the other two groups LayOut shows one and hides the
// other.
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
    // The cases follow the rows of kTweakerSliders by position: row 9, "Roll Lag", edits RollLag.
    // A row put in the middle of the table needs the later cases renumbered, or labels would edit
    // the wrong values.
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

// Too many rows fail to compile, but a missing one compiles and leaves a null label at the end.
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

// Not owned, and shared by every dpCamTweaker. One non-null pointer is enough to take both sets
// from here instead of from the camera; the other may then be null, and its sliders have no
// target.
gfxFollowPlaneCameraManipulatorDB* s_normalOverride = nullptr;
gfxFollowPlaneCameraManipulatorDB* s_nearGroundOverride = nullptr;

// Without a game state the classic layout is used, as for any style but 4.
bool dpCam_NewStyle()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->CameraStyle == 4;
}
}  // namespace

// Doesn't rebind: a page made earlier keeps its old targets until it opens again or switches sets,
// so the old sets must live until then.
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
        twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer(spec.label, nullptr);
        slider->SetRange(spec.minimum, spec.maximum, spec.step);
        m_sliders.push_back(slider);
        (spec.group == Group_General ? m_general : spec.group == Group_Classic ? m_classic : m_newStyle).push_back(slider);
        m_all.push_back(slider);
        AddControl(slider);
    }
    twDebugControlButton* save = new twDebugControlButton("Save");
    save->SetCallback([](void* page) { static_cast<dpCamTweaker*>(page)->Save(); }, this);
    twDebugControlButton* change = new twDebugControlButton("Switch attribute set being edited");
    change->SetCallback([](void* page) { static_cast<dpCamTweaker*>(page)->SwitchAttributeSet(); }, this);
    // In the general group, so that LayOut leaves them visible in either style; added last, they
    // sit below the sliders.
    for (twDebugControlButton* button : {save, change})
    {
        m_general.push_back(button);
        m_all.push_back(button);
        AddControl(button);
    }
    Bind();
}

gfxFollowPlaneCameraManipulatorDB* dpCamTweaker::EditedSet() const
{
    if (s_normalOverride != nullptr || s_nearGroundOverride != nullptr)
        return m_editingNormal ? s_normalOverride : s_nearGroundOverride;
    const gfxFollowPlaneCameraManipulator* follow = gfxCamera_GetFollowPlaneManipulator();
    if (follow == nullptr)
        return nullptr;
    // The page edits the live set the camera reads.
    return const_cast<gfxFollowPlaneCameraManipulatorDB*>(m_editingNormal ? follow->GetStandardSet()
                                                                          : follow->GetNearGroundSet());
}

// A null set clears the targets instead of leaving the sliders aimed at the previous set.
void dpCamTweaker::Bind()
{
    gfxFollowPlaneCameraManipulatorDB* set = EditedSet();
    for (int32_t i = 0; i < kSliderCount; ++i)
        m_sliders[size_t(i)]->SetTarget(set != nullptr ? dpCam_Attribute(*set, i) : nullptr);
}

void dpCamTweaker::SwitchAttributeSet()
{
    m_editingNormal = !m_editingNormal;
    Bind();
    const gfxFollowPlaneCameraManipulatorDB* set = EditedSet();
    crLog_Info("dpCamTweaker - editing the %s attributes: %s\n", m_editingNormal ? "current" : "near ground",
               set != nullptr ? set->Name.c_str() : "<none>");
}

namespace
{
bool (*s_dpCamFrameStepMode)() = nullptr;
}  // namespace

// Null takes the hook away; closing a page then doesn't enter the slew chain.
void dpCam_SetFrameStepModeHook(bool (*hook)()) { s_dpCamFrameStepMode = hook; }

void dpCam_LeaveSlewCamera()
{
    if (gfxCamera_IsSlewChainActive())
        gfxCamera_UseMainChain();
}

void dpCam_EnterSlewCameraWhenFrameStepping()
{
    if (s_dpCamFrameStepMode != nullptr && s_dpCamFrameStepMode())
        gfxCamera_UseSlewChain();
}

void dpCamTweaker::OnActivate()
{
    ConnectInput();
    // The page is made before the follow camera: the sliders take its live sets when it opens.
    Bind();
    dpCam_LeaveSlewCamera();
    // No blend is asked for when the follow camera already dominates.
    if (gfxCamera_GetBlender() != nullptr && gfxCamera_GetDominantManipulator() != kTweakerFollowSlot)
        gfxCamera_BlendToManipulator(kTweakerFollowSlot, 0.0f, 6);
    gfxRender_GetSwitches().debugModel = false;
}

void dpCamTweaker::OnDeactivate()
{
    DisconnectInput();
    dpCam_EnterSlewCameraWhenFrameStepping();
}

// Runs on each draw, so a style changed while the page is open takes effect at once. Hidden
// controls take no space: "Roll Lag" sits at 128 + 9 * 35 = 443 in the classic style but at 163 in
// the new one, where only "Field of View" stands above it. The last button lands at 688 in the
// classic style and at 513 in the new one.
void dpCamTweaker::LayOut()
{
    const bool newStyle = dpCam_NewStyle();
    for (twDebugControl* control : m_newStyle)
        control->SetHidden(!newStyle);
    for (twDebugControl* control : m_classic)
        control->SetHidden(newStyle);
    float y = 128.0f;
    for (twDebugControl* control : m_all)
        if (!control->IsHidden())
        {
            control->SetPosition({100.0f, y});
            y += 35.0f;
        }
}

// The two weights add up to 1: a near-ground weight of 0.25 prints 0.75 for the current set and
// 0.25 for the other. With an override the camera isn't asked, so the weight stays 0 and the lines
// show 1.00 and 0.00. A missing set prints an empty name.
std::vector<std::string> dpCamTweaker::BuildLines() const
{
    const gfxFollowPlaneCameraManipulatorDB* normal = s_normalOverride;
    const gfxFollowPlaneCameraManipulatorDB* nearGround = s_nearGroundOverride;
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
    // Must come before the base class draws, or a style change would show the old selection and
    // places for one more frame.
    LayOut();
    twDebugPage::Render();
    twDebug_PrintText("Note: open database/global/camera/followcamerascollection.db.xml for edit before saving", 280.0f,
                      60.0f, 0.75f, 0xFF0000FFu);
    const std::vector<std::string> lines = BuildLines();
    for (size_t i = 0; i < lines.size(); ++i)
        twDebug_PrintText(lines[i].c_str(), 280.0f, 80.0f + 20.0f * float(i), 0.75f, twDebugColour_White);
}

// Hands over the same folder as the bomb camera page's save, whichever set is being edited. False
// when the database, its root or the folder is missing.
bool dpCamTweaker::Save()
{
    const dbObjectManager* database = dbObjectManager::GetInstance();
    dbFolder* root = database != nullptr ? database->GetRootFolder() : nullptr;
    dbFolder* camera = root != nullptr ? root->FindFolder("global/camera") : nullptr;
    return camera != nullptr && twDebugSave_WriteFolder(camera, "database/global/camera");
}
