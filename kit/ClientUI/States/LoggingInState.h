#pragma once
// State 4: logs the player in with the account information's name and password; success goes to
// the hub, a failure to the error page (the text chosen from the result, Retry and Cancel) or the
// connection error. A login that cannot start shows the generic failure with the same actions at
// once, so the page is never a dead end.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class LoggingInState : public UIState
{
public:
    static constexpr uint32_t Id = 4;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4003; }
    const char* GetName() const override { return "LoggingInState"; }
    bool RequiresLogin() const override { return false; }
    void BuildPage() override;
    void BuildErrorPage(UIPage& page) override;
    // 6016 for an unknown name, 6017 for a wrong password, else 6033.
    static uint32_t LoginErrorTextId(const Result& result);
};
}  // namespace Ostrel
