#pragma once
// State 30: what the local player can do with another player. The relation is fetched from the
// service (and, for a game the player could join or was invited to, the host is probed first);
// until it is known every menu item and Select are disabled. The items: invite into the local
// game, accept or decline the player's game invitation, request, end, accept or deny a friendship,
// join the player's game. A failed request shows its error page with Retry (a new status request)
// and Cancel to the state that opened the page.

#include <vector>

#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/Records/GatheringURLs.h"
#include "kit/Records/PlayerStatus.h"

namespace Ostrel
{
class PlayerActionsState : public UIState
{
public:
    static constexpr uint32_t Id = 30;
    static constexpr uint32_t InviteToGameStateId = 33;
    static constexpr uint32_t JoiningGameStateId = 21;
    static constexpr uint32_t GameDebriefingStateId = 26;
    static constexpr uint32_t ProbeTimeoutMs = 5000;

    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4029; }
    const char* GetName() const override { return "PlayerActionsState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;

    // The player the page is about; the return state becomes the flow's current state.
    void SetPlayer(const String& name, uint32_t principalId);

    // Whether the item may run now (loaded, no call, its own condition).
    bool IsItemEnabled(uint32_t item);
    uint32_t OnStatusReceived();
    uint32_t OnHostURLs();
    uint32_t OnProbeDone();
    uint32_t RunSelectedItem();
    uint32_t InviteToGame();

    PlayerStatus& GetStatus() { return m_status; }
    GatheringURLs& GetHostURLs() { return m_hostURLs; }
    const String& GetPlayerName() const { return m_name; }
    uint32_t GetPlayerId() const { return m_playerId; }
    uint32_t GetReturnState() const { return m_returnState; }
    bool IsLoaded() const { return m_loaded; }

private:
    class ItemStatus;
    void ShowPlayer();
    void FetchStatus();
    bool NeedsHostProbe() const;
    bool HasActiveGame() const;
    bool ItemCondition(uint32_t item) const;
    int32_t SelectStatus();
    // Starts the item's request; false when it could not start.
    bool StartItemRequest(uint32_t item);

    String m_name{""};
    uint32_t m_playerId = 0;
    uint32_t m_currentGathering = 0;
    uint32_t m_returnState = UINoTransition;
    bool m_loaded = false;
    bool m_joining = false;
    bool m_done = false;
    PlayerStatus m_status;
    GatheringURLs m_hostURLs;
    ProbeResultList m_probes;
    HostProbe m_probe;
};
}  // namespace Ostrel
