#pragma once
// The status of an element that waits for its state's call: 1 while the state (not owned) has a
// call in progress, else 0.

#include "kit/ClientUI/Foundation/UIStatusCallback.h"

namespace Ostrel
{
class UIState;

class UIStatusCallInProgress : public UIStatusCallbackBase
{
public:
    explicit UIStatusCallInProgress(UIState* state) : m_state(state) {}
    UIStatusCallbackBase* Clone() const override { return new UIStatusCallInProgress(m_state); }
    int32_t GetStatus() override;

private:
    UIState* m_state;
};
}  // namespace Ostrel
