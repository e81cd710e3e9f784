#include "kit/ClientUI/UIFlowAdaptor.h"

#include <cstring>

#include "kit/ClientUI/States/BrowseMatchesResultState.h"
#include "kit/ClientUI/States/BrowseMatchesState.h"
#include "kit/ClientUI/States/ConfigureNetworkState.h"
#include "kit/ClientUI/States/ConfirmIdentityState.h"
#include "kit/ClientUI/States/ConnectionErrorState.h"
#include "kit/ClientUI/States/CreateAccountState.h"
#include "kit/ClientUI/States/CreateMatchState.h"
#include "kit/ClientUI/States/CreatingAccountState.h"
#include "kit/ClientUI/States/CreatingGameState.h"
#include "kit/ClientUI/States/DeletingGameState.h"
#include "kit/ClientUI/States/ErrorState.h"
#include "kit/ClientUI/States/ExternalState.h"
#include "kit/ClientUI/States/FoundGameState.h"
#include "kit/ClientUI/States/FriendsState.h"
#include "kit/ClientUI/States/GameDebriefingState.h"
#include "kit/ClientUI/States/InvitationsState.h"
#include "kit/ClientUI/States/InviteToGameState.h"
#include "kit/ClientUI/States/InvitedGameState.h"
#include "kit/ClientUI/States/JoiningGameState.h"
#include "kit/ClientUI/States/LoggingInState.h"
#include "kit/ClientUI/States/LoginState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/PlayAgainJoinState.h"
#include "kit/ClientUI/States/PlayOnlineState.h"
#include "kit/ClientUI/States/PlayerActionsState.h"
#include "kit/ClientUI/States/PlayerNameState.h"
#include "kit/ClientUI/States/PlayingState.h"
#include "kit/ClientUI/States/QuickMatchState.h"
#include "kit/ClientUI/States/RecoverPasswordState.h"
#include "kit/ClientUI/States/ResetPasswordState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/States/StatsState.h"
#include "kit/ClientUI/States/UIPendingState.h"
#include "kit/ClientUI/States/UpdateAccountInfoState.h"
#include "kit/ClientUI/States/ValidateSecretAnswerState.h"
#include "kit/ClientUI/States/WaitingForPlayersState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
namespace
{
const UIFlowCVAdaptor::StateRow kStates[UIFlowCVAdaptor::StateCount] = {
    {4, 4003, "LoggingInState"},
    {2, 4001, "ConfigureNetworkState"},
    {1, 4000, "PlayOnlineState"},
    {6, 4005, "MultiplayerState"},
    {27, 4026, "QuickMatchState"},
    {28, 4027, "SearchingGamesState"},
    {29, 4028, "FoundGameState"},
    {3, 4002, "LoginState"},
    {12, 4011, "CreateAccountState"},
    {13, 4012, "CreatingAccountState"},
    {15, 4014, "ConfirmIdentityState"},
    {16, 4015, "UpdateAccountInfoState"},
    {17, 4016, "RecoverPasswordState"},
    {19, 4018, "ResetPasswordState"},
    {18, 4017, "ValidateSecretAnswerState"},
    {9, 4008, "CreateMatchState"},
    {10, 4009, "BrowseMatchesState"},
    {11, 4010, "BrowseMatchesResultState"},
    {7, 4006, "InvitationsState"},
    {8, 4007, "InvitedGameState"},
    {31, 4030, "PlayerNameState"},
    {30, 4029, "PlayerActionsState"},
    {20, 4019, "CreatingGameState"},
    {21, 4020, "JoiningGameState"},
    {22, 4021, "DeletingGameState"},
    {23, 4022, "WaitingForPlayersState"},
    {24, 4024, "PlayingState"},
    {26, 4025, "GameDebriefingState"},
    {25, 4038, "PlayAgainJoinState"},
    {33, 4032, "InviteToGameState"},
    {32, 4031, "FriendsState"},
    {35, 4034, "StatsState"},
    {37, 4040, "ErrorState"},
    {0, 4039, "ExternalState"},
    {5, 4004, "ConnectionErrorState"},
};

UIState* MakeState(const UIFlowCVAdaptor::StateRow& row)
{
    switch (row.stateId)
    {
    case ExternalState::Id: return new ExternalState();
    case PlayOnlineState::Id: return new PlayOnlineState();
    case ConfigureNetworkState::Id: return new ConfigureNetworkState();
    case LoginState::Id: return new LoginState();
    case LoggingInState::Id: return new LoggingInState();
    case ConnectionErrorState::Id: return new ConnectionErrorState();
    case MultiplayerState::Id: return new MultiplayerState();
    case QuickMatchState::Id: return new QuickMatchState();
    case SearchingGamesState::Id: return new SearchingGamesState();
    case FoundGameState::Id: return new FoundGameState();
    case BrowseMatchesState::Id: return new BrowseMatchesState();
    case BrowseMatchesResultState::Id: return new BrowseMatchesResultState();
    case ErrorState::Id: return new ErrorState();
    case CreateAccountState::Id: return new CreateAccountState();
    case CreatingAccountState::Id: return new CreatingAccountState();
    case ConfirmIdentityState::Id: return new ConfirmIdentityState();
    case UpdateAccountInfoState::Id: return new UpdateAccountInfoState();
    case RecoverPasswordState::Id: return new RecoverPasswordState();
    case ValidateSecretAnswerState::Id: return new ValidateSecretAnswerState();
    case ResetPasswordState::Id: return new ResetPasswordState();
    case PlayerNameState::Id: return new PlayerNameState();
    case CreateMatchState::Id: return new CreateMatchState();
    case CreatingGameState::Id: return new CreatingGameState();
    case JoiningGameState::Id: return new JoiningGameState();
    case DeletingGameState::Id: return new DeletingGameState();
    case WaitingForPlayersState::Id: return new WaitingForPlayersState();
    case PlayingState::Id: return new PlayingState();
    case PlayAgainJoinState::Id: return new PlayAgainJoinState();
    case GameDebriefingState::Id: return new GameDebriefingState();
    case PlayerActionsState::Id: return new PlayerActionsState();
    case FriendsState::Id: return new FriendsState();
    case InvitationsState::Id: return new InvitationsState();
    case InvitedGameState::Id: return new InvitedGameState();
    case InviteToGameState::Id: return new InviteToGameState();
    case StatsState::Id: return new StatsState();
    default: return new UIPendingState(row.stateId, row.pageId, row.name, true);
    }
}
}  // namespace

void UIFlowAdaptor::Apply(UIFlow& flow)
{
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.Stop();
    }
    Setup(flow);
    ScopedCS hold(Core::GetCoreLock());
    flow.Start();
}

const UIFlowCVAdaptor::StateRow* UIFlowCVAdaptor::GetStateTable()
{
    return kStates;
}

void UIFlowCVAdaptor::Setup(UIFlow& flow)
{
    for (const StateRow& row : kStates)
        flow.RegisterState(MakeState(row));
    flow.SetInitialState(ExternalState::Id);
}
}  // namespace Ostrel
