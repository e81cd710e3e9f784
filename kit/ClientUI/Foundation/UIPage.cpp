#include "kit/ClientUI/Foundation/UIPage.h"

#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UINotification.h"
#include "kit/Services/LobbyBinding.h"
#include "kit/Services/NotificationEventManager.h"

namespace Ostrel
{
namespace
{
NotificationManager* Notifications()
{
    LobbyBinding* binding = LobbyBinding::GetInstance();
    return binding != nullptr ? binding->GetNotificationManager() : nullptr;
}

template <class List>
UIElement* FindIn(const List& list, uint32_t id)
{
    for (UIElement* element : list)
        if (element->GetId() == id)
            return element;
    return nullptr;
}

template <class List>
auto FirstEnabled(const List& list) -> typename List::value_type
{
    for (auto element : list)
        if (element->IsEnabled())
            return element;
    return nullptr;
}

// Refreshes every status over a copy of the list; whether any changed.
template <class List>
bool RefreshAll(const List& list)
{
    bool changed = false;
    for (UIElement* element : List(list))
        changed = element->RefreshStatus() || changed;
    return changed;
}
}  // namespace

UIPage::UIPage(uint32_t pageId) : UIElement(pageId, nullptr) {}

UIPage::~UIPage()
{
    for (UIField* field : m_fields)
        delete field;
    for (UIAction* action : m_actions)
        delete action;
    for (UIText* text : m_texts)
        delete text;
    m_fields.clear();
    m_actions.clear();
    m_texts.clear();
    m_focus = UIElement::LASTID;
}

void UIPage::AddField(UIField* field)
{
    m_fields.push_back(field);
    m_flags |= ElementsAdded;
}

bool UIPage::AddFieldFromPrototype(uint32_t fieldId)
{
    const UIFlow* flow = UIFlow::GetInstance();
    const UIField* prototype = flow != nullptr ? flow->GetFieldPrototypes().Find(fieldId) : nullptr;
    if (prototype == nullptr)
        return false;
    AddField(prototype->Clone());
    return true;
}

void UIPage::AddAction(UIAction* action)
{
    m_actions.push_back(action);
    m_flags |= ElementsAdded;
}

void UIPage::AddText(UIText* text)
{
    m_texts.push_back(text);
    m_flags |= TextsChanged;
}

void UIPage::ClearTexts()
{
    m_flags |= TextsChanged;
    for (UIText* text : m_texts)
        delete text;
    m_texts.clear();
}

void UIPage::AddTableRow(UITableRow* row)
{
    m_flags |= TableChanged;
    m_table.AddRow(row);
}

void UIPage::AddTableHeaderCell(UITableHeaderCell* cell)
{
    m_flags |= TableChanged;
    m_table.AddHeaderCell(cell);
}

void UIPage::ClearTable()
{
    m_flags |= TableChanged;
    m_table.ClearRows();
}

bool UIPage::SelectRow(uint32_t rowId)
{
    if (m_table.FindRow(rowId) == nullptr)
        return false;
    m_table.selectedRow = int32_t(rowId);
    return true;
}

void UIPage::AddMenuItem(UIMenuItem* item)
{
    m_flags |= MenuChanged;
    m_menu.AddItem(item);
}

UIMenuItem* UIPage::GetMenuSelection() const
{
    return m_menu.GetSelected() != nullptr ? m_menu.FindItem(m_menu.GetSelectedId()) : nullptr;
}

UIField* UIPage::FindField(uint32_t id) const
{
    return static_cast<UIField*>(FindIn(m_fields, id));
}

UIAction* UIPage::FindAction(uint32_t id) const
{
    return static_cast<UIAction*>(FindIn(m_actions, id));
}

String UIPage::GetFieldValue(uint32_t id) const
{
    const UIField* field = FindField(id);
    return field != nullptr ? field->GetFieldText() : String("");
}

bool UIPage::SetFieldValue(uint32_t id, const String& text)
{
    UIField* field = FindField(id);
    return field != nullptr && (field->SetFromText(text), true);
}

UIElement* UIPage::FindElement(uint32_t id) const
{
    if (UIElement* found = FindIn(m_fields, id))
        return found;
    if (UIElement* found = FindIn(m_actions, id))
        return found;
    if (UIElement* found = FindIn(m_texts, id))
        return found;
    if (UIElement* found = FindIn(m_menu.GetItems(), id))
        return found;
    return FindIn(m_table.GetRows(), id);
}

uint32_t UIPage::SetFocus(uint32_t id)
{
    if (id != m_focus)
    {
        m_focus = id;
        m_flags |= FocusChanged;
    }
    return id;
}

uint32_t UIPage::FocusMenuItem(uint32_t preferred)
{
    if (preferred != UIElement::LASTID)
        if (UIElement* element = FindElement(preferred))
        {
            element->RefreshStatus();
            if (element->IsEnabled())
                return SetFocus(preferred);
        }
    UIMenuItem* first = FirstEnabled(m_menu.GetItems());
    return first != nullptr ? SetFocus(first->GetId()) : UIElement::LASTID;
}

uint32_t UIPage::FocusField(uint32_t preferred)
{
    if (preferred != UIElement::LASTID)
        if (UIElement* element = FindElement(preferred))
        {
            element->RefreshStatus();
            if (element->IsEnabled())
                return SetFocus(preferred);
        }
    UIField* first = FirstEnabled(m_fields);
    return first != nullptr ? SetFocus(first->GetId()) : UIElement::LASTID;
}

uint32_t UIPage::FocusTableRow(uint32_t preferred)
{
    uint32_t row = UIElement::LASTID;
    if (preferred != UIElement::LASTID && FindElement(preferred) != nullptr)
        row = preferred;
    else if (UITableRow* first = FirstSelectableRow())
        row = first->GetId();
    if (row == UIElement::LASTID)
        return row;
    SetFocus(row);
    m_table.selectedRow = int32_t(row);
    return row;
}

uint32_t UIPage::SelectTableRow(uint32_t preferred)
{
    uint32_t row = UIElement::LASTID;
    if (preferred != UIElement::LASTID && FindElement(preferred) != nullptr)
        row = preferred;
    else if (!m_table.GetRows().empty())
        row = m_table.GetRows().front()->GetId();
    if (row != UIElement::LASTID)
        m_table.markedRow = int32_t(row);
    return row;
}

UITableRow* UIPage::FirstSelectableRow() const
{
    for (UITableRow* row : m_table.GetRows())
        if (row->IsSelectable())
            return row;
    return nullptr;
}

bool UIPage::FocusIsFine()
{
    if (m_menu.GetItems().empty() && m_table.GetRows().empty() && m_fields.empty())
        return true;
    if (m_focus == UIElement::LASTID)
        return false;
    const UIElement* focused = FindElement(m_focus);
    if (focused != nullptr && focused->IsEnabled() && focused->GetStatus() == 0)
        return true;
    m_focus = UIElement::LASTID;
    return false;
}

bool UIPage::ResetFocus()
{
    if (FocusIsFine())
        return false;
    if (UIMenuItem* first = FirstEnabled(m_menu.GetItems()))
    {
        SetFocus(first->GetId());
        m_flags |= FocusChanged;
        return true;
    }
    if (FocusTableRow(UIElement::LASTID) == UIElement::LASTID && FocusField(UIElement::LASTID) == UIElement::LASTID)
        return false;
    m_flags |= FocusChanged;
    return true;
}

bool UIPage::ValidateAction(uint32_t actionId, std::list<UIField*>& invalid) const
{
    UIAction* action = FindAction(actionId);
    if (action == nullptr || action->Validate())
        return true;
    for (UIField* field : m_fields)
        if (!field->IsValid())
            invalid.push_back(field);
    return false;
}

bool UIPage::AreFieldsValid() const
{
    for (const UIField* field : m_fields)
        if (!field->IsValid())
            return false;
    return true;
}

bool UIPage::Update()
{
    bool changed = RefreshAll(m_actions);
    changed = RefreshAll(m_fields) || changed;
    changed = RefreshAll(m_table.GetRows()) || changed;
    changed = RefreshAll(m_menu.GetItems()) || changed;
    if (changed)
        m_flags |= StatusChanged;
    ResetFocus();
    if (NotificationManager* manager = Notifications(); manager != nullptr && manager->HasNotifications())
        m_flags |= NotificationChanged;
    return m_flags != 0;
}

UINotification* UIPage::GetNotification()
{
    NotificationManager* manager = Notifications();
    if (manager == nullptr || manager->GetNotifications().empty())
        return nullptr;
    UINotification* shown = manager->GetNotifications().front();
    manager->SetShownNotification(shown->GetSerial());
    return shown;
}

bool UIPage::PopNotification()
{
    m_flags |= NotificationChanged;
    NotificationManager* manager = Notifications();
    if (manager == nullptr || manager->GetNotifications().empty())
        return false;
    UINotification* shown = manager->GetNotifications().front();
    manager->GetNotifications().pop_front();
    delete shown;
    return true;
}
}  // namespace Ostrel
