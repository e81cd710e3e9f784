// The options screen's key table rebuilt from the live signals (the movie's
// "pdr_CreateConfigTable"): the 20 rows of the flight actions, each signal looked up in the port-0
// signal manager and its type in the input configuration, the keys' display texts found, the
// metagame table dropped and made again. Against a plain loop that makes the same 20 rows of
// nine texts in a vector (the signals and display texts found the same way, no table): the
// rebuild's microseconds and its ratio to the plain loop ("over_plain_rows").
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/System/FE_OptionsScreen.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// Log sink that drops its text. Setup installs it before anything else runs, so log output sent to
// the sink costs no printing inside the timed loops.
void Quiet(const char*) {}

// The sources are added in the order listed, and BM_PlainRows reads the first two back by index 0
// and 1. Fewer than two would leave that row's key texts empty.
ctlInputConfigSignal Signal(const char* name, InputConfigType type, std::initializer_list<const char*> sources)
{
    ctlInputConfigSignal signal(name, InputConfigSignal_Logical, InputConfigType_GetClassName(type), 0.0f, false);
    for (const char* source : sources)
        signal.AddSource(crString(source));
    return signal;
}

// The flight actions' signals with two keys each (the pairs with their alternates).
ctlInputSignals FlightKeys()
{
    // Makes 20 signals: four pairs, each with an "_Alternate" twin, give 8, and the single actions
    // give 12. That this equals the row count of kSignals is chance, since the alternates have no
    // entry there.
    ctlInputSignals signals;
    for (const char* pair : {"PlayerControl_Pitch_Keyboard", "PlayerControl_Roll_Keyboard", "PlayerControl_Yaw_Keyboard",
                             "PlayerControl_Throttle_Keyboard"})
    {
        signals.Append(Signal(pair, InputConfigType_Pair, {"key_up", "key_down"}));
        // The joined name is a temporary string that lives until the end of this statement, so its
        // c_str() stays valid for the whole call to Signal.
        signals.Append(Signal((std::string(pair) + "_Alternate").c_str(), InputConfigType_Pair, {"key_w", "key_s"}));
    }
    for (const char* single : {"PlayerControl_FirePrimary", "PlayerControl_FireSecondary", "PlayerControl_AceKill",
                               "PlayerControl_LookBack", "PlayerControl_ChangeView", "PlayerControl_Warspeed",
                               "PlayerControl_LookToTarget", "PlayerControl_Zoom", "PlayerControl_CycleSecondaryWeapon",
                               "PlayerControl_NextObjective", "ScoreboardToggle", "SkipSequence"})
        signals.Append(Signal(single, InputConfigType_Or, {"key_space", "mouse_button_1"}));
    return signals;
}

// One entry per table row. The four pair signals stand twice in a row, giving 8 rows, and the 12
// single signals follow. The names must match those made in FlightKeys, or FindSignal has nothing
// to find for that row.
const char* const kSignals[20] = {
    "PlayerControl_Pitch_Keyboard", "PlayerControl_Pitch_Keyboard", "PlayerControl_Roll_Keyboard",
    "PlayerControl_Roll_Keyboard", "PlayerControl_Yaw_Keyboard", "PlayerControl_Yaw_Keyboard",
    "PlayerControl_Throttle_Keyboard", "PlayerControl_Throttle_Keyboard", "PlayerControl_FirePrimary",
    "PlayerControl_FireSecondary", "PlayerControl_AceKill", "PlayerControl_LookBack", "PlayerControl_ChangeView",
    "PlayerControl_Warspeed", "PlayerControl_LookToTarget", "PlayerControl_Zoom",
    "PlayerControl_CycleSecondaryWeapon", "PlayerControl_NextObjective", "ScoreboardToggle", "SkipSequence"};

// Mean seconds of one plain rebuild, left by BM_PlainRows for BM_CreateKeyConfigTable. Zero means
// the plain loop has not run, and the ratio is then left out. The library may call a benchmark
// several times while it settles the iteration count; the last call's value stays.
double g_plainSeconds = 0.0;

