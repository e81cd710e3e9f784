/*
 * Drives the full-screen effects from a blur mode button, three depth of field sliders and two
 * fade buttons. The constructor fills the controls from the effects' current state. After that a
 * press or a slider move sends a request to the effects, and the page keeps no copy of the depth
 * of field itself.
 */
#include "DevSupport/DebugPages/Rendering/DP_FullScreenEffects.h"

#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"

namespace
{
// Static, so the blur cycle carries on where it stopped when the page is built again.
int32_t s_blurPresses = 0;
float s_radialCentreX = 0.5f;
float s_radialCentreY = 0.5f;

// The depth of field asked for last (the one in use before any was asked): depth, range, blur.
void dpFse_CurrentDepthOfField(float* depth, float* range, float* blur)
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    // Both conditions are needed: the focus distance is used only if a focus has been set and it
    // is of the fixed-distance kind. In any other case all three values come from the state's
    // active settings.
    const bool asked = state.focusSets > 0 && state.focus.kind == gfxDepthOfFieldFocus_FixedDistance;
    *depth = asked ? state.focus.distance : state.focalDepth;
    *range = asked ? state.focusRange : state.focalRange;
    *blur = asked ? state.focusBlur : state.blurSize;
}

twDebugControlFloat* dpFse_Slider(const char* label, float maximum, float step, float value, float y)
{
    twDebugControlFloat* slider = new twDebugControlFloat(label);
    slider->SetRange(0.0f, maximum, step);
    slider->SetValue(value);
    slider->SetPosition({64.0f, y});
    return slider;
}
}  // namespace

void dpFullScreenEffects::ResetPressCount() { s_blurPresses = 0; }

dpFullScreenEffects::dpFullScreenEffects() : twDebugPage("Full Screen Effects", "Tarnwing", twDebugPage::kInputFlag)
{
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    m_blur = new twDebugControlButton(gfxFullScreenEffects_GetBlurModeName(state.forcedBlurMode));
    m_blur->SetPosition({64.0f, 212.0f});
    m_blur->SetCallback([](void* page) { static_cast<dpFullScreenEffects*>(page)->NextBlurMode(); }, this);
    AddControl(m_blur);
    float depth = 0.0f, range = 0.0f, blur = 0.0f;
    dpFse_CurrentDepthOfField(&depth, &range, &blur);
    m_depth = dpFse_Slider("DOF Focal Depth", 20000.0f, 100.0f, depth, 244.0f);
    m_range = dpFse_Slider("DOF Focal Range", 5000.0f, 50.0f, range, 276.0f);
    m_size = dpFse_Slider("DOF Blur Size", 4.0f, 0.2f, blur, 308.0f);
    // Callbacks are attached after the starting values are set, so building the page does not
    // request a new focus.
    for (twDebugControlFloat* slider : {m_depth, m_range, m_size})
    {
        slider->SetCallback(&OnDepthOfField, this);
        AddControl(slider);
    }
    m_fadeIn = new twDebugControlButton("Start Fade In");
    m_fadeIn->SetPosition({64.0f, 340.0f});
    m_fadeIn->SetCallback([](void*) { gfxFullScreenEffects_FadeDefault(true); }, this);
    AddControl(m_fadeIn);
    m_fadeOut = new twDebugControlButton("Start Fade Out");
    m_fadeOut->SetPosition({64.0f, 372.0f});
    m_fadeOut->SetCallback([](void*) { gfxFullScreenEffects_FadeDefault(false); }, this);
    AddControl(m_fadeOut);
}

void dpFullScreenEffects::NextBlurMode()
{
    // Cycles 0, 1, 2 and back to 0; the number is passed directly as the forced mode.
    s_blurPresses = (s_blurPresses + 1) % 3;
    gfxFullScreenEffects_SetForcedBlurMode(s_blurPresses);
    m_blur->SetLabel(gfxFullScreenEffects_GetBlurModeName(s_blurPresses));
    // Sent on every press, whichever mode was chosen, with the centre at the middle value 0.5 on
    // both axes.
    gfxFullScreenEffects_SetRadialBlur(0.1f, 0.15f, 0.025f, s_radialCentreX, s_radialCentreY);
}

void dpFullScreenEffects::OnDepthOfField(twDebugControlFloat* control, void* data)
{
    const dpFullScreenEffects* page = static_cast<const dpFullScreenEffects*>(data);
    float depth = 0.0f, range = 0.0f, size = 0.0f;
    // The request takes all three values together, so the two that were not moved are filled in
    // from the current state. With depth 3000, range 500 and blur 1, moving the range to 550 sends
    // 3000, 550 and 1.
    dpFse_CurrentDepthOfField(&depth, &range, &size);
    // The control is identified by its address; whatever is neither depth nor range counts as the
    // blur size, which holds because only these three sliders use this callback.
    float* value = control == page->m_depth ? &depth : control == page->m_range ? &range : &size;
    // An unchanged value sends nothing, so a focus of another kind is not replaced by a fixed
    // distance without a real change.
    if (*value == control->GetValue())
        return;
    *value = control->GetValue();
    gfxFullScreenEffects_SetDepthOfFieldFocus(gfxDepthOfFieldFocus::FixedDistance(depth), range, size);
}
