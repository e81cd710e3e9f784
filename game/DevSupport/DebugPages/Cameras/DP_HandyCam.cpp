/*
 * Edits the hand-held camera's current mode in place through pointer-bound sliders, and graphs the
 * camera's change samples. Nothing is cached about the mode: Refresh looks it up and rebinds
 * labels and sliders, and it runs on activation, on every Update and after the mode, component and
 * save buttons. UpdateAlways feeds the histories and RenderAlways draws them, both governed by the
 * graph switch. A second, small page prints the camera speed and reapplies the speed-line
 * properties.
 */
#include "DevSupport/DebugPages/Cameras/DP_HandyCam.h"

#include <strings.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "PM_Font.h"

namespace
{
// The field is a function from mode to address rather than an address, so one table serves
// whichever mode is current.
struct dpHandyCamSliderSpec
{
    const char* name;
    float x, y, scale;
    float* (*field)(gfxHandyCamMode& mode);
};

// The constructor takes these rows in order, in runs of 2, 6 and 6 with a button between the runs.
// Adding or moving a row means changing those counts too.
const dpHandyCamSliderSpec k_handyCamSliders[] = {
    {"Strength", 64.0f, 204.0f, 3.0f, [](gfxHandyCamMode& m) { return &m.Strength; }},
    {"CameraChangeMagnifier", 64.0f, 236.0f, 50.0f, [](gfxHandyCamMode& m) { return &m.CameraChangeMagnifier; }},
    {"RotationalAmplitudeMin", 64.0f, 300.0f, 0.01f, [](gfxHandyCamMode& m) { return &m.RotationalAmplitude.Min; }},
    {"RotationalAmplitudeMax", 380.0f, 300.0f, 0.01f, [](gfxHandyCamMode& m) { return &m.RotationalAmplitude.Max; }},
    {"RotationalAmplitudeTimeOutMin", 64.0f, 332.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.RotationalTimeOut.Min; }},
    {"RotationalAmplitudeTimeOutMax", 380.0f, 332.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.RotationalTimeOut.Max; }},
    {"RotationalAmplitudeTimeBackMin", 64.0f, 364.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.RotationalTimeBack.Min; }},
    {"RotationalAmplitudeTimeBackMax", 380.0f, 364.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.RotationalTimeBack.Max; }},
    {"TranslationalAmplitudeMin", 64.0f, 428.0f, 0.01f, [](gfxHandyCamMode& m) { return &m.TranslationalAmplitude.Min; }},
    {"TranslationalAmplitudeMax", 380.0f, 428.0f, 0.01f, [](gfxHandyCamMode& m) { return &m.TranslationalAmplitude.Max; }},
    {"TranslationalAmplitudeTimeOutMin", 64.0f, 460.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.TranslationalTimeOut.Min; }},
    {"TranslationalAmplitudeTimeOutMax", 380.0f, 460.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.TranslationalTimeOut.Max; }},
    {"TranslationalAmplitudeTimeBackMin", 64.0f, 492.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.TranslationalTimeBack.Min; }},
    {"TranslationalAmplitudeTimeBackMax", 380.0f, 492.0f, 1.0f, [](gfxHandyCamMode& m) { return &m.TranslationalTimeBack.Max; }},
};

// The manipulator hands out its mode as const; the cast is what lets this page write to the record
// itself, so edits take effect without a copy back. Null without a camera or a mode.
gfxHandyCamMode* dpHandyCam_Current()
{
    gfxHandyCamManipulator* camera = gfxCamera_GetHandyCamManipulator();
    return camera != nullptr ? const_cast<gfxHandyCamMode*>(camera->GetMode()) : nullptr;
}

// The page travels as the callback's user data, and the callbacks in this class cast it back to
// dpHandyCam.
twDebugControlButton* dpHandyCam_Button(twDebugPage* page, const char* label, float y, twDebugControlButton::Callback callback)
{
    twDebugControlButton* button = new twDebugControlButton(label);
    button->SetPosition({64.0f, y});
    button->SetCallback(callback, page);
    page->AddControl(button);
    return button;
}

// The graph reads its samples through this; an index past the end reads as 0.
float dpHandyCam_ReadHistory(void* history, uint32_t index)
{
    const std::vector<float>& samples = *static_cast<const std::vector<float>*>(history);
    return index < samples.size() ? samples[index] : 0.0f;
}
// Lifts the two derivative lines by one unit, so a derivative of 0 is plotted at 1.
float dpHandyCam_ReadHistoryPlusOne(void* history, uint32_t index) { return dpHandyCam_ReadHistory(history, index) + 1.0f; }
}  // namespace

