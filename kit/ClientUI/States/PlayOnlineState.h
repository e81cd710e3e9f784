#pragma once
// State 1: the play-online menu (log in, create an account, configure the network) and the way
// back to the host's menus.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class PlayOnlineState : public UIState
{
public:
    static constexpr uint32_t Id = 1;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4000; }
    const char* GetName() const override { return "PlayOnlineState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
};
}  // namespace Ostrel
