#include "SF_Codec.h"

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <bit>
#include <cstring>

// ---------------------------------------------------------------------------
// Huffman

namespace
{
class BitWriter
{
public:
    BitWriter(uint8_t* out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}
    // Appends the low bits of value (at most 32), most significant first.
    void Put(uint32_t value, uint32_t bits)
    {
        if (m_overflow || bits == 0)
            return;
        const uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
        m_acc = (m_acc << bits) | (value & mask);
        m_accBits += bits;
        while (m_accBits >= 8)
        {
            if (m_byte >= m_capacity)
            {
                m_overflow = true;
                return;
            }
            m_accBits -= 8;
            m_out[m_byte++] = uint8_t(m_acc >> m_accBits);
        }
        m_acc &= (1ull << m_accBits) - 1;
    }
    // Writes the last, partly filled byte; answers the bytes used.
    uint32_t Finish()
    {
        if (m_accBits > 0 && !m_overflow)
        {
            if (m_byte >= m_capacity)
                m_overflow = true;
            else
                m_out[m_byte++] = uint8_t(m_acc << (8 - m_accBits));
            m_accBits = 0;
        }
        return m_byte;
    }
    bool Overflow() const { return m_overflow; }
    // Bits written since the last whole byte.
    uint32_t PendingBits() const { return m_accBits; }

private:
    uint8_t* m_out;
    uint32_t m_capacity;
    uint32_t m_byte = 0;
    uint64_t m_acc = 0;
    uint32_t m_accBits = 0;
    bool m_overflow = false;
};

class BitReader
{
public:
    BitReader(const uint8_t* in, uint32_t size) : m_in(in), m_size(size), m_bits(uint64_t(size) * 8) {}
    uint32_t Get()
    {
        if (m_bit >= m_bits)
        {
            ++m_bit;
            return 0;
        }
        const uint32_t b = (m_in[m_bit >> 3] >> (7 - (m_bit & 7))) & 1;
        ++m_bit;
        return b;
    }
    // The next 11 bits without taking them (zeros past the end).
    uint32_t Peek11() const
    {
        const uint64_t byte = m_bit >> 3;
        uint32_t w = 0;
        for (uint64_t i = byte; i < byte + 3; ++i)
            w = (w << 8) | (i < m_size ? m_in[i] : 0u);
        return (w >> (13 - (m_bit & 7))) & 0x7FF;
    }
    // The next 32 bits without taking them (zeros past the end).
    uint32_t Peek32() const
    {
        const uint64_t byte = m_bit >> 3;
        uint64_t w = 0;
        for (uint64_t i = byte; i < byte + 5; ++i)
            w = (w << 8) | (i < m_size ? m_in[i] : 0u);
        return uint32_t(w >> (8 - (m_bit & 7)));
    }
    void Skip(uint32_t bits) { m_bit += bits; }
    bool Exhausted() const { return m_bit >= m_bits; }
    // Whether the bits taken so far all lay inside the input.
    bool WithinInput() const { return m_bit <= m_bits; }

private:
    const uint8_t* m_in;
    uint64_t m_size;
    uint64_t m_bits;
    uint64_t m_bit = 0;
};

struct Symbol
{
    uint32_t m_count;
    uint32_t m_code;
    uint32_t m_length;
    uint8_t m_value;
    bool m_used;
};

const uint32_t k_maxCode = 32;
const uint32_t k_tableBits = 11;

// Writes the tree of entries [lo, hi) at depth with code prefix.
void WriteTree(Symbol* e, uint32_t lo, uint32_t hi, uint32_t code, uint32_t depth, BitWriter& out, bool* tooLong)
{
    if (hi - lo == 1)
    {
        out.Put(1, 1);
        out.Put(e[lo].m_value, 8);
        e[lo].m_code = code;
        e[lo].m_length = depth;
        e[lo].m_used = true;
        if (depth > k_maxCode)
            *tooLong = true;
        return;
    }
    out.Put(0, 1);
    uint64_t total = 0;
    for (uint32_t i = lo; i < hi; ++i)
        total += e[i].m_count;
    const uint64_t half = (total + 1) / 2;
    uint64_t front = 0;
    uint32_t k = lo;
    while (k < hi - 1)
    {
        front += e[k++].m_count;
        if (front >= half)
            break;
    }
    if (front != 0)
    {
        out.Put(1, 1);
        WriteTree(e, lo, k, code << 1, depth + 1, out, tooLong);
    }
    else
        out.Put(0, 1);
    if (front == total)
    {
        out.Put(0, 1);
        return;
    }
    out.Put(1, 1);
    WriteTree(e, k, hi, (code << 1) | 1, depth + 1, out, tooLong);
}

struct Leaf
{
    uint32_t m_code;
    uint32_t m_length;
    uint8_t m_value;
};

// Reads a tree written by WriteTree; false when it is malformed.
bool ReadTree(BitReader& in, uint32_t code, uint32_t depth, Leaf* leaves, uint32_t* count)
{
    if (in.Exhausted() || depth > k_maxCode)
        return false;
    if (in.Get() == 1)
    {
        if (*count >= 256 || depth == 0)
            return false;
        uint32_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 1) | in.Get();
        leaves[(*count)++] = {code, depth, uint8_t(value)};
        return true;
    }
    if (in.Get() == 1 && !ReadTree(in, code << 1, depth + 1, leaves, count))
        return false;
    if (in.Get() == 1 && !ReadTree(in, (code << 1) | 1, depth + 1, leaves, count))
        return false;
    return true;
}

