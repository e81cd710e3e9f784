#pragma once
// The machine of the multiplayer menus' pages as the network UI manager reaches it: the current
// page's menu items, actions, fields, table and text list, and every input going back. Getters
// take indices below the matching count (unchecked); setters take element ids.

#include <cstdint>

#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_LockObject.h"
#include "String/CR_String.h"

class ngUiAbstractFlow : public ngErrorListener
{
public:
    ~ngUiAbstractFlow() override = default;

    // Once a frame; page changes happen here.
    virtual void Update() = 0;
    virtual bool IsPageUpdated() = 0;
    virtual bool IsBusy() = 0;
    // Puts the flow's lock object into the empty holder, or leaves it empty.
    virtual void CreateLockObject(ngUiLockHolder& holder) = 0;
    virtual bool ExecuteAction(int32_t action) = 0;
    // 0 previous, 1 next (wrapping); 2 and 3 apply the current focus again.
    virtual bool MoveFocus(int32_t direction) = 0;
    // 0 is the current focus.
    virtual bool FocusOnElement(int32_t id) = 0;
    virtual int32_t GetCurrentFocus() = 0;
    virtual int32_t GetCurrentPageId() = 0;
    virtual crString GetPageTitle() = 0;

    virtual int32_t GetMenuItemCount() = 0;
    virtual int32_t GetMenuItemID(int32_t index) = 0;
    virtual crString GetMenuItemLabel(int32_t index) = 0;
    virtual int32_t GetMenuItemStatus(int32_t index) = 0;

    virtual int32_t GetActionCount() = 0;
    virtual int32_t GetActionID(int32_t index) = 0;
    virtual crString GetActionLabel(int32_t index) = 0;
    virtual int32_t GetActionInputID(int32_t index) = 0;
    virtual int32_t GetActionStatus(int32_t index) = 0;

    virtual int32_t GetFieldCount() = 0;
    virtual int32_t GetFieldID(int32_t index) = 0;
    virtual crString GetFieldLabel(int32_t index) = 0;
    virtual crString GetFieldValue(int32_t index) = 0;
    virtual int32_t GetFieldValueInt(int32_t index) = 0;
    // The same value as GetFieldValueInt in every flow.
    virtual int32_t GetFieldValueEnum(int32_t index) = 0;
    virtual int32_t GetFieldType(int32_t index) = 0;
    virtual int32_t GetFieldStatus(int32_t index) = 0;
    virtual int32_t GetFieldEnumerationCount(int32_t index) = 0;
    virtual int32_t GetFieldEnumerationID(int32_t index, int32_t entry) = 0;
    virtual crString GetFieldEnumerationValue(int32_t index, int32_t entry) = 0;
    // -1 when the page has no field with the id.
    virtual int32_t GetFieldIndex(int32_t id) = 0;
    virtual void SetFieldValueInt(int32_t id, int32_t value) = 0;
    virtual void SetFieldValueString(int32_t id, const crString& value) = 0;
    virtual void SetFieldValueEnum(int32_t id, int32_t value) = 0;

    virtual int32_t GetTableColumnCount() = 0;
    virtual crString GetTableColumnLabel(int32_t index) = 0;
    virtual int32_t GetTableColumnWidth(int32_t index) = 0;
    virtual int32_t GetTableRowCount() = 0;
    virtual int32_t GetTableRowID(int32_t index) = 0;
    virtual int32_t GetTableRowStatus(int32_t index) = 0;
    virtual crString GetTableRowValue(int32_t row, int32_t column) = 0;

    virtual int32_t GetTextListCount() = 0;
    virtual int32_t GetTextListID(int32_t index) = 0;
    virtual crString GetTextListText(int32_t index) = 0;
    virtual crString GetTextListDynText(int32_t index) = 0;
    virtual int32_t GetTextListStatus(int32_t index) = 0;

    // The error the current error page reports, owned by the caller; null for none.
    virtual ngError* CreatePageError() = 0;
    virtual void SetLocalisation(const crString& key) = 0;
    virtual void AddLocalisationString(int32_t id, const crString& text) = 0;
    virtual crString GetLocalisedString(int32_t id) = 0;
    virtual void ChangeLocalisedString(int32_t id, const crString& text) = 0;
};
