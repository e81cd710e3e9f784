#pragma once
// State 28, least form: the quick match's search page with the way back; it keeps whether the
// search is for ranked games (the Ranked field's value 1). The search itself is not built.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class SearchingGamesState : public UIState
{
public:
    static constexpr uint32_t Id = 28;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4027; }
    const char* GetName() const override { return "SearchingGamesState"; }
    void BuildPage() override;
    // Ranked exactly when the value is 1.
    void SetRanked(int32_t value) { m_ranked = value == 1; }
    bool IsRanked() const { return m_ranked; }

private:
    bool m_ranked = false;
};
}  // namespace Ostrel