dpHandyCam::dpHandyCam() : twDebugPage(gfxCamera_HandHeldTweakerTitle, "Tarnwing", twDebugPage::kInputFlag)
{
    m_next = dpHandyCam_Button(this, "Next Mode", 172.0f, [](void* page) {
        if (const gfxHandyCamMode* next = NextMode())
            if (gfxHandyCamManipulator* camera = gfxCamera_GetHandyCamManipulator())
                camera->SetModeByName(next->GetName());
        static_cast<dpHandyCam*>(page)->Refresh();
    });
    // Captured by reference, so each addSliders call carries on at the row where the last one
    // stopped.
    size_t spec = 0;
    auto addSliders = [&](size_t count) {
        for (size_t end = spec + count; spec < end; ++spec)
        {
            const dpHandyCamSliderSpec& s = k_handyCamSliders[spec];
            // There may be no mode yet, so the slider starts on the placeholder and Refresh points
            // it at a real field later.
            twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer(s.name, &m_placeholder);
            // The scale sits in the middle of the range and the step is a hundredth of it:
            // "Strength" with scale 3 runs from 0 to 6 in steps of 0.03.
            slider->SetRange(0.0f, 2.0f * s.scale, s.scale / 100.0f);
            slider->SetPosition({s.x, s.y});
            AddControl(slider);
            m_sliders.push_back({slider, s.scale, s.field});
        }
    };
    addSliders(2);
    m_rotational = dpHandyCam_Button(this, "RotationalComponents", 268.0f, [](void* page) {
        if (gfxHandyCamMode* mode = dpHandyCam_Current())
            mode->RotationalComponents = (mode->RotationalComponents + 1) % 13;
        static_cast<dpHandyCam*>(page)->Refresh();
    });
    addSliders(6);
    m_translational = dpHandyCam_Button(this, "TranslationalComponents", 396.0f, [](void* page) {
        if (gfxHandyCamMode* mode = dpHandyCam_Current())
            mode->TranslationalComponents = (mode->TranslationalComponents + 1) % 13;
        static_cast<dpHandyCam*>(page)->Refresh();
    });
    addSliders(6);
    dpHandyCam_Button(this, "Save", 524.0f, [](void* page) {
        Save();
        static_cast<dpHandyCam*>(page)->Refresh();
    });
    m_graphSwitch = new twDebugControlRadioButton("Render camera change graph", "Disable camera change graph", false);
    m_graphSwitch->SetPosition({64.0f, 556.0f});
    AddControl(m_graphSwitch);
    // Filled to full length up front, because UpdateAlways drops one sample for each it adds and
    // needs a non-empty vector.
    for (std::vector<float>& history : m_histories)
        history.assign(kHistory, 0.0f);
    m_graph.Init(pmFont_FindManagedFont("TNR22"), 0.75f, 0.3f, 0.2f, 0.15f, 8);
    m_graph.SetValueFormat("%2.0f");
    m_graph.SetRange(1.0f, kHistory);
    // The graph is given the addresses of this page's own vectors, so they must stay in place for
    // as long as it draws.
    m_graph.AddLine("camera change", 0x00FF00FFu, &m_histories[0], &dpHandyCam_ReadHistory, nullptr);
    m_graph.AddLine("camera deriv", 0xFF0000FFu, &m_histories[1], &dpHandyCam_ReadHistoryPlusOne, nullptr);
    m_graph.AddLine("camera deriv smooth", 0xFFFFFFFFu, &m_histories[2], &dpHandyCam_ReadHistoryPlusOne, nullptr);
}

dpHandyCam::~dpHandyCam() { m_graph.Release(); }

const gfxHandyCamMode* dpHandyCam::NextMode()
{
    const gfxHandyCamMode* current = dpHandyCam_Current();
    const dbObjectManager* database = dbObjectManager::GetInstance();
    dbFolder* folder = database != nullptr ? database->FindObject(kModesFolder) : nullptr;
    if (current == nullptr || folder == nullptr)
        return nullptr;
    // Objects of other types in the folder are passed over, which is what makes the static_cast
    // valid.
    std::vector<const gfxHandyCamMode*> modes;
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        if ((*it)->GetObjectType() == gfxHandyCamMode::GetStaticObjectType())
            modes.push_back(static_cast<const gfxHandyCamMode*>(*it));
    // The current mode is found by name, ignoring case. With three modes, index 2 leads to (2 + 1)
    // % 3 = 0; a lone mode is its own successor.
    for (size_t i = 0; i < modes.size(); ++i)
        if (strcasecmp(modes[i]->GetName(), current->GetName()) == 0)
            return modes[(i + 1) % modes.size()];
    return nullptr;
}

