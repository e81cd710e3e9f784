#include "String/CR_NameKey.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr uint32_t kCrcTable(uint32_t n)
{
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
        c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    return c;
}

// Sixteen tables for slicing by up to 16: slices[k][b] is the CRC state change of byte b
// followed by k zero bytes.
struct CrcTableBuilder
{
    uint32_t slices[16][256];
    uint32_t values[256];
    constexpr CrcTableBuilder() : slices(), values()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            values[i] = kCrcTable(i);
            slices[0][i] = values[i];
        }
        for (int k = 1; k < 16; ++k)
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

namespace
{
// Continues a CRC over the first K bytes (1 ... 16) of a block: every byte's table lookup is
// independent of the others, so a block costs one step of the dependency chain.
template <size_t K> inline uint32_t SliceK(uint32_t state, const unsigned char* bytes)
{
    uint32_t first;
    std::memcpy(&first, bytes, sizeof(first));
    first ^= state;
    uint32_t r = K < 4 ? static_cast<uint32_t>(static_cast<uint64_t>(state) >> (8 * K)) : 0;
    [&]<size_t... J>(std::index_sequence<J...>) {
        ((r ^= kCrc.slices[K - 1 - J][J < 4 ? (first >> (8 * (J & 3))) & 0xFFu : bytes[J]]), ...);
    }(std::make_index_sequence<K>());
    return r;
}

// Always inline: a call per name costs more than the dispatch. bytes holds at least four
// readable bytes.
__attribute__((always_inline)) inline uint32_t SliceN(uint32_t state, const unsigned char* bytes, size_t count)
{
    switch (count)
    {
    case 1: return SliceK<1>(state, bytes);
    case 2: return SliceK<2>(state, bytes);
    case 3: return SliceK<3>(state, bytes);
    case 4: return SliceK<4>(state, bytes);
    case 5: return SliceK<5>(state, bytes);
    case 6: return SliceK<6>(state, bytes);
    case 7: return SliceK<7>(state, bytes);
    case 8: return SliceK<8>(state, bytes);
    case 9: return SliceK<9>(state, bytes);
    case 10: return SliceK<10>(state, bytes);
    case 11: return SliceK<11>(state, bytes);
    case 12: return SliceK<12>(state, bytes);
    case 13: return SliceK<13>(state, bytes);
    case 14: return SliceK<14>(state, bytes);
    case 15: return SliceK<15>(state, bytes);
    default: return SliceK<16>(state, bytes);
    }
}

// A block of a name as the key reads it: the characters folded (A-Z to a-z, "\\" to "/"), and
// a bit a character for the terminator and for the separator.
struct NameKeyBlock
{
    alignas(16) unsigned char folded[16];
    uint32_t zeros;
    uint32_t slashes;
};

#if defined(__SSE2__)
constexpr size_t kNameKeyBlockSize = 16;

inline uint32_t NameKeyBytes(__m128i v, unsigned char c)
{
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
}

// Sixteen bytes from p. A load that stays inside p's memory page cannot fault, even past the
// name's end (bytes after the terminator are not hashed); one that would cross into the next
// page reads byte by byte, stopping at the terminator. The sanitizers would take the bytes
// read past the terminator (another block's, or freed memory) for a fault: they skip this read.
__attribute__((no_sanitize("address", "thread"))) inline NameKeyBlock NameKeyRead(const unsigned char* p)
{
    __m128i v;
    if ((reinterpret_cast<uintptr_t>(p) & 4095u) <= 4096u - 16u)
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
    {
        alignas(16) unsigned char bytes[16] = {};
        for (size_t k = 0; k < 16 && p[k] != 0; ++k)
            bytes[k] = p[k];
        v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    NameKeyBlock block;
    block.zeros = NameKeyBytes(v, 0);
    // Signed compares: bytes from 0x80 up are negative, so never taken for letters.
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), v));
    v = _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8('a' - 'A')));
    v = _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_set1_epi8('\\' ^ '/')));
    block.slashes = NameKeyBytes(v, '/');
    _mm_store_si128(reinterpret_cast<__m128i*>(block.folded), v);
    return block;
}
#else
constexpr size_t kNameKeyBlockSize = 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// 0x80 in every byte of w that equals c, 0 elsewhere.
inline uint64_t BytesEqual(uint64_t w, unsigned char c)
{
    const uint64_t t = w ^ (kOnes * c);
    return ~((((t & ~kHighs) + ~kHighs) | t)) & kHighs;
}

