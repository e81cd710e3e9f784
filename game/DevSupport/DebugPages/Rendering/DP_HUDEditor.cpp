/*
 * Edits the HUD's elements in place through a fixed set of debug controls. The page keeps only an
 * index and fetches the element from the HUD manager each time it is needed. Data runs both ways:
 * Refresh copies the current element's labels, ranges and values into the controls, and the
 * control callbacks write changes straight back to the element. Stepping to another element
 * therefore has to end in Refresh, or the controls would show one element and change another.
 */
#include "DevSupport/DebugPages/Rendering/DP_HUDEditor.h"

#include <cstring>

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Tracing/CR_Log.h"

namespace
{
struct dpHUDEditSpec
{
    const char* label;
    dpHUDEditor::Edit edit;
};
// The edit value is the index into m_edits, which has no initial values, so each Edit needs
// exactly one row here. Refresh uses the two group slots without a null test.
const dpHUDEditSpec k_hudEdits[dpHUDEditor::Edit_Count] = {{"Edit Position", dpHUDEditor::Edit_Position},
                                                           {"Edit Group Position", dpHUDEditor::Edit_GroupPosition},
                                                           {"Edit Size", dpHUDEditor::Edit_Size},
                                                           {"Edit Group Size", dpHUDEditor::Edit_GroupSize}};

// The text before the first "." ("" without one).
std::string dpHUD_GroupPrefix(const char* name)
{
    // "Radar.Needle" gives "Radar". A null name, a name without a dot and a name that starts with
    // one all give an empty text, which GetGroup takes as no group.
    const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
    return dot != nullptr ? std::string(name, size_t(dot - name)) : std::string();
}
}  // namespace

dpHUDEditor::dpHUDEditor() : twDebugPage("HUD Editor", "Tarnwing", 0)
{
    const struct
    {
        const char* label;
        twDebugControlButton::Callback callback;
    } buttons[] = {{"Save to database", [](void* page) { static_cast<dpHUDEditor*>(page)->Save(); }},
                   {"Next Element", [](void* page) { static_cast<dpHUDEditor*>(page)->NextElement(); }},
                   {"Previous Element", [](void* page) { static_cast<dpHUDEditor*>(page)->PreviousElement(); }}};
    // The order matters to GetButton, which returns these by index. The page passes itself as the
    // callback data, so it has to outlive the controls.
    for (const auto& spec : buttons)
    {
        twDebugControlButton* button = new twDebugControlButton(spec.label);
        button->SetCallback(spec.callback, this);
        m_buttons.push_back(button);
        AddControl(button);
    }
    for (const dpHUDEditSpec& spec : k_hudEdits)
    {
        twDebugControlPosition* edit = new twDebugControlPosition(spec.label);
        // The lambda captures nothing and receives just the control and the page, so it finds out
        // which edit was moved by comparing pointers with the page's own controls.
        edit->SetMoveCallback([](twDebugControlPosition* control, int32_t dx, int32_t dy, int32_t speed, void* page) {
            dpHUDEditor* editor = static_cast<dpHUDEditor*>(page);
            for (int32_t e = 0; e < Edit_Count; ++e)
                if (editor->GetEdit(e) == control)
                    editor->Move(Edit(e), dx, dy, speed);
        }, this);
        m_edits[spec.edit] = edit;
        AddControl(edit);
    }
    // The full set of colour controls is made once and reused for each element; Refresh hides
    // those the current element has no colour for. An element with more than kMaxColours colours
    // shows the first sixteen.
    for (int32_t j = 0; j < kMaxColours; ++j)
    {
        twDebugControlColor* colour = new twDebugControlColor("");
        colour->SetCallback([](twDebugControlColor* control, void* page) {
            dpHUDEditor* editor = static_cast<dpHUDEditor*>(page);
            gfxHUDElement* element = editor->GetCurrentElement();
            const std::vector<twDebugControlColor*>& colours = editor->GetColours();
            // The position in the page's list is also the element's colour index. The null test
            // sits in the loop condition, so without a current element a change is dropped.
            for (size_t k = 0; element != nullptr && k < colours.size(); ++k)
                if (colours[k] == control)
                {
                    element->SetColor(int32_t(k), control->GetColor());
                    // Logs the colour read back from the element, not the one sent by the control.
                    crLog_Info("dpHUDEditor - %s colour %d: 0x%08X\n", element->GetName(), int32_t(k),
                               element->GetColor(int32_t(k)));
                }
        }, this);
        m_colours.push_back(colour);
        AddControl(colour);
    }
    for (int32_t i = 0; i < kMaxFloats; ++i)
    {
        twDebugControlFloat* value = new twDebugControlFloat("");
        // Works like the colour callback: the slider's place in the list is the index of the
        // element's float.
        value->SetCallback([](twDebugControlFloat* control, void* page) {
            dpHUDEditor* editor = static_cast<dpHUDEditor*>(page);
            gfxHUDElement* element = editor->GetCurrentElement();
            const std::vector<twDebugControlFloat*>& floats = editor->GetFloats();
            for (size_t k = 0; element != nullptr && k < floats.size(); ++k)
                if (floats[k] == control)
                    element->SetFloat(int32_t(k), control->GetValue());
        }, this);
        m_floats.push_back(value);
        AddControl(value);
    }
    // Has to come last, because Refresh touches the slots of the edit, colour and float lists that
    // are filled above.
    Refresh();
}

