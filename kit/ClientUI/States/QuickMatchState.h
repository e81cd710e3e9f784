#pragma once
// State 27: the quick-match form (the Ranked field). Leaving it for the search tells the search
// whether to look for ranked games.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class QuickMatchState : public UIState
{
public:
    static constexpr uint32_t Id = 27;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4026; }
    const char* GetName() const override { return "QuickMatchState"; }
    void BuildPage() override;
    void OnLeave() override;
};
}  // namespace Ostrel
