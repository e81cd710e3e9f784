#include "String/CR_NameKey.h"

#include <cstring>

namespace
{
constexpr uint32_t kCrcTable(uint32_t n)
{
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
        c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    return c;
}

// Eight tables for slicing by 8: values[k][b] is the CRC state change of byte b
// followed by k zero bytes.
struct CrcTableBuilder
{
    uint32_t slices[8][256];
    uint32_t values[256];
    constexpr CrcTableBuilder() : slices(), values()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            values[i] = kCrcTable(i);
            slices[0][i] = values[i];
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                slices[k][i] = (slices[k - 1][i] >> 8) ^ values[slices[k - 1][i] & 0xFFu];
    }
};

struct FoldMapBuilder
{
    unsigned char values[256];
    constexpr FoldMapBuilder() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            values[c] = static_cast<unsigned char>(c - 'A' + 'a');
        values[static_cast<unsigned char>('\\')] = '/';
    }
};

constexpr CrcTableBuilder kCrc{};
constexpr FoldMapBuilder kFold{};

bool IsSeparator(unsigned char c) { return c == '/' || c == '\\'; }
} // namespace

// Built at compile time, so the tables are ready before any static initialiser runs.
constinit const uint32_t crCrc32_Table[256] = {
#define TW_CRC_ROW(i) kCrc.values[i], kCrc.values[i + 1], kCrc.values[i + 2], kCrc.values[i + 3], \
                      kCrc.values[i + 4], kCrc.values[i + 5], kCrc.values[i + 6], kCrc.values[i + 7]
    TW_CRC_ROW(0),   TW_CRC_ROW(8),   TW_CRC_ROW(16),  TW_CRC_ROW(24),  TW_CRC_ROW(32),  TW_CRC_ROW(40),
    TW_CRC_ROW(48),  TW_CRC_ROW(56),  TW_CRC_ROW(64),  TW_CRC_ROW(72),  TW_CRC_ROW(80),  TW_CRC_ROW(88),
    TW_CRC_ROW(96),  TW_CRC_ROW(104), TW_CRC_ROW(112), TW_CRC_ROW(120), TW_CRC_ROW(128), TW_CRC_ROW(136),
    TW_CRC_ROW(144), TW_CRC_ROW(152), TW_CRC_ROW(160), TW_CRC_ROW(168), TW_CRC_ROW(176), TW_CRC_ROW(184),
    TW_CRC_ROW(192), TW_CRC_ROW(200), TW_CRC_ROW(208), TW_CRC_ROW(216), TW_CRC_ROW(224), TW_CRC_ROW(232),
    TW_CRC_ROW(240), TW_CRC_ROW(248)
#undef TW_CRC_ROW
};

constinit const unsigned char crNameKey_FoldMap[256] = {
#define TW_FOLD_ROW(i) kFold.values[i], kFold.values[i + 1], kFold.values[i + 2], kFold.values[i + 3], \
                       kFold.values[i + 4], kFold.values[i + 5], kFold.values[i + 6], kFold.values[i + 7]
    TW_FOLD_ROW(0),   TW_FOLD_ROW(8),   TW_FOLD_ROW(16),  TW_FOLD_ROW(24),  TW_FOLD_ROW(32),  TW_FOLD_ROW(40),
    TW_FOLD_ROW(48),  TW_FOLD_ROW(56),  TW_FOLD_ROW(64),  TW_FOLD_ROW(72),  TW_FOLD_ROW(80),  TW_FOLD_ROW(88),
    TW_FOLD_ROW(96),  TW_FOLD_ROW(104), TW_FOLD_ROW(112), TW_FOLD_ROW(120), TW_FOLD_ROW(128), TW_FOLD_ROW(136),
    TW_FOLD_ROW(144), TW_FOLD_ROW(152), TW_FOLD_ROW(160), TW_FOLD_ROW(168), TW_FOLD_ROW(176), TW_FOLD_ROW(184),
    TW_FOLD_ROW(192), TW_FOLD_ROW(200), TW_FOLD_ROW(208), TW_FOLD_ROW(216), TW_FOLD_ROW(224), TW_FOLD_ROW(232),
    TW_FOLD_ROW(240), TW_FOLD_ROW(248)
#undef TW_FOLD_ROW
};

namespace
{
inline uint32_t Slice8(uint32_t state, uint64_t eight)
{
    const uint32_t low = static_cast<uint32_t>(eight) ^ state;
    const uint32_t high = static_cast<uint32_t>(eight >> 32);
    return kCrc.slices[7][low & 0xFFu] ^ kCrc.slices[6][(low >> 8) & 0xFFu] ^ kCrc.slices[5][(low >> 16) & 0xFFu] ^
           kCrc.slices[4][low >> 24] ^ kCrc.slices[3][high & 0xFFu] ^ kCrc.slices[2][(high >> 8) & 0xFFu] ^
           kCrc.slices[1][(high >> 16) & 0xFFu] ^ kCrc.slices[0][high >> 24];
}
} // namespace

uint32_t crCrc32_Update(uint32_t state, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (; length >= 8; length -= 8, p += 8)
    {
        uint64_t eight;
        std::memcpy(&eight, p, 8); // little-endian
        state = Slice8(state, eight);
    }
    for (; length > 0; --length, ++p)
        state = crCrc32_Table[(state ^ *p) & 0xFFu] ^ (state >> 8);
    return state;
}

uint32_t crCrc32_UpdateMapped(uint32_t state, const void* data, size_t length, const unsigned char* map)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (; length >= 8; length -= 8, p += 8)
    {
        const uint64_t eight = uint64_t(map[p[0]]) | uint64_t(map[p[1]]) << 8 | uint64_t(map[p[2]]) << 16 |
                               uint64_t(map[p[3]]) << 24 | uint64_t(map[p[4]]) << 32 | uint64_t(map[p[5]]) << 40 |
                               uint64_t(map[p[6]]) << 48 | uint64_t(map[p[7]]) << 56;
        state = Slice8(state, eight);
    }
    for (; length > 0; --length, ++p)
        state = crCrc32_Table[(state ^ map[*p]) & 0xFFu] ^ (state >> 8);
    return state;
}

uint32_t crCrc32_ComputeMapped(const char* text, const unsigned char* map, uint32_t* outLength)
{
    const size_t n = std::strlen(text);
    const uint32_t state =
        map ? crCrc32_UpdateMapped(0xFFFFFFFFu, text, n, map) : crCrc32_Update(0xFFFFFFFFu, text, n);
    if (outLength)
        *outLength = static_cast<uint32_t>(n);
    return ~state;
}

uint32_t crNameKey_FromPathN(const char* path, size_t length)
{
    uint32_t state = 0xFFFFFFFFu;
    if (path)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
        bool lastWasSeparator = false;
        for (size_t i = 0; i < length && p[i] != 0; ++i)
        {
            const unsigned char c = p[i];
            if (IsSeparator(c))
            {
                if (lastWasSeparator)
                    continue;
                lastWasSeparator = true;
            }
            else
            {
                lastWasSeparator = false;
            }
            state = crCrc32_Table[(state ^ crNameKey_FoldMap[c]) & 0xFFu] ^ (state >> 8);
        }
    }
    return ~state;
}

uint32_t crNameKey_FromPath(const char* path)
{
    return crNameKey_FromPathN(path, static_cast<size_t>(-1));
}
