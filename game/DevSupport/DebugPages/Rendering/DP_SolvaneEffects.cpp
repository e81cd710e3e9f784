/*
 * Puts switches, sliders and overlays for particle effects, clouds and shadow maps on one debug
 * page. The constructor lays out the controls and hands them callbacks without captures, which
 * write to the live systems or to one shared settings object. Update and Render then refresh two
 * of the buttons as text rows, and Render adds the overlay chosen by the view mode. Controls that
 * are needed later are found again by their y position, so the layout numbers are also keys. Most
 * systems are reached through instance getters that may return null, and the part that depends on
 * them is then left out.
 */
#include "DevSupport/DebugPages/Rendering/DP_SolvaneEffects.h"

#include <cstdio>

#include "DeferredShading/SL_SceneShadows.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Effects/Particles/System/SL_EffectSystemWatcher.h"
#include "Effects/Particles/System/SL_ParticleDebugDisplays.h"
#include "Effects/Particles/System/SL_ParticleSystem.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PM_RenderControl.h"
#include "SL_Camera.h"
#include "SL_CloudImpostors.h"
#include "SL_Clouds.h"
#include "SL_EffectInstance.h"
#include "SL_Primitive.h"
#include "System/SL_EffectComponentInstance.h"

namespace
{
// Gives the callbacks without captures a short way to the shared settings.
dpSolvaneSettings& V() { return dpSolvaneEffects_GetSettings(); }

// The callback may be null, either for a row that only shows text or for a button whose callback
// is set afterwards. The y value is also the key by which GetButton finds the control.
twDebugControlButton* dpSolvane_Button(twDebugPage* page, const char* label, float y, twDebugControlButton::Callback callback,
                                       void* data)
{
    twDebugControlButton* button = new twDebugControlButton(label);
    button->SetPosition({64.0f, y});
    button->SetCallback(callback, data);
    page->AddControl(button);
    return button;
}

twDebugControlFloat* dpSolvane_Slider(twDebugPage* page, const char* name, float y, float minimum, float maximum, float step,
                                      float value, twDebugControlFloat::Callback callback)
{
    twDebugControlFloat* slider = new twDebugControlFloat(name);
    slider->SetPosition({64.0f, y});
    slider->SetRange(minimum, maximum, step);
    slider->SetValue(value);
    // Set after the range and the value, so filling in the first value cannot run the callback.
    // Its data is null because the slider callbacks work on the shared settings.
    slider->SetCallback(callback, nullptr);
    page->AddControl(slider);
    return slider;
}

// The pointer must be a twDebugControlButton; the buttons that relabel themselves pass their own
// address as callback data.
void dpSolvane_Relabel(void* button, const char* on, const char* off, bool state)
{
    static_cast<twDebugControlButton*>(button)->SetLabel(state ? on : off);
}

void dpSolvane_ToggleCaster(void* button, uint32_t bit, const char* on, const char* off)
{
    // The exclusive or flips one caster and leaves the others as they are: 0x5 with bit 0x4
    // becomes 0x1, and the label then shows the off text.
    const uint32_t bits = slSceneShadow_GetCasterBits() ^ bit;
    slSceneShadow_SetCasterBits(bits);
    dpSolvane_Relabel(button, on, off, (bits & bit) != 0);
}
}  // namespace

dpSolvaneSettings& dpSolvaneEffects_GetSettings()
{
    // Built on the first call and then kept, so the settings outlive a page and are shared by all
    // pages that use them.
    static dpSolvaneSettings settings;
    return settings;
}

