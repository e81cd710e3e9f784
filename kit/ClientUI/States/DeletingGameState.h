#pragma once

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
// State 22, under the game program's control: OK back to the hub.
class DeletingGameState : public UIState
{
public:
    static constexpr uint32_t Id = 22;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4021; }
    const char* GetName() const override { return "DeletingGameState"; }
    void BuildPage() override;
};
}  // namespace Ostrel
