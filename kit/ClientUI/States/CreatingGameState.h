#pragma once
// State 20, under the game program's control: Success completes the creation with the service
// (the lobby on success, the deletion page when it fails or answers gathering id 0); Back (the
// game failed) drops the game data and shows "Error: Failed to create game" with Cancel to the hub.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class CreatingGameState : public UIState
{
public:
    static constexpr uint32_t Id = 20;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4019; }
    const char* GetName() const override { return "CreatingGameState"; }
    void BuildPage() override;
    uint32_t FinishCreation();
    // The lobby, or the deletion page when the answer carries no gathering id.
    uint32_t CreationCompleted();
    uint32_t CreationFailed();
};
}  // namespace Ostrel