// The 0x80 bytes of BytesEqual as one bit a byte.
inline uint32_t ByteBits(uint64_t highs)
{
    return static_cast<uint32_t>(((highs >> 7) * 0x0102040810204080ull) >> 56);
}

// Eight bytes from p, as the sixteen above.
__attribute__((no_sanitize("address", "thread"))) inline NameKeyBlock NameKeyRead(const unsigned char* p)
{
    uint64_t w = 0;
    if ((reinterpret_cast<uintptr_t>(p) & 4095u) <= 4096u - 8u)
        __builtin_memcpy(&w, p, 8);
    else
        for (size_t k = 0; k < 8 && p[k] != 0; ++k)
            w |= static_cast<uint64_t>(p[k]) << (8 * k);
    NameKeyBlock block;
    block.zeros = ByteBits(BytesEqual(w, 0));
    const uint64_t low = w & ~kHighs;
    const uint64_t atLeastA = low + kOnes * (0x80 - 'A');
    const uint64_t aboveZ = low + kOnes * (0x80 - 'Z' - 1);
    const uint64_t upper = (atLeastA ^ aboveZ) & ~w & kHighs;
    w ^= upper >> 2; // sets bit 5: the lower-case letter
    w ^= (BytesEqual(w, '\\') >> 7) * ('\\' ^ '/');
    block.slashes = ByteBits(BytesEqual(w, '/'));
    __builtin_memcpy(block.folded, &w, 8);
    return block;
}
#endif

} // namespace

// One pass over the name: each block of characters is loaded once, checked for the terminator,
// folded and hashed.
uint32_t crNameKey_FromPathSeeded(const char* path, size_t length, uint32_t seed)
{
    if (path == nullptr || length == 0)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    // The seed is XORed into the first character hashed, which is the same as
    // XORing it into the low byte of the starting state.
    uint32_t state = 0xFFFFFFFFu ^ (seed & 0xFFu);
    unsigned char last = 0; // the last character hashed
    size_t i = 0;
    for (;;)
    {
        const NameKeyBlock block = NameKeyRead(p + i);
        // Characters of this block that belong to the name: up to the terminator and the length.
        size_t count = block.zeros != 0 ? static_cast<size_t>(__builtin_ctz(block.zeros)) : kNameKeyBlockSize;
        if (length - i < count)
            count = length - i;
        if (count == 0)
        {
            if (i == 0)
                return 0; // an empty name has no key
            break;
        }
        const uint32_t slashes = block.slashes & ((1u << count) - 1);
        // A block that holds separators running together (or one after the last block's) goes
        // byte by byte: a run hashes as one separator.
        if ((slashes & ((slashes << 1) | (last == '/' ? 1u : 0u))) != 0)
        {
            for (size_t k = 0; k < count; ++k)
            {
                const unsigned char c = block.folded[k];
                if (c == '/' && last == '/')
                    continue;
                last = c;
                state = crCrc32_Table[(state ^ c) & 0xFFu] ^ (state >> 8);
            }
        }
        else
        {
            last = block.folded[count - 1];
            state = SliceN(state, block.folded, count);
        }
        if (count < kNameKeyBlockSize)
            break;
        i += kNameKeyBlockSize;
    }
    return ~state;
}

uint32_t crNameKey_FromPathN(const char* path, size_t length)
{
    return crNameKey_FromPathSeeded(path, length, 0);
}

uint32_t crNameKey_FromPath(const char* path)
{
    return crNameKey_FromPathN(path, static_cast<size_t>(-1));
}
