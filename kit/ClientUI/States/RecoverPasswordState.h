#pragma once
// State 17: the first page of a password recovery, name and e-mail. Entered from the login page
// it logs in as the guest first. Next asks the service for the account's secret question (on to
// 18); an unknown name or e-mail keeps this state with its message. Back clears the recovery
// information and logs the guest out.

#include "kit/ClientUI/States/AccountForm.h"

namespace Ostrel
{
class RecoverPasswordState : public GuestAccountState
{
public:
    static constexpr uint32_t Id = 17;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4016; }
    const char* GetName() const override { return "RecoverPasswordState"; }
    void BuildPage() override;
    uint32_t ShowForm() override;
    uint32_t Ask();
    uint32_t NotFound();
    uint32_t Back();
};
}  // namespace Ostrel
