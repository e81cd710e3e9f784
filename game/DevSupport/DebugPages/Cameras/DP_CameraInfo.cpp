/*
 * Shows the main camera and the weight of each blender slot as text and bars, and lets two sliders
 * change the default field of view and the slew speed. The constructor builds the sliders, whose
 * callbacks write straight to the game state and the camera module. Render asks the two static
 * builders for new lines on every call and does the layout itself, so no camera reading is kept
 * between frames. The builders touch no page state and can be called without a page. A missing
 * camera, manipulator, cutscene manager or game state leads to fewer lines or to fallback values.
 */
#include "DevSupport/DebugPages/Cameras/DP_CameraInfo.h"

#include <algorithm>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Metagame/State/ME_GameState.h"
#include "SL_Camera.h"

namespace
{
// The index is the slot number handed to gfxCamera_GetManipulator, so the order carries the
// meaning: a name inserted in the middle would relabel every slot after it. The slot count follows
// from the table's length.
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
constexpr int32_t kSlotCount = int32_t(sizeof(kSlotNames) / sizeof(kSlotNames[0]));
// Index of "FollowPlane" in the table above; the two must move together.
constexpr int32_t kInfoFollowSlot = 2;
constexpr uint32_t kSlotIdleColour = 0xC0C0C0FFu;

}  // namespace

const char* dpCamera_SlotName(int32_t slot) { return slot >= 0 && slot < kSlotCount ? kSlotNames[slot] : ""; }

dpCameraInfo::dpCameraInfo() : twDebugPage("Camera Information", "Tarnwing", 0)
{
    // The game state may not exist yet when the page is made; the slider then starts at 0.1, the
    // low end of its range.
    const meGameState* state = meGameState::GetInstance();
    m_fov = new twDebugControlFloat("Default Field of View");
    m_fov->SetRange(0.1f, 180.0f, 0.1f);
    m_fov->SetValue(state != nullptr ? state->GetDefaultFOV() : 0.1f);
    m_fov->SetPosition({550.0f, 85.0f});
    // Set after SetValue, so giving the slider its first value cannot write back through this
    // callback. The state is looked up again on each change rather than kept from construction.
    m_fov->SetCallback(
        [](twDebugControlFloat* control, void*) {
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
        // A slot without a manipulator still gets its line, with weight 0, so line i stays slot i.
        const float weight = manipulator != nullptr ? manipulator->GetWeight() : 0.0f;
        uint32_t bar = 0;
        // Colours are RGBA bytes, and 0 is kept for "no bar". A blend from 0.2 to 1.0 gives green;
        // one from 1.0 to 0.2 gives red, as does one whose start and target are equal, because the
        // comparison is strict.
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
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    lines.push_back(twDebug_Format("Cutscene Time : %.2f", cutscenes != nullptr ? double(cutscenes->elapsedTime) : 0.0));
    // The near-ground values are shown only while the follow camera has a share in the picture.
    if (gfxCamera_GetManipulatorWeight(kInfoFollowSlot) > 0.0f)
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
        y += i == 0 ? 1.2f * step : step;
    }
    y += 0.2f * step;
    const std::vector<SlotLine> slots = BuildSlotLines();
    float widest = 0.0f;
    // A first pass finds the widest text so that all bars start in one column. Text starts at x 64
    // and bars at widest + 69, which leaves a gap of 5.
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
        // Full weight is 150 wide, so 0.5 gives a bar of 75; taking 6 off the line step keeps
        // neighbouring bars apart.
        if (slots[i].barColour != 0)
            twDebug_FillRect(widest + 69.0f, lineY, slots[i].weight * 150.0f, step - 6.0f, slots[i].barColour);
    }
}
