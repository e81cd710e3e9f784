#pragma once
// State 13: creates the account in two steps, re-entering itself: step 1 asks for the account
// (name, password, e-mail of the account information), step 2 logs the guest out and goes on to
// the login with the new account. A refused creation shows its reason (the name taken, or the
// service's text) on this state's page in the error state, Back to the form.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class CreatingAccountState : public UIState
{
public:
    static constexpr uint32_t Id = 13;
    static constexpr uint32_t UsernameAlreadyExists = 0x80030066;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4012; }
    const char* GetName() const override { return "CreatingAccountState"; }
    void BuildPage() override;
    uint32_t CreationFailed();
    void SetStep(int32_t step) { m_step = step; }
    int32_t GetStep() const { return m_step; }

private:
    void AddFailure(UIPage& page);
    int32_t m_step = 0;
};
}  // namespace Ostrel
