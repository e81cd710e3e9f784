#pragma once
// Wire format of the remote debug tool: 7-bit variable-length integers and framed
// messages (id, type byte, length, payload), and the session's side of one tool
// connection, whose sends are serialised so that each message stays contiguous.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Network/NET_DebugStream.h"

// Message types the game sends on id 0.
enum : uint8_t
{
    fwDebugMessage_Announce = 4,
    fwDebugMessage_Greeting = 5,
    fwDebugMessage_StateComplete = 7,
    fwDebugMessage_Plugin = 8,
};
// Message types the tool sends on id 0.
enum : uint8_t
{
    fwDebugMessage_Enable = 9,
    fwDebugMessage_Disable = 10,
    fwDebugMessage_SaveTables = 11,
};

// Largest payload the reader can frame (two length bytes).
constexpr uint32_t fwDebugMessage_MaxPayload = 16383;
// Senders cut longer byte runs into messages of this size.
constexpr uint32_t fwDebugMessage_ChunkSize = 16000;
// The 8 bytes every connection starts with.
extern const uint8_t fwDebugMessage_GreetingBytes[8];

struct fwVarUInt
{
    // Values from here up have no encoding.
    static constexpr uint32_t kLimit = 1u << 28;

    uint32_t count = 0;
    uint8_t bytes[4] = {};

    // The fewest 7-bit groups, lowest first; no bytes at all for kLimit and above.
    static fwVarUInt Encode(uint32_t value);
    // The bytes of one encoded value at the start of a buffer: up to the first byte with
    // bit 7 clear, at most four and at most available (none when nothing is available).
    static fwVarUInt CopyFrom(const uint8_t* data, size_t available);
    // Sums the groups up to and including the first byte with bit 7 clear.
    uint32_t Decode() const;
    // Appends the bytes.
    void AppendTo(std::vector<uint8_t>& out) const;
};

class fwDebugConnection
{
public:
    fwDebugConnection() = default;
    ~fwDebugConnection();
    fwDebugConnection(const fwDebugConnection&) = delete;
    fwDebugConnection& operator=(const fwDebugConnection&) = delete;

    netDebugStream& GetStream() { return m_stream; }
    // Call once the stream holds its socket.
    void MarkConnected() { m_connected.store(m_stream.IsConnected()); }

    bool IsConnected() const { return m_connected.load(); }
    bool HasData();
    // Sends the bytes as one piece; nothing once the connection is down.
    void Send(const void* data, size_t length);
    // One receive without waiting: the bytes that arrived (0 when none); a failed
    // receive or a closed peer takes the connection down.
    uint32_t ReceiveSome(void* buffer, uint32_t length);
    // Closes the socket; later sends and receives do nothing.
    void Close();

private:
    std::mutex m_lock;          // serialises every use of the stream
    netDebugStream m_stream;
    std::atomic<bool> m_connected{false};
};

class fwDebugMessage
{
public:
    fwDebugMessage() = default;

    // The built form: id bytes, type, length bytes, payload. An empty message when the
    // payload is too long to frame (with an error).
    static fwDebugMessage Build(uint32_t id, uint8_t type, uint32_t length, const void* payload);
    void Send(fwDebugConnection& connection) const;
    // Builds and sends in one step.
    static void Send(fwDebugConnection& connection, uint32_t id, uint8_t type, uint32_t length, const void* payload);
    static void Send(fwDebugConnection& connection, uint32_t id, uint8_t type, const std::vector<uint8_t>& payload)
    {
        Send(connection, id, type, uint32_t(payload.size()), payload.data());
    }

    // Reads one message from the start of a buffer: the id (at most four bytes, up to
    // one with bit 7 clear), the type, the length (at most two such bytes) and the
    // payload. False, with nothing kept, when the buffer ends inside the frame; used
    // gets the bytes the frame took.
    bool Parse(const uint8_t* data, size_t size, size_t* used);
    void Release();

    uint32_t GetId() const { return m_id; }
    uint8_t GetType() const { return m_type; }
    uint32_t GetLength() const { return uint32_t(m_payload.size()); }
    const uint8_t* GetPayload() const { return m_payload.data(); }
    const std::vector<uint8_t>& GetBytes() const { return m_built; }

private:
    uint32_t m_id = 0;
    uint8_t m_type = 0;
    std::vector<uint8_t> m_payload; // received messages
    std::vector<uint8_t> m_built;   // built messages
};
