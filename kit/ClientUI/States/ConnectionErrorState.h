#pragma once
// State 5: the connection went. OK logs a logged-in player out (back to Play Online once the
// logout completes, whatever its outcome) or goes straight to Play Online.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ConnectionErrorState : public UIState
{
public:
    static constexpr uint32_t Id = 5;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4004; }
    const char* GetName() const override { return "ConnectionErrorState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
    uint32_t Ok();
};
}  // namespace Ostrel
