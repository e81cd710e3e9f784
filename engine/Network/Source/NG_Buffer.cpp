#include "Network/NG_Buffer.h"

#include <bit>
#include <cstring>
#include <new>

#include "Memory/MEM_PoolTable.h"

ngBuffer::ngBuffer() : m_pool(mem_GetCurrentPool())
{
    // From the current memory pool; its growths come from the same pool, as a long-lived
    // connection's buffer may grow while a shorter pool (a mission's) is current.
    m_data = new (std::nothrow) uint8_t[InitialCapacity];
    m_capacity = m_data ? InitialCapacity : 0;
}

ngBuffer::~ngBuffer()
{
    delete[] m_data;
}

bool ngBuffer::Grow(uint32_t capacity)
{
    const bool pushed = m_pool >= 0 && mem_IsPoolInUse(m_pool);
    if (pushed)
        mem_PushPool(m_pool);
    uint8_t* grown = new (std::nothrow) uint8_t[capacity];
    if (pushed)
        mem_PopPool();
    if (!grown)
        return false;
    if (m_size != 0)
        std::memcpy(grown, m_data, m_size);
    delete[] m_data;
    m_data = grown;
    m_capacity = capacity;
    return true;
}

bool ngBuffer::Append(const void* data, uint32_t length)
{
    if (uint64_t(m_size) + length > m_capacity)
    {
        const uint64_t wanted = uint64_t(length) + 2 * uint64_t(m_capacity);
        if (wanted > UINT32_MAX || !Grow(uint32_t(wanted)))
            return false;
    }
    if (length != 0)
        std::memcpy(m_data + m_size, data, length);
    m_size += length;
    return true;
}

void ngOutputBuffer::WriteValue(uint32_t value, uint32_t)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Append(bytes, 4);
}

