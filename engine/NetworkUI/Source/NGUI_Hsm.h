#pragma once
// A small hierarchical state machine driven by whole-number signals. States are records in the
// owner, in a tree under the machine's top state; a handler handles a signal or passes it to the
// state's parent. Entering and leaving are announced to the handlers with the reserved signals,
// so a state keeps its set-up and tear-down in its own handler.

#include <cstdint>

namespace HsmNamespace
{
constexpr int32_t Signal_Init = -1;  // asks a state for its initial transition
constexpr int32_t Signal_Entry = -2; // the state is being entered
constexpr int32_t Signal_Exit = -3;  // the state is being left

// True: handled; false passes the signal to the parent.
using Handler = bool (*)(void* owner, int32_t signal);

struct State
{
    State(const char* name, State* parent, Handler handler) : name(name), parent(parent), handler(handler) {}
    bool CallHandler(void* owner, int32_t signal) const { return handler != nullptr && handler(owner, signal); }

    const char* name;
    State* parent;
    Handler handler;
};

class Hsm
{
public:
    // Building enters no state; the owner calls Start once it is whole.
    Hsm(const char* name, void* owner, Handler topHandler);
    Hsm(const Hsm&) = delete;
    Hsm& operator=(const Hsm&) = delete;

    void Start();
    void Dispatch(int32_t signal);

    // From inside a handler: leaves the states up to the common ancestor and sets the target;
    // the machine enters down to it once the handler returns.
    void Transition(State& target);
    int32_t ExitDepth(const State& target) const;
    void ExitToAncestor(int32_t depth);

    const char* GetName() const { return m_name; }
    State& GetTop() { return m_top; }
    const State* GetCurrentState() const { return m_current; }
    bool IsIn(const State& state) const;

private:
    void EnterDownToTarget();
    void Send(const State& state, int32_t signal) { state.CallHandler(m_owner, signal); }

    const char* m_name;
    void* m_owner;
    State* m_current = nullptr;
    State* m_pending = nullptr;
    State* m_handling = nullptr;
    State m_top;
};
} // namespace HsmNamespace
