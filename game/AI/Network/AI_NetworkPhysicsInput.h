#pragma once
// What a physics chunk from a peer must hold before anything of it is stored: decoded state,
// camera and controls that are numbers, a send time near our network clock, and a history range
// inside the history, first before last.

class aiPhysicsChunk;

// How far a chunk's send time may lie from the network clock, in seconds.
constexpr float aiNetworkPhysics_MaxSendTimeOffset = 10.0f;

enum aiPhysicsChunkFault
{
    aiPhysicsChunkFault_None,
    aiPhysicsChunkFault_NotANumber,
    aiPhysicsChunkFault_SendTime,
    aiPhysicsChunkFault_SampleRange,
};

aiPhysicsChunkFault aiNetworkPhysics_CheckChunk(const aiPhysicsChunk& chunk, float networkTime);
const char* aiNetworkPhysics_FaultName(aiPhysicsChunkFault fault);
