// The ticket check of a secure connect, both sides. The first byte picks: 0 raw bytes as a
// connect request; 1 a valid request with the rest XORed over it (cut to the input's length when
// shorter), so the checks behind the checksums are reached; 2 raw bytes as the answer. A refusal
// answers exactly the refusal and stores nothing; an acceptance holds an opened ticket.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Security/Ticket.h"

namespace
{
void fzAuthCheck(bool condition)
{
    if (!condition)
        abort();
}

// The first key seals the ticket for the server; the second is the session key carried inside it.
const uint8_t kFzServerKey[16] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
const uint8_t kFzSessionKey[16] = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};

// Both ends of a connect and the bytes of one valid request, built once and reused by every input.
struct FzAuthWorld
{
    Ostrel::AuthenticationClient server;
    Ostrel::AuthenticationClient user;
    std::vector<uint8_t> request;

    // The order matters: the server's key must be set before it encrypts the ticket, and the
    // ticket must be encrypted before the request is built around it. The request is copied out
    // because the stream ends with the constructor.
    FzAuthWorld()
    {
        server.SetPrincipalId(2);
        server.GetEncryption().SetKey(Ostrel::Key(kFzServerKey, sizeof(kFzServerKey)));
        user.SetPrincipalId(1000);
        Ostrel::Ticket ticket(1000, 2, Ostrel::Key(kFzSessionKey, sizeof(kFzSessionKey)));
        ticket.Encrypt(server.GetEncryption());
        Ostrel::BitStream stream;
        uint32_t check = 0;
        Ostrel::KerberosAuthentication::BuildConnectionRequest(stream, user, ticket, &check);
        const Ostrel::Buffer* buffer = stream.GetBuffer();
        request.assign(buffer->GetContent(), buffer->GetContent() + buffer->GetLength());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The thread and log settings are made before the world is constructed, since its constructor
    // already uses the kit.
    static FzAuthWorld* s_world = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return new FzAuthWorld();
    }();
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int mode = data[0] % 3;
    if (mode == 1)
    {
        // Works on a copy, so the valid request stays intact for later inputs. A zero byte keeps
        // the request's byte: an all-zero input of at least its length gives the valid request,
        // while 10 bytes give only its first 10, changed. Input beyond the request's length is
        // ignored.
        std::vector<uint8_t> mixed = s_world->request;
        if (bytes.size() < mixed.size())
            mixed.resize(bytes.size());
        for (size_t i = 0; i < bytes.size() && i < mixed.size(); ++i)
            mixed[i] ^= bytes[i];
        bytes = mixed;
    }
    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(bytes.size()));
    if (!bytes.empty())
        buffer->WriteAt(bytes.data(), uint32_t(bytes.size()), -1);
    Ostrel::BitStream stream(buffer);
    // The stream is still read after this, so it has to hold its own reference to the buffer.
    buffer->Release();
    if (mode == 2)
    {
        // Chooses the check as one less than the little-endian word in bytes 4 to 7, so the answer
        // carries check + 1: bytes 6, 0, 0, 0 give 5, and a zero word wraps to 0xFFFFFFFF.
        const uint32_t check = bytes.size() >= 8 ? uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24) - 1u : 0u;
        const bool accepted = Ostrel::KerberosAuthentication::ValidateConnectionResponse(stream, check);
        // Checks one direction only: an accepted answer must have 8 bytes and a first word of at
        // least 4, but such an answer may still be refused.
        fzAuthCheck(!accepted || (bytes.size() >= 8 && bytes[0] + (bytes[1] << 8) + (bytes[2] << 16) + (bytes[3] << 24) >= 4));
        return 0;
    }
    Ostrel::BitStream response;
    // Markers for untouched outputs. The ticket points at the local connection variable, an
    // address no real ticket can have, so a refusal that wrote null would be noticed as well.
    uint32_t connection = 0xDEADBEEF;
    Ostrel::Ticket* ticket = reinterpret_cast<Ostrel::Ticket*>(&connection);
    const bool accepted =
        Ostrel::KerberosAuthentication::ValidateConnectionRequest(stream, response, s_world->server, &connection, &ticket);
    const Ostrel::Buffer* answer = response.GetBuffer();
    // Accepted or not, the answer is 8 bytes: a length word of 4, then a 4-byte value, which must
    // be 0 on refusal.
    fzAuthCheck(answer->GetLength() == 8);
    uint32_t announced = 0;
    uint32_t value = 0;
    memcpy(&announced, answer->GetContent(), 4);
    memcpy(&value, answer->GetContent() + 4, 4);
    fzAuthCheck(announced == 4);
    if (accepted)
    {
        // Must come before the ticket is used, as the marker does not point to a ticket.
        fzAuthCheck(ticket != reinterpret_cast<Ostrel::Ticket*>(&connection) && ticket != nullptr);
        fzAuthCheck(ticket->IsValid() && ticket->GetTargetPrincipalId() == 2);
        // An accepted ticket comes with a reference that the caller must release, or each accepted
        // input would leak one.
        ticket->Release();
    }
    else
    {
        fzAuthCheck(value == 0);
        fzAuthCheck(connection == 0xDEADBEEF && ticket == reinterpret_cast<Ostrel::Ticket*>(&connection));
    }
    return 0;
}
