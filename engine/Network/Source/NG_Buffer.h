#pragma once
// Byte buffers of the chunk streams: the plain formats (four raw bytes a value) and the range
// coders the peer connections use. Every value is written with a declared maximum and costs
// what that range needs.

#include <cstdint>

class ngBuffer
{
public:
    static constexpr uint32_t InitialCapacity = 1024;

    ngBuffer();
    virtual ~ngBuffer();
    ngBuffer(const ngBuffer&) = delete;
    ngBuffer& operator=(const ngBuffer&) = delete;

    // Appends the bytes; false (nothing added) when the buffer cannot grow.
    virtual bool Append(const void* data, uint32_t length);
    virtual bool IsEmpty() const { return m_size == 0; }
    virtual void Clear() { m_size = 0; }

    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetData() const { return m_data; }

protected:
    bool Grow(uint32_t capacity);

    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint8_t* m_data = nullptr;
    // The memory pool the buffer was made in, which its growths use too.
    int32_t m_pool = -1;
};

class ngOutputBuffer : public ngBuffer
{
public:
    // Four bytes, least significant first; the maximum is not used.
    virtual void WriteValue(uint32_t value, uint32_t maximum);
    virtual void Finish() {}
    virtual void Reset() { m_size = 0; }
};

class ngInputBuffer : public ngBuffer
{
public:
    // True when fewer than eight bytes remain to be read.
    virtual bool IsEnd() const { return m_size < m_readPosition + 8; }
    virtual void Reset()
    {
        m_size = 0;
        m_readPosition = 0;
    }
    // The next four bytes, least significant first; 0 when fewer than four are left.
    virtual uint32_t ReadValue(uint32_t maximum);
    uint32_t GetPosition() const { return m_readPosition; }

protected:
    uint32_t m_readPosition = 0;
};

class ngRangeCoderOutput : public ngOutputBuffer
{
public:
    bool IsEmpty() const override { return m_low == 0 && m_range == 0x80000000u && m_size == 0; }
    void Reset() override;
    // Codes the value uniformly over 0..maximum; a value above the maximum is coded as the maximum.
    void WriteValue(uint32_t value, uint32_t maximum) override;
    // Ends the code and pads with zero bytes to a multiple of four.
    void Finish() override;

private:
    // The coder's state in locals while a value is coded: the byte stores cannot then be taken
    // to change it.
    struct State
    {
        uint32_t low, range;
        uint8_t* data;
        uint32_t size, capacity;
    };
    State Load() const { return State{m_low, m_range, m_data, m_size, m_capacity}; }
    void Store(const State& state)
    {
        m_low = state.low;
        m_range = state.range;
        m_size = state.size;
    }
    void WriteByte(uint8_t byte);
    void PutByte(State& state, uint32_t byte);
    static void CarryInto(uint8_t* data, uint32_t size);
    void Normalise(State& state);
    static void EmitInRoom(State& state);
    static void NormaliseInRoom(State& state);
    static void ByteStepInRoom(State& state, uint32_t byte);
    void Code16(State& state, uint32_t value, uint32_t maximum);
    // A value coded a byte at a time, each byte checked for room (a buffer that cannot grow).
    void WriteValueChecked(uint32_t value, uint32_t maximum);

    uint32_t m_low = 0;
    uint32_t m_range = 0x80000000u;
};

class ngRangeCoderInput final : public ngInputBuffer
{
public:
    // Appends the packet and primes the code; a decoder is fed one packet, then Reset.
    bool Append(const void* data, uint32_t length) override;
    // True when there is no data or the decoder has run four bytes past it.
    bool IsEnd() const override { return m_size == 0 || m_readPosition >= uint64_t(m_size) + 4; }
    void Reset() override;
    void Clear() override;
    // Decodes one value of 0..maximum. Past the data the decoder reads zero bits; nothing
    // outside the buffer is touched, and the result never exceeds the maximum.
    uint32_t ReadValue(uint32_t maximum) override { return Decode(maximum); }
    // The same, called directly.
    uint32_t Decode(uint32_t maximum);

private:
    uint32_t NextShiftedByte();
    void ShiftIn();
    void Normalise();
    uint32_t Split(uint32_t parts);
    uint32_t Decode16(uint32_t maximum);

    uint32_t m_range = 0x80000000u;
    // The code's distance above the encoder's low end.
    uint32_t m_code = 0;
    // Positions below this read their shifted byte straight from the data and its zero tail
    // (0: no tail, every byte checked).
    uint32_t m_tailEnd = 0;
};
