#pragma once
// The interface of payload encryption plug-ins: a key within the plug-in's length bounds, and
// encryption and decryption in place or from one buffer into another (0 means success).

#include <cstdint>

#include "kit/Plugins/Key.h"
#include "kit/Plugins/PluginObject.h"

namespace Ostrel
{
class Buffer;

class EncryptionAlgorithm : public PluginObject
{
public:
    EncryptionAlgorithm(uint32_t minimumLength, uint32_t maximumLength);
    ~EncryptionAlgorithm() override;

    // In place through the two-buffer form and a work buffer of capacity 1024, which the buffer
    // receives when that succeeds.
    virtual int Encrypt(Buffer& buffer);
    virtual int Encrypt(const Buffer& in, Buffer& out) = 0;
    virtual int Decrypt(Buffer& buffer);
    virtual int Decrypt(const Buffer& in, Buffer& out) = 0;
    // With more than 16 bytes of room, "Encryption Error" and its terminator; else nothing and
    // false.
    virtual bool GetErrorDescription(char* text, uint32_t size);
    // Called after every accepted key.
    virtual void KeyChanged() {}

    // False, the current key kept, for a key whose length is outside the bounds.
    bool SetKey(const Key& key);
    const Key& GetKey() const { return m_key.Get(); }
    uint32_t GetMinimumKeyLength() const { return m_key.GetMinimumLength(); }
    uint32_t GetMaximumKeyLength() const { return m_key.GetMaximumLength(); }

private:
    typedef int (EncryptionAlgorithm::*TwoBufferForm)(const Buffer&, Buffer&);
    int InPlace(TwoBufferForm form, Buffer& buffer);

    BoundedKey m_key;
};
}  // namespace Ostrel