// The bound is tested on every call because the number of elements can change while the page keeps
// its index. Null means no HUD manager or an index past the end, and the callers treat both as
// nothing to edit.
gfxHUDElement* dpHUDEditor::GetCurrentElement() const
{
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    return hud != nullptr && m_index < hud->GetElementCount() ? hud->GetElementByIndex(m_index) : nullptr;
}

void dpHUDEditor::SetEdited(bool on)
{
    if (gfxHUDElement* element = GetCurrentElement())
        element->SetEditFlag(on ? 1 : 0);
}

void dpHUDEditor::NextElement()
{
    // The flag is cleared before the index moves, since SetEdited works on the current element and
    // could no longer reach the old one afterwards.
    SetEdited(false);
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    const uint32_t count = hud != nullptr ? hud->GetElementCount() : 0;
    // Wraps at the end: with 5 elements, index 4 goes to 5 % 5 = 0. The zero count is handled
    // apart because a modulo by zero is undefined.
    m_index = count == 0 ? 0 : (m_index + 1) % count;
    Refresh();
}

void dpHUDEditor::PreviousElement()
{
    SetEdited(false);
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    const uint32_t count = hud != nullptr ? hud->GetElementCount() : 0;
    // The index is unsigned, so 0 needs its own case: 0 - 1 would become 4294967295 instead of the
    // last element.
    m_index = count == 0 ? 0 : (m_index == 0 ? count - 1 : m_index - 1);
    Refresh();
}

// Leaves out the current element, so an empty result also means that it is alone under its prefix.
// With "Radar.Needle" current, "Radar.Back" belongs to the group and "RadarText" does not, as it
// has no dot.
std::vector<gfxHUDElement*> dpHUDEditor::GetGroup() const
{
    std::vector<gfxHUDElement*> group;
    const gfxHUDElement* current = GetCurrentElement();
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    const std::string prefix = current != nullptr ? dpHUD_GroupPrefix(current->GetName()) : std::string();
    if (prefix.empty() || hud == nullptr)
        return group;
    for (uint32_t i = 0; i < hud->GetElementCount(); ++i)
    {
        gfxHUDElement* element = hud->GetElementByIndex(i);
        if (element != current && dpHUD_GroupPrefix(element->GetName()) == prefix)
            group.push_back(element);
    }
    return group;
}

void dpHUDEditor::Move(Edit edit, int32_t dx, int32_t dy, int32_t speed)
{
    gfxHUDElement* current = GetCurrentElement();
    if (current == nullptr)
        return;
    // The speed is clamped to the three steps: -1 uses 0.001 and 5 uses 0.005. At the fast step a
    // dx of 3 moves by 0.015.
    const float step = kSteps[speed < 0 ? 0 : speed > 2 ? 2 : speed];
    const bool size = edit == Edit_Size || edit == Edit_GroupSize;
    std::vector<gfxHUDElement*> elements;
    if (edit == Edit_GroupPosition || edit == Edit_GroupSize)
        elements = GetGroup();
    // GetGroup does not return the current element, so it is added here for single and group edits
    // alike.
    elements.push_back(current);
    for (gfxHUDElement* element : elements)
    {
        const maVector2D value = size ? element->GetSize() : element->GetPosition();
        // The same offset is added to each element's own value, so a moved group keeps its spacing
        // and a resized group grows by equal amounts, not in proportion.
        const maVector2D moved(value.x + step * float(dx), value.y + step * float(dy));
        if (size)
            element->SetSize(moved);
        else
            element->SetPosition(moved);
    }
}