uint32_t ngInputBuffer::ReadValue(uint32_t)
{
    if (uint64_t(m_readPosition) + 4 > m_size)
    {
        m_readPosition = m_size;
        return 0;
    }
    const uint8_t* p = m_data + m_readPosition;
    m_readPosition += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---------------------------------------------------------------------------------------------
// Range encoder: 32-bit low and range, bytes leave from bit 30..23 of low, a ninth bit is the
// carry into the bytes already written.

namespace
{
// range / divisor, exactly: a power of two (most field sizes) is a shift, not a division.
inline uint32_t ngRange_Divide(uint32_t range, uint32_t divisor)
{
    return (divisor & (divisor - 1)) == 0 ? range >> std::countr_zero(divisor) : range / divisor;
}
// Room a value needs on the fast path: four normalisings of two bytes at most, with a margin.
constexpr uint32_t k_ngRangeValueRoom = 16;
// One split of the range into parts (a shift when parts is a power of two).
inline void ngRange_Split(uint32_t& low, uint32_t& range, uint32_t value, uint32_t parts)
{
    const uint32_t r = ngRange_Divide(range, parts);
    low += r * value;
    range = r;
}
} // namespace

void ngRangeCoderOutput::Reset()
{
    m_low = 0;
    m_range = 0x80000000u;
    m_size = 0;
}

void ngRangeCoderOutput::WriteByte(uint8_t byte)
{
    if (m_capacity < m_size + 1 && (m_capacity > (UINT32_MAX - 1) / 2 || !Grow(2 * m_capacity + 1)))
        return;
    m_data[m_size++] = byte;
}

void ngRangeCoderOutput::CarryInto(uint8_t* data, uint32_t size)
{
    for (uint32_t i = size; i > 0; --i)
    {
        if (data[i - 1] != 0xFF)
        {
            ++data[i - 1];
            return;
        }
        data[i - 1] = 0;
    }
}

inline void ngRangeCoderOutput::PutByte(State& state, uint32_t byte)
{
    // The room for a value's bytes is made before it is coded (WriteValue).
    if (state.size < state.capacity) [[likely]]
    {
        state.data[state.size++] = uint8_t(byte);
        return;
    }
    m_size = state.size;
    WriteByte(uint8_t(byte));
    state.data = m_data;
    state.size = m_size;
    state.capacity = m_capacity;
}

inline void ngRangeCoderOutput::Normalise(State& state)
{
    while (state.range <= 0x800000u)
    {
        uint32_t byte = state.low >> 23;
        if (byte >= 0x100)
        {
            CarryInto(state.data, state.size);
            byte -= 0x100;
        }
        PutByte(state, byte);
        state.range <<= 8;
        state.low = (state.low & 0x7FFFFFu) << 8;
    }
}

inline void ngRangeCoderOutput::Code16(State& state, uint32_t value, uint32_t maximum)
{
    Normalise(state);
    if (maximum >> 8)
    {
        state.range >>= 8;
        state.low += state.range * (value & 0xFF);
        Normalise(state);
        const uint32_t r = ngRange_Divide(state.range, (maximum >> 8) + 1);
        state.low += r * (value >> 8);
        state.range = r;
    }
    else
    {
        const uint32_t r = ngRange_Divide(state.range, maximum + 1);
        state.low += r * value;
        state.range = r;
    }
}

// The fast path's bytes, the room for a value's bytes known: no check a byte.
inline void ngRangeCoderOutput::EmitInRoom(State& state)
{
    const uint32_t byte = state.low >> 23;
    if (byte >= 0x100) [[unlikely]]
        CarryInto(state.data, state.size);
    state.data[state.size++] = uint8_t(byte);
    state.range <<= 8;
    state.low = (state.low & 0x7FFFFFu) << 8;
}

inline void ngRangeCoderOutput::NormaliseInRoom(State& state)
{
    while (state.range <= 0x800000u)
        EmitInRoom(state);
}

// A byte step: a range above 0x800000 split into 256 leaves 0x8000..0x800000, so one byte leaves
// always and a second only when the range was 0x800001..0x8000FF.
inline void ngRangeCoderOutput::ByteStepInRoom(State& state, uint32_t byte)
{
    state.range >>= 8;
    state.low += state.range * byte;
    EmitInRoom(state);
    if (state.range <= 0x800000u) [[unlikely]]
        EmitInRoom(state);
}

void ngRangeCoderOutput::WriteValue(uint32_t value, uint32_t maximum)
{
    if (value > maximum)
        value = maximum;
    if (m_capacity - m_size < k_ngRangeValueRoom && m_capacity <= (UINT32_MAX - 1) / 2)
        Grow(2 * m_capacity + k_ngRangeValueRoom);
    if (m_capacity - m_size < k_ngRangeValueRoom) [[unlikely]]
    {
        WriteValueChecked(value, maximum);
        return;
    }
    State state = Load();
    NormaliseInRoom(state);
    if (maximum >= 0x10000)
    {
        ByteStepInRoom(state, value & 0xFF);
        ByteStepInRoom(state, (value >> 8) & 0xFF);
        value >>= 16;
        maximum >>= 16;
    }
    if (maximum >> 8)
    {
        ByteStepInRoom(state, value & 0xFF);
        ngRange_Split(state.low, state.range, value >> 8, (maximum >> 8) + 1);
    }
    else
    {
        ngRange_Split(state.low, state.range, value, maximum + 1);
    }
    Store(state);
}

void ngRangeCoderOutput::WriteValueChecked(uint32_t value, uint32_t maximum)
{
    State state = Load();
    if (maximum >= 0x10000)
    {
        Normalise(state);
        state.range >>= 8;
        state.low += state.range * (value & 0xFF);
        Normalise(state);
        state.range >>= 8;
        state.low += state.range * ((value >> 8) & 0xFF);
        Code16(state, value >> 16, maximum >> 16);
    }
    else
    {
        Code16(state, value, maximum);
    }
    Store(state);
}

void ngRangeCoderOutput::Finish()
{
    State state = Load();
    Normalise(state);
    if (state.low != 0)
    {
        uint32_t byte = (state.range + state.low - 1) >> 23;
        if (byte >= 0x100)
        {
            CarryInto(state.data, state.size);
            byte -= 0x100;
        }
        PutByte(state, byte);
    }
    Store(state);
    while (m_size % 4 != 0)
    {
        const uint32_t before = m_size;
        WriteByte(0);
        if (m_size == before)
            break;  // cannot grow: the packet stays short rather than loop
    }
}

// ---------------------------------------------------------------------------------------------
// Range decoder: keeps the code's distance above the encoder's low end (the low end itself is
// never needed), so a carry the encoder made is simply part of the distance.

namespace
{
// Zero bytes kept after a packet: the shifted bytes read from them are those past the data, so
// the decoder reads them without a check for the end.
constexpr uint32_t k_ngRangeZeroTail = 8;
} // namespace

bool ngRangeCoderInput::Append(const void* data, uint32_t length)
{
    m_tailEnd = 0;
    if (!ngBuffer::Append(data, length))
        return false;
    if (m_capacity - m_size >= k_ngRangeZeroTail || (m_size <= UINT32_MAX - k_ngRangeZeroTail && Grow(m_size + k_ngRangeZeroTail)))
    {
        std::memset(m_data + m_size, 0, k_ngRangeZeroTail);
        m_tailEnd = m_size + k_ngRangeZeroTail - 1;
    }
    m_code = 0;
    for (int i = 0; i < 4; ++i)
        m_code = (m_code << 8) | NextShiftedByte();
    return true;
}

void ngRangeCoderInput::Clear()
{
    ngInputBuffer::Clear();
    m_tailEnd = 0;
}

void ngRangeCoderInput::Reset()
{
    m_size = 0;
    m_readPosition = 0;
    m_code = 0;
    m_range = 0x80000000u;
    m_tailEnd = 0;
}

inline uint32_t ngRangeCoderInput::NextShiftedByte()
{
    const uint32_t p = m_readPosition;
    // Inside the data: the low bit of the byte before and the high seven of this one.
    if (p > 0 && p < m_size)
    {
        m_readPosition = p + 1;
        return (uint32_t(m_data[p - 1]) & 1u) << 7 | uint32_t(m_data[p]) >> 1;
    }
    if (m_readPosition < UINT32_MAX)
        ++m_readPosition;
    const uint32_t high = (p > 0 && p <= m_size) ? (m_data[p - 1] & 1u) : 0u;
    const uint32_t low = p < m_size ? uint32_t(m_data[p] >> 1) : 0u;
    return high * 128 + low;
}

// One byte of normalising. The code stays below the range (it is a remainder of a split, and
// primed below 0x80000000), so nothing of it is masked off as it moves up.
inline void ngRangeCoderInput::ShiftIn()
{
    const uint32_t p = m_readPosition;
    uint32_t byte;
    // Past the priming (p >= 4) and within the zero tail: both bytes are in the buffer.
    if (p < m_tailEnd) [[likely]]
    {
        byte = (uint32_t(m_data[p - 1]) << 8 | m_data[p]) >> 1 & 0xFFu;
        m_readPosition = p + 1;
    }
    else
    {
        byte = NextShiftedByte();
    }
    m_range <<= 8;
    m_code = m_code << 8 | byte;
}

inline void ngRangeCoderInput::Normalise()
{
    while (m_range <= 0x800000u)
        ShiftIn();
}

// A split of the range into parts (1..256): the digit and the code's remainder.
inline uint32_t ngRangeCoderInput::Split(uint32_t parts)
{
    const uint32_t d = ngRange_Divide(m_range, parts);
    uint32_t v;
    if (parts <= 4)
    {
        // The digit (up to parts itself on damaged data) by comparisons, not a division on the
        // code.
        const uint64_t code = m_code;
        v = uint32_t(code >= d) + uint32_t(code >= 2 * uint64_t(d)) + uint32_t(code >= 3 * uint64_t(d)) + uint32_t(code >= 4 * uint64_t(d));
    }
    else
    {
        v = m_code / d;
    }
    m_range = d;
    m_code -= d * v;
    return v;
}

inline uint32_t ngRangeCoderInput::Decode16(uint32_t maximum)
{
    Normalise();
    const uint32_t top = (maximum >> 8) + 1;
    if (top > 1)
    {
        const uint32_t r = m_range >> 8;
        if ((top & (top - 1)) == 0 && r > 0x8000u)
        {
            // The byte step leaves r << 8 after one byte of normalising, and a split of that by a
            // power of two is r shifted: one division of the distance with that byte appended
            // gives both digits and the same remainder as the two steps.
            const uint32_t bits = uint32_t(std::countr_zero(top));
            const uint32_t shift = 8 - bits;
            const uint32_t code = m_code;
            ShiftIn();
            const uint64_t distance = uint64_t(code) << 8 | (m_code & 0xFFu);
            const uint64_t q = (distance >> shift) / r;
            const uint32_t divisor = r << shift;
            m_code = uint32_t(distance - q * divisor);
            m_range = divisor;
            return uint32_t(q & (top - 1) & 0xFF) << 8 | uint32_t((q >> bits) & 0xFF);
        }
        m_range = r;
        const uint32_t lo = m_code / r;
        m_code -= r * lo;
        // A range of 0x8000..0x800000: one byte, a second only from 0x8000 itself.
        ShiftIn();
        if (m_range <= 0x800000u) [[unlikely]]
            ShiftIn();
        const uint32_t hi = Split(top);
        return (hi & 0xFF) << 8 | (lo & 0xFF);
    }
    return Split(maximum + 1) & 0xFF;
}

uint32_t ngRangeCoderInput::Decode(uint32_t maximum)
{
    uint32_t value;
    if (maximum >= 0x10000)
    {
        const uint32_t lo = Decode16(0xFFFF);
        const uint32_t hi = Decode16(maximum >> 16);
        value = hi << 16 | lo;
    }
    else
    {
        value = Decode16(maximum);
    }
    // Only a damaged stream decodes above the range; keep what callers get within it.
    return value > maximum ? maximum : value;
}
