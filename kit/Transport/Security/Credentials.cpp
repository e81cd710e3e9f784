/*
 * Keeps the identity of a logged-in user and picks the end point that serves a protocol. Both text
 * setters and Clear go through WipeText, so an old name or password is zeroed in memory before it
 * is replaced, and the destructor runs the same Clear.
 */
#include "kit/Transport/Security/Credentials.h"

#include <cstring>

namespace Ostrel
{
Credentials::Credentials(uint32_t principalId, StreamManager* streamManager)
    : m_principalId(principalId), m_streamManager(streamManager)
{
}

Credentials::~Credentials()
{
    Clear();
}

void Credentials::SetUserName(const String& name)
{
    // Wiping first would empty the argument too when the caller passes the object's own name.
    if (&name == &m_userName)
        return;
    WipeText(m_userName);
    m_userName = name;
}

void Credentials::SetPassword(const char* password)
{
    WipePassword();
    m_password = password != nullptr ? password : "";
}

void Credentials::SetSpecialProtocols(const std::vector<uint8_t>& protocols)
{
    if (&protocols != &m_specialProtocols)
        m_specialProtocols = protocols;
}

EndPoint* Credentials::GetEndPoint(uint8_t protocolId) const
{
    if (protocolId == 0)
        return nullptr;
    if (protocolId == TicketGrantingProtocol)
        return m_authentication;
    for (const uint8_t special : m_specialProtocols)
    {
        if (special == protocolId)
            return m_special;
    }
    return m_secure;
}

StreamManager* Credentials::TakeStreamManager()
{
    StreamManager* taken = m_streamManager;
    m_streamManager = nullptr;
    return taken;
}

void Credentials::Clear()
{
    m_streamManager = nullptr;
    m_principalId = 0;
    m_connectionId = 0;
    m_authentication = nullptr;
    m_secure = nullptr;
    m_special = nullptr;
    m_specialProtocols.clear();
    WipeText(m_userName);
    WipePassword();
}

void Credentials::WipeText(String& text)
{
    // explicit_bzero is used because a plain memset just before the text is dropped may be
    // optimised away.
    char* characters = text.GetBuffer();
    if (characters != nullptr)
        explicit_bzero(characters, strlen(characters));
    text = "";
}

void Credentials::WipePassword()
{
    WipeText(m_password);
}
}  // namespace Ostrel
