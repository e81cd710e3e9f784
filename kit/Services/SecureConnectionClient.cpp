/*
 * Forwards the secure-connection calls to one protocol object that the client owns, and keeps the
 * connection id a registration yields. RegisterProtocols has to succeed before the calls can be of
 * use, and the destructor undoes it.
 */
#include "kit/Services/SecureConnectionClient.h"

namespace Ostrel
{
SecureConnectionClient::SecureConnectionClient() : ServiceClient(SecureConnectionService) {}

SecureConnectionClient::~SecureConnectionClient()
{
    // m_protocol is destroyed right after this body and before the base class, so its registration
    // must end here.
    UnregisterAllProtocols();
}

bool SecureConnectionClient::RegisterProtocols()
{
    return RegisterProtocol(&m_protocol);
}

bool SecureConnectionClient::RequestConnectionData(ProtocolCallContext* context, uint32_t connectionId,
                                                   uint32_t principalId, ConnectionDataList* out)
{
    return m_protocol.CallRequestConnectionData(context, connectionId, principalId, out);
}

bool SecureConnectionClient::RequestURLs(ProtocolCallContext* context, uint32_t connectionId, uint32_t principalId,
                                         StationURLList* out)
{
    return m_protocol.CallRequestURLs(context, connectionId, principalId, out);
}

bool SecureConnectionClient::RequestURLs(ProtocolCallContext* context, uint32_t principalId, StationURLList* out)
{
    return RequestURLs(context, 0, principalId, out);
}

bool SecureConnectionClient::RegisterURLs(ProtocolCallContext* context, Result* result, StationURL* publicUrl,
                                          const DataHolder* data)
{
    StationURLList local;
    RegisterLocalURLs(local);
    // Clears the id of an earlier registration, so that it is not taken for the new one while the
    // call is pending. The call gets the member's address, so the client must outlive it.
    m_connectionId = 0;
    // A null holder and an empty one both take the plain registration.
    if (data != nullptr && !data->IsEmpty())
        return m_protocol.CallRegisterWithData(context, local, *data, result, &m_connectionId, publicUrl);
    return m_protocol.CallRegister(context, local, result, &m_connectionId, publicUrl);
}
}  // namespace Ostrel
