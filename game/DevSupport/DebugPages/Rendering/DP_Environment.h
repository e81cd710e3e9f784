#pragma once
// "Environment Information": the sun's direction and day or night, and the current stage's
// lighting, fog, clipping, weather, bloom, tone and shadow values, edited live; "Refresh" reads
// the values back into the controls. Nothing is saved.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class gfxLevelEnvironmentSettings;
class gfxStageSettings;
class twDebugControl;
class twDebugControlButton;

class dpEnvironment : public twDebugPage
{
public:
    dpEnvironment();

    // Every control but "Sun Shininess", "Sun Strength", "Terrain Spec Cutoff", "Terrain Spec
    // Intensity" and "SoftCloud Threshold" takes the environment's current value.
    void Refresh();
    void ToggleDay();
    // The control of the label; null when none.
    twDebugControl* Find(const char* label) const;
    twDebugControlButton* GetDayButton() const { return m_day; }

    // What the page edits in place of the running level's (tests; null: the level's).
    static void SetSourcesOverride(gfxStageSettings* stage, gfxLevelEnvironmentSettings* level, bool* day);

    struct Binding
    {
        dpEnvironment* page;
        int32_t row;
    };

private:
    static void OnFloat(class twDebugControlFloat* control, void* data);
    static void OnColour(class twDebugControlColor* control, void* data);

    std::vector<twDebugControl*> m_controls;  // by row of the table, null for the buttons
    std::vector<Binding> m_bindings;
    twDebugControlButton* m_day = nullptr;
};
