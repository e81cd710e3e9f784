/*
 * Ties two kinds of sliders to live data: three write into the bombing camera's attributes through
 * a pointer, nine pass their value to a HUD element through a callback. All twelve share one list,
 * camera sliders first, and both the label search and the refresh on opening count on that order.
 * The constructor may find neither camera nor element, so opening the page looks again before it
 * switches the view. Closing undoes the view switch but keeps the edits.
 */
#include "DevSupport/DebugPages/Cameras/DP_BombCamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CamTweaker.h"

#include <cmath>
#include <cstring>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Tracing/CR_Log.h"

namespace
{
struct HudSlider
{
    const char* label;
    int32_t index;
    float minimum, maximum, step, y;
};

// Row i becomes slider 3 + i and binding i, while index is the element's own float number and need
// not follow the rows: row 6, "Minimum bombing height", edits float 8 and becomes slider 9. The
// positions go on in steps of 35 from the last camera slider at 205.
const HudSlider kHudSliders[] = {
    {"Darkened Radius", 0, 1, 2000, 1, 240},        {"Darkness Height", 2, -1, 200, 0.1f, 275},
    {"Max Sight Radius Alt", 3, 0, 5000, 1, 310},   {"Min Sight Radius Alt", 4, 0, 5000, 1, 345},
    {"Max Sight Radius", 5, 0, 5000, 1, 380},       {"Min Sight Radius", 6, 0, 5000, 1, 415},
    {"Minimum bombing height", 8, 10, 2000, 1, 450}, {"Interpolate Speed", 7, 0.5f, 20, 0.5f, 485},
    {"Transition Time", 9, 0, 3, 0.05f, 520},
};

// Null when the slot holds no manipulator or one of another kind; callers take that as nothing to
// edit.
gfxBombingCameraAttributes* dpBomb_CameraAttributes()
{
    gfxCameraManipulator* manipulator = gfxCamera_GetManipulator(dpBombCamTweaker::kBombSlot);
    const gfxBombingCameraManipulator* bomb = dynamic_cast<const gfxBombingCameraManipulator*>(manipulator);
    // The page edits the live attributes the camera reads.
    return bomb != nullptr ? const_cast<gfxBombingCameraAttributes*>(bomb->GetAttributes()) : nullptr;
}
}  // namespace

dpBombCamTweaker::dpBombCamTweaker(gfxBombingCameraAttributes* attributes)
    : twDebugPage("Bomb Camera Tweaker", "Tarnwing", 0)
{
    // Attributes passed in win here only; OnActivate points the sliders at the camera's own once
    // that camera exists.
    if (attributes == nullptr)
        attributes = dpBomb_CameraAttributes();
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    m_element = hud != nullptr ? hud->FindElement("BombIndicator") : nullptr;
    struct CameraSlider
    {
        const char* label;
        float* target;
        float minimum, maximum, y;
    };
    const CameraSlider cameraSliders[] = {
        {"Field of View", attributes != nullptr ? &attributes->Fov : nullptr, 0.1f, 100.0f, 135.0f},
        {"Pivot Offset", attributes != nullptr ? &attributes->Pivot : nullptr, -50.0f, 50.0f, 170.0f},
        {"Camera Offset", attributes != nullptr ? &attributes->Offset : nullptr, 0.0f, 100.0f, 205.0f},
    };
    // These must go in before the HUD sliders: OnActivate casts the first three to the pointer
    // kind without a check.
    for (const CameraSlider& spec : cameraSliders)
    {
        twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer(spec.label, nullptr);
        slider->SetRange(spec.minimum, spec.maximum, 0.1f);
        slider->SetTarget(spec.target);
        slider->SetPosition({100.0f, spec.y});
        m_sliders.push_back(slider);
        AddControl(slider);
    }
    // Each callback keeps the address of its binding, so the vector must not reallocate while it
    // fills; without the reserve the earlier sliders could hold dangling pointers.
    m_bindings.reserve(sizeof(kHudSliders) / sizeof(kHudSliders[0]));
    for (const HudSlider& spec : kHudSliders)
    {
        twDebugControlFloat* slider = new twDebugControlFloat(spec.label);
        slider->SetRange(spec.minimum, spec.maximum, spec.step);
        slider->SetValue(m_element != nullptr ? m_element->GetFloat(spec.index) : spec.minimum);
        slider->SetPosition({100.0f, spec.y});
        // The binding holds the page rather than the element, so an element found at a later
        // opening is reached without setting the callback again.
        m_bindings.push_back({this, spec.index});
        slider->SetCallback(
            [](twDebugControlFloat* control, void* data) {
                const Binding* binding = static_cast<const Binding*>(data);
                if (gfxHUDElement* element = binding->page->m_element)
                {
                    element->SetFloat(binding->index, control->GetValue());
                    crLog_Info("dpBombCamTweaker - \"BombIndicator\" value %d = %.3f\n", int(binding->index),
                               double(element->GetFloat(binding->index)));
                }
            },
            &m_bindings.back());
        m_sliders.push_back(slider);
        AddControl(slider);
    }
    twDebugControlColor* colour = new twDebugControlColor("");
    colour->SetColor(m_element != nullptr ? m_element->GetColor(0) : 0xFFFFFFFFu);
    colour->SetPosition({100.0f, 555.0f});
    colour->SetCallback(
        [](twDebugControlColor* control, void* page) {
            if (gfxHUDElement* element = static_cast<dpBombCamTweaker*>(page)->m_element)
            {
                element->SetColor(0, control->GetColor());
                crLog_Info("dpBombCamTweaker - \"BombIndicator\" colour 0 = 0x%08X\n", unsigned(element->GetColor(0)));
            }
        },
        this);
    AddControl(colour);
    twDebugControlButton* save = new twDebugControlButton("Save bombingOffsets.xml");
    save->SetPosition({100.0f, 590.0f});
    save->SetCallback([](void* page) { static_cast<dpBombCamTweaker*>(page)->Save(); }, this);
    AddControl(save);
}

