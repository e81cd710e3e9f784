#pragma once
// The unit the host displays: a page's fields, actions, texts, table and menu (all owned), the
// focused element (UIElement::LASTID: none) and change flags that tell the host what to redraw:
// 0x01 a new page, 0x02 a field or an action added, 0x04 the table changed, 0x08 a menu item
// added, 0x10 a notification pending or removed, 0x20 the texts changed, 0x40 some status changed
// during Update, 0x80 the focus changed. Table rows take their ids from one row counter shared by
// every page (1 after a table is cleared). Pages are used with the kit core lock held.

#include <cstdint>
#include <list>
#include <vector>

#include "kit/ClientUI/Foundation/UIAction.h"
#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/Foundation/UIMenu.h"
#include "kit/ClientUI/Foundation/UITable.h"
#include "kit/ClientUI/Foundation/UIText.h"

namespace Ostrel
{
class UINotification;

class UIPage : public UIElement
{
public:
    enum Flag : uint32_t
    {
        NewPage = 0x01,
        ElementsAdded = 0x02,
        TableChanged = 0x04,
        MenuChanged = 0x08,
        NotificationChanged = 0x10,
        TextsChanged = 0x20,
        StatusChanged = 0x40,
        FocusChanged = 0x80
    };

    explicit UIPage(uint32_t pageId);
    ~UIPage() override;

    void AddField(UIField* field);
    // A copy of the flow's prototype of the id; false when there is none.
    bool AddFieldFromPrototype(uint32_t fieldId);
    void AddAction(UIAction* action);
    void AddText(UIText* text);
    void ClearTexts();
    // The row takes the row counter's value as its id.
    void AddTableRow(UITableRow* row);
    void AddTableHeaderCell(UITableHeaderCell* cell);
    // Deletes the rows; the row counter starts again at 1.
    void ClearTable();
    bool SelectRow(uint32_t rowId);
    void AddMenuItem(UIMenuItem* item);
    UIMenuItem* SelectMenuItem(uint32_t id) { return m_menu.Select(id); }
    uint32_t GetSelectedMenuItemId() const { return m_menu.GetSelectedId(); }
    UIMenuItem* GetMenuSelection() const;

    UIField* FindField(uint32_t id) const;
    UIAction* FindAction(uint32_t id) const;
    String GetFieldValue(uint32_t id) const;
    bool SetFieldValue(uint32_t id, const String& text);
    // Fields, actions, texts, menu items, table rows, in that order; null when none.
    UIElement* FindElement(uint32_t id) const;

    uint32_t SetFocus(uint32_t id);
    uint32_t GetFocus() const { return m_focus; }
    uint32_t FocusMenuItem(uint32_t preferred);
    uint32_t FocusField(uint32_t preferred);
    uint32_t FocusTableRow(uint32_t preferred);
    uint32_t SelectTableRow(uint32_t preferred);
    bool ResetFocus();

    // True for an action that is not on the page or whose validation passes; otherwise the
    // fields that are not valid are appended, in page order.
    bool ValidateAction(uint32_t actionId, std::list<UIField*>& invalid) const;
    bool AreFieldsValid() const;
    // Once a frame: statuses refreshed, the focus checked, a pending notification flagged;
    // whether any flag is set.
    bool Update();
    uint32_t GetFlags() const { return m_flags; }
    void ClearFlags() { m_flags = 0; }

    // The notification on show (the manager's first), or null; showing it tells the manager.
    UINotification* GetNotification();
    // Removes the notification on show; false when there is none.
    bool PopNotification();

    const std::list<UIField*>& GetFields() const { return m_fields; }
    const std::list<UIAction*>& GetActions() const { return m_actions; }
    const std::list<UIText*>& GetTexts() const { return m_texts; }
    UITable& GetTable() { return m_table; }
    const UITable& GetTable() const { return m_table; }
    UIMenu& GetMenu() { return m_menu; }
    const UIMenu& GetMenu() const { return m_menu; }

private:
    // Whether the focus may stay (a page with nothing to focus keeps none).
    bool FocusIsFine();
    UITableRow* FirstSelectableRow() const;

    uint32_t m_flags = NewPage;
    std::list<UIField*> m_fields;
    std::list<UIAction*> m_actions;
    std::list<UIText*> m_texts;
    UITable m_table;
    UIMenu m_menu;
    uint32_t m_focus = UIElement::LASTID;
};
}  // namespace Ostrel
