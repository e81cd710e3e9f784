#pragma once
// The payload of the kit's benchmarks: a remote call of 963 bytes (the largest a reliable packet
// carries), records of names, ids and counters with a little noise.

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr uint32_t kBenchKitPayload = 963;

inline const std::vector<uint8_t>& benchKitPayload()
{
    static const std::vector<uint8_t> payload = [] {
        std::vector<uint8_t> bytes;
        uint32_t state = 2024;
        for (uint32_t record = 0; bytes.size() < kBenchKitPayload; ++record)
        {
            char text[64];
            const int n = std::snprintf(text, sizeof(text), "player-%04u;score=%u;team=%u;", record, record * 37, record % 4);
            bytes.insert(bytes.end(), text, text + n);
            for (int i = 0; i < 6; ++i)
            {
                state = state * 1103515245u + 12345u;
                bytes.push_back(uint8_t(state >> 24));
            }
        }
        bytes.resize(kBenchKitPayload);
        return bytes;
    }();
    return payload;
}
