/*
 * Builds and checks the messages by which the two sides of a secure connect prove themselves. The
 * connecting side calls BuildConnectionRequest, keeps the check value and later hands it to
 * ValidateConnectionResponse; the accepting side runs ValidateConnectionRequest, which writes an
 * answer whether it accepts or refuses. The order in which the ticket, the principal id, the
 * connection id and the check value are written has to match the order in which they are read.
 */
#include "kit/Transport/Security/KerberosAuthentication.h"

#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Security/Ticket.h"

namespace Ostrel
{
bool KerberosAuthentication::DrawCheckValue(uint32_t& value)
{
    // Redrawn on the one value out of range, so the draw stays uniform.
    for (int tries = 0; tries < 8; ++tries)
    {
        uint32_t drawn = 0;
        if (!Posix::GetRandomBytes(&drawn, sizeof(drawn)))
            return false;
        // This value is left out because adding 1 would wrap it to 0, the number a refusal
        // carries.
        if (drawn != 0xFFFFFFFFu)
        {
            value = drawn;
            return true;
        }
    }
    return false;
}

bool KerberosAuthentication::BuildConnectionRequest(BitStream& request, AuthenticationClient& client, Ticket& ticket,
                                                    uint32_t* checkValue)
{
    uint32_t check = 0;
    // Drawn before anything is written, so a failing random source leaves the request untouched.
    if (!DrawCheckValue(check))
        return false;
    if (!request.WriteBuffer(ticket.GetData()))
        return false;
    if (checkValue != nullptr)
        *checkValue = check;
    const Credentials* credentials = client.GetCredentials();
    Buffer plain(AuthenticatorPlainLength);
    {
        BitStream authenticator(&plain);
        authenticator.Write(client.GetPrincipalId());
        authenticator.Write(credentials != nullptr ? credentials->GetConnectionId() : 0u);
        authenticator.Write(check);
    }
    Buffer sealed(AuthenticatorPlainLength + KerberosEncryption::ChecksumLength);
    const bool ok = KerberosEncryption::Encrypt(plain, sealed, ticket.GetSessionKey()) && request.WriteBuffer(sealed);
    // Wiped whether or not the sealing worked, since it holds the check value in clear.
    plain.Wipe();
    return ok;
}

void KerberosAuthentication::WriteAnswer(BitStream& response, uint32_t value)
{
    // For the value 42 the response gets a length of 4 and then the number, 8 bytes in all: 04 00
    // 00 00 2A 00 00 00.
    Buffer answer(4);
    {
        BitStream number(&answer);
        number.Write(value);
    }
    response.WriteBuffer(answer);
}

bool KerberosAuthentication::ValidateConnectionRequest(BitStream& request, BitStream& response,
                                                       AuthenticationClient& client, uint32_t* connectionId,
                                                       Ticket** ticketOut)
{
    Buffer blob;
    if (!request.ReadBuffer(blob))
    {
        WriteAnswer(response, 0);
        return false;
    }
    Ticket* ticket = new ("Ticket", 0) Ticket(blob, client.GetPrincipalId());
    if (ticket == nullptr)
    {
        WriteAnswer(response, 0);
        return false;
    }
    ticket->Decrypt(client.GetEncryption());
    Buffer sealed;
    Buffer plain(AuthenticatorPlainLength);
    // Each test relies on the one before it: the session key is used only from a ticket that
    // opened, and the length is looked at only after the decryption succeeded.
    bool ok = ticket->IsValid() && request.ReadBuffer(sealed) &&
              KerberosEncryption::Decrypt(sealed, plain, ticket->GetSessionKey()) &&
              plain.GetLength() >= AuthenticatorPlainLength;
    uint32_t principal = 0;
    uint32_t connection = 0;
    uint32_t check = 0;
    if (ok)
    {
        BitStream authenticator(&plain);
        ok = authenticator.Read(principal) && authenticator.Read(connection) && authenticator.Read(check);
    }
    plain.Wipe();
    if (!ok)
    {
        ticket->Release();
        WriteAnswer(response, 0);
        return false;
    }
    WriteAnswer(response, check + 1u);
    if (connectionId != nullptr)
        *connectionId = connection;
    if (ticketOut != nullptr)
        *ticketOut = ticket;
    else
        ticket->Release();
    return true;
}

bool KerberosAuthentication::ValidateConnectionResponse(BitStream& response, uint32_t checkValue)
{
    BitStream answer;
    uint32_t value = 0;
    // A check value of 41 accepts only 42. A refusal's 0 does not match, as a drawn value plus 1
    // is at least 1.
    return response.ReadBitStream(answer) && answer.Read(value) && value == checkValue + 1u;
}
}  // namespace Ostrel
