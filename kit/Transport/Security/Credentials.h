#pragma once
// What a logged-in user is: principal and connection ids, name and password, the login's stream
// manager, and which connection serves which protocol. The end points and the stream manager are
// not owned here. The name and the password are wiped whenever they are dropped.

#include <cstdint>
#include <vector>

#include "kit/Core/Text/String.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class EndPoint;
class StreamManager;

class Credentials : public RefCountedObject
{
public:
    // The ticket-granting protocol, always served by the authentication end point.
    static constexpr uint8_t TicketGrantingProtocol = 10;

    Credentials() = default;
    Credentials(uint32_t principalId, StreamManager* streamManager);
    ~Credentials() override;

    uint32_t GetPrincipalId() const { return m_principalId; }
    void SetPrincipalId(uint32_t id) { m_principalId = id; }
    uint32_t GetConnectionId() const { return m_connectionId; }
    void SetConnectionId(uint32_t id) { m_connectionId = id; }
    const String& GetUserName() const { return m_userName; }
    void SetUserName(const String& name);
    const String& GetPassword() const { return m_password; }
    void SetPassword(const char* password);
    // The text's characters overwritten with zeros, then the text emptied.
    static void WipeText(String& text);
    StreamManager* GetStreamManager() const { return m_streamManager; }

    void SetAuthenticationEndPoint(EndPoint* endPoint) { m_authentication = endPoint; }
    void SetSecureEndPoint(EndPoint* endPoint) { m_secure = endPoint; }
    void SetSpecialEndPoint(EndPoint* endPoint) { m_special = endPoint; }
    EndPoint* GetSecureEndPoint() const { return m_secure; }
    EndPoint* GetSpecialEndPoint() const { return m_special; }
    void SetSpecialProtocols(const std::vector<uint8_t>& protocols);
    const std::vector<uint8_t>& GetSpecialProtocols() const { return m_specialProtocols; }

    // 0: null; 10: the authentication end point; a special protocol: the special end point (even
    // when null); any other: the secure end point.
    EndPoint* GetEndPoint(uint8_t protocolId) const;
    // The stream manager, the field cleared (logout).
    StreamManager* TakeStreamManager();
    // Everything back to the empty state; the stream manager is dropped, not deleted.
    void Clear();

private:
    void WipePassword();

    uint32_t m_principalId = 0;
    uint32_t m_connectionId = 0;
    String m_userName;
    String m_password;
    StreamManager* m_streamManager = nullptr;
    EndPoint* m_authentication = nullptr;
    EndPoint* m_secure = nullptr;
    EndPoint* m_special = nullptr;
    std::vector<uint8_t> m_specialProtocols;
};
}  // namespace Ostrel
