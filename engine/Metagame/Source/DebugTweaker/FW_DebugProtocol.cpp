/*
 * Turns debug messages into framed bytes and back, and guards the socket they travel over. A built
 * message is one contiguous buffer, handed to the connection in a single locked send; on the way
 * in, bytes gathered from ReceiveSome go through Parse again and again until it finds no whole
 * frame. Sends, receives and closing share one lock, so the game's thread and a client's thread
 * can use the same connection.
 */
#include "DebugTweaker/FW_DebugProtocol.h"

#include <cstring>

#include "Tracing/CR_Log.h"

const uint8_t fwDebugMessage_GreetingBytes[8] = {'T', 'W', 'D', 'B', 'G', 0, 0, 1};

// ---------------------------------------------------------------------------
// Variable-length integers

fwVarUInt fwVarUInt::Encode(uint32_t value)
{
    fwVarUInt result;
    if (value >= kLimit)
        return result;
    // Runs at least once, so 0 still gets a byte. 300 becomes 0xAC 0x02: its low seven bits are
    // 0x2C, marked with bit 7 because 2 is left over.
    do
    {
        uint8_t group = uint8_t(value & 0x7F);
        value >>= 7;
        if (value != 0)
            group |= 0x80;
        result.bytes[result.count++] = group;
    } while (value != 0);
    return result;
}

fwVarUInt fwVarUInt::CopyFrom(const uint8_t* data, size_t available)
{
    fwVarUInt result;
    while (result.count < 4 && result.count < available)
    {
        const uint8_t byte = data[result.count];
        result.bytes[result.count++] = byte;
        if ((byte & 0x80) == 0)
            break;
    }
    return result;
}

uint32_t fwVarUInt::Decode() const
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count && i < 4; ++i)
    {
        value |= uint32_t(bytes[i] & 0x7F) << (7 * i);
        if ((bytes[i] & 0x80) == 0)
            break;
    }
    return value;
}

void fwVarUInt::AppendTo(std::vector<uint8_t>& out) const
{
    out.insert(out.end(), bytes, bytes + count);
}

// ---------------------------------------------------------------------------
// Connection

fwDebugConnection::~fwDebugConnection()
{
    Close();
}

bool fwDebugConnection::HasData()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connected.load() && m_stream.HasData();
}

void fwDebugConnection::Send(const void* data, size_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_connected.load())
        return;
    m_stream.Send(data, uint32_t(length));
}

uint32_t fwDebugConnection::ReceiveSome(void* buffer, uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_connected.load())
        return 0;
    // Must not wait, because the lock is held and a wait here would hold up senders. The state is
    // checked afterwards, so bytes that came in just before the peer closed are still returned.
    const uint32_t got = m_stream.Receive(buffer, length, false);
    if (!m_stream.IsConnected())
        m_connected.store(false);
    return got;
}

void fwDebugConnection::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Flag and stream change under one lock, so a later Send or ReceiveSome returns early instead
    // of using a destroyed stream. RunClient closes first and the destructor calls this again.
    m_connected.store(false);
    m_stream.Destroy();
}

// ---------------------------------------------------------------------------
// Messages

fwDebugMessage fwDebugMessage::Build(uint32_t id, uint8_t type, uint32_t length, const void* payload)
{
    fwDebugMessage message;
    const fwVarUInt idBytes = fwVarUInt::Encode(id);
    // An id of 2^28 or more encodes to no bytes. The empty message returned then is skipped by
    // Send, so nothing half-framed goes out.
    if (idBytes.count == 0 || length > fwDebugMessage_MaxPayload)
    {
        crLog_Error("fwDebugMessage::Build - message %u of type %u with %u payload bytes can't be framed\n", id,
                    unsigned(type), length);
        return message;
    }
    const fwVarUInt lengthBytes = fwVarUInt::Encode(length);
    message.m_id = id;
    message.m_type = type;
    message.m_built.reserve(idBytes.count + 1 + lengthBytes.count + length);
    idBytes.AppendTo(message.m_built);
    message.m_built.push_back(type);
    lengthBytes.AppendTo(message.m_built);
    if (length != 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(payload);
        message.m_built.insert(message.m_built.end(), bytes, bytes + length);
    }
    return message;
}

void fwDebugMessage::Send(fwDebugConnection& connection) const
{
    if (!m_built.empty())
        connection.Send(m_built.data(), m_built.size());
}

void fwDebugMessage::Send(fwDebugConnection& connection, uint32_t id, uint8_t type, uint32_t length,
                          const void* payload)
{
    Build(id, type, length, payload).Send(connection);
}

void fwDebugMessage::Release()
{
    m_payload.clear();
    m_payload.shrink_to_fit();
    m_built.clear();
    m_built.shrink_to_fit();
}

bool fwDebugMessage::Parse(const uint8_t* data, size_t size, size_t* used)
{
    Release();
    if (used)
        *used = 0;
    if (!data)
        return false;
    size_t position = 0;
    // One variable-length integer of at most limit bytes.
    auto readVarUInt = [&](uint32_t limit, fwVarUInt& value) {
        uint8_t byte = 0x80;
        // Stops at the limit even if bit 7 is still set, so a length takes at most two bytes and
        // can't pass 16383.
        while ((byte & 0x80) != 0 && value.count < limit)
        {
            if (position >= size)
                return false;
            byte = data[position++];
            value.bytes[value.count++] = byte;
        }
        return true;
    };
    fwVarUInt id;
    fwVarUInt length;
    if (!readVarUInt(4, id) || position >= size)
        return false;
    const uint8_t type = data[position++];
    if (!readVarUInt(2, length))
        return false;
    const uint32_t payloadLength = length.Decode();
    // Position can't be past size here, so the subtraction doesn't wrap. The bytes 00 07 00 are a
    // whole frame without payload: position is 3 and used becomes 3.
    if (size - position < payloadLength)
        return false;
    m_id = id.Decode();
    m_type = type;
    m_payload.assign(data + position, data + position + payloadLength);
    if (used)
        *used = position + payloadLength;
    return true;
}
