/*
 * Offers the way into the online menus and a Quit whose callback yields UINoTransition, so
 * choosing it changes no state.
 */
#include "kit/ClientUI/States/ExternalState.h"

#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void ExternalState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddAction(new UIChangeStateAction(UIActionID::PlayOnline, UIAction::Forward, PlayOnlineState::Id));
    page->AddAction(new UIAction(new ChangeStateCallback(UINoTransition), UIActionID::Quit, UIAction::Backward, nullptr));
}
}  // namespace Ostrel