// How decoding ends: after count symbols (bits past the input read as zero); at the end of the
// input; or before the first symbol whose code does not lie wholly in the input.
enum class DecodeEnd
{
    Count,
    InputEnd,
    WholeCodes
};

int32_t DecodeSymbols(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t skip, uint32_t count,
                      DecodeEnd end)
{
    const bool stopAtEnd = end != DecodeEnd::Count;
    if (input == nullptr || inputSize == 0)
        return count == 0 ? 0 : -1;
    BitReader in(input, inputSize);
    Leaf leaves[256];
    uint32_t leafCount = 0;
    if (!ReadTree(in, 0, 0, leaves, &leafCount) || leafCount == 0)
    {
        crLog_Error("sfHuffman_Decode: malformed code tree");
        return -1;
    }
    std::stable_sort(leaves, leaves + leafCount, [](const Leaf& a, const Leaf& b) { return a.m_length < b.m_length; });
    // The codes are prefix-free, so the next 11 bits name the one leaf of up to
    // 11 bits they start with; longer codes and bits that match no code take the
    // leaf-by-leaf search.
    uint16_t table[1 << k_tableBits] = {};
    uint32_t firstLong = 0;
    for (uint32_t i = 0; i < leafCount && leaves[i].m_length <= k_tableBits; ++i, ++firstLong)
    {
        const uint32_t shift = k_tableBits - leaves[i].m_length;
        const uint32_t first = leaves[i].m_code << shift;
        for (uint32_t k = 0; k < (1u << shift); ++k)
            table[first + k] = uint16_t((i + 1) << 4 | leaves[i].m_length);
    }
    uint32_t produced = 0, skipped = 0;
    for (uint32_t step = 0; stopAtEnd ? produced < count : step < count; ++step)
    {
        if (stopAtEnd && in.Exhausted())
            break;
        const Leaf* match = nullptr;
        if (const uint16_t entry = table[in.Peek11()])
        {
            match = &leaves[(entry >> 4) - 1];
            in.Skip(entry & 15);
        }
        if (match == nullptr)
        {
            // Longer codes, shortest first; bits that match none use up the longest code's length.
            const uint32_t bits = in.Peek32();
            for (uint32_t i = firstLong; i < leafCount; ++i)
            {
                if ((bits >> (32 - leaves[i].m_length)) == leaves[i].m_code)
                {
                    match = &leaves[i];
                    break;
                }
            }
            in.Skip(match != nullptr ? match->m_length : leaves[leafCount - 1].m_length);
        }
        if (end == DecodeEnd::WholeCodes && !in.WithinInput())
            break;
        if (match == nullptr)
            continue;  // bits that match no code give no symbol
        if (skipped < skip)
        {
            ++skipped;
            continue;
        }
        output[produced++] = match->m_value;
    }
    return int32_t(produced);
}
}  // namespace

uint32_t sfHuffman_Encode(const uint8_t* input, uint32_t length, uint8_t* output, uint32_t capacity)
{
    if (input == nullptr || length == 0 || output == nullptr)
        return 0;
    Symbol entries[256];
    for (uint32_t v = 0; v < 256; ++v)
        entries[v] = {0, 0, 0, uint8_t(v), false};
    for (uint32_t i = 0; i < length; ++i)
        ++entries[input[i]].m_count;
    std::stable_sort(entries, entries + 256, [](const Symbol& a, const Symbol& b) { return a.m_count > b.m_count; });
    uint32_t n = 0;
    while (n < 256 && entries[n].m_count != 0)
        ++n;
    n = std::max(n, 2u);

    BitWriter out(output, capacity);
    bool tooLong = false;
    WriteTree(entries, 0, n, 0, 0, out, &tooLong);
    if (tooLong)
        return 0;
    Symbol byValue[256];
    for (const Symbol& s : entries)
        byValue[s.m_value] = s;
    for (uint32_t i = 0; i < length && !out.Overflow(); ++i)
    {
        const Symbol& s = byValue[input[i]];
        out.Put(s.m_code, s.m_length);
    }
    // The last byte's free bits start the longest code without completing it, so that they
    // decode to no symbol whenever the longest code is longer than they are.
    const uint32_t padding = (8 - out.PendingBits()) % 8;
    const Symbol* longest = &entries[0];
    for (uint32_t i = 1; i < n; ++i)
    {
        if (entries[i].m_length > longest->m_length)
            longest = &entries[i];
    }
    if (padding != 0 && longest->m_length > padding)
        out.Put(longest->m_code >> (longest->m_length - padding), padding);
    const uint32_t bytes = out.Finish();
    return out.Overflow() ? 0 : bytes;
}

