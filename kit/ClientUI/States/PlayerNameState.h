#pragma once
// State 31: the name of a player to befriend; Next sends the friend request and goes back to the
// friends page (32).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class PlayerNameState : public UIState
{
public:
    static constexpr uint32_t Id = 31;
    static constexpr uint32_t FriendsStateId = 32;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4030; }
    const char* GetName() const override { return "PlayerNameState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t AddFriend();
};
}  // namespace Ostrel
