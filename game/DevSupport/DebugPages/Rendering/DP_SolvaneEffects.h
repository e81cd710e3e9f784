#pragma once
// "Solvane Effects": the particle effects' and clouds' debug switches: a view mode showing the
// particle heap, the module timings or one cloud impostor sheet, the cloud renderer's debug flags
// and impostor settings, effect names in the scene and which kinds cast cascaded shadows.

#include <cstdint>

#include "DevSupport/TW_DebugPageManager.h"

class slEffectSystem;
class twDebugControlButton;
class twDebugControlFloat;
class twDebugControlRadioButton;
struct twDebugLineBatch;

// The page's values, process-wide. The invariance, start and scale are copied into the cloud
// population's impostor settings (slCloudImpostors_GetSettings, which also hold the
// impostering-only switch) and the split mode into the shadow maps' update mode; the show-names
// flag is the page's own (its render labels the effects); the view-depth switch is kept here only.
struct dpSolvaneSettings
{
    float invarianceRadians = 0.0f;
    float impostorStart = 1.0f;
    float impostorScale = 1.0f;
    bool showNames = false;
    bool updateAll = false;
    int32_t savedSplitMode = -1;
    int32_t splitMode = 0;
    bool modifyViewDepthRange = false;
};
dpSolvaneSettings& dpSolvaneEffects_GetSettings();

class dpSolvaneEffects : public twDebugPage
{
public:
    static constexpr float kDegreesToRadians = 0.017453292f;

    static constexpr uint32_t kBoxColour = 0x00FF00FFu;

    // Starts the debug primitives (their shaders decide whether the bounding boxes can be drawn);
    // the destructor shuts them down.
    dpSolvaneEffects();
    ~dpSolvaneEffects() override;

    void Render() override;
    void Update(float dt) override;

    // The view-mode press: in mode 3 with impostor sheets (sheetCount >= 0) the next sheet, after
    // the last back to mode 0 with the index 0; otherwise the next mode (3 wraps to 0).
    static void NextViewMode(int32_t* mode, int32_t* sheet, int32_t sheetCount);
    void PressViewMode();
    // The boxes of every live instance's emitters that hold particles, placed by the instance's
    // effect transform.
    static void AddBoundingBoxes(const slEffectSystem& effects, twDebugLineBatch* batch);
    bool PrimitivesLoaded() const { return m_primitives; }

    int32_t GetViewMode() const { return m_mode; }
    int32_t GetSheet() const { return m_sheet; }
    twDebugControlButton* GetButton(float y) const;
    twDebugControlFloat* GetInvarianceSlider() const { return m_invariance; }

private:
    void Relabel();

    bool m_primitives = false;
    twDebugControlRadioButton* m_boxes = nullptr;
    int32_t m_mode = 0;
    int32_t m_sheet = 0;
    twDebugControlFloat* m_invariance;
};