int32_t sfHuffman_Decode(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t count)
{
    return DecodeSymbols(input, inputSize, output, 0, count, DecodeEnd::Count);
}

int32_t sfHuffman_DecodeSkip(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t skip, uint32_t count)
{
    return DecodeSymbols(input, inputSize, output, skip, count, DecodeEnd::InputEnd);
}

int32_t sfHuffman_DecodeWholeCodes(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t capacity)
{
    return DecodeSymbols(input, inputSize, output, 0, capacity, DecodeEnd::WholeCodes);
}

// ---------------------------------------------------------------------------
// Variable-length numbers

uint32_t sfVarint_Write(uint32_t value, uint8_t* output)
{
    uint8_t groups[5];
    uint32_t n = 0;
    do
    {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (uint32_t i = 0; i < n; ++i)
        output[i] = uint8_t(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    return n;
}

uint32_t sfVarint_Read(uint32_t* value, const uint8_t* input, size_t available)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < 5 && i < available; ++i)
    {
        v = (v << 7) | (input[i] & 0x7F);
        if ((input[i] & 0x80) == 0)
        {
            if (v > 0xFFFFFFFFull)
                return 0;
            *value = uint32_t(v);
            return i + 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// LZ

namespace
{
uint32_t* s_workArea = nullptr;
uint32_t s_workCount = 0;

const uint32_t k_noPosition = 0xFFFFFFFFu;
}  // namespace

void sfCodec_AllocWorkArea(uint32_t count)
{
    if (s_workArea != nullptr)
        return;
    s_workArea = static_cast<uint32_t*>(mem_Allocate((size_t(count) + 65536) * sizeof(uint32_t)));
    s_workCount = s_workArea != nullptr ? count : 0;
}

void sfCodec_FreeWorkArea()
{
    mem_Free(s_workArea);
    s_workArea = nullptr;
    s_workCount = 0;
}

uint32_t sfCodec_GetWorkAreaCount() { return s_workCount; }

namespace
{
// How far a and b agree, counting from n up to limit, eight bytes at a time.
uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t n, uint32_t limit)
{
    while (n + 8 <= limit)
    {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
        {
            if constexpr (std::endian::native == std::endian::little)
                return n + uint32_t(__builtin_ctzll(x ^ y) / 8);
            else
                return n + uint32_t(__builtin_clzll(x ^ y) / 8);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The best match at cur as the plain search finds it: every earlier position c, nearest first,
// offers min(common length, remaining, cur - c) bytes (matches never overlap their source);
// the first strictly longest offer wins, and nothing below 4 bytes counts. The search walks
// chains of equal 4-byte keys (hashed, so a chain may hold strangers, which offer less than
// 4), which are exactly the positions that can offer 4 bytes or more, nearest first; inside a
// run of one byte value every offer is known without comparing, so a run is passed in one
// step. Both give the plain search's answer.
struct LzMatch
{
    uint32_t length = 3;
    uint32_t distance = 0;
};

uint32_t LzKey(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> 16;
}

LzMatch LzFindMatch(const uint8_t* input, uint32_t length, uint32_t cur, const uint32_t* chain, uint32_t runStart,
                    uint32_t runEnd)
{
    LzMatch best;
    const uint32_t remaining = length - cur;
    uint32_t c = chain[cur];
    // Earlier positions of the run that cur lies in (with at least 4 bytes of it left): each
    // offers min(runEnd - cur, remaining, distance), growing with the distance.
    if (runEnd - cur >= 4 && c != k_noPosition && c >= runStart)
    {
        const uint32_t cap = std::min(runEnd - cur, remaining);
        // The nearest candidate is cur - 1, so the first to offer the most is at that distance.
        const uint32_t offer = std::min(cap, cur - runStart);
        if (offer > best.length)
        {
            best.length = offer;
            best.distance = offer;
        }
        c = chain[runStart];
    }
    for (; c != k_noPosition && best.length < remaining; c = chain[c])
    {
        if (input[c + best.length] != input[cur + best.length])
            continue;
        const uint32_t limit = std::min(remaining, cur - c);
        if (limit <= best.length)
            continue;
        const uint32_t n = MatchLength(input + c, input + cur, 0, limit);
        if (n > best.length)
        {
            best.length = n;
            best.distance = cur - c;
        }
    }
    return best;
}
}  // namespace

uint32_t sfLz_CompressBound(uint32_t length) { return 2 * length + 16; }

uint32_t sfLz_Compress(const uint8_t* input, uint8_t* output, uint32_t length, uint32_t capacity)
{
    if (length == 0 || input == nullptr || output == nullptr || s_workArea == nullptr || s_workCount < length ||
        capacity == 0)
        return 0;
    uint32_t* heads = s_workArea;
    uint32_t* chain = s_workArea + 65536;
    std::fill(heads, heads + 65536, k_noPosition);
    for (uint32_t i = 0; i + 3 < length; ++i)
    {
        const uint32_t key = LzKey(input + i);
        chain[i] = heads[key];
        heads[key] = i;
    }
    for (uint32_t i = length >= 3 ? length - 3 : 0; i < length; ++i)
        chain[i] = k_noPosition;

    uint8_t counts[256] = {};
    for (uint32_t i = 0; i < length; ++i)
        ++counts[input[i]];
    uint32_t marker = 0;
    for (uint32_t v = 1; v < 256; ++v)
    {
        if (counts[v] < counts[marker])
            marker = v;
    }

    uint32_t out = 0;
    auto room = [&](uint32_t n) { return capacity - out >= n; };
    output[out++] = uint8_t(marker);
    auto literal = [&](uint8_t b) {
        if (b == marker)
        {
            if (!room(2))
                return false;
            output[out++] = b;
            output[out++] = 0;
            return true;
        }
        if (!room(1))
            return false;
        output[out++] = b;
        return true;
    };

    // The run of one byte value that holds cur: [runStart, runEnd).
    uint32_t runStart = 0, runEnd = 0;
    uint32_t cur = 0;
    while (length - cur > 3)
    {
        if (cur >= runEnd || input[cur] != input[runStart])
        {
            runStart = cur;
            while (runStart > 0 && input[runStart - 1] == input[cur])
                --runStart;
            runEnd = cur + 1;
            while (runEnd < length && input[runEnd] == input[cur])
                ++runEnd;
        }
        const LzMatch m = LzFindMatch(input, length, cur, chain, runStart, runEnd);
        const uint32_t L = m.length, D = m.distance;
        const bool usable = L >= 4 && ((L == 4 && D <= 127) || (L == 5 && D <= 16383) || (L == 6 && D <= 2097151) ||
                                       (L == 7 && D <= 268435455) || L >= 8);
        if (usable)
        {
            if (!room(11))
                return 0;
            output[out++] = uint8_t(marker);
            out += sfVarint_Write(L, output + out);
            out += sfVarint_Write(D, output + out);
            cur += L;
        }
        else
        {
            if (!literal(input[cur]))
                return 0;
            ++cur;
        }
    }
    for (; cur < length; ++cur)
    {
        if (!literal(input[cur]))
            return 0;
    }
    return out;
}

uint32_t sfLz_Decompress(const uint8_t* input, uint8_t* output, uint32_t inputLength, uint32_t capacity)
{
    if (input == nullptr || inputLength < 2)
        return 0;
    const uint8_t marker = input[0];
    uint32_t pos = 1, out = 0;
    while (pos < inputLength)
    {
        const uint8_t b = input[pos++];
        if (b != marker || (pos < inputLength && input[pos] == 0))
        {
            if (b == marker)
                ++pos;
            if (out >= capacity)
            {
                crLog_Error("sfLz_Decompress: output does not fit %u bytes", capacity);
                return 0;
            }
            output[out++] = b;
            continue;
        }
        uint32_t L = 0, D = 0;
        const uint32_t a = sfVarint_Read(&L, input + pos, inputLength - pos);
        const uint32_t c = a != 0 ? sfVarint_Read(&D, input + pos + a, inputLength - pos - a) : 0;
        if (a == 0 || c == 0 || D == 0 || D > out)
        {
            crLog_Error("sfLz_Decompress: malformed match at input byte %u", pos - 1);
            return 0;
        }
        if (L > capacity - out)
        {
            crLog_Error("sfLz_Decompress: output does not fit %u bytes", capacity);
            return 0;
        }
        pos += a + c;
        for (uint32_t i = 0; i < L; ++i, ++out)
            output[out] = output[out - D];
    }
    return out;
}
