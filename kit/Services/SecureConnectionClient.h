#pragma once
// The secure-connection service's client (service 2): registers the station's URLs with the
// secure server at login and asks it for other principals' URLs and connection data.

#include <cstdint>

#include "kit/Services/Base/SecureConnectionProtocol.h"
#include "kit/Services/Base/ServiceClient.h"

namespace Ostrel
{
class SecureConnectionClient : public ServiceClient
{
public:
    SecureConnectionClient();
    ~SecureConnectionClient() override;

    bool RegisterProtocols() override;
    // The bool of the answer is not wanted.
    bool RequestConnectionData(ProtocolCallContext* context, uint32_t connectionId, uint32_t principalId,
                               ConnectionDataList* out);
    bool RequestURLs(ProtocolCallContext* context, uint32_t connectionId, uint32_t principalId, StationURLList* out);
    // Connection id 0.
    bool RequestURLs(ProtocolCallContext* context, uint32_t principalId, StationURLList* out);
    // The network object's local URLs (their "sid" the stream's), with the record when the holder
    // holds one (method 4, else method 1); the connection id the server gives goes to
    // GetRegisteredConnectionId once the answer is in.
    bool RegisterURLs(ProtocolCallContext* context, Result* result, StationURL* publicUrl,
                      const DataHolder* data = nullptr);
    uint32_t GetRegisteredConnectionId() const { return m_connectionId; }
    SecureConnectionProtocolClient& GetProtocol() { return m_protocol; }

private:
    SecureConnectionProtocolClient m_protocol;
    uint32_t m_connectionId = 0;
};
}  // namespace Ostrel
