#include "kit/ClientUI/States/UIPendingState.h"

#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/Core/Text/UIElement.h"

namespace Ostrel
{
void UIPendingState::BuildPage()
{
    CurrentPage()->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward,
                                                     m_requiresLogin ? MultiplayerState::Id : PlayOnlineState::Id));
}
}  // namespace Ostrel
