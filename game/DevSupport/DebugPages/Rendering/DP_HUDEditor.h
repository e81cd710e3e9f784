#pragma once
// "HUD Editor": steps through the HUD manager's elements, moves and resizes the current one alone
// or with its group (the elements sharing the text before the first "." of its name), edits its
// colours and floats, and saves its definition under the design-source root.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Vector.h"

class gfxHUDElement;
class twDebugControl;
class twDebugControlButton;
class twDebugControlColor;
class twDebugControlFloat;
class twDebugControlPosition;

class dpHUDEditor : public twDebugPage
{
public:
    static constexpr int32_t kMaxColours = 16;
    static constexpr int32_t kMaxFloats = 16;
    // Steps in screen fractions: slow, plain, fast.
    static constexpr float kSteps[3] = {0.001f, 0.002f, 0.005f};

    enum Edit : int32_t
    {
        Edit_Position = 0,
        Edit_GroupPosition,
        Edit_Size,
        Edit_GroupSize,
        Edit_Count,
    };

    dpHUDEditor();

    void Render() override;
    void OnActivate() override;
    void OnDeactivate() override;

    gfxHUDElement* GetCurrentElement() const;
    uint32_t GetCurrentIndex() const { return m_index; }
    void NextElement();
    void PreviousElement();
    // The other elements of the current element's group; none for a name without ".".
    std::vector<gfxHUDElement*> GetGroup() const;
    // Moves (position) or resizes the current element by (dx, dy) steps of the speed, with its
    // group when asked; each element from its own value.
    void Move(Edit edit, int32_t dx, int32_t dy, int32_t speed);
    // The current element's definition under "<root>/database/global/hud/<name>.db.xml" (the
    // debug pages' save rules).
    bool Save() const;
    // Controls follow the current element.
    void Refresh();

    twDebugControlButton* GetButton(int32_t index) const { return m_buttons[size_t(index)]; }
    twDebugControlPosition* GetEdit(int32_t edit) const { return m_edits[edit]; }
    const std::vector<twDebugControlColor*>& GetColours() const { return m_colours; }
    const std::vector<twDebugControlFloat*>& GetFloats() const { return m_floats; }

private:
    // The current element's edit flag (it draws all of its images while set).
    void SetEdited(bool on);
    uint32_t m_index = 0;
    std::vector<twDebugControlButton*> m_buttons;  // save, next, previous
    twDebugControlPosition* m_edits[Edit_Count];
    std::vector<twDebugControlColor*> m_colours;
    std::vector<twDebugControlFloat*> m_floats;
};
