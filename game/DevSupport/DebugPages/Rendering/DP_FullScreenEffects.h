#pragma once
// "Full Screen Effects": an override of the full-screen blur mode (pressed through "DepthOfField",
// "RadialBlur", "None"), the depth-of-field focus and the screen fades, on the live effects.

#include <cstdint>

#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlButton;
class twDebugControlFloat;

class dpFullScreenEffects : public twDebugPage
{
public:
    dpFullScreenEffects();

    // The mouse does not move the focus on this page.
    void Update(float dt) override { (void)dt; }

    void NextBlurMode();

    twDebugControlButton* GetBlurButton() const { return m_blur; }
    twDebugControlFloat* GetFocalDepth() const { return m_depth; }
    twDebugControlFloat* GetFocalRange() const { return m_range; }
    twDebugControlFloat* GetBlurSize() const { return m_size; }
    // The presses of the blur-mode button, shared by every page (tests start it again).
    static void ResetPressCount();

private:
    static void OnDepthOfField(twDebugControlFloat* control, void* data);

    twDebugControlButton* m_blur;
    twDebugControlFloat* m_depth;
    twDebugControlFloat* m_range;
    twDebugControlFloat* m_size;
    twDebugControlButton* m_fadeIn;
    twDebugControlButton* m_fadeOut;
};