dpSolvaneEffects::dpSolvaneEffects() : twDebugPage("Solvane Effects", "Tarnwing", twDebugPage::kInputFlag)
{
    // The emitters' bounding boxes are drawn while the debug primitives' shaders are loaded.
    slPrimitive_Startup();
    // Read once, after the startup call. Without the shaders both texts of the switch say Off, and
    // Render skips the boxes whatever state the switch is in.
    m_primitives = slPrimitive_AreShadersLoaded();
    m_boxes = new twDebugControlRadioButton(m_primitives ? "Boundingboxes: Off" : "Boundingboxes: Off (Primitive shaders not loaded!)",
                                            m_primitives ? "Boundingboxes: On" : "Boundingboxes: Off (Primitive shaders not loaded!)",
                                            false);
    m_boxes->SetPosition({64.0f, 64.0f});
    AddControl(m_boxes);
    dpSolvane_Button(this, "Rendering", 96.0f, [](void* page) { static_cast<dpSolvaneEffects*>(page)->PressViewMode(); }, this);
    // Created without a callback because the callback needs the button as its data, and that
    // pointer exists only after this call. The shadow buttons further down follow the same
    // pattern.
    twDebugControlButton* clouds = dpSolvane_Button(this, "", 128.0f, nullptr, nullptr);
    clouds->SetCallback([](void* button) {
        bool& imposteringOnly = slCloudImpostors_GetSettings().imposteringOnly;
        imposteringOnly = !imposteringOnly;
        dpSolvane_Relabel(button, "Clouds: Impostering Only", "Clouds: Particles Only", imposteringOnly);
    }, clouds);
    dpSolvane_Relabel(clouds, "Clouds: Impostering Only", "Clouds: Particles Only",
                      slCloudImpostors_GetSettings().imposteringOnly);
    // The impostors' invariance (the angle a view may turn before an impostor is made again),
    // start distance and scale are the cloud population's own settings.
    slCloudImpostorSettings& impostors = slCloudImpostors_GetSettings();
    // Copied before the sliders are made, so that they start at the values in effect and building
    // the page changes nothing in the clouds.
    V().invarianceRadians = impostors.regenerationAngle;
    V().impostorStart = impostors.startDistance;
    V().impostorScale = impostors.scale;
    // The slider works in degrees while both stored values are radians, so it divides on the way
    // in and multiplies on the way out: the maximum of 2 degrees is stored as about 0.035.
    m_invariance = dpSolvane_Slider(this, "Cloud Impostor Invariance", 160.0f, 0.0f, 2.0f, 0.01f,
                                    V().invarianceRadians / kDegreesToRadians, [](twDebugControlFloat* control, void*) {
                                        V().invarianceRadians = control->GetValue() * kDegreesToRadians;
                                        slCloudImpostors_GetSettings().regenerationAngle = V().invarianceRadians;
                                    });
    // A text row rather than a button to press: Update replaces the label, finding the row by its
    // y of 192.
    dpSolvane_Button(this, "[slEffectSystemWatcher not in use]", 192.0f, nullptr, nullptr);
    dpSolvane_Button(this, "Toggle Show Effect and Sound Names", 224.0f, [](void*) { V().showNames = !V().showNames; }, nullptr);
    // Clears one bit, sets two and leaves the rest alone: 0x87 becomes 0x95. The next button goes
    // the other way, from 0x95 to 0x83. Neither touches the bits 0x100 and 0x200 that the two
    // buttons after them flip.
    dpSolvane_Button(this, "Clouds only", 256.0f, [](void*) { slClouds_ControlFlags = (slClouds_ControlFlags & ~0x2u) | 0x14u; }, nullptr);
    dpSolvane_Button(this, "Impostors only", 288.0f, [](void*) { slClouds_ControlFlags = (slClouds_ControlFlags & ~0x14u) | 0x3u; }, nullptr);
    dpSolvane_Button(this, "Clouds-Boxes", 320.0f, [](void*) { slClouds_ControlFlags ^= 0x100u; }, nullptr);
    dpSolvane_Button(this, "Impostors-Frames", 352.0f, [](void*) { slClouds_ControlFlags ^= 0x200u; }, nullptr);
    // Assigns the whole word instead of changing single bits. 135 is 0x87, so the bits 0x100 and
    // 0x200 are cleared as well.
    dpSolvane_Button(this, "Clouds - Reset event", 384.0f, [](void*) { slClouds_ControlFlags = 135u; }, nullptr);
    // Another text row; Render writes the cloud statistics into it through its y of 416.
    dpSolvane_Button(this, "Clouds-stats<?>", 416.0f, nullptr, nullptr);
    dpSolvane_Slider(this, "CloudImp-Start", 448.0f, 1.0f, 50000.0f, 1.0f, V().impostorStart,
                     [](twDebugControlFloat* control, void*) {
                         V().impostorStart = control->GetValue();
                         slCloudImpostors_GetSettings().startDistance = V().impostorStart;
                     });
    dpSolvane_Slider(this, "CloudImp-Scale", 480.0f, 0.1f, 1.0f, 0.01f, V().impostorScale,
                     [](twDebugControlFloat* control, void*) {
                         V().impostorScale = control->GetValue();
                         slCloudImpostors_GetSettings().scale = V().impostorScale;
                     });
    twDebugControlButton* terrain = dpSolvane_Button(this, "csm-Terrain:on/off", 512.0f, nullptr, nullptr);
    terrain->SetCallback([](void* b) { dpSolvane_ToggleCaster(b, slSceneShadowCaster_Terrain, "Csm-Terrain:ON", "Csm-Terrain:OFF"); }, terrain);
    twDebugControlButton* city = dpSolvane_Button(this, "csm-Cityscape:on/off", 544.0f, nullptr, nullptr);
    city->SetCallback([](void* b) { dpSolvane_ToggleCaster(b, slSceneShadowCaster_CityScape, "Csm-Cityscape:ON", "Csm-Cityscape:OFF"); }, city);
    twDebugControlButton* updateAll = dpSolvane_Button(this, "csm-updateAll:on/off", 576.0f, nullptr, nullptr);
    updateAll->SetCallback([](void* b) {
        // The shadow maps' split-update mode: 3 updates every split each frame.
        dpSolvaneSettings& v = V();
        slSceneShadow* shadow = slSceneShadow::GetInstance();
        // The current mode is read only when the option is about to go on. While it is on, the
        // shadow object would just return the 3 set here.
        if (shadow != nullptr && !v.updateAll)
            v.splitMode = shadow->GetUpdateMode();
        // -1 marks that no mode has been saved yet. With mode 1 active, the first press saves 1
        // and sets 3, and the second press brings 1 back.
        if (v.savedSplitMode == -1)
            v.savedSplitMode = v.splitMode;
        v.updateAll = !v.updateAll;
        v.splitMode = v.updateAll ? 3 : v.savedSplitMode;
        // Without a shadow object the press still changes the settings and the label, but no mode
        // is passed on.
        if (shadow != nullptr)
            shadow->SetUpdateMode(v.splitMode);
        dpSolvane_Relabel(b, "Csm-updateAll:ON", "Csm-updateAll:OFF", v.updateAll);
    }, updateAll);
    twDebugControlButton* depth = dpSolvane_Button(this, "csm-modifyViewZrange:on/off", 608.0f, nullptr, nullptr);
    depth->SetCallback([](void* b) {
        V().modifyViewDepthRange = !V().modifyViewDepthRange;
        dpSolvane_Relabel(b, "Csm-modifyViewZrange:ON", "Csm-modifyViewZrange:OFF", V().modifyViewDepthRange);
    }, depth);
    const float w = float(pmRenderControl_GetRequestedWidth()), h = float(pmRenderControl_GetRequestedHeight());
    // The three displays are set up only if their instances exist when the page is built. The heap
    // and timer displays start at x 10 and are 20 narrower than the requested width, which leaves
    // 10 on each side: 1260 for a width of 1280.
    if (slParticleSystemHeapDisplay* heap = slParticleSystemHeapDisplay::GetInstance())
        heap->Setup(10.0f, 656.0f, w - 20.0f, 10.0f, false, 0x404080FFu, 0xFFFFFF80u, 0xFFFFFF40u, 0x00FF00FFu);
    if (slParticleModuleTimerDisplay* timers = slParticleModuleTimerDisplay::GetInstance())
        timers->Setup(twDebugPageManager::GetInstance() != nullptr ? twDebugPageManager::GetInstance()->GetFont() : nullptr,
                      10.0f, 656.0f, w - 20.0f, h - 656.0f, 0, 0, false);
    if (slParticleEffectNameRender* names = slParticleEffectNameRender::GetInstance())
    {
        names->Setup(twDebugPageManager::GetInstance() != nullptr ? twDebugPageManager::GetInstance()->GetFont() : nullptr,
                     twDebugColour_White, 1.0f);
        names->range = 1000.0f;
    }
}

