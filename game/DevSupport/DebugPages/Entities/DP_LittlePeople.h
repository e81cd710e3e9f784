#pragma once
// "Little People Info": the infantry groups' and people's counts, their bounds drawn on request,
// the actors' drawing switch, and a right click that picks a person under the mouse and opens a
// menu forcing an animation on it.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class twDebugControlRadioButton;
struct aiLittlePeopleRay;

class dpLittlePeople : public twDebugPage
{
public:
    static constexpr int32_t kMenuEntries = 12;
    static constexpr float kPickLength = 10000.0f;

    dpLittlePeople();
    ~dpLittlePeople() override;

    void Render() override;
    void RenderAlways() override;
    void Update(float dt) override;
    void UpdateAlways(float) override {}

    // A right click at the screen point: the first group on the world ray (10000 units) that has
    // a person on it is selected with that person and the menu opens; otherwise nothing changes.
    void PickAt(float x, float y);
    // The same along a world ray, the menu opened at the screen point; whether a person was found.
    bool PickOnRay(const aiLittlePeopleRay& ray, float x, float y);
    // The menu's entry: the selected person's animation request (nothing without a selection).
    bool Choose(int32_t entry);
    // The three count lines: groups, people (total, active, updating by the group flags the
    // manager's frame left) and the pilot pool (the groups reserved for bail-outs); with a
    // soldiers' render type, a blank line, a line per animation (its name and each phase's
    // soldiers), a blank line and a line per level of detail (soldiers using it, visible ones).
    std::vector<twDebugTextLine> BuildLines() const;
    // The group boxes (while debug rendering is on) and the selected person's circle.
    twDebugLineBatch BuildBatch() const;

    int32_t GetSelectedGroup() const { return m_group; }
    int32_t GetSelectedPerson() const { return m_person; }
    const twDebugPopupList& GetMenu() const { return m_menu; }
    twDebugControlRadioButton* GetDebugSwitch() const { return m_debug; }
    twDebugControlRadioButton* GetActorSwitch() const { return m_actors; }

private:
    twDebugPopupList m_menu;
    int32_t m_group = -1;
    int32_t m_person = -1;
    int32_t m_totalPeople = 0;
    twDebugControlRadioButton* m_debug;
    twDebugControlRadioButton* m_actors;
};
