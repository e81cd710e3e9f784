#pragma once
// State 6: the hub once logged in (needs the login). Its menu leads to every online activity;
// Logout clears the account information and logs out (back to Play Online once the logout
// completes, whatever its outcome), and from then on the hub opens on "Quick Match".

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class MultiplayerState : public UIState
{
public:
    static constexpr uint32_t Id = 6;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4005; }
    const char* GetName() const override { return "MultiplayerState"; }
    void BuildPage() override;
    uint32_t Logout();
};
}  // namespace Ostrel
