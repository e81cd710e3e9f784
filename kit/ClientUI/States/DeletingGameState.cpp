/*
 * Shows the deletion text and an OK action that returns to the hub; this code itself removes no
 * game data.
 */
#include "kit/ClientUI/States/DeletingGameState.h"

#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void DeletingGameState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::DeleteGame));
    page->AddAction(new UIChangeStateAction(UIActionID::Ok, UIAction::Forward, MultiplayerState::Id));
}
}  // namespace Ostrel
