#pragma once
// The input of the PRUDP stream fuzz target: records back to back, each a 9-byte head and its
// payload. Head: the peer (bit 0: which of two fake peers, bit 1: the payload is a raw datagram of
// that peer rather than a packet, bits 4-7: its stream port), type and flags, session id,
// sequence id (2 bytes, little-endian), part number, signature mode (bit 0: the stream's own
// signature for the peer, else the byte itself mixed in; bit 1: a fixed connection signature),
// time step (x 40 ms after the record), payload length (its value modulo 64). The seed writer and
// the target read it the same way.

#include <cstdint>
#include <vector>

constexpr uint32_t ksStreamRecordHead = 9;
constexpr uint32_t ksStreamRecordMaxPayload = 64;

struct ksStreamRecord
{
    uint8_t peer;
    uint8_t typeFlags;
    uint8_t session;
    uint16_t sequence;
    uint8_t part;
    uint8_t signatureMode;
    uint8_t timeStep;
    std::vector<uint8_t> payload;
};

// False (nothing appended) for a payload the head cannot carry.
inline bool ksAppendStreamRecord(std::vector<uint8_t>& out, const ksStreamRecord& record)
{
    if (record.payload.size() >= ksStreamRecordMaxPayload)
        return false;
    const uint8_t head[ksStreamRecordHead] = {record.peer,
                                              record.typeFlags,
                                              record.session,
                                              uint8_t(record.sequence),
                                              uint8_t(record.sequence >> 8),
                                              record.part,
                                              record.signatureMode,
                                              record.timeStep,
                                              uint8_t(record.payload.size())};
    out.insert(out.end(), head, head + ksStreamRecordHead);
    out.insert(out.end(), record.payload.begin(), record.payload.end());
    return true;
}
