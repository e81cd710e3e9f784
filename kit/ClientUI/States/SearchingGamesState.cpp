#include "kit/ClientUI/States/SearchingGamesState.h"

#include "kit/ClientUI/States/QuickMatchState.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void SearchingGamesState::BuildPage()
{
    CurrentPage()->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, QuickMatchState::Id));
}
}  // namespace Ostrel
