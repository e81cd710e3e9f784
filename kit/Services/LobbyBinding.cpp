#include "kit/Services/LobbyBinding.h"

namespace Ostrel
{
LobbyBinding::LobbyBinding() : PseudoSingleton(InstanceLobbyBinding)
{
    SetObject(this);
}

LobbyBinding::~LobbyBinding() = default;

LobbyBinding* LobbyBinding::GetInstance()
{
    InstanceControl* control = InstanceTable::GetInstance(InstanceLobbyBinding, 0);
    if (control == nullptr || control == InstanceTable::InvalidHandle())
        return nullptr;
    return static_cast<LobbyBinding*>(control);
}

Leaderboard* LobbyBinding::GetLeaderboard()
{
    LobbyBinding* binding = GetInstance();
    return binding != nullptr ? &binding->m_leaderboard : nullptr;
}
}  // namespace Ostrel
