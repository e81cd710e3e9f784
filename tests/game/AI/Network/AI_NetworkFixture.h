#pragma once
// A network match of plain entities on a small peer mesh whose transport peers never connected
// (nothing leaves the process): the entity manager's mission, the network system with this
// machine as the host (node 0; clients 1 and 2 on connections 1 and 2) or as client node 2 (the
// host on connection 0, client 1 on connection 1), a network player per node (player n on node
// n), the game-event queue and the network controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI_EntityManagerTestSupport.h"
#include "FZ_PeerMesh.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Trace.h"
#include "TW_TestSupport.h"

class aiNetworkFixture : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        m_logging = std::make_unique<twScopedEnvironment>(std::vector<std::string>{"test"});
        meGameState::GetInstance()->SetNetworkGame(true);
        meGameState::GetInstance()->SetLoading(false);
        aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();
        aiNetwork_ResetRoundState();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        if (evEventManager::GetInstance() == nullptr)
        {
            evEventManager::CreateInstance();
            m_ownsEvents = true;
        }
    }
    void TearDown() override
    {
        aiNetworkController::DestroyInstance();
        m_mesh.reset();
        aiNetwork_SetHost(false);
        aiNetwork_ResetRoundState();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        meGameState::GetInstance()->SetNetworkGame(false);
        meGameState::GetInstance()->SetLoading(false);
        if (m_ownsEvents)
            evEventManager::DestroyInstance();
        m_logging.reset();
        EntityManagerTest::TearDown();
    }

    // The mesh, its three network players and the controller (made after them, as the network
    // front end makes it).
    void Mesh(bool host)
    {
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->Build(host);
        aiNetwork_SetHost(host);
        m_mesh->AddPlayers(host);
        aiNetworkController::CreateInstance();
    }

    aiNetworkController& Controller() { return *aiNetworkController::GetInstance(); }

    // Slot s (the player of node s) flies the entity and owns it and the others given.
    void Slot(uint32_t slot, int32_t entity, std::vector<int32_t> alsoOwned = {})
    {
        aiNetworkPlayerSlot& record = *Controller().GetSlot(slot);
        record.active = true;
        record.playerEntity = entity;
        record.ownedEntities.assign(1, entity);
        record.ownedEntities.insert(record.ownedEntities.end(), alsoOwned.begin(), alsoOwned.end());
    }

    // The trace lines since the capture began.
    std::vector<std::string> TraceLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_capture.Take())
            if (line.find("<net>") != std::string::npos)
                lines.push_back(line.substr(line.find(": ") + 2));
        return lines;
    }
    bool Traced(const std::string& text)
    {
        for (const std::string& line : TraceLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<twScopedEnvironment> m_logging;
    std::unique_ptr<fzPeerMesh> m_mesh;
    twLogCapture m_capture;
    bool m_ownsEvents = false;
};
