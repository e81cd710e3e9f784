#include "kit/Transport/Security/Ticket.h"

#include <cstring>

#include "kit/Core/Data/BitStream.h"
#include "kit/Plugins/KerberosEncryption.h"

namespace Ostrel
{
Ticket::Ticket(uint32_t source, uint32_t target, const Key& sessionKey)
    : m_valid(true), m_source(source), m_target(target), m_sessionKey(sessionKey)
{
}

Ticket::Ticket(const Buffer& data, uint32_t target) : m_valid(false), m_source(0), m_target(target)
{
    m_data.Assign(data);
}

Ticket::Ticket(const Buffer& data, uint32_t source, uint32_t target, const Key& sessionKey)
    : m_valid(true), m_source(source), m_target(target), m_sessionKey(sessionKey)
{
    m_data.Assign(data);
}

Ticket::~Ticket()
{
    m_data.Wipe();
}

void Ticket::Decrypt(KerberosEncryption& targetKey)
{
    Buffer plain(BlobPlainLength);
    if (targetKey.Decrypt(m_data, plain) && plain.GetLength() >= BlobPlainLength)
    {
        BitStream stream(&plain);
        uint32_t source = 0;
        uint8_t key[SessionKeyLength];
        if (stream.Read(source) && stream.ReadBytes(key, 1, SessionKeyLength))
        {
            m_source = source;
            m_sessionKey = Key(key, SessionKeyLength);
            m_valid = true;
        }
        explicit_bzero(key, sizeof(key));
    }
    plain.Wipe();
}

bool Ticket::Encrypt(KerberosEncryption& targetKey)
{
    if (m_sessionKey.GetLength() != SessionKeyLength)
        return false;
    Buffer plain(BlobPlainLength);
    {
        BitStream stream(&plain);
        stream.Write(m_source);
        stream.WriteBytes(m_sessionKey.GetContent(), 1, SessionKeyLength);
    }
    m_data.Clear();
    const bool ok = targetKey.Encrypt(plain, m_data);
    plain.Wipe();
    return ok;
}

bool TicketResponse::Read(const Buffer& plain)
{
    if (plain.GetLength() < Ticket::SessionKeyLength + 4 + 4)
        return false;
    Buffer copy(plain.GetLength());
    copy.Assign(plain);
    BitStream stream(&copy);
    uint8_t key[Ticket::SessionKeyLength];
    uint32_t readTarget = 0;
    Buffer readBlob;
    const bool ok = stream.ReadBytes(key, 1, Ticket::SessionKeyLength) && stream.Read(readTarget) &&
                    stream.ReadBuffer(readBlob);
    if (ok)
    {
        sessionKey = Key(key, Ticket::SessionKeyLength);
        target = readTarget;
        blob.Assign(readBlob);
    }
    explicit_bzero(key, sizeof(key));
    copy.Wipe();
    return ok;
}

void TicketResponse::Write(Buffer& plain) const
{
    plain.Clear();
    BitStream stream(&plain);
    uint8_t key[Ticket::SessionKeyLength] = {};
    if (sessionKey.GetLength() == Ticket::SessionKeyLength)
        memcpy(key, sessionKey.GetContent(), Ticket::SessionKeyLength);
    stream.WriteBytes(key, 1, Ticket::SessionKeyLength);
    stream.Write(target);
    stream.WriteBuffer(blob);
    explicit_bzero(key, sizeof(key));
}
}  // namespace Ostrel
