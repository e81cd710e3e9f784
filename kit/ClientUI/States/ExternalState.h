#pragma once
// State 0: the host's own menus are in charge (the flow's first state). "Play Online" enters the
// online menus; "Quit" keeps the flow here.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ExternalState : public UIState
{
public:
    static constexpr uint32_t Id = 0;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4039; }
    const char* GetName() const override { return "ExternalState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
};
}  // namespace Ostrel
