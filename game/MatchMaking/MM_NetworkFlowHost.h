#pragma once
// What the matchmaking pages and dialogs ask of the network front end that made them; the
// network flow node implements it.

class mmNetworkFlowHost
{
public:
    virtual ~mmNetworkFlowHost() = default;
    // The network UI and its screens are up (errors are then the UI's to show).
    virtual bool IsNetworkUIActive() const = 0;
    // Walks the online services back to their starting page.
    virtual void ShutdownOnline() = 0;
    // The online services are being walked back (no new search then).
    virtual bool IsShuttingDownOnline() const = 0;
    // The LAN node leaves for the front end when it starts next.
    virtual void SetLeaveOnLANStart(bool leave) = 0;
    // The lobby's game plays: into the network game's mission.
    virtual void StartNetworkGame() = 0;
    // Leaves the network front end ("ExitNetworkFrontEnd" posted to the flow node).
    virtual void ExitNetworkFrontEnd() {}
    // A screen's focus object is shown (none between a game's end and the next screen).
    virtual bool HasScreenFocusObject() const { return true; }
};