// The world both benchmarks run in. Each call of a benchmark function builds it before its loop
// and tears it down afterwards, so none of this work is timed.
struct Setup
{
    Setup()
    {
        crLog_SetOutputSink(Quiet);
        ctlSignalName_Clear();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        // Starts from an empty object database, so objects left by an earlier run cannot be found
        // in place of the ones added below.
        objects->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0)->GetProfile()->SetFlightControls(1);
        // The same keys are given twice: here to the live input manager, and below to the
        // configuration object. A change to FlightKeys reaches both, which keeps the signals and
        // their configured types in step.
        twInputManager::CreateInstance()->ApplyInputSignals(FlightKeys());
        dbNamedObject* object = types->CreateObject("ctlInputConfig", "Win32InputMapping");
        // The cast relies on the type name passed to CreateObject just above; the two must be
        // changed together.
        static_cast<ctlInputConfig*>(object)->Configurations.push_back(FlightKeys());
        objects->GetRootFolder()->CreateFolderPath("global/input")->AddObject(object, false);
        muloOptions_CreateOptionsTable();
    }
    // Takes the singletons down in the reverse order of their creation. The input manager goes
    // first, while the database and the signal names still exist, and the names are cleared last.
    ~Setup()
    {
        twInputManager::DestroyInstance();
        objects->Clear();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        ctlSignalName_Clear();
    }
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlainRows(benchmark::State& state)
{
    const Setup setup;
    ctlSignalManager* signals = twInputManager::GetInstance()->GetSignalManager(0);
    // Both benchmarks sum their own clock readings in the same way, so the cost of reading the
    // clock is in both sides of the ratio.
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Built anew in each iteration so that the allocations are measured. The vector is freed
        // at the end of the iteration, after the clock has been read.
        std::vector<std::array<std::string, 9>> rows;
        rows.reserve(20);
        for (const char* name : kSignals)
        {
            ctlLogicalSignal* signal = signals->FindSignal(crString(name));
            std::array<std::string, 9> row;
            // The row is pushed at the end of the loop body, so the size is still the number of
            // earlier rows: the first row gets "1" and the last "20".
            row[0] = std::to_string(rows.size() + 1);
            row[4] = name;
            // A signal that is missing or has fewer than two sources keeps columns 2, 3, 7 and 8
            // as empty strings, but the row is still added. Columns 1, 5 and 6 stay empty in all
            // rows.
            if (signal != nullptr && signal->GetSourceCount() >= 2)
            {
                // Each key's text is looked up twice, with the flag true for columns 2 and 3 and
                // false for 7 and 8. The two rows of a pair get the same four texts and differ in
                // their number alone.
                row[2] = muloKeyDisplayTextOfName(signal->GetSourceName(0).c_str(), true).c_str();
                row[3] = muloKeyDisplayTextOfName(signal->GetSourceName(1).c_str(), true).c_str();
                row[7] = muloKeyDisplayTextOfName(signal->GetSourceName(0).c_str(), false).c_str();
                row[8] = muloKeyDisplayTextOfName(signal->GetSourceName(1).c_str(), false).c_str();
            }
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
        seconds += Seconds(start);
    }
    // Guards against a division by zero when no iteration ran; the zero also tells the other
    // benchmark to skip its ratio.
    g_plainSeconds = state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
    state.counters["us_per_rebuild"] = g_plainSeconds * 1e6;
}
// Must be registered ahead of BM_CreateKeyConfigTable, which divides by the time measured here.
BENCHMARK(BM_PlainRows);

void BM_CreateKeyConfigTable(benchmark::State& state)
{
    const Setup setup;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        muloOptions_CreateKeyConfigTable();
        seconds += Seconds(start);
    }
    const double perRebuild = state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
    state.counters["us_per_rebuild"] = perRebuild * 1e6;
    // A rebuild of 40 us against a plain loop of 10 us would give 4. The counter is missing when a
    // filter leaves BM_PlainRows out.
    if (g_plainSeconds > 0.0)
        state.counters["over_plain_rows"] = perRebuild / g_plainSeconds;
    // Looked up after the loop because the rebuild replaces the table. A count of 0 shows that no
    // table was found, so the times above can be judged against it.
    const fwTable* table = muloOptions_FindTable(muloFrontEnd_KeyConfigTableName);
    state.counters["rows"] = table != nullptr ? double(table->GetRecordCount()) : 0.0;
}
BENCHMARK(BM_CreateKeyConfigTable);
} // namespace

BENCHMARK_MAIN();