void dpHandyCam::Refresh()
{
    gfxHandyCamMode* mode = dpHandyCam_Current();
    const gfxHandyCamMode* next = NextMode();
    m_next->SetLabel(twDebug_Format("Next Mode (%s)", next != nullptr ? next->GetName() : "").c_str());
    m_rotational->SetLabel(twDebug_Format("RotationalComponents (%u)", mode != nullptr ? mode->RotationalComponents : 0u).c_str());
    m_translational->SetLabel(
        twDebug_Format("TranslationalComponents (%u)", mode != nullptr ? mode->TranslationalComponents : 0u).c_str());
    for (const Slider& slider : m_sliders)
    {
        // Rebinding also takes the sliders off the previous mode, so a later drag cannot change a
        // record that is no longer current.
        float* field = mode != nullptr ? slider.field(*mode) : &m_placeholder;
        slider.control->SetTarget(field);
    }
}

bool dpHandyCam::Save()
{
    const dbObjectManager* database = dbObjectManager::GetInstance();
    // The modes folder lies below this one, so edits made here belong to what is written. A
    // missing folder returns false.
    dbFolder* camera = database != nullptr ? database->FindObject("global/camera") : nullptr;
    return camera != nullptr && twDebugSave_WriteFolderAsFile(camera, "common/database", "cameraeffects");
}

void dpHandyCam::OnActivate()
{
    gfxHandyCamManipulator* camera = gfxCamera_GetHandyCamManipulator();
    // Without a mode there would be nothing to edit and NextMode could not step on, so "None" is
    // chosen before the controls are bound.
    if (camera != nullptr && camera->GetMode() == nullptr)
        camera->SetModeByName("None");
    Refresh();
    twDebugPage::OnActivate();
}

void dpHandyCam::Update(float dt)
{
    // Comes before the base update, so the controls work on the mode that is current in this
    // frame.
    Refresh();
    twDebugPage::Update(dt);
}

void dpHandyCam::UpdateAlways(float dt)
{
    // Stored ahead of the early return because RenderAlways hands it to the graph.
    m_frameTime = dt;
    const gfxHandyCamManipulator* camera = gfxCamera_GetHandyCamManipulator();
    if (!m_graphSwitch->GetState() || camera == nullptr)
        return;
    float samples[kHistoryCount];
    camera->GetChangeSamples(samples);
    for (uint32_t i = 0; i < kHistoryCount; ++i)
    {
        // Index 0 is the newest sample: the oldest leaves at the back and the new one enters at
        // the front, so the length stays at kHistory. While the switch is off the samples stand
        // still, and the graph later resumes with the old ones beside the new.
        m_histories[i].pop_back();
        m_histories[i].insert(m_histories[i].begin(), samples[i]);
    }
}

void dpHandyCam::RenderAlways()
{
    if (m_graphSwitch->GetState())
        m_graph.Draw(m_frameTime);
}

void dpHandyCam::Render()
{
    twDebugPage::Render();
    const gfxHandyCamMode* mode = dpHandyCam_Current();
    twDebug_PrintText(twDebug_Format("Current Mode: %s", mode != nullptr ? mode->GetName() : "NULL").c_str(), 64.0f, 148.0f,
                      0.75f, twDebugColour_White);
}

dpSpeedLineTweaker::dpSpeedLineTweaker() : twDebugPage("Speed Lines Effect Tweaks", "Tarnwing", twDebugPage::kInputFlag)
{
    twDebugControlButton* refresh = new twDebugControlButton("Refresh Effect");
    refresh->SetPosition({64.0f, 50.0f});
    // The callback needs no page, hence the null user data.
    refresh->SetCallback([](void*) { gfxSpeedLines_ApplyProperties(); }, nullptr);
    AddControl(refresh);
}

void dpSpeedLineTweaker::Render()
{
    twDebugPage::Render();
    twDebug_PrintText(twDebug_Format("Camera Speed: %0.3f", double(gfxSpeedLines_GetCameraSpeed())).c_str(), 64.0f, 30.0f, 1.0f,
                      twDebugColour_White);
}
