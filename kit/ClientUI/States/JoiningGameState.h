#pragma once
// State 21, under the game program's control: Success completes the join (on to the lobby);
// Error leaves the game with the service and shows "Error: Failed to join game session".

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class JoiningGameState : public UIState
{
public:
    static constexpr uint32_t Id = 21;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4020; }
    const char* GetName() const override { return "JoiningGameState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t FinishJoin();
    uint32_t AbortJoin();
};
}  // namespace Ostrel