// Labels are looked up in the tables by position, not asked from the controls, so the tables must
// keep the order in which the constructor filled the list. "Darkness Height" is found at i = 4, as
// row 4 - 3 = 1.
twDebugControlFloat* dpBombCamTweaker::FindSlider(const char* label) const
{
    const char* const cameraLabels[] = {"Field of View", "Pivot Offset", "Camera Offset"};
    for (size_t i = 0; i < m_sliders.size(); ++i)
    {
        const char* name = i < 3 ? cameraLabels[i] : kHudSliders[i - 3].label;
        if (std::strcmp(name, label) == 0)
            return m_sliders[i];
    }
    return nullptr;
}

void dpBombCamTweaker::OnActivate()
{
    ConnectInput();
    // The mission makes its HUD after the pages: an element missing at construction is looked
    // for again, and the sliders take its values.
    if (m_element == nullptr)
        if (const gfxHUDManager* hud = gfxHUDManager::GetInstance())
            if ((m_element = hud->FindElement("BombIndicator")) != nullptr)
            {
                for (size_t i = 0; i < m_bindings.size(); ++i)
                    m_sliders[3 + i]->SetValue(m_element->GetFloat(m_bindings[i].index));
                // The colour control has no member of its own, so it is picked out by type; the
                // constructor adds just one.
                for (twDebugControl* control : GetControls())
                    if (auto* colour = dynamic_cast<twDebugControlColor*>(control))
                        colour->SetColor(m_element->GetColor(0));
            }
    // The bombing camera is made after the pages too: its live attributes are bound on each
    // opening (a page made without one kept sliders that edited nothing).
    if (gfxBombingCameraAttributes* attributes = dpBomb_CameraAttributes())
    {
        // Same order as the three camera sliders in the constructor; a swap would make a slider
        // edit the wrong attribute.
        float* const targets[3] = {&attributes->Fov, &attributes->Pivot, &attributes->Offset};
        for (size_t i = 0; i < 3 && i < m_sliders.size(); ++i)
            static_cast<twDebugControlFloatViaPointer*>(m_sliders[i])->SetTarget(targets[i]);
    }
    dpCam_LeaveSlewCamera();
    if (gfxCamera_GetBlender() != nullptr)
        gfxCamera_BlendToManipulator(kBombSlot, 0.0f, 6);
    gfxHUDManager_SetGroupVisible(kSightGroup, true);
}

// Apart from the input, undoes OnActivate in reverse order: sight group, camera, then the slew
// chain, and that last step only while the frame-step hook says yes.
void dpBombCamTweaker::OnDeactivate()
{
    DisconnectInput();
    gfxHUDManager_SetGroupVisible(kSightGroup, false);
    if (gfxCamera_GetBlender() != nullptr)
        gfxCamera_BlendToManipulator(kFollowSlot, 0.0f, 6);
    dpCam_EnterSlewCameraWhenFrameStepping();
}

// False, with nothing written, when the database, its root or the camera folder is missing. Only
// that folder is handed over, not the HUD element.
bool dpBombCamTweaker::Save()
{
    const dbObjectManager* database = dbObjectManager::GetInstance();
    dbFolder* root = database != nullptr ? database->GetRootFolder() : nullptr;
    dbFolder* camera = root != nullptr ? root->FindFolder("global/camera") : nullptr;
    return camera != nullptr && twDebugSave_WriteFolder(camera, "database/global/camera");
}

void dpBombCamTweaker::Render()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    float altitude = 0.0f, speed = 0.0f;
    // A player implies a manager, so the physics lookup below needs no second check. Without a
    // player both figures stay 0.
    if (player != nullptr)
    {
        // Height over the ground, not over level zero: y = 500 above ground at 120 shows 380.0.
        // Without a physics scene the ground counts as 0 and the same player shows 500.0.
        altitude = player->position.y - (scene != nullptr ? scene->GetGroundHeight(player->position, nullptr) : 0.0f);
        if (const aiPhysics* physics = static_cast<const aiPhysics*>(manager->GetPhysics(*player)))
            speed = std::fabs(physics->m_trajectory.m_speed);
    }
    twDebug_PrintText(twDebug_Format("Altitude:\t%0.1f", altitude).c_str(), 100.0f, 75.0f, 0.6f, twDebugColour_White);
    twDebug_PrintText(twDebug_Format("Speed:\t%0.1f", speed).c_str(), 100.0f, 100.0f, 0.6f, twDebugColour_White);
    twDebugPage::Render();
}
