#pragma once
// State 3: the login page. Coming back from a failed login (the error state) it keeps the name
// typed before and focuses the password. Login copies name and password into the account
// information; Back clears it. The password field is wiped when it goes (Back, the page deleted).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class LoginState : public UIState
{
public:
    static constexpr uint32_t Id = 3;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4002; }
    const char* GetName() const override { return "LoginState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
    uint32_t Login();
    uint32_t Back();
};
}  // namespace Ostrel
