// Operation hooks: which hooks run when an operation begins and ends, in what order, and the
// stack of operations in progress.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/Core/OperationHooks.h"

namespace
{
using Ostrel::Operation;
using Ostrel::OperationHooks;

// Registers hooks that append their mark to a shared log, runs operations through the registry and
// compares the log with the expected order. Beginning an operation puts it on a stack and runs
// hooks of negative priority; ending it runs hooks of positive priority and takes it off. The
// registry is handed plain pointers, and the tests keep ownership of hooks and operations alike.
class RecordingHook : public Ostrel::OperationHook
{
public:
    RecordingHook(int32_t priority, std::vector<int32_t>* log, int32_t mark)
        : OperationHook(priority), m_log(log), m_mark(mark)
    {
    }
    void Call(Operation* operation) override
    {
        m_log->push_back(m_mark);
        seen = operation;
    }
    Operation* seen = nullptr;

private:
    std::vector<int32_t>* m_log;
    int32_t m_mark;
};

TEST(KitOperationHooks, BeginAndEndCallTheirRangesInPriorityOrder)
{
    OperationHooks hooks;
    std::vector<int32_t> log;
    std::vector<std::unique_ptr<RecordingHook>> registered;
    // Registered out of order on purpose, so the logs show sorting by priority. Three marks turn
    // up in neither log: 0 belongs to neither phase, while -1025 and 2000 lie outside the ranges
    // that are called. 1024 is still inside.
    for (int32_t priority : {2000, 3, 0, -1, -5, -1025, 1024})
    {
        registered.push_back(std::make_unique<RecordingHook>(priority, &log, priority));
        hooks.RegisterHook(registered.back().get());
    }
    Operation operation;
    hooks.BeginOperation(&operation);
    EXPECT_EQ(log, std::vector<int32_t>({-5, -1}));
    EXPECT_EQ(hooks.GetCurrentOperation(), &operation);
    log.clear();
    hooks.EndOperation(&operation);
    EXPECT_EQ(log, std::vector<int32_t>({3, 1024}));
    EXPECT_EQ(hooks.GetCurrentOperation(), nullptr);
    // Index 1 is the hook with priority 3, which ran at the end and was given the operation being
    // ended.
    EXPECT_EQ(registered[1]->seen, &operation);
}

TEST(KitOperationHooks, EqualPrioritiesKeepRegistrationOrder)
{
    OperationHooks hooks;
    std::vector<int32_t> log;
    RecordingHook first(7, &log, 1);
    RecordingHook second(7, &log, 2);
    // Registered last but with the lowest number, so it runs first; the two hooks at 7 follow in
    // the order they were registered.
    RecordingHook earlier(6, &log, 0);
    hooks.RegisterHook(&first);
    hooks.RegisterHook(&second);
    hooks.RegisterHook(&earlier);
    Operation operation;
    hooks.BeginOperation(&operation);
    hooks.EndOperation(&operation);
    EXPECT_EQ(log, std::vector<int32_t>({0, 1, 2}));

    // Unregistering: false for a hook that is not there, and nothing changes.
    RecordingHook stranger(7, &log, 9);
    EXPECT_FALSE(hooks.UnregisterHook(&stranger));
    EXPECT_TRUE(hooks.UnregisterHook(&first));
    EXPECT_FALSE(hooks.UnregisterHook(&first));
    log.clear();
    hooks.BeginOperation(&operation);
    hooks.EndOperation(&operation);
    EXPECT_EQ(log, std::vector<int32_t>({0, 2}));
}

TEST(KitOperationHooks, NestedOperationsStackUp)
{
    class Counted : public Operation
    {
    public:
        void Signal(uint32_t value) override { signals.push_back(value); }
        std::vector<uint32_t> signals;
    };
    OperationHooks hooks;
    Counted a;
    Counted b;
    hooks.BeginOperation(&a);
    hooks.BeginOperation(&b);
    EXPECT_EQ(hooks.GetCurrentOperation(), &b);
    EXPECT_EQ(hooks.GetDepth(), 2u);
    // A signal reaches both operations on the stack, not just the current one.
    hooks.SignalOperations(5);
    EXPECT_EQ(a.signals, std::vector<uint32_t>({5}));
    EXPECT_EQ(b.signals, std::vector<uint32_t>({5}));
    hooks.EndOperation(&b);
    EXPECT_EQ(hooks.GetCurrentOperation(), &a);
    hooks.EndOperation(&a);
    EXPECT_EQ(hooks.GetCurrentOperation(), nullptr);
    hooks.EndOperation(&a);  // an empty stack stays empty
    EXPECT_EQ(hooks.GetDepth(), 0u);
}
}  // namespace
