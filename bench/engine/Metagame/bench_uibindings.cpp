// "getMetaValue" called by name from a script (PUSH the name, the count and the binding's name,
// CALLFUNCTION, POP: the global lookup, the native invocation and the text copied into the
// script heap) against a direct fwMetaValues lookup of the same name. Items are calls. The script
// heap is compacted every 256 calls, inside the timing, as a host would.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_Program.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Core/QLN_Language.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// Holds the singletons for one benchmark call. The library may call a benchmark function several
// times, so the destructor takes them down in reverse order and the next call can create them
// again.
struct MetaWorld
{
    MetaWorld()
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        fwMetaValues::GetInstance()->SetMetaValue("feLanguage", "english");
        // These names differ from the one looked up, so the lookup runs among 33 values.
        for (int i = 0; i < 32; ++i)
            fwMetaValues::GetInstance()->SetMetaValue(("other" + std::to_string(i)).c_str(), "value");
    }
    ~MetaWorld()
    {
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
};

struct ScriptWorld
{
    ScriptWorld()
    {
        pdrScriptObjectPropertyPool::CreateInstance(8192);
        // The pool works inside buffer, whose size is passed in bytes: 32768 words * 8 = 262144.
        heap = std::make_unique<memGarbageCollectedPool>(buffer.data(), uint32_t(buffer.size() * 8), 4096);
        machine = std::make_unique<pdrVirtualMachine>(nullptr, 128, 32, 256);
        machine->SetHeap(heap.get());
        language.RegisterOperations(*machine);
        qlnGlobalObjects::CreateInstance();
        qlnInstallMethodInvokers();
        const pdrAssembly assembly = language.Assemble(
            "PUSH STRING feLanguage\nPUSH SINTEGER 1\nPUSH STRING getMetaValue\nCALLFUNCTION\nPOP\nEND");
        // The program is built on a raw pointer into code, so the bytes are kept in a member and
        // stay unchanged while it exists; assembly ends with the constructor.
        code = assembly.bytes;
        program = std::make_unique<pdrProgram>(code.data(), uint32_t(code.size()));
    }
    // Members are destroyed only after this body, which would be too late for the property pool
    // destroyed on its last line. The explicit resets put the program, machine and heap first, and
    // the machine goes before the heap it points to.
    ~ScriptWorld()
    {
        program.reset();
        qlnGlobalObjects::DestroyInstance();
        machine.reset();
        heap.reset();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    std::vector<uint64_t> buffer = std::vector<uint64_t>(256 * 1024 / 8);
    std::unique_ptr<memGarbageCollectedPool> heap;
    std::unique_ptr<pdrVirtualMachine> machine;
    qlnLanguage language;
    std::vector<uint8_t> code;
    std::unique_ptr<pdrProgram> program;
};

void BM_ScriptGetMetaValue(benchmark::State& state)
{
    // Declared before script, so the meta values outlive the machine that reads them.
    MetaWorld meta;
    ScriptWorld script;
    uint32_t calls = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(script.machine->RunCode(script.program.get(), nullptr, pdrOperand()));
        // The count is raised before the test, so the first compaction follows call 256, and a
        // shorter run has none.
        if ((++calls & 255u) == 0)
            script.heap->Compact();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptGetMetaValue)->Unit(benchmark::kNanosecond);

void BM_DirectGetMetaValue(benchmark::State& state)
{
    MetaWorld meta;
    // The instance is fetched once, leaving only the lookup in the timed loop.
    const fwMetaValues& values = *fwMetaValues::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(values.GetMetaValue("feLanguage"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectGetMetaValue)->Unit(benchmark::kNanosecond);
}  // namespace

BENCHMARK_MAIN();
