#pragma once
// State 10: the browse form (Ranked, Game Mode and each custom attribute, each with "Any"). Browse
// hands the form to the results state; coming back from there shows the ranked and attribute
// choices last made (Game Mode shows "Any" again), from anywhere else every field is on "Any".

#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Records/EmbrinGameSearch.h"

namespace Ostrel
{
class BrowseMatchesState : public UIState
{
public:
    static constexpr uint32_t Id = 10;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4009; }
    const char* GetName() const override { return "BrowseMatchesState"; }
    void BuildPage() override;
    void OnLeave() override;
    const EmbrinGameSearch& GetSearch() const { return m_search; }

private:
    uint32_t Browse();
    EmbrinGameSearch m_search;
};
}  // namespace Ostrel
