#pragma once
// Protocol 10, the ticket-granting service: method 1 Login (user name) answers the login result,
// the principal id, the ticket buffer sealed under the user's key, the secure connection's data
// (the secure URL, the special protocols and the special URL) and a return message; method 2
// LoginEx is the same with a data record of extra login data (a data holder) after the name;
// method 3 RequestTicket (source and target principal ids) answers a result and the ticket answer
// sealed under the source's key; method 4 GetPrincipalId (a name) answers its principal id,
// method 5 GetPrincipalName (a principal id) its name.
// The password never travels: only the user's key opens what the service answers.

#include <cstdint>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/AnyObjectHolder.h"

namespace Ostrel
{
struct TicketGrantingProtocol
{
    static constexpr uint8_t ProtocolId = 10;
    enum Method : uint32_t
    {
        Login = 1,
        LoginEx = 2,
        RequestTicket = 3,
        GetPrincipalId = 4,
        GetPrincipalName = 5
    };
    // The secure server's principal.
    static constexpr uint32_t SecureServerPrincipal = 2;
};

// What a login answers besides its result: where the secure server listens (empty: the client
// builds it), the protocols a special server serves and that server (empty: none). On the wire the
// secure URL text, a 32-bit count and the 8-bit protocol ids, the special URL text.
struct LoginConnectionData
{
    String secureUrl;
    std::vector<uint8_t> specialProtocols;
    String specialUrl;

    bool operator==(const LoginConnectionData& other) const
    {
        return secureUrl == other.secureUrl && specialProtocols == other.specialProtocols &&
               specialUrl == other.specialUrl;
    }
    void Write(ByteStream& stream) const;
    // False, nothing changed, when it does not read whole.
    bool Read(ByteStream& stream);
};

class TicketGrantingProtocolClient : public ClientProtocol
{
public:
    TicketGrantingProtocolClient() { SetProtocolId(TicketGrantingProtocol::ProtocolId); }
    // False when the call did not start or the request was not sent (the call has failed then).
    bool CallLogin(ProtocolCallContext* context, const String& userName, Result* loginResult, uint32_t* principalId,
                   Buffer* ticket, LoginConnectionData* connection, String* returnMessage);
    // LoginEx with the holder's record; false, nothing started, for an empty holder.
    bool CallLoginEx(ProtocolCallContext* context, const String& userName, const DataHolder& loginData, Result* loginResult,
                     uint32_t* principalId, Buffer* ticket, LoginConnectionData* connection, String* returnMessage);
    // The same with the holder already in its wire form (EncodeLoginData); false, nothing
    // started, for empty bytes.
    bool CallLoginEx(ProtocolCallContext* context, const String& userName, const Buffer& encodedLoginData,
                     Result* loginResult, uint32_t* principalId, Buffer* ticket, LoginConnectionData* connection,
                     String* returnMessage);
    // The holder's wire form; false for an empty holder or one that does not write.
    static bool EncodeLoginData(const DataHolder& loginData, Buffer& out);
    bool CallRequestTicket(ProtocolCallContext* context, uint32_t source, uint32_t target, Result* result,
                           Buffer* ticketResponse);
    bool CallGetPrincipalId(ProtocolCallContext* context, const String& name, uint32_t* principalId);
    bool CallGetPrincipalName(ProtocolCallContext* context, uint32_t principalId, String* name);
    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};

// The service side: a host answers through the two hooks.
class TicketGrantingProtocolServer : public ServerProtocol
{
public:
    struct LoginAnswer
    {
        Result result;
        uint32_t principalId = 0;
        Buffer ticket;
        LoginConnectionData connection;
        String message;
        // False: the login is left unanswered.
        bool respond = true;
    };

    TicketGrantingProtocolServer() { SetProtocolId(TicketGrantingProtocol::ProtocolId); }
    void DispatchMethod(Message& request, Message& body, bool& respond) override;

    // The request readers: false for a request that does not read whole.
    static bool ReadLoginRequest(Message& request, String& userName);
    // The name and the extra data's record: false for a request that does not read whole or a
    // record the data adapter cannot make.
    static bool ReadLoginExRequest(Message& request, String& userName, DataHolder& loginData);
    static bool ReadTicketRequest(Message& request, uint32_t& source, uint32_t& target);
    static bool ReadPrincipalIdRequest(Message& request, String& name);
    static bool ReadPrincipalNameRequest(Message& request, uint32_t& principalId);

private:
    static void WriteLoginAnswer(Message& body, uint32_t method, LoginAnswer& answer);

protected:
    virtual void AnswerLogin(const String& userName, LoginAnswer& answer) = 0;
    // LoginEx: by default the login of the name, the extra data unused.
    virtual void AnswerLoginEx(const String& userName, const DataHolder& loginData, LoginAnswer& answer)
    {
        (void)loginData;
        AnswerLogin(userName, answer);
    }
    virtual void AnswerTicket(uint32_t source, uint32_t target, Result& result, Buffer& ticketResponse) = 0;
    // False: the method is not served (answered as an unknown method).
    virtual bool AnswerPrincipalId(const String&, uint32_t&) { return false; }
    virtual bool AnswerPrincipalName(uint32_t, String&) { return false; }
};
}  // namespace Ostrel
