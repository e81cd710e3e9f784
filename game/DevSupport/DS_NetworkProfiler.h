#pragma once
// Records, for a number of frames of a network game, the transport packets and bytes sent, the
// voice and chunk-stream bytes and, per network message type, the messages and bytes; after the
// last frame everything goes to the "net" log channel as comma-separated text.
//
// The counters it reads belong to the network layer and are never reset by it: each frame takes
// the growth since the previous frame (transport peers, peer connections, message types).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Utility/CR_Singleton.h"

enum dsNetworkProfilerState : int32_t
{
    dsNetworkProfilerState_Ready = 0,
    dsNetworkProfilerState_Starting = 1,
    dsNetworkProfilerState_Recording = 2,
    dsNetworkProfilerState_Finished = 3,
};

class ngTrafficStatistics;

// What a message type has counted so far of the counter (its open windows and its total): the
// network layer never zeroes it, so a frame's figure is the growth since the last frame.
int64_t dsNetworkProfiler_TypeRunning(const ngTrafficStatistics& statistics, int32_t counter);
// The registered class name of the message type id ("?" without one).
const char* dsNetworkProfiler_TypeName(uint32_t id);

class dsNetworkProfiler : public crSingleton<dsNetworkProfiler>
{
public:
    static constexpr int32_t kHeaderValues = 6;  // Packets.Count, Packets.Sent, Voice.Sent, ChunkStream.Sent, Chunks.Sent, Chunks.Count
    static constexpr int32_t kChannelValues = 11;
    static constexpr int32_t kTypeValues = 3 * kChannelValues;
    static constexpr size_t kLineBufferSize = 768;

    dsNetworkProfiler() = default;
    ~dsNetworkProfiler() override { Reset(); }

    // Flushes pending text, frees the rows: Ready.
    void Reset();
    // Outside Ready only warns.
    void StartRecording(uint32_t frames);
    // Once a frame after the network update.
    void Step();
    void Dump();
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush();
    // The next frame counts from the network layer's counters as they are now.
    void ResetPeerCounters();

    dsNetworkProfilerState GetState() const { return m_state; }
    uint32_t GetFrameIndex() const { return m_frameIndex; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetTypeCount() const { return m_typeCount; }
    // A recorded value: the header's six, then 33 per type (three channels of 11).
    int32_t GetRowValue(uint32_t frame, uint32_t value) const { return m_rows[size_t(frame) * m_rowValues + value]; }
    const char* GetPendingText() const { return m_line; }

private:
    struct tTypeEntry
    {
        int32_t total[kChannelValues];
        uint8_t channelUsed[3];
    };
    // The running totals of the network layer at the last frame (growth is taken from them).
    struct tBaseline
    {
        std::vector<int64_t> typeCount, typeBytes;
        std::vector<uint32_t> peerPackets, peerBytes, peerVoice;
        std::vector<uint32_t> connectionBytes;
    };

    dsNetworkProfilerState m_state = dsNetworkProfilerState_Ready;
    std::vector<int32_t> m_rows;
    std::vector<tTypeEntry> m_types;
    uint32_t m_rowValues = 0;
    uint32_t m_typeCount = 0;
    uint32_t m_frameIndex = 0;
    uint32_t m_frameCount = 0;
    char m_line[kLineBufferSize] = "";
    tBaseline m_baseline;
};

// Bytes a recording of the frames needs with the current message types.
size_t dsNetworkProfiler_GetRequiredBytes(uint32_t frames);
// The next frames count from now (the profiler's baseline is taken again).
void dsNetworkProfiler_ResetPeerCounters();
// The trigger of the network page's button and of the remote "TriggerProfile": 900 frames when the
// main pool still has the room, else the on-screen "Can't trigger network profiling; ..." and no
// recording. A recording or finished profile starts again from frame 0. True when recording.
bool dsNetworkProfiler_Trigger();
// The same with the room the main pool has (its largest free block, in bytes).
bool dsNetworkProfiler_Trigger(size_t available);

// The database object "net_debugger" the network page puts in the database's root folder, so the
// live database link of a development run can call its "TriggerProfile" (the page's trigger).
class dsNetworkDBListener : public dbNamedObject, public crSingleton<dsNetworkDBListener>
{
    DB_DECLARE_CLASS(dsNetworkDBListener);

    // A second one while the first lives is the singleton error.
    dsNetworkDBListener();
    ~dsNetworkDBListener() override;

    bool TriggerProfile();

    // Made through its database type, named and added to the root folder; and the reverse.
    static dsNetworkDBListener* CreateInRoot();
    static void DestroyInRoot();
};
