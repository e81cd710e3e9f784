#pragma once
// State 16: the account details form: the name shown disabled, both password fields (password
// kind, wiped with the page) holding the current password, the answer field empty (the service
// keeps its stored answer when an update leaves it empty). Update checks the passwords match,
// then saves the form through the account client and goes back to the hub.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class UpdateAccountInfoState : public UIState
{
public:
    static constexpr uint32_t Id = 16;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4015; }
    const char* GetName() const override { return "UpdateAccountInfoState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t Update();
};
}  // namespace Ostrel
