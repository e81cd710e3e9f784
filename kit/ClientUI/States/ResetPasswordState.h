#pragma once
// State 19: the new password of a recovery, in two steps re-entering itself: step 1 shows the
// password field and sends the change, step 2 puts the recovered name and the new password into
// the account information, wipes the kept password and the recovery information, logs the guest
// out and goes on to the login. Cancel logs the guest out and leaves for Play Online at once.

#include "kit/ClientUI/States/AccountForm.h"

namespace Ostrel
{
class ResetPasswordState : public GuestAccountState
{
public:
    static constexpr uint32_t Id = 19;
    ResetPasswordState() = default;
    ~ResetPasswordState() override;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4018; }
    const char* GetName() const override { return "ResetPasswordState"; }
    void BuildPage() override;
    uint32_t ShowForm() override;
    uint32_t SetPassword();
    uint32_t Cancel();
    void SetStep(int32_t step) { m_step = step; }
    int32_t GetStep() const { return m_step; }

private:
    void Finish();
    int32_t m_step = 0;
    String m_newPassword{""};
};
}  // namespace Ostrel
