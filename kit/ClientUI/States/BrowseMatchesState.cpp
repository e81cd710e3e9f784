#include "kit/ClientUI/States/BrowseMatchesState.h"

#include "kit/ClientUI/States/BrowseMatchesResultState.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void BrowseMatchesState::BuildPage()
{
    UIPage* page = CurrentPage();
    SetFixedFocus(UIFieldID::Ranked);
    BrowseMatchForm form(*page);
    const UIState* previous = Flow()->GetPreviousState();
    if (previous != nullptr && previous->GetId() == BrowseMatchesResultState::Id)
    {
        CVGameSearchDescription search(&m_search);
        form.WriteSearchFields(&search);
    }
    else
        form.AddSearchFields();
    page->AddAction(new UIAction(new UICallback<BrowseMatchesState>(this, &BrowseMatchesState::Browse),
                                 UIActionID::Browse, UIAction::Forward, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}

uint32_t BrowseMatchesState::Browse()
{
    return BrowseMatchesResultState::Id;
}

void BrowseMatchesState::OnLeave()
{
    UIState* next = Flow()->GetNextState();
    UIPage* page = CurrentPage();
    if (next == nullptr || next->GetId() != BrowseMatchesResultState::Id || page == nullptr)
        return;
    if (auto* results = dynamic_cast<BrowseMatchesResultState*>(next))
        results->SetSearch();
    BrowseMatchForm form(*page);
    CVGameSearchDescription search(&m_search);
    form.ReadSearchFields(search);
}
}  // namespace Ostrel
