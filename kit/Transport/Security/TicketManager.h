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
class CallContext;
class Data;
class Result;
class String;
class Ticket;
struct LoginConnectionData;
template <class T, class Key>
class AnyObjectHolder;
typedef AnyObjectHolder<Data, String> DataHolder;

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

    // A login on the ticket-granting service as a scheduler job: the call context is started
    // (false, nothing queued, when it cannot be) and later completed once. The job asks the
    // service, derives the user's key from the password and the principal id answered, keeps it
    // in the client when it opens the login's ticket, and wipes its copy of the password. The
    // outputs (any may be null) are written only for an answered login and while the caller's
    // context is still registered.
    // A wrong password completes with success, 0x8003006A, and the login result 0x80030065.
    // With extra login data the service is asked with LoginEx (false, nothing started, for an
    // empty holder); the data is copied, the holder need not outlive the call.
    bool Login(CallContext* context, Result* loginResult, const String& userName, const char* password,
               uint32_t* principalId, LoginConnectionData* connection, String* returnMessage,
               const DataHolder* loginData = nullptr);
    // A ticket for the target as a scheduler job: one already held is shared, else the service is
    // asked and its answer opened under the user's key. The job always completes with 0x10001; its
    // state tells a failure. `*out` gets the caller's reference (ReleaseTicket gives it back).
    bool AcquireTicket(CallContext* context, uint32_t source, uint32_t target, Ticket** out);
    AuthenticationClient* GetClient() const { return m_client; }

private:
    std::map<uint32_t, Ticket*> m_tickets;
    AuthenticationClient* m_client;
};
}  // namespace Ostrel
