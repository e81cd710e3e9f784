// The state machine's entry, exit and init order, as a trace of the handlers' calls, over
//   top -> A, B -> B1, B2   (top's init goes to B, B's to B1).

#include "NetworkUI/NGUI_Hsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace HsmNamespace;

// Test signals have to differ from the reserved Signal_ values, or Log would trace them as entry,
// exit or init. No handler below tests for 99, so it goes unhandled from B1 up through top.
constexpr int32_t k_toSibling = 1;  // B1 -> B2
constexpr int32_t k_topToOther = 2; // top handles it: to A from B, to B from A
constexpr int32_t k_self = 3;       // B1 -> B1
constexpr int32_t k_nobody = 99;

class Machine : public Hsm
{
public:
    // Hsm is built before the members, so GetTop() is usable here; the states follow in
    // declaration order, which puts b ahead of its children b1 and b2.
    Machine()
        : Hsm("test", this, &Top), a("A", &GetTop(), &A), b("B", &GetTop(), &B), b1("B1", &b, &B1), b2("B2", &b, &B2)
    {
    }

    std::vector<std::string> trace;
    State a, b, b1, b2;

private:
    // Logs the reserved signals; false for the others.
    bool Log(const char* name, int32_t signal)
    {
        const char* what = signal == Signal_Entry ? "entry" : signal == Signal_Exit ? "exit" : signal == Signal_Init ? "init" : nullptr;
        if (what != nullptr)
            trace.push_back(std::string(name) + " " + what);
        return what != nullptr;
    }
    static bool Top(void* owner, int32_t signal)
    {
        Machine& m = *static_cast<Machine*>(owner);
        // No return here: the signal still falls through to Log, which records it. Transition is
        // called first, yet the expected trace has "top init" ahead of "B entry", so the move has
        // to take effect only after the handler returns.
        if (signal == Signal_Init)
            m.Transition(m.b);
        if (signal == k_topToOther)
        {
            // IsIn also counts the parents of the current leaf: with B1 current, IsIn(b) is true
            // and the target is A; with A current it is false and the target is B, whose init goes
            // on to B1.
            m.Transition(m.IsIn(m.b) ? m.a : m.b);
            return true;
        }
        return m.Log("top", signal);
    }
    static bool A(void* owner, int32_t signal) { return static_cast<Machine*>(owner)->Log("A", signal); }
    static bool B(void* owner, int32_t signal)
    {
        Machine& m = *static_cast<Machine*>(owner);
        if (signal == Signal_Init)
            m.Transition(m.b1);
        return m.Log("B", signal);
    }
    static bool B1(void* owner, int32_t signal)
    {
        Machine& m = *static_cast<Machine*>(owner);
        if (signal == k_toSibling || signal == k_self)
        {
            m.Transition(signal == k_self ? m.b1 : m.b2);
            return true;
        }
        return m.Log("B1", signal);
    }
    static bool B2(void* owner, int32_t signal) { return static_cast<Machine*>(owner)->Log("B2", signal); }
};

using Trace = std::vector<std::string>;

TEST(HsmNamespaceHsm, BuildingEntersNothingAndStartEntersDownTheInits)
{
    Machine m;
    EXPECT_EQ(m.GetCurrentState(), nullptr);
    EXPECT_TRUE(m.trace.empty());
    m.Start();
    EXPECT_EQ(m.trace, (Trace{"top entry", "top init", "B entry", "B init", "B1 entry", "B1 init"}));
    EXPECT_EQ(m.GetCurrentState(), &m.b1);
}

TEST(HsmNamespaceHsm, TransitionsAsTraces)
{
    struct Case
    {
        const char* name;
        bool startInA; // a leaf right below the top is current
        int32_t signal;
        Trace trace;
        const char* current;
    };
    const Case cases[] = {
        {"unhandled", false, k_nobody, {}, "B1"},
        {"sibling", false, k_toSibling, {"B1 exit", "B2 entry", "B2 init"}, "B2"},
        {"self", false, k_self, {"B1 exit", "B1 entry", "B1 init"}, "B1"},
        {"top handler, leaf below the top", true, k_topToOther, {"A exit", "B entry", "B init", "B1 entry", "B1 init"}, "B1"},
        {"top handler, deeper leaf", false, k_topToOther, {"B1 exit", "B exit", "A entry", "A init"}, "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        m.Start();
        if (c.startInA)
            m.Dispatch(k_topToOther);
        ASSERT_EQ(m.GetCurrentState(), c.startInA ? &m.a : &m.b1);
        // Drops the lines from Start and from the optional move to A, so the comparison sees the
        // case's signal alone.
        m.trace.clear();
        m.Dispatch(c.signal);
        EXPECT_EQ(m.trace, c.trace);
        ASSERT_NE(m.GetCurrentState(), nullptr);
        EXPECT_STREQ(m.GetCurrentState()->name, c.current);
    }
}

TEST(HsmNamespaceHsm, DispatchBeforeStartDoesNothing)
{
    Machine m;
    // B1 would act on this signal once started, so the empty trace shows that no state receives it
    // yet.
    m.Dispatch(k_toSibling);
    EXPECT_TRUE(m.trace.empty());
    EXPECT_EQ(m.GetCurrentState(), nullptr);
}
} // namespace
