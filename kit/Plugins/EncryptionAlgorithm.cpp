#include "kit/Plugins/EncryptionAlgorithm.h"

#include <cstring>

#include "kit/Core/Buffer.h"

namespace Ostrel
{
EncryptionAlgorithm::EncryptionAlgorithm(uint32_t minimumLength, uint32_t maximumLength)
    : m_key(minimumLength, maximumLength)
{
}

EncryptionAlgorithm::~EncryptionAlgorithm() = default;

int EncryptionAlgorithm::Encrypt(Buffer& buffer)
{
    Buffer work(1024);
    const int result = Encrypt(static_cast<const Buffer&>(buffer), work);
    if (result == 0)
        buffer.Assign(work);
    work.Wipe();
    return result;
}

int EncryptionAlgorithm::Decrypt(Buffer& buffer)
{
    Buffer work(1024);
    const int result = Decrypt(static_cast<const Buffer&>(buffer), work);
    if (result == 0)
        buffer.Assign(work);
    work.Wipe();
    return result;
}

bool EncryptionAlgorithm::GetErrorDescription(char* text, uint32_t size)
{
    static const char description[] = "Encryption Error";
    if (text == nullptr || size <= 16)
        return false;
    memcpy(text, description, sizeof(description));
    return true;
}

bool EncryptionAlgorithm::SetKey(const Key& key)
{
    if (!m_key.Set(key))
        return false;
    KeyChanged();
    return true;
}
}  // namespace Ostrel
