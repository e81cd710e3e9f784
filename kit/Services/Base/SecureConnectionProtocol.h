#pragma once
// Protocol 11, the secure-connection service: method 1 Register (the client's local station URLs)
// answers a result, the connection id the service gives the client and the client's public URL as
// the service sees it; method 2 RequestConnectionData (a connection id, then a principal id)
// answers the connection data of that principal: a 32-bit count, then each record's
// station URL text and connection id; method 3 RequestURLs (the same two ids) answers a bool and
// the principal's station URLs; method 4 RegisterWithData is Register with a holder of a data
// record after the URLs, answered like Register.

#include <cstdint>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
struct SecureConnectionProtocol
{
    static constexpr uint8_t ProtocolId = 11;
    enum Method : uint32_t
    {
        Register = 1,
        RequestConnectionData = 2,
        RequestURLs = 3,
        RegisterWithData = 4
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
    // Out values may be null.
    bool CallRegister(ProtocolCallContext* context, const StationURLList& localUrls, Result* result,
                      uint32_t* connectionId, StationURL* publicUrl);
    bool CallRequestURLs(ProtocolCallContext* context, uint32_t connectionId, uint32_t principalId, StationURLList* out);
    // False, nothing sent, for an empty holder.
    bool CallRegisterWithData(ProtocolCallContext* context, const StationURLList& localUrls, const DataHolder& data,
                              Result* result, uint32_t* connectionId, StationURL* publicUrl);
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
    // The two-id request of methods 2 and 3.
    static bool ReadConnectionDataRequest(Message& request, uint32_t& connectionId, uint32_t& principalId);
    static bool ReadRegisterRequest(Message& request, StationURLList& localUrls);
    // The URLs, then the holder (a record cut short or of no known type does not read).
    static bool ReadRegisterWithDataRequest(Message& request, StationURLList& localUrls, DataHolder& data);

protected:
    virtual void AnswerConnectionData(uint32_t connectionId, uint32_t principalId, ConnectionDataList& out) = 0;
    // False: the method is not served (answered as an unknown method).
    virtual bool AnswerRegister(const StationURLList&, Result&, uint32_t&, StationURL&) { return false; }
    virtual bool AnswerURLs(uint32_t, uint32_t, StationURLList&) { return false; }
    // By default a registration like method 1, the record aside.
    virtual bool AnswerRegisterWithData(const StationURLList& localUrls, const DataHolder&, Result& result,
                                        uint32_t& connectionId, StationURL& publicUrl)
    {
        return AnswerRegister(localUrls, result, connectionId, publicUrl);
    }
};
}  // namespace Ostrel
