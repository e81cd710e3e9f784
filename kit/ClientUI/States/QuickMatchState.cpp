#include "kit/ClientUI/States/QuickMatchState.h"

#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void QuickMatchState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddFieldFromPrototype(UIFieldID::Ranked);
    SetFixedFocus(UIFieldID::Ranked);
    page->AddAction(new UIChangeStateAction(UIActionID::Next, UIAction::Forward, SearchingGamesState::Id));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}

void QuickMatchState::OnLeave()
{
    UIState* next = Flow()->GetNextState();
    UIPage* page = CurrentPage();
    if (next == nullptr || next->GetId() != SearchingGamesState::Id || page == nullptr)
        return;
    const UIField* ranked = page->FindField(UIFieldID::Ranked);
    if (auto* search = dynamic_cast<SearchingGamesState*>(next))
        search->SetQuickMatchRanked(ranked != nullptr ? ranked->GetIntValue() : 0);
}
}  // namespace Ostrel
