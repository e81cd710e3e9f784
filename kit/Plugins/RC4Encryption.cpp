#include "kit/Plugins/RC4Encryption.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"

namespace Ostrel
{
SystemTextSetting RC4Encryption::PayloadKey("PayloadKey", "Tw2Kp", 5, 64);

RC4Encryption::RC4Encryption() : EncryptionAlgorithm(5, 64)
{
    memset(&m_scheduled, 0, sizeof(m_scheduled));
    memset(&m_working, 0, sizeof(m_working));
    m_lock = new ("RC4Encryption", 0) CriticalSection();
    uint8_t bytes[SystemTextSetting::MaxLength];
    const uint32_t length = PayloadKey.GetValue(bytes);
    if (!SetKey(Key(bytes, length)) && EventLog::GetLevel() <= EventLog::Error)
        EventLog::Log(EventLog::Error, "%s", "RC4Encryption: the payload key setting is not usable");
    explicit_bzero(bytes, sizeof(bytes));
}

RC4Encryption::~RC4Encryption()
{
    delete m_lock;
    explicit_bzero(&m_scheduled, sizeof(m_scheduled));
    explicit_bzero(&m_working, sizeof(m_working));
}

int RC4Encryption::Encrypt(Buffer& buffer)
{
    Transform(buffer.GetContent(), buffer.GetLength());
    return 0;
}

int RC4Encryption::Decrypt(Buffer& buffer)
{
    Transform(buffer.GetContent(), buffer.GetLength());
    return 0;
}

int RC4Encryption::Encrypt(const Buffer& in, Buffer& out)
{
    out.Assign(in);
    return Encrypt(out);
}

int RC4Encryption::Decrypt(const Buffer& in, Buffer& out)
{
    out.Assign(in);
    return Decrypt(out);
}

void RC4Encryption::ScheduleKey()
{
    const Key& key = GetKey();
    arcfour_set_key(&m_scheduled, key.GetLength(), key.GetContent());
    m_working.i = 0;
    m_working.j = 0;
}

void RC4Encryption::Transform(uint8_t* bytes, uint32_t length)
{
    if (GetKey().GetLength() == 0 || length == 0)
        return;
    if (m_lock != nullptr)
        m_lock->Enter();
    m_working = m_scheduled;
    arcfour_crypt(&m_working, size_t(length), bytes, bytes);
    if (m_lock != nullptr)
        m_lock->Leave();
}
}  // namespace Ostrel
