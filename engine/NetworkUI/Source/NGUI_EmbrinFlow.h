#pragma once
// The online flow: the kit's online UI flow presented through the flow interface. It holds no
// page data: every getter reads the kit's current page at the time of the call (under the kit core
// lock, which the manager takes through CreateLockObject). Action numbers are kit action ids less
// 2000. It watches the kit's notifications for game invitations and friendship requests, writes
// the friends' status texts and turns the kit's error page into a network error.

#include <cstdint>

#include "NetworkUI/NGUI_AbstractFlow.h"

namespace Ostrel
{
class UIFlow;
class UIPage;
}

// The network error the kit's error text id stands for; 0 for an id without one.
ngErrorID ngUiEmbrinFlow_ErrorForTextId(int32_t textId);

class ngUiEmbrinFlow : public ngUiAbstractFlow
{
public:
    ngUiEmbrinFlow();
    ~ngUiEmbrinFlow() override = default;
    ngUiEmbrinFlow(const ngUiEmbrinFlow&) = delete;
    ngUiEmbrinFlow& operator=(const ngUiEmbrinFlow&) = delete;

    void Update() override;
    bool IsPageUpdated() override { return m_pageUpdated; }
    bool IsBusy() override;
    void CreateLockObject(ngUiLockHolder& holder) override;
    bool ExecuteAction(int32_t action) override;
    bool MoveFocus(int32_t direction) override;
    bool FocusOnElement(int32_t id) override;
    int32_t GetCurrentFocus() override { return m_focusId; }
    int32_t GetCurrentPageId() override;
    crString GetPageTitle() override;

    int32_t GetMenuItemCount() override;
    int32_t GetMenuItemID(int32_t index) override;
    crString GetMenuItemLabel(int32_t index) override;
    int32_t GetMenuItemStatus(int32_t index) override;

    int32_t GetActionCount() override;
    int32_t GetActionID(int32_t index) override;
    crString GetActionLabel(int32_t index) override;
    int32_t GetActionInputID(int32_t index) override;
    int32_t GetActionStatus(int32_t index) override;

    int32_t GetFieldCount() override;
    int32_t GetFieldID(int32_t index) override;
    crString GetFieldLabel(int32_t index) override;
    crString GetFieldValue(int32_t index) override;
    int32_t GetFieldValueInt(int32_t index) override;
    int32_t GetFieldValueEnum(int32_t index) override { return GetFieldValueInt(index); }
    int32_t GetFieldType(int32_t index) override;
    int32_t GetFieldStatus(int32_t index) override;
    int32_t GetFieldEnumerationCount(int32_t index) override;
    int32_t GetFieldEnumerationID(int32_t index, int32_t entry) override;
    crString GetFieldEnumerationValue(int32_t index, int32_t entry) override;
    int32_t GetFieldIndex(int32_t id) override;
    void SetFieldValueInt(int32_t id, int32_t value) override;
    void SetFieldValueString(int32_t id, const crString& value) override;
    void SetFieldValueEnum(int32_t id, int32_t value) override { SetFieldValueInt(id, value); }

    int32_t GetTableColumnCount() override;
    crString GetTableColumnLabel(int32_t index) override;
    int32_t GetTableColumnWidth(int32_t index) override;
    int32_t GetTableRowCount() override;
    int32_t GetTableRowID(int32_t index) override;
    int32_t GetTableRowStatus(int32_t index) override;
    crString GetTableRowValue(int32_t row, int32_t column) override;

    int32_t GetTextListCount() override;
    int32_t GetTextListID(int32_t index) override;
    crString GetTextListText(int32_t index) override;
    crString GetTextListDynText(int32_t index) override;
    int32_t GetTextListStatus(int32_t index) override;

    ngError* CreatePageError() override;
    void SetLocalisation(const crString& key) override;
    void AddLocalisationString(int32_t id, const crString& text) override;
    crString GetLocalisedString(int32_t id) override;
    void ChangeLocalisedString(int32_t id, const crString& text) override;

private:
    static Ostrel::UIFlow* KitFlow();
    static Ostrel::UIPage* Page();
    void HandleNotifications(int32_t previousPageId, int32_t pageId);
    void WriteFriendsStatus(Ostrel::UIPage& page);
    void Trace(Ostrel::UIPage& page);
    // Focuses the element in its group; false when no group has it.
    bool Focus(Ostrel::UIPage& page, uint32_t id);

    bool m_pageUpdated = false;
    bool m_fieldChanged = false;
    int32_t m_focusId = 0;
    int32_t m_lastPageId = 0;
    bool m_trace = false;
};
