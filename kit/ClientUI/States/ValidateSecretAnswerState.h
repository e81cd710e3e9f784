#pragma once
// State 18: shows the account's secret question (as a parameter of a "%s" text, never as a
// format) and sends the typed answer; an accepted answer leads to the new password (19), a wrong
// one to "Invalid answer" with OK back here.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ValidateSecretAnswerState : public UIState
{
public:
    static constexpr uint32_t Id = 18;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4017; }
    const char* GetName() const override { return "ValidateSecretAnswerState"; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    void OnLeave() override;
    uint32_t Answer();
};
}  // namespace Ostrel
