#pragma once
// A network game's lobby for tests of one process: a network system (made here when none
// exists, never started) whose active lobby is a plain lobby with the game properties the test
// sets. Each change clears the network game variables' latches, as a lobby update does.

#include <memory>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkGameVariables.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"

class twMatchLobby
{
public:
    twMatchLobby()
    {
        if (!ngMarshallingRegistrar::IsInitialised())
            ngMarshallingRegistrar::Initialise();
        if (ngSystem::GetInstance() == nullptr)
            m_system = std::make_unique<ngSystem>();
        m_previous = ngSystem::GetInstance()->GetActiveLobby();
        m_lobby = std::make_unique<ngLobbyStandIn>("twMatchLobby");
        ngSystem::GetInstance()->SetActiveLobby(m_lobby.get());
        aiNetwork_ResetGameVariables();
    }
    ~twMatchLobby()
    {
        ngSystem::GetInstance()->SetActiveLobby(m_previous);
        m_lobby.reset();
        m_system.reset();
        aiNetwork_ResetGameVariables();
    }
    twMatchLobby(const twMatchLobby&) = delete;
    twMatchLobby& operator=(const twMatchLobby&) = delete;

    // Adds the integer game property when the details lack it.
    void Set(const char* name, int32_t value)
    {
        ngPropertySet& values = m_lobby->GetGameDetails().m_values;
        ngPropertyValue* property = values.FindValue(name);
        if (property == nullptr)
        {
            m_definitions.push_back(std::make_unique<ngPropertyDefinition>(name, ngPropertyKind_Integer));
            auto* fresh = new ngPropertyIntValue();
            fresh->SetDefinition(m_definitions.back().get());
            values.AddValue(fresh);
            property = fresh;
        }
        property->SetFromInt(value);
        aiNetwork_ResetGameVariables();
    }
    ngLobbyStandIn& Lobby() { return *m_lobby; }

private:
    std::unique_ptr<ngSystem> m_system;
    std::unique_ptr<ngLobbyStandIn> m_lobby;
    std::vector<std::unique_ptr<ngPropertyDefinition>> m_definitions;
    ngLobby* m_previous = nullptr;
};
