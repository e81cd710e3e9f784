#pragma once
// The page logics the network UI's pages carry whichever flow runs: game-side work when a page is
// entered, left, updated or told of an error (the lobby's create, join and end, the error pages'
// errors). One per page id that needs it; the manager's factory table makes them.

#include <cstdint>

#include "NetworkUI/NGUI_Page.h"

class ngLobby;

// Registers the page logics' factories (a later registration of an id replaces the earlier).
void ngUiPageLogic_RegisterFactories(ngUiPageLogicFactoryManager& factories);

// The network system's current lobby; null without one.
ngLobby* ngUiPageLogic_CurrentLobby();
// The current lobby is the online one.
bool ngUiPageLogic_IsOnline();
