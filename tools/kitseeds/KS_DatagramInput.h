#pragma once
// The input of the received-datagram fuzz target: one mode byte, then the datagram. The mode
// chooses the payload processing of every stream type and the socket's framing; the seed writer
// and the target apply it the same way.

#include <cstdint>

#include "kit/Transport/StreamSettings.h"

enum : uint8_t
{
    ksDatagram_ZLib = 1,
    ksDatagram_RC4 = 2,
    ksDatagram_VDP = 4,
    ksDatagram_Bundling = 8
};

// The stream settings of types 0 to 8 as the mode says (the engines are the caller's).
inline void ksApplyDatagramMode(uint8_t mode, Ostrel::CompressionAlgorithm* zlib, Ostrel::EncryptionAlgorithm* rc4)
{
    for (uint32_t type = 0; type <= Ostrel::StreamType::Highest; ++type)
    {
        Ostrel::StreamSettings& settings = Ostrel::StreamSettings::Get(type);
        settings.Compression = (mode & ksDatagram_ZLib) != 0 ? zlib : nullptr;
        settings.Encryption = (mode & ksDatagram_RC4) != 0 ? rc4 : nullptr;
        settings.Bundling = Ostrel::StreamBundling();
        if ((mode & ksDatagram_Bundling) != 0)
            settings.Bundling.Enable(0);
    }
}