bool dpHUDEditor::Save() const
{
    gfxHUDElement* element = GetCurrentElement();
    if (element == nullptr || element->GetDefinition() == nullptr)
        return false;
    // Has to precede the write, because what is written is the definition and not the live
    // element.
    element->StoreSettings();
    return twDebugSave_WriteObjectAs(element->GetDefinition(), "database/global/hud", element->GetName());
}

void dpHUDEditor::Refresh()
{
    gfxHUDElement* element = GetCurrentElement();
    const std::string prefix = element != nullptr ? dpHUD_GroupPrefix(element->GetName()) : std::string();
    // Group edits are offered only if at least one other element shares the prefix.
    const bool group = !GetGroup().empty();
    m_edits[Edit_GroupPosition]->SetHidden(!group);
    m_edits[Edit_GroupSize]->SetHidden(!group);
    if (group)
    {
        m_edits[Edit_GroupPosition]->SetLabel(twDebug_Format("Move %s group", prefix.c_str()).c_str());
        m_edits[Edit_GroupSize]->SetLabel(twDebug_Format("Resize %s group", prefix.c_str()).c_str());
    }
    // Without an element the count is 0, so the loop hides each control and never reaches the
    // element pointer. The floats below rely on the same rule.
    const int32_t colours = element != nullptr ? element->GetColorCount() : 0;
    for (int32_t j = 0; j < kMaxColours; ++j)
    {
        m_colours[size_t(j)]->SetHidden(j >= colours);
        if (j < colours)
        {
            m_colours[size_t(j)]->SetName(element->GetColorLabel(j).c_str());
            m_colours[size_t(j)]->SetColor(element->GetColor(j));
        }
    }
    const int32_t floats = element != nullptr ? element->GetFloatCount() : 0;
    for (int32_t i = 0; i < kMaxFloats; ++i)
    {
        twDebugControlFloat* slider = m_floats[size_t(i)];
        slider->SetHidden(i >= floats);
        if (i < floats)
        {
            slider->SetName(element->GetFloatLabel(i).c_str());
            // The range goes in before the value, so the value meets this element's limits and not
            // those of the element the slider served before.
            slider->SetRange(element->GetFloatMin(i), element->GetFloatMax(i), element->GetFloatStep(i));
            slider->SetValue(element->GetFloat(i));
        }
    }
}

void dpHUDEditor::Render()
{
    const gfxHUDElement* element = GetCurrentElement();
    twDebug_PrintText(twDebug_Format("Current HUD Element:  %s", element != nullptr ? element->GetName() : "").c_str(), 100.0f,
                      42.0f, 0.6f, twDebugColour_White);
    float y = 42.0f;
    // Rows are handed out anew on each call: visible controls take y 42, 74, 106 and so on, and
    // hidden ones leave no gap. This precedes the base Render so that the controls are drawn at
    // their new places.
    for (twDebugControl* control : GetControls())
        if (!control->IsHidden())
        {
            control->SetPosition({100.0f, y});
            y += 32.0f;
        }
    twDebugPage::Render();
}

void dpHUDEditor::OnActivate()
{
    ConnectInput();
    // The elements may have changed while the page was closed, so the controls are filled again
    // before editing starts.
    Refresh();
    SetEdited(true);
}

void dpHUDEditor::OnDeactivate()
{
    DisconnectInput();
    // A position edit hides the overlay while it goes on: the element stays edited.
    bool moving = false;
    // One moving edit is enough to keep the flag set; otherwise the call below clears it.
    for (const twDebugControlPosition* edit : m_edits)
        moving = moving || (edit != nullptr && edit->IsMoving());
    SetEdited(moving);
}
