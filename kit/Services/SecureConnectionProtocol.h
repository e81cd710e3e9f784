#pragma once
// Protocol 11, the secure-connection service: method 2 RequestConnectionData (a connection id,
// then a principal id) answers the connection data of that principal: a 32-bit count, then each
// record's station URL text and connection id.

#include <cstdint>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/String.h"

namespace Ostrel
{
struct SecureConnectionProtocol
{
    static constexpr uint8_t ProtocolId = 11;
    enum Method : uint32_t
    {
        RequestConnectionData = 2
    };
};

struct ConnectionData
{
    String stationUrl;
    uint32_t connectionId = 0;
};
typedef std::vector<ConnectionData, KitAllocator<ConnectionData>> ConnectionDataList;

class SecureConnectionProtocolClient : public ClientProtocol
{
public:
    SecureConnectionProtocolClient() { SetProtocolId(SecureConnectionProtocol::ProtocolId); }
    // False when the call did not start or the request was not sent (the call has failed then).
    bool CallRequestConnectionData(ProtocolCallContext* context, uint32_t connectionId, uint32_t principalId,
                                   ConnectionDataList* out);
    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
    // The answer's list: false, nothing in `out`, when the count is more than the bytes can hold
    // or a record does not read whole.
    static bool ReadConnectionDataList(Message& response, ConnectionDataList& out);
};

class SecureConnectionProtocolServer : public ServerProtocol
{
public:
    SecureConnectionProtocolServer() { SetProtocolId(SecureConnectionProtocol::ProtocolId); }
    void DispatchMethod(Message& request, Message& body, bool& respond) override;
    static bool ReadConnectionDataRequest(Message& request, uint32_t& connectionId, uint32_t& principalId);

protected:
    virtual void AnswerConnectionData(uint32_t connectionId, uint32_t principalId, ConnectionDataList& out) = 0;
};
}  // namespace Ostrel
