#pragma once
// "Follow Camera Tweaker": edits the follow camera's two attribute sets live (bound by pointer;
// the set edited switches) and saves the camera database folder.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class gfxFollowPlaneCameraManipulatorDB;
class twDebugControl;
class twDebugControlButton;
class twDebugControlFloatViaPointer;

// The camera tweakers' slew-camera steps: opening one takes camera 0 off the slew camera;
// closing one puts it on the slew camera while the in-game flow steps frame by frame (the hook,
// set by the loader, answers that; without it never).
void dpCam_SetFrameStepModeHook(bool (*hook)());
void dpCam_LeaveSlewCamera();
void dpCam_EnterSlewCameraWhenFrameStepping();

class dpCamTweaker : public twDebugPage
{
public:
    static constexpr int32_t kSliderCount = 23;

    dpCamTweaker();

    void Render() override;
    // Binds the sliders to the live sets (the page is made before the follow camera), leaves the
    // slew camera and blends to the follow camera.
    void OnActivate() override;
    void OnDeactivate() override;

    // Flips the set edited and binds the sliders to it.
    void SwitchAttributeSet();
    // Binds the sliders to the attributes of the set edited (unbound without one).
    void Bind();
    // Shows the new-style or the classic group by "CameraStyle" (4: new style) and lays out the
    // visible controls.
    void LayOut();
    // Writes "global/camera" under the design-source root.
    bool Save();
    // The two attribute lines of the render.
    std::vector<std::string> BuildLines() const;

    bool IsEditingNormalSet() const { return m_editingNormal; }
    twDebugControlFloatViaPointer* GetSlider(int32_t index) const { return m_sliders[size_t(index)]; }
    const std::vector<twDebugControl*>& GetAllControls() const { return m_all; }

    // The sets edited in place of the follow camera's (tests; null: the camera's).
    static void SetAttributeSetsOverride(gfxFollowPlaneCameraManipulatorDB* normal,
                                         gfxFollowPlaneCameraManipulatorDB* nearGround);

private:
    gfxFollowPlaneCameraManipulatorDB* EditedSet() const;

    std::vector<twDebugControl*> m_newStyle, m_classic, m_general, m_all;
    std::vector<twDebugControlFloatViaPointer*> m_sliders;
    bool m_editingNormal = true;
};
