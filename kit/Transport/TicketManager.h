#pragma once
// The authentication client's tickets by target principal. The map holds one reference of each
// ticket and every user one more; the last user's release removes the entry and destroys the
// ticket, so a ticket is shared only between users that overlap in time. No lock of its own:
// callers hold the kit's core lock.

#include <cstdint>
#include <map>

namespace Ostrel
{
class AuthenticationClient;
class Buffer;
class Ticket;

class TicketManager
{
public:
    explicit TicketManager(AuthenticationClient* client = nullptr) : m_client(client) {}
    ~TicketManager();
    TicketManager(const TicketManager&) = delete;
    TicketManager& operator=(const TicketManager&) = delete;

    // Without a new reference.
    Ticket* FindTicket(uint32_t target) const;
    // Takes the caller's reference for the map; a previous ticket of the target loses the map's.
    void StoreTicket(uint32_t target, Ticket* ticket);
    // Returns a user's reference; with only the map's left, the entry goes and the ticket with it.
    void ReleaseTicket(Ticket* ticket);
    // The ticket-granting answer (sealed under the user's key, the client's encryption): a new
    // ticket stored under its target, with one reference for the caller on top of the map's. Null,
    // nothing stored, when the answer does not open, is too short, or names another target than
    // the one asked for.
    Ticket* AcceptTicketResponse(const Buffer& sealedResponse, uint32_t source, uint32_t requestedTarget);
    size_t GetTicketCount() const { return m_tickets.size(); }
    AuthenticationClient* GetClient() const { return m_client; }

private:
    std::map<uint32_t, Ticket*> m_tickets;
    AuthenticationClient* m_client;
};
}  // namespace Ostrel
