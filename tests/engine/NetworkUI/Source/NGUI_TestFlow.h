/*
 * Lets a test play the part of a network UI flow without any real one behind it. The test sets the
 * public members, the code under test reads them through the ngUiAbstractFlow overrides, and the
 * test then checks what was recorded. Overrides that call Record add an entry stamped with the
 * live lock count and the current memory pool; the plain getters answer without leaving a trace.
 * Lock objects count themselves in liveLocks, which ties each recorded call to the locking around
 * it.
 */
#pragma once
// A flow the tests script: the page it reports, its actions and fields, and a record of every
// call with whether a lock object was live and which pool was current at the time.

#include <string>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "NetworkUI/NGUI_AbstractFlow.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_PageID.h"

// Counts the live lock objects of a test flow.
class ngTestLockObject : public ngUiAbstractLockObject
{
public:
    // The count goes up here and down in the virtual destructor, so it is also right when the
    // object is deleted through its base class.
    explicit ngTestLockObject(int& live) : m_live(live) { ++m_live; }
    ~ngTestLockObject() override { --m_live; }

private:
    // Refers to the flow's own liveLocks, so the flow must outlive every lock object it hands out.
    int& m_live;
};

class ngTestFlow : public ngUiAbstractFlow
{
public:
    // State at the moment of the call: locks is 0 when it was made without a lock, and pool is the
    // memory pool then current.
    struct Call
    {
        std::string name;
        int locks;
        int32_t pool;
    };
    // The integer and enum accessors share value, while the string accessors use text; neither is
    // converted to the other.
    struct Field
    {
        int32_t id;
        int32_t type;
        int32_t value;
        std::string text;
    };

    int32_t pageId = ngUiPageID_External;
    // The flow does not clear this after it is read; it stays set until the test resets it.
    bool pageUpdated = false;
    bool busy = false;
    // When false, CreateLockObject leaves the holder as it was, and calls are recorded without a
    // new lock.
    bool handsOutLocks = true;
    // Only the result of ExecuteAction; a refused action is still added to executed.
    bool acceptActions = true;
    std::vector<int32_t> actions;
    std::vector<Field> fields;
    std::vector<int32_t> executed;
    std::vector<Call> calls;
    int liveLocks = 0;
    int errorsRaised = 0;

