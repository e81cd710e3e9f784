// Drives the local-network flow under the network UI manager with arbitrary sequences of actions,
// focus moves, field writes, updates, raised errors and games-found counts. Each page starts with
// menu items, fields and a table whose rows may hold fewer values than the header has columns.
// After every step everything the flow offers is read back through its counts, and the manager
// fills its tables from them: no read may leave a list or a table's records, and the flow must
// always rest on a page of its own. Every page id has its page (and so its page logic) under the
// manager.

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
void FillPage(ngUiLanPageData& page, const uint8_t* data, size_t size)
{
    page.MenuItems = {{5003, "Quick"}, {5004, "Browse"}, {5005, "Create"}, {5008, "Logout"}};
    page.ActionItems = {{2, 1, "Back"}, {4, 1, "Cancel"}};
    page.FieldItems = {{1012, ngUiFieldType_String, "Name", "Pilot", {}},
                       {1013, ngUiFieldType_Integer, "Public", "4", {}},
                       {1014, ngUiFieldType_Integer, "Private", "0", {}},
                       {1020, ngUiFieldType_Enumeration, "Map", "Coast", {{1, "Coast"}, {2, "Hills"}}},
                       {1021, ngUiFieldType_Boolean, "Voice", "true", {}}};
    page.Table.Header = {{"Name", 10}, {"Players", 4}, {"Voice", 3}};
    const size_t rows = size > 0 ? data[0] % 6 : 2;
    for (size_t i = 0; i < rows; ++i)
    {
        ngUiTableItem row;
        row.ID = uint32_t(i + 1);
        row.Values.assign(size > i + 1 ? data[i + 1] % 5 : 3, crString("x"));
        page.Table.Rows.push_back(row);
    }
}

void ReadEverything(ngUiLanFlow& flow)
{
    for (int32_t i = 0, n = flow.GetMenuItemCount(); i < n; ++i)
        (void)flow.GetMenuItemLabel(i), (void)flow.GetMenuItemID(i);
    for (int32_t i = 0, n = flow.GetActionCount(); i < n; ++i)
        (void)flow.GetActionLabel(i), (void)flow.GetActionID(i), (void)flow.GetActionInputID(i);
    for (int32_t i = 0, n = flow.GetFieldCount(); i < n; ++i)
    {
        (void)flow.GetFieldValue(i);
        (void)flow.GetFieldValueInt(i);
        for (int32_t e = 0, m = flow.GetFieldEnumerationCount(i); e < m; ++e)
            (void)flow.GetFieldEnumerationValue(i, e), (void)flow.GetFieldEnumerationID(i, e);
    }
    const int32_t columns = flow.GetTableColumnCount();
    for (int32_t r = 0, n = flow.GetTableRowCount(); r < n; ++r)
        for (int32_t c = 0; c < columns; ++c)
            (void)flow.GetTableRowValue(r, c);
    if (ngUiPageID_GetName(flow.GetCurrentPageId()) == nullptr)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The tables the manager fills live in the game database, made once for the run.
    static const bool s_database = [] {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        return true;
    }();
    (void)s_database;
    ngUiManager* manager = ngUiManager::CreateInstance(-1);
    manager->CreateFlow(false, "/global/ui/network/lan");
    auto* flow = static_cast<ngUiLanFlow*>(manager->GetFlow());
    std::vector<std::unique_ptr<ngUiPage>> pages;
    for (int32_t page = ngUiPageID_First; page < ngUiPageID_None; ++page)
    {
        FillPage(flow->GetPageData(page), data, size);
        if (const char* name = ngUiPageID_GetName(page))
        {
            pages.push_back(std::make_unique<ngUiPage>(page));
            manager->AddPage(pages.back().get(), crString(name));
        }
    }
    static const int32_t k_ids[] = {0, 5003, 5004, 5005, 5008, 1012, 1013, 1014, 1020, 1021, 1, 2, 3, 7, 4242};
    for (size_t at = 0; at + 1 < size; at += 2)
    {
        const uint8_t argument = data[at + 1];
        const int32_t id = k_ids[argument % (sizeof(k_ids) / sizeof(k_ids[0]))];
        switch (data[at] % 8)
        {
        case 0:
            manager->ExecuteAction(int32_t(argument % 46));
            break;
        case 1:
            manager->MoveFocus(int32_t(argument % 5));
            break;
        case 2:
            manager->FocusOnElement(id);
            break;
        case 3:
            manager->SetFieldValueString(id, crString(std::string(reinterpret_cast<const char*>(data + at), size - at > 8 ? 8 : size - at).c_str()));
            break;
        case 4:
            manager->SetFieldValueInt(id, int32_t(int8_t(argument)));
            break;
        case 5:
            manager->Update();
            break;
        case 6:
        {
            ngError error{ngErrorID(1 + argument % ngErrorID_Last)};
            manager->OnErrorRaised(error);
            break;
        }
        default:
            flow->OnGamesFound(argument);
            break;
        }
        ReadEverything(*flow);
    }
    manager->Shutdown();
    pages.clear();
    ngUiManager::DestroyInstance();
    return 0;
}
