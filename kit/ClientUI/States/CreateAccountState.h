#pragma once
// State 12: the account creation form. Entered from Play Online it logs in as the guest first and
// shows the form once that login is done. Create checks the name (not blank) and that both
// passwords match before any call, then copies the form into the account information and moves
// to the creation (13); Back clears the information and logs the guest out.

#include "kit/ClientUI/States/AccountForm.h"

namespace Ostrel
{
class CreateAccountState : public GuestAccountState
{
public:
    static constexpr uint32_t Id = 12;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4011; }
    const char* GetName() const override { return "CreateAccountState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    void OnLeave() override;
    uint32_t ShowForm() override;
    uint32_t Create();
    uint32_t Back();

private:
    // The form page again with a message, Retry and Back.
    uint32_t Refuse(uint32_t textId);
};
}  // namespace Ostrel
