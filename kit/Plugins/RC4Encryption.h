#pragma once
// RC4 (Nettle's arcfour) as a payload encryption plug-in, keys of 5 to 64 bytes. The key schedule
// runs once per key; every transformation starts the keystream afresh from it, so each payload
// decrypts on its own whatever the order or loss of packets. The transformation holds the
// plug-in's lock (skipped in the kit's single-threaded mode): one object serves every stream.
//
// A new object takes the kit's payload key, the setting "PayloadKey" (the project's default;
// both ends must hold the same bytes). The key and cipher states are wiped when it ends.

#include <nettle/arcfour.h>

#include <cstdint>

#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Plugins/EncryptionAlgorithm.h"

namespace Ostrel
{
class RC4Encryption : public EncryptionAlgorithm
{
public:
    RC4Encryption();
    ~RC4Encryption() override;

    // In place; always 0.
    int Encrypt(Buffer& buffer) override;
    int Decrypt(Buffer& buffer) override;
    // A copy of in into out, then in place on out; always 0.
    int Encrypt(const Buffer& in, Buffer& out) override;
    int Decrypt(const Buffer& in, Buffer& out) override;
    void KeyChanged() override { ScheduleKey(); }

    void EncryptBytes(uint8_t* bytes, uint32_t length) { Transform(bytes, length); }
    void DecryptBytes(uint8_t* bytes, uint32_t length) { Transform(bytes, length); }
    void ScheduleKey();
    // The keystream XOR from the scheduled state; an empty key leaves the bytes unchanged.
    void Transform(uint8_t* bytes, uint32_t length);

    // The kit's payload key: 5 to 64 bytes of text.
    static SystemTextSetting PayloadKey;

private:
    arcfour_ctx m_scheduled;
    arcfour_ctx m_working;
    CriticalSection* m_lock;
};
}  // namespace Ostrel
