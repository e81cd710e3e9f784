// Input signal dispatch. A signal's handlers are an intrusive list in priority order, called
// through a plain function pointer with the data on the stack; the baseline keeps them the way a
// straightforward design would, std::function objects in a std::multimap keyed by priority.
// BM_SignalManager_Frame runs whole frames of a game-sized mapping (devices, filters, logical
// signals and a handler on every public signal).
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_KeyName.h"
#include "Input/CTL_NullDevice.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"

namespace
{
constexpr int kHandlers = 8;

struct Counter
{
    int calls = 0;
    bool Handle(const ctlInputData& data)
    {
        calls += data.value > 0.5f ? 1 : 0;
        return false;
    }
};

void BM_Dispatch_IntrusiveList(benchmark::State& state)
{
    ctlSignalHead head;
    Counter counter;
    std::vector<std::unique_ptr<ctlInputConnection>> connections;
    for (int i = 0; i < kHandlers; ++i)
    {
        connections.push_back(std::make_unique<ctlInputConnection>());
        connections.back()->priority = (i * 7) % 5;
        connections.back()->Bind(&head, &counter, ctlInputMethodOf<Counter, &Counter::Handle>, nullptr);
    }
    const crString name("Fire");
    float value = 0.0f;
    for (auto _ : state)
    {
        ctlInputData data;
        data.name = &name;
        data.value = value;
        value = 1.0f - value;
        benchmark::DoNotOptimize(head.Send(data));
    }
    benchmark::DoNotOptimize(counter.calls);
}
BENCHMARK(BM_Dispatch_IntrusiveList);

void BM_Dispatch_StdFunctionMultimap(benchmark::State& state)
{
    std::multimap<int, std::function<bool(const ctlInputData&)>> handlers;
    Counter counter;
    for (int i = 0; i < kHandlers; ++i)
        handlers.emplace((i * 7) % 5, [&counter](const ctlInputData& data) { return counter.Handle(data); });
    const crString name("Fire");
    float value = 0.0f;
    for (auto _ : state)
    {
        ctlInputData data;
        data.name = &name;
        data.value = value;
        value = 1.0f - value;
        bool consumed = false;
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
        {
            const bool result = it->second(data);
            if (it == handlers.begin() && result)
            {
                consumed = true;
                break;
            }
        }
        benchmark::DoNotOptimize(consumed);
    }
    benchmark::DoNotOptimize(counter.calls);
}
BENCHMARK(BM_Dispatch_StdFunctionMultimap);

ctlInputConfigSignal Signal(const char* name, InputConfigSignal kind, const char* className,
                            std::initializer_list<std::string> sources, float initialiser = 0.0f)
{
    ctlInputConfigSignal record(name, kind, className, initialiser, kind == InputConfigSignal_Filter);
    for (const std::string& source : sources)
        record.AddSource(crString(source.c_str()));
    return record;
}

// About the size of the game's mapping: a dead zone per stick axis, and 64 logical signals of
// three key or pad sources each, plus sums of the filtered axes.
ctlInputSignals GameSizedSet()
{
    ctlInputSignals set;
    const char* axes[] = {"axis_left_x", "axis_left_y", "axis_right_x", "axis_right_y"};
    for (int i = 0; i < 4; ++i)
        set.Append(Signal(("Axis" + std::to_string(i)).c_str(), InputConfigSignal_Filter, "ctlDeadZone", {axes[i]}, 0.2f));
    for (int i = 0; i < 4; ++i)
        set.Append(Signal(("Analog" + std::to_string(i)).c_str(), InputConfigSignal_Logical, "ctlAddInputs",
                          {"Axis" + std::to_string(i), "mouse_x"}));
    for (int i = 0; i < 64; ++i)
        set.Append(Signal(("Control" + std::to_string(i)).c_str(), InputConfigSignal_Logical, "ctlOrInputs",
                          {ctlKeyName_GetName(i % 102), ctlKeyName_GetName(140 + i % 16), ctlKeyName_GetName(120 + i % 16)}));
    return set;
}

void BM_SignalManager_Frame(benchmark::State& state)
{
    ctlSignalName_Clear();
    ctlController controller(new ctlControllerImplementor_Null());
    ctlSignalManager manager;
    const ctlInputSignals set = GameSizedSet();
    manager.Build(set);
    manager.Attach(&controller);
    Counter counter;
    std::vector<std::unique_ptr<ctlInputConnection>> connections;
    for (const ctlInputConfigSignal& record : set.Signals)
    {
        if (record.Signal != InputConfigSignal_Logical)
            continue;
        connections.push_back(std::make_unique<ctlInputConnection>());
        manager.Connect(ctlSignalName_GetIndex(record.Name), &counter, ctlInputMethodOf<Counter, &Counter::Handle>,
                        nullptr, connections.back().get());
    }
    ctlInputList& inputs = controller.GetInputs();
    uint32_t frame = 0;
    for (auto _ : state)
    {
        // A few inputs change each frame, as they would under a player's hands.
        inputs[frame % inputs.size()]->StoreValue(float(frame & 1));
        controller.Update();
        manager.Update(0, &controller);
        ++frame;
    }
    benchmark::DoNotOptimize(counter.calls);
    state.counters["devices"] = double(manager.GetDeviceSignalCount());
    state.counters["logical"] = double(manager.GetLogicalCount());
    connections.clear();
    ctlSignalName_Clear();
}
BENCHMARK(BM_SignalManager_Frame);
}  // namespace

BENCHMARK_MAIN();
