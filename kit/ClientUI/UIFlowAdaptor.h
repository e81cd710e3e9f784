#pragma once
// What fills a flow with a set of states: Apply stops the flow (under the kit core lock), lets
// Setup create and register the states (outside the lock, with no current state), then starts it
// (under the lock). The program's adaptor registers the 35 states of the online menus, in the
// order of the state table, and makes the host's own menus (state 0) the first state.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class UIFlow;

class UIFlowAdaptor : public RootObject
{
public:
    virtual ~UIFlowAdaptor() = default;
    virtual void Setup(UIFlow& flow) = 0;
    void Apply(UIFlow& flow);
};

class UIFlowCVAdaptor : public UIFlowAdaptor
{
public:
    // One row of the state table: the state's id, page and class name, in registration order.
    struct StateRow
    {
        uint32_t stateId;
        uint32_t pageId;
        const char* name;
    };
    static constexpr uint32_t StateCount = 35;
    static const StateRow* GetStateTable();

    void Setup(UIFlow& flow) override;
};
}  // namespace Ostrel
