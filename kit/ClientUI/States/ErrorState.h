#pragma once
// State 37: shows the error page the failing state made (it makes no page of its own).

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class ErrorState : public UIState
{
public:
    static constexpr uint32_t Id = ErrorStateId;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return ErrorPageId; }
    const char* GetName() const override { return "ErrorState"; }
    bool RequiresLogin() const override { return false; }
    bool CreatesPage() const override { return false; }
    void BuildPage() override {}
};
}  // namespace Ostrel
