#include "kit/Plugins/EncryptionAlgorithm.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
EncryptionAlgorithm::EncryptionAlgorithm(uint32_t minimumLength, uint32_t maximumLength)
    : m_key(minimumLength, maximumLength)
{
}

EncryptionAlgorithm::~EncryptionAlgorithm() = default;

int EncryptionAlgorithm::InPlace(TwoBufferForm form, Buffer& buffer)
{
    Buffer work(1024);
    const int result = (this->*form)(buffer, work);
    if (result == 0)
        buffer.Assign(work);
    work.Wipe();
    return result;
}

int EncryptionAlgorithm::Encrypt(Buffer& buffer)
{
    return InPlace(static_cast<TwoBufferForm>(&EncryptionAlgorithm::Encrypt), buffer);
}

int EncryptionAlgorithm::Decrypt(Buffer& buffer)
{
    return InPlace(static_cast<TwoBufferForm>(&EncryptionAlgorithm::Decrypt), buffer);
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
