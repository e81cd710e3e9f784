#pragma once
// The ticket check of a secure connect. The connecting side sends its ticket for the accepting
// principal and an authenticator (its principal id, its connection id and a check value, sealed
// under the ticket's session key); the accepting side opens the ticket with its own key, opens the
// authenticator with the session key and answers the check value + 1, which proves it holds the
// key the ticket names. A refusal answers 0. All numbers are 32-bit little-endian; the ticket, the
// authenticator and the answer are each a 32-bit length and that many bytes.

#include <cstdint>

namespace Ostrel
{
class AuthenticationClient;
class BitStream;
class Ticket;

class KerberosAuthentication
{
public:
    static constexpr uint32_t AuthenticatorPlainLength = 12;

    // Writes the request; the check value chosen goes to *checkValue (kept for the answer).
    // False when the system's random source or the session key fails (nothing usable written).
    static bool BuildConnectionRequest(BitStream& request, AuthenticationClient& client, Ticket& ticket,
                                       uint32_t* checkValue);
    // On true: the authenticator's connection id, the opened ticket (one reference for the caller)
    // and the accepting answer. On false: outputs untouched, the refusal answer written.
    static bool ValidateConnectionRequest(BitStream& request, BitStream& response, AuthenticationClient& client,
                                          uint32_t* connectionId, Ticket** ticket);
    // The caller rewinds the response first. True when its first number is checkValue + 1.
    static bool ValidateConnectionResponse(BitStream& response, uint32_t checkValue);
    // From the system's random source, in 0 to 0xFFFFFFFE (so an accepted answer is never 0);
    // false when the source fails.
    static bool DrawCheckValue(uint32_t& value);

private:
    static void WriteAnswer(BitStream& response, uint32_t value);
};
}  // namespace Ostrel