    void Record(const char* name) { calls.push_back({name, liveLocks, mem_GetCurrentPool()}); }
    // Names in call order with repeats kept, for comparing a whole sequence at once.
    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.name);
        return names;
    }

    void OnErrorRaised(ngError&) override
    {
        Record("OnErrorRaised");
        ++errorsRaised;
    }
    void Update() override { Record("Update"); }
    bool IsPageUpdated() override
    {
        Record("IsPageUpdated");
        return pageUpdated;
    }
    bool IsBusy() override
    {
        Record("IsBusy");
        return busy;
    }
    // Not recorded itself. The new lock is passed to the holder as a raw pointer, and liveLocks
    // drops once that object is destroyed.
    void CreateLockObject(ngUiLockHolder& holder) override
    {
        if (handsOutLocks)
            holder.Set(new ngTestLockObject(liveLocks));
    }
    bool ExecuteAction(int32_t action) override
    {
        Record("ExecuteAction");
        executed.push_back(action);
        return acceptActions;
    }
    // Focus requests report success but change nothing: GetCurrentFocus stays at 0.
    bool MoveFocus(int32_t) override
    {
        Record("MoveFocus");
        return true;
    }
    bool FocusOnElement(int32_t) override
    {
        Record("FocusOnElement");
        return true;
    }
    int32_t GetCurrentFocus() override { return 0; }
    int32_t GetCurrentPageId() override { return pageId; }
    crString GetPageTitle() override { return crString("Title"); }
    int32_t GetMenuItemCount() override { return 0; }
    int32_t GetMenuItemID(int32_t) override { return 0; }
    crString GetMenuItemLabel(int32_t) override { return crString(); }
    int32_t GetMenuItemStatus(int32_t) override { return 0; }
    int32_t GetActionCount() override { return int32_t(actions.size()); }
    // The index must be below GetActionCount(); it is used unchecked, as in the field getters.
    int32_t GetActionID(int32_t index) override { return actions[size_t(index)]; }
    crString GetActionLabel(int32_t) override { return crString(); }
    int32_t GetActionInputID(int32_t) override { return 0; }
    int32_t GetActionStatus(int32_t) override { return 0; }
    int32_t GetFieldCount() override { return int32_t(fields.size()); }
    int32_t GetFieldID(int32_t index) override { return fields[size_t(index)].id; }
    crString GetFieldLabel(int32_t) override { return crString(); }
    crString GetFieldValue(int32_t index) override
    {
        Record("GetFieldValue");
        return crString(fields[size_t(index)].text.c_str());
    }
    int32_t GetFieldValueInt(int32_t index) override
    {
        Record("GetFieldValueInt");
        return fields[size_t(index)].value;
    }
    // Goes through the integer getter, so an enum read appears in calls as "GetFieldValueInt".
    int32_t GetFieldValueEnum(int32_t index) override { return GetFieldValueInt(index); }
    int32_t GetFieldType(int32_t index) override { return fields[size_t(index)].type; }
    int32_t GetFieldStatus(int32_t) override { return 0; }
    int32_t GetFieldEnumerationCount(int32_t) override { return 0; }
    int32_t GetFieldEnumerationID(int32_t, int32_t) override { return 0; }
    crString GetFieldEnumerationValue(int32_t, int32_t) override { return crString(); }
    // Linear search that returns the first match, or -1 if no field has the ID. With IDs {7, 9},
    // asking for 9 gives 1.
    int32_t GetFieldIndex(int32_t id) override
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].id == id)
                return int32_t(i);
        return -1;
    }
    // Setters take a field ID where the getters take an index. An unknown ID is still recorded but
    // changes no field.
    void SetFieldValueInt(int32_t id, int32_t value) override
    {
        Record("SetFieldValueInt");
        const int32_t index = GetFieldIndex(id);
        if (index >= 0)
            fields[size_t(index)].value = value;
    }
    void SetFieldValueString(int32_t id, const crString& value) override
    {
        Record("SetFieldValueString");
        const int32_t index = GetFieldIndex(id);
        if (index >= 0)
            fields[size_t(index)].text = value.c_str();
    }
    // Recorded as "SetFieldValueInt", like the enum getter above.
    void SetFieldValueEnum(int32_t id, int32_t value) override { SetFieldValueInt(id, value); }
    int32_t GetTableColumnCount() override { return 0; }
    crString GetTableColumnLabel(int32_t) override { return crString(); }
    int32_t GetTableColumnWidth(int32_t) override { return 0; }
    // Recorded although the table is empty, so a test can see that the caller tried to fill one. A
    // derived flow that overrides this loses the entry.
    int32_t GetTableRowCount() override
    {
        Record("GetTableRowCount");
        return 0;
    }
    int32_t GetTableRowID(int32_t) override { return 0; }
    int32_t GetTableRowStatus(int32_t) override { return 0; }
    crString GetTableRowValue(int32_t, int32_t) override { return crString(); }
    int32_t GetTextListCount() override
    {
        Record("GetTextListCount");
        return 0;
    }
    int32_t GetTextListID(int32_t) override { return 0; }
    crString GetTextListText(int32_t) override { return crString(); }
    crString GetTextListDynText(int32_t) override { return crString(); }
    int32_t GetTextListStatus(int32_t) override { return 0; }
    // Null stands for a page without an error.
    ngError* CreatePageError() override { return nullptr; }
    void SetLocalisation(const crString&) override { Record("SetLocalisation"); }
    void AddLocalisationString(int32_t, const crString&) override { Record("AddLocalisationString"); }
    crString GetLocalisedString(int32_t) override
    {
        Record("GetLocalisedString");
        return crString();
    }
    void ChangeLocalisedString(int32_t, const crString&) override { Record("ChangeLocalisedString"); }
};
