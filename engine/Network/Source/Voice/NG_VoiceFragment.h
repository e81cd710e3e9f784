#pragma once
// A voice fragment: one coded speech frame on its way between peers (96 bytes in memory, its
// 16-byte header and the payload's first `length` bytes on the wire, carried as a record of the
// transport's voice trailer), and the checks a received one must pass before it is forwarded or
// played: fragments come from other machines and are trusted in nothing.

#include "Network/NG_Types.h"
#include "RUDP_Protocol.h"

#include <cstdint>

constexpr uint32_t ngVoicePayloadBytes = 17;
constexpr uint16_t ngVoiceSpurtStart = 16;

struct ngVoiceFragment
{
    uint16_t reserved = 0;
    // 16 = first frame of a talk spurt, otherwise 0..14.
    uint16_t sequence = 0;
    uint32_t length = 0;
    // Host order in memory.
    uint32_t playerIndex = 0;
    uint16_t destination = 0;
    uint16_t visited = 0;
    uint8_t payload[80] = {};
};
static_assert(sizeof(ngVoiceFragment) == 96);

void ngVoiceFragment_FromRecord(const rudpVoiceRecord& record, ngVoiceFragment& fragment);
void ngVoiceFragment_ToRecord(const ngVoiceFragment& fragment, rudpVoiceRecord& record);

// Why a received fragment was dropped.
enum ngVoiceFault
{
    ngVoiceFault_None,
    ngVoiceFault_PlayerIndex,    // above 15
    ngVoiceFault_ForeignPlayer,  // not an active player of the node it came from
    ngVoiceFault_Length,         // a payload that is not one coded frame
    ngVoiceFault_Sequence,       // above 16
    ngVoiceFault_NoTalker,       // no registered talker (or channel) for the player
    ngVoiceFault_Count
};

// Drops by fault since the start (or the last reset).
struct ngVoiceDropCounts
{
    uint32_t counts[ngVoiceFault_Count] = {};
    uint32_t Total() const;
};
ngVoiceDropCounts& ngVoiceFragment_GetDrops();

// Checks a received record: its player must be a player of the sending node (a record the host
// forwards may carry a player of any other node, the host having checked it on arrival).
// Counts and returns the fault; ngVoiceFault_None when the record may be taken.
ngVoiceFault ngVoiceFragment_Check(const rudpVoiceRecord& record, ngPeerNodeId fromNode);