// Pairs with the startup call in the constructor.
dpSolvaneEffects::~dpSolvaneEffects() { slPrimitive_Shutdown(); }

// Collects the boxes of the components in each unfinished instance, both those in its slots and
// those in its attached list. It only fills the batch; drawing is left to the caller.
void dpSolvaneEffects::AddBoundingBoxes(const slEffectSystem& effects, twDebugLineBatch* batch)
{
    const auto add = [batch](const slEffectInstance& instance, const slEffectComponentInstance* component) {
        // Six floats: the minimum corner in 0 to 2 and the maximum in 3 to 5. The lambda accepts a
        // null component, so the slot loop can pass on empty slots. The negated test below also
        // rejects a box holding NaN, since comparisons with NaN are false.
        const float* box = component != nullptr ? component->GetBoundingBox() : nullptr;
        // A component that has spawned nothing keeps the empty box (minimum above maximum).
        if (box == nullptr || !(box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5]))
            return;
        // The corners are in the effect's own frame; the instance's transform places the box in
        // the world.
        batch->AddBox(maVector3D(box[0], box[1], box[2]), maVector3D(box[3], box[4], box[5]), instance.effectTransform,
                      kBoxColour);
    };
    for (uint32_t i = 0; i < effects.GetInstanceCount(); ++i)
    {
        const slEffectInstance* instance = effects.GetLiveInstance(i);
        if (instance == nullptr || instance->IsFinished())
            continue;
        for (uint32_t slot = 0; slot < instance->GetSlotCount(); ++slot)
            add(*instance, instance->GetComponent(slot));
        // Attached components form a linked list, and those that are switched off are passed over.
        for (const slEffectComponentInstance* c = instance->GetAttached(); c != nullptr; c = c->attachedNext)
            if (c->attachedEnabled != 0)
                add(*instance, c);
    }
}

