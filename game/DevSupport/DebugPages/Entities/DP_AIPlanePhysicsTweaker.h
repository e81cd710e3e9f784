#pragma once
// "AI Plane Physics Tweaker": live edits of the running mission's flight rows (the flight model
// reads the same rows every step), one row at a time, and the save of the shown row into its plane
// type's database object and design-source file.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"

class aiPhysicsPropertiesArchive;
struct aiFlightPhysicsRow;
class twDebugControlButton;
class twDebugControlFloat;
class twDebugControlTextLabel;

class dpAIPlanePhysicsTweaker : public twDebugPage
{
public:
    // The archive edited (the running mission's when null).
    explicit dpAIPlanePhysicsTweaker(aiPhysicsPropertiesArchive* archive = nullptr);

    void ShowRecord();
    void Previous();
    void Next();
    void CycleUnitType();
    // Copies the row into the plane's database object and writes its design-source file.
    bool Save();

    int32_t GetIndex() const { return m_index; }
    const aiFlightPhysicsRow* GetRecord() const { return m_record; }
    twDebugControlTextLabel* GetTitleLabel() const { return m_title; }
    twDebugControlButton* GetUnitTypeButton() const { return m_buttons[0]; }
    twDebugControlButton* GetSaveButton() const { return m_buttons[3]; }
    // The slider of the field's label ("Min Air Speed" ...); null when none.
    twDebugControlFloat* FindSlider(const char* label) const;
    const std::vector<twDebugControlFloat*>& GetSliders() const { return m_sliders; }

private:
    static void OnSlider(twDebugControlFloat* control, void* data);
    void LogRecordShown() const;

    std::vector<twDebugControlButton*> m_buttons;  // unit type, "< Prev", "Next >", save
    std::vector<twDebugControlFloat*> m_sliders;
    twDebugControlTextLabel* m_title = nullptr;
    aiPhysicsPropertiesArchive* m_archive;
    aiFlightPhysicsRow* m_record = nullptr;
    int32_t m_index = 0;
};

// The unit type's word on the button: "Fighter", "FighterBomber", "DiveBomber", "Bomber",
// "NightFighter" for 1, 2, 3, 4, 14; "Unknown" otherwise.
const char* dpAIPlanePhysicsTweaker_UnitTypeName(int32_t unitType);
// The next unit type of the cycle 1 -> 2 -> 3 -> 4 -> 14 -> 1 (any other value -> 1).
int32_t dpAIPlanePhysicsTweaker_NextUnitType(int32_t unitType);
