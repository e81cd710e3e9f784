#include "kit/Transport/TicketManager.h"

#include "kit/Core/Buffer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Services/AuthenticationClient.h"
#include "kit/Transport/Ticket.h"

namespace Ostrel
{
TicketManager::~TicketManager()
{
    for (auto& entry : m_tickets)
        entry.second->Release();
    m_tickets.clear();
}

Ticket* TicketManager::FindTicket(uint32_t target) const
{
    const auto found = m_tickets.find(target);
    return found != m_tickets.end() ? found->second : nullptr;
}

void TicketManager::StoreTicket(uint32_t target, Ticket* ticket)
{
    if (ticket == nullptr)
    {
        const auto found = m_tickets.find(target);
        if (found != m_tickets.end())
        {
            found->second->Release();
            m_tickets.erase(found);
        }
        return;
    }
    Ticket*& slot = m_tickets[target];
    if (slot == ticket)
        return;
    if (slot != nullptr)
        slot->Release();
    slot = ticket;
}

Ticket* TicketManager::AcceptTicketResponse(const Buffer& sealedResponse, uint32_t source, uint32_t requestedTarget)
{
    if (m_client == nullptr)
        return nullptr;
    Buffer plain(sealedResponse.GetLength());
    TicketResponse response;
    const bool opened = m_client->GetEncryption().Decrypt(sealedResponse, plain) && response.Read(plain);
    plain.Wipe();
    if (!opened || response.target != requestedTarget)
        return nullptr;
    Ticket* ticket = new ("Ticket", 0) Ticket(response.blob, source, response.target, response.sessionKey);
    response.blob.Wipe();
    response.sessionKey.Clear();
    if (ticket == nullptr)
        return nullptr;
    StoreTicket(response.target, ticket);
    ticket->AddRef();
    return ticket;
}

void TicketManager::ReleaseTicket(Ticket* ticket)
{
    if (ticket == nullptr)
        return;
    const auto found = m_tickets.find(ticket->GetTargetPrincipalId());
    const bool mapped = found != m_tickets.end() && found->second == ticket;
    if (mapped && ticket->GetRefCount() == 2)
    {
        // The user's reference and then the map's: the ticket goes.
        m_tickets.erase(found);
        ticket->Release();
    }
    ticket->Release();
}
}  // namespace Ostrel
