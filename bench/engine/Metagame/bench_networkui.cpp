// The network UI manager's per-frame publication of a page's table (16 rows of 13 values, the
// players page's size) against a plain loop writing the same texts into the same records.

#include <benchmark/benchmark.h>

#include <string>

#include "Database/FW_DataDefinition.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int k_rows = 16;
constexpr int k_columns = 13;

struct World
{
    // The databases and the linker pool are created before the manager, and the flow before its
    // pages. Nothing here destroys these singletons, so this must run once per process, which
    // TheWorld ensures.
    World()
    {
        crLog_Startup();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngUiManager::CreateInstance(-1);
        ngUiManager& manager = *ngUiManager::GetInstance();
        manager.CreateFlow(false, "/global/ui/network/lan");
        manager.AddPage(&external, crString(""));
        manager.AddPage(&playOnline, crString("NetworkUI_Players"));
        // The cast is unchecked: it holds only if the flow made above is an ngUiLanFlow.
        auto& flow = *static_cast<ngUiLanFlow*>(manager.GetFlow());
        ngUiLanPageData& page = flow.GetPageData(ngUiPageID_PlayOnline);
        for (int c = 0; c < k_columns; ++c)
            page.Table.Header.push_back({crString(("Property" + std::to_string(c)).c_str()), 8});
        // Every text is distinct: row 2, column 3 holds value29 (2 * 13 + 3).
        for (int r = 0; r < k_rows; ++r)
        {
            ngUiTableRow row{uint32_t(700000 + r), {}};
            for (int c = 0; c < k_columns; ++c)
                row.Values.push_back(crString(("value" + std::to_string(r * k_columns + c)).c_str()));
            page.Table.Rows.push_back(row);
        }
        // The plain loop takes its records by index and adds none, so the 16 rows must be in the
        // table before it starts, even when that benchmark runs alone.
        manager.ExecuteAction(ngUiActionID_PlayOnline);
        manager.Update();
    }
    // The manager is given the addresses of these pages, so they live as long as the static World.
    ngUiPage external{ngUiPageID_External};
    ngUiPage playOnline{ngUiPageID_PlayOnline};
};

World& TheWorld()
{
    // Built on the first call, then shared by both benchmarks and by the library's repeated calls
    // to each.
    static World world;
    return world;
}

void BM_ManagerUpdatePublishingTables(benchmark::State& state)
{
    TheWorld();
    ngUiManager& manager = *ngUiManager::GetInstance();
    for (auto _ : state)
    {
        // Any field write marks the page changed: the next update republishes it.
        manager.SetFieldValueString(1999, crString(""));
        manager.Update();
    }
}
BENCHMARK(BM_ManagerUpdatePublishingTables);

void BM_PlainLoopWritingTheSameRecords(benchmark::State& state)
{
    TheWorld();
    // The lookup by name stays outside the timed loop.
    fwTable* table = fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable("NetworkUI_Players");
    auto& flow = *static_cast<ngUiLanFlow*>(ngUiManager::GetInstance()->GetFlow());
    const ngUiLanPageData& page = flow.GetPageData(ngUiPageID_PlayOnline);
    for (auto _ : state)
    {
        for (int r = 0; r < k_rows; ++r)
        {
            fwRecordItem record = table->GetRecordAt(uint32_t(r));
            record.SetFieldFromString(0u, std::to_string(page.Table.Rows[size_t(r)].ID).c_str());
            record.SetFieldFromString(1u, "0");
            // Values follow the ID and the fixed "0", so column 12 lands in field 14: 15 fields a
            // row, 240 writes an iteration.
            for (int c = 0; c < k_columns; ++c)
                record.SetFieldFromString(uint32_t(c + 2), page.Table.Rows[size_t(r)].Values[size_t(c)].c_str());
        }
    }
}
BENCHMARK(BM_PlainLoopWritingTheSameRecords);
} // namespace

BENCHMARK_MAIN();
