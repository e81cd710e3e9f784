#pragma once
// The network front end's per-frame worker, made by its start and deleted by its stop: its
// construction brings the network UI manager up and makes the flow pages; each frame it updates
// the network system (outside missions), acts on the game state's network exit code, updates the
// network UI and the error dialog, hands page changes to the network flow node and holds the
// frame rate while nothing else does.

#include <cstdint>

#include "Metagame/ME_FocusObject.h"

class meNetworkFlowNode;

class meNetworkUpdateFocusObject : public meFocusObject
{
public:
    // The network UI's database path of the LAN pages.
    static constexpr const char* kLanPath = "/global/ui/network/lan";

    explicit meNetworkUpdateFocusObject(meNetworkFlowNode* node);
    ~meNetworkUpdateFocusObject() override;
    meNetworkUpdateFocusObject(const meNetworkUpdateFocusObject&) = delete;
    meNetworkUpdateFocusObject& operator=(const meNetworkUpdateFocusObject&) = delete;

    void Update() override;

    static meNetworkUpdateFocusObject* GetInstance() { return s_instance; }
    int32_t GetLastSeenPage() const { return m_lastSeenPage; }
    // What the last frame's limiter slept (milliseconds), 0 when it did not run.
    uint32_t GetLimiterSleep() const { return m_limiterSleep; }

private:
    static meNetworkUpdateFocusObject* s_instance;
    meNetworkFlowNode* m_node;
    int32_t m_lastSeenPage;
    double m_frameTimer;
    uint32_t m_limiterSleep = 0;
};
