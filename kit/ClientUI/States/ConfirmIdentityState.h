#pragma once
// State 15: asks for the account's password before its details may be edited; the right password
// loads the account's details and moves to the update form (16).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ConfirmIdentityState : public UIState
{
public:
    static constexpr uint32_t Id = 15;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4014; }
    const char* GetName() const override { return "ConfirmIdentityState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    uint32_t Confirm();
};
}  // namespace Ostrel
