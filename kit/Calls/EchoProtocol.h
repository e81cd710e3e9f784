#pragma once
// Protocol 100, a custom protocol of the kit's local back end (twkitserver) that exercises every
// path of a remote call. Method 1 Echo (number, text) answers both back; method 2 Sum (list of
// 32-bit numbers) answers their sum. The server answers as its mode says: with the values, with a
// failure code, not at all, or by dropping the caller's connection.

#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
struct EchoProtocol
{
    static constexpr uint8_t ProtocolId = 100;
    enum Method : uint32_t
    {
        Echo = 1,
        Sum = 2
    };
};

class EchoProtocolClient : public ClientProtocol
{
public:
    EchoProtocolClient() { SetProtocolId(EchoProtocol::ProtocolId); }
    // False when the call did not start or the request was not sent (the call has failed then).
    bool CallEcho(ProtocolCallContext* context, uint32_t number, const String& text, uint32_t* outNumber, String* outText);
    bool CallSum(ProtocolCallContext* context, const std::vector<uint32_t>& numbers, uint32_t* outSum);
    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};

class EchoProtocolServer : public ServerProtocol
{
public:
    enum class Answer
    {
        Values,
        Failure,
        Silence,
        Drop
    };

    EchoProtocolServer() { SetProtocolId(EchoProtocol::ProtocolId); }
    void DispatchMethod(Message& request, Message& body, bool& respond) override;
    void SetAnswer(Answer answer, uint32_t failureCode = 0x80030065)
    {
        m_failureCode.store(failureCode);
        m_answer.store(answer);
    }
    Answer GetAnswer() const { return m_answer.load(); }
    uint32_t GetServedCount() const { return m_served.load(); }

private:
    // Set by a test or the server's settings while the worker may serve.
    std::atomic<Answer> m_answer{Answer::Values};
    std::atomic<uint32_t> m_failureCode{0x80030065};
    std::atomic<uint32_t> m_served{0};
};
}  // namespace Ostrel