// Compares floats exactly, which works because the rows sit at whole numbers and are looked up
// with the same literals. The cast is unchecked, so only the y of a button row may be passed: 160,
// for instance, belongs to a slider. Moving a row means changing its lookups too, as the callers
// use the result without a null test.
twDebugControlButton* dpSolvaneEffects::GetButton(float y) const
{
    for (twDebugControl* control : GetControls())
        if (control->GetY() == y)
            return static_cast<twDebugControlButton*>(control);
    return nullptr;
}

// Steps through the modes 0 to 3, and inside mode 3 through the sheets first. With 2 sheets the
// presses give 1, 2, 3 with sheet 0, 3 with sheet 1, then 0. A negative count means no impostors,
// and mode 3 then goes straight back to 0.
void dpSolvaneEffects::NextViewMode(int32_t* mode, int32_t* sheet, int32_t sheetCount)
{
    if (*mode == 3 && sheetCount >= 0)
    {
        // The sheet is advanced before the test, so with a count of 0 mode 3 still lasts for one
        // press.
        if (++*sheet >= sheetCount)
        {
            *sheet = 0;
            *mode = 0;
        }
        return;
    }
    *mode = (*mode + 1) % 4;
}

void dpSolvaneEffects::PressViewMode()
{
    const slCloudImpostors* impostors = slCloudImpostors::GetInstance();
    NextViewMode(&m_mode, &m_sheet, impostors != nullptr ? impostors->GetSheetCount() : -1);
    Relabel();
}

void dpSolvaneEffects::Relabel()
{
    twDebugControlButton* button = GetButton(96.0f);
    const slCloudImpostors* impostors = slCloudImpostors::GetInstance();
    char text[64];
    switch (m_mode)
    {
    case 1: std::snprintf(text, sizeof(text), "Heap"); break;
    case 2: std::snprintf(text, sizeof(text), "Modules"); break;
    case 3:
        // The impostors are fetched again here and may be absent even in mode 3, so the text has
        // its own form for that case. Sheets are shown counting from 0.
        if (impostors != nullptr)
            std::snprintf(text, sizeof(text), "Cloud: Impostor Page %i/%i", m_sheet, impostors->GetSheetCount());
        else
            std::snprintf(text, sizeof(text), "Cloud: <no impostors>");
        break;
    default: std::snprintf(text, sizeof(text), "Rendering"); break;
    }
    button->SetLabel(text);
}

void dpSolvaneEffects::Update(float)
{
    // The base update is not run: the mouse does not move the focus on this page.
    char text[1024];
    // The text is built again on each update, so the row follows a watcher that appears or goes
    // away while the page is open.
    if (const slEffectSystemWatcher* watcher = slEffectSystemWatcher::GetInstance())
        watcher->Format(text, sizeof(text));
    else
        std::snprintf(text, sizeof(text), "[slEffectSystemWatcher not in use]");
    GetButton(192.0f)->SetLabel(text);
}

void dpSolvaneEffects::Render()
{
    twDebugPage::Render();
    const slEffectSystem* effects = slEffectSystem::GetGlobal();
    // The switch alone is not enough: the boxes also need the shaders found at construction and a
    // global effect system.
    if (m_primitives && m_boxes->GetState() && effects != nullptr)
    {
        twDebugLineBatch boxes;
        AddBoundingBoxes(*effects, &boxes);
        boxes.Draw();
    }
    // The heap display reads the effect system and needs it to exist, while the timer display for
    // mode 2 draws without it.
    if (m_mode == 1 && effects != nullptr)
        if (const slParticleSystemHeapDisplay* heap = slParticleSystemHeapDisplay::GetInstance())
            heap->Draw(*effects);
    if (m_mode == 2)
        if (const slParticleModuleTimerDisplay* timers = slParticleModuleTimerDisplay::GetInstance())
            timers->Draw();
    // Uses the sheet last chosen by NextViewMode, so the picture matches the page number on the
    // button.
    if (m_mode == 3)
        if (slCloudImpostors* impostors = slCloudImpostors::GetInstance())
            impostors->DrawSheet(m_sheet);
    if (V().showNames && effects != nullptr)
        if (const slParticleEffectNameRender* names = slParticleEffectNameRender::GetInstance())
            if (const slCamera* camera = gfxCamera_GetMainCamera())
            {
                // The names are drawn relative to the main camera's position, so without a camera
                // none are drawn.
                maVector3D at;
                camera->GetPosition(&at);
                names->Draw(*effects, at.x, at.y, at.z);
            }
    char stats[128];
    slClouds_FormatFrameStats(stats, sizeof(stats));
    // Written after the base class has drawn the controls, so the new text reaches the screen with
    // the next Render.
    GetButton(416.0f)->SetLabel(stats);
}
