/*
 * Records network traffic frame by frame into one flat table and writes it to the "net" channel
 * file as comma-separated text. The sources only keep running sums, so a baseline of the last seen
 * values is held and each row stores the differences. A trigger checks the memory and calls
 * StartRecording; Step, called once a frame, then takes the baseline, fills the rows and ends with
 * Dump. The state guards this order, and a finished recording needs Reset before the next one. The
 * database object at the end makes the trigger callable by name.
 */
#include "DevSupport/DS_NetworkProfiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Memory/MEM_PoolTable.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "RUDP_Host.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_RTTI.h"

namespace
{
constexpr uint32_t kTriggerFrames = 900;

ngMarshallingRegistrar* dsNet_Registrar() { return ngMarshallingRegistrar::Get(); }

uint32_t dsNet_TypeCount()
{
    const ngMarshallingRegistrar* registrar = dsNet_Registrar();
    return registrar != nullptr ? registrar->GetTypeCount() : 0u;
}

int64_t dsNet_Value(const ngTrafficRow& row, int32_t counter)
{
    // Counters below zero count as nothing, so an unused entry of -1 cannot lower a sum.
    const int32_t value = row.m_counters[counter];
    return value > 0 ? value : 0;
}


RudpHost* dsNet_Host()
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    return transport != nullptr ? transport->GetHost() : nullptr;
}

ngPeerList* dsNet_PeerList()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetPeerList() : nullptr;
}

// Only the upper end is capped: 3,000,000,000 becomes 2,147,483,647 instead of wrapping to a
// negative number.
int32_t dsNet_Clamp(int64_t value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(value); }
} // namespace

// Everything the type has written so far: the open stream windows, the open second and the total.
int64_t dsNetworkProfiler_TypeRunning(const ngTrafficStatistics& statistics, int32_t counter)
{
    // Step subtracts two of these sums to get one frame's traffic, so the open windows must be in
    // it: the total alone would stand still between its updates and then jump.
    int64_t sum = dsNet_Value(statistics.Total(), counter) +
                  dsNet_Value(statistics.Current(ngTrafficStatistics::SecondWindow), counter);
    for (int32_t stream = 0; stream < ngTrafficStatistics::SecondWindow; ++stream)
        sum += dsNet_Value(statistics.Current(stream), counter);
    return sum;
}

const char* dsNetworkProfiler_TypeName(uint32_t id)
{
    const ngMarshallingRegistrar* registrar = dsNet_Registrar();
    const ngDataChunk* prototype = registrar != nullptr ? registrar->GetPrototype(id) : nullptr;
    const utlRTTI* type = prototype != nullptr ? prototype->GetType() : nullptr;
    return type != nullptr ? type->GetName() : "?";
}

// Rebuilds the baseline from nothing, so that entry i belongs to type id, peer slot or connection
// i. StartRecording must have set m_typeCount before, since it bounds the type entries. Called in
// the middle of a recording, it leaves the traffic since the last Step out of the table and takes
// in peers that have joined since.
void dsNetworkProfiler::ResetPeerCounters()
{
    m_baseline = tBaseline();
    if (const ngMarshallingRegistrar* registrar = dsNet_Registrar())
        for (uint32_t id = 0; id < m_typeCount && id < registrar->GetTypeCount(); ++id)
        {
            const ngTrafficStatistics& statistics = *registrar->GetPrototype(id)->GetStatistics();
            m_baseline.typeCount.push_back(dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Count));
            m_baseline.typeBytes.push_back(dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Bytes));
        }
    if (const RudpHost* host = dsNet_Host())
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            m_baseline.peerPackets.push_back(host->peers[i].packetsSent);
            m_baseline.peerBytes.push_back(host->peers[i].outgoingDataTotal);
            m_baseline.peerVoice.push_back(host->peers[i].traffic.voiceBytesSent);
        }
    if (ngPeerList* peers = dsNet_PeerList())
        for (int32_t i = 0; i < peers->GetConnectionCount(); ++i)
        {
            ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
            uint32_t* statistics = connection->GetLink().GetStatistics();
            m_baseline.connectionBytes.push_back(statistics[ngPeerConnection::Stat_ReliableSentTotal] +
                                                 statistics[ngPeerConnection::Stat_UnreliableSentTotal]);
        }
}

void dsNetworkProfiler::Reset()
{
    // Text still waiting in the line buffer goes out before the recording is dropped.
    Flush();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_types.clear();
    m_types.shrink_to_fit();
    m_baseline = tBaseline();
    m_rowValues = m_typeCount = m_frameIndex = m_frameCount = 0;
    m_state = dsNetworkProfilerState_Ready;
}

// Takes all the table memory up front, so that Step only writes into it. Anything but an empty
// table in the Ready state is refused with a warning, and the recording under way goes on
// untouched.
void dsNetworkProfiler::StartRecording(uint32_t frames)
{
    if (!m_rows.empty() || m_state != dsNetworkProfilerState_Ready)
    {
        crLog_Warning("dsNetworkProfiler can't start recording; not in Ready state");
        return;
    }
    m_state = dsNetworkProfilerState_Starting;
    m_frameIndex = 0;
    m_frameCount = frames;
    m_typeCount = dsNet_TypeCount();
    // One row is the header values followed by a block for each type. The type count is frozen
    // here: types registered later have no block and are left out by the loops in Step.
    m_rowValues = uint32_t(kHeaderValues) + uint32_t(kTypeValues) * m_typeCount;
    // The zero fill matters: Step adds to the header values and leaves the blocks of silent types
    // alone.
    m_rows.assign(size_t(m_rowValues) * frames, 0);
    m_types.assign(m_typeCount, tTypeEntry{});
    ResetPeerCounters();
}

// The first call after StartRecording only takes the baseline, so 900 frames need 901 calls. The
// call that fills the last row also writes the whole dump, and is therefore much longer than the
// others.
void dsNetworkProfiler::Step()
{
    dsDebug_RecordCall("dsNetworkProfiler::Step");
    if (m_state == dsNetworkProfilerState_Starting)
    {
        // Taken again because traffic may have passed since StartRecording; without this the first
        // row would hold it too.
        ResetPeerCounters();
        m_state = dsNetworkProfilerState_Recording;
        ngPrintf("Started profiling.\n");
        return;
    }
    if (m_state != dsNetworkProfilerState_Recording || m_frameIndex >= m_frameCount)
        return;
    int32_t* row = &m_rows[size_t(m_frameIndex) * m_rowValues];
    // Message types: the frame's messages and bytes in the first channel's record.
    if (const ngMarshallingRegistrar* registrar = dsNet_Registrar())
        for (uint32_t id = 0; id < m_typeCount && id < registrar->GetTypeCount(); ++id)
        {
            const ngTrafficStatistics& statistics = *registrar->GetPrototype(id)->GetStatistics();
            const int64_t count = dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Count);
            const int64_t bytes = dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Bytes);
            // With a baseline of 100 messages and a running sum of 130, this frame sent 30.
            const int64_t messages = count - m_baseline.typeCount[id];
            if (messages > 0)
            {
                int32_t* record = row + kHeaderValues + kTypeValues * int32_t(id);
                // The values not measured per frame are marked -1, and the two known ones are then
                // written over the mark.
                for (int32_t v = 0; v < kChannelValues; ++v)
                    record[v] = -1;
                record[ngTraffic_Count] = dsNet_Clamp(messages);
                record[ngTraffic_Bytes] = dsNet_Clamp(bytes - m_baseline.typeBytes[id]);
                m_types[id].channelUsed[0] = 1;
                row[4] += record[ngTraffic_Bytes];
                row[5] += record[ngTraffic_Count];
            }
            // Moved on for silent types as well, so the next frame is measured from here.
            m_baseline.typeCount[id] = count;
            m_baseline.typeBytes[id] = bytes;
        }
    // Transport peers in the connected state.
    if (const RudpHost* host = dsNet_Host())
        for (size_t i = 0; i < host->peerCount && i < m_baseline.peerPackets.size(); ++i)
        {
            const RudpPeer& peer = host->peers[i];
            if (peer.state == RUDP_PEER_STATE_CONNECTED)
            {
                // These are sums over all connected peers; the columns follow the header line that
                // Dump prints.
                row[0] += int32_t(peer.packetsSent - m_baseline.peerPackets[i]);
                row[1] += int32_t(peer.outgoingDataTotal - m_baseline.peerBytes[i]);
                row[2] += int32_t(peer.traffic.voiceBytesSent - m_baseline.peerVoice[i]);
            }
            // Updated for unconnected peers too; otherwise a peer's first connected frame would be
            // charged with everything it had sent before. Peer slots beyond the baseline's size
            // are passed over until the counters are next reset.
            m_baseline.peerPackets[i] = peer.packetsSent;
            m_baseline.peerBytes[i] = peer.outgoingDataTotal;
            m_baseline.peerVoice[i] = peer.traffic.voiceBytesSent;
        }
    // Peer connections: the chunk streams' bytes.
    if (ngPeerList* peers = dsNet_PeerList())
        for (int32_t i = 0; i < peers->GetConnectionCount() && size_t(i) < m_baseline.connectionBytes.size(); ++i)
        {
            ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
            uint32_t* statistics = connection->GetLink().GetStatistics();
            const uint32_t bytes = statistics[ngPeerConnection::Stat_ReliableSentTotal] +
                                   statistics[ngPeerConnection::Stat_UnreliableSentTotal];
            row[3] += int32_t(bytes - m_baseline.connectionBytes[size_t(i)]);
            m_baseline.connectionBytes[size_t(i)] = bytes;
        }
    // With 900 frames, index 898 moves on to 899; at 899 the test fails and the recording is
    // closed below.
    if (m_frameIndex + 1 < m_frameCount)
    {
        ++m_frameIndex;
        return;
    }
    if (const ngMarshallingRegistrar* registrar = dsNet_Registrar())
        for (uint32_t id = 0; id < m_typeCount && id < registrar->GetTypeCount(); ++id)
        {
            const ngTrafficStatistics& statistics = *registrar->GetPrototype(id)->GetStatistics();
            for (int32_t v = 0; v < kChannelValues; ++v)
                m_types[id].total[v] = statistics.Total().m_counters[v];
            // The totals close once a second: what is still open counts too.
            m_types[id].total[ngTraffic_Count] = dsNet_Clamp(dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Count));
            m_types[id].total[ngTraffic_Bytes] = dsNet_Clamp(dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Bytes));
            m_types[id].total[ngTraffic_Packets] = dsNet_Clamp(dsNetworkProfiler_TypeRunning(statistics, ngTraffic_Packets));
        }
    // Must be set before Dump, which does nothing in any other state.
    m_state = dsNetworkProfilerState_Finished;
    ngPrintf("Finished profiling, dumping data.\n");
    Dump();
}

void dsNetworkProfiler::Dump()
{
    if (m_state != dsNetworkProfilerState_Finished)
        return;
    Print("\n----\nFrame#,Packets.Count,Packets.Sent,Voice.Sent,ChunkStream.Sent,Chunks.Sent,Chunks.Count");
    // The ids chosen for the heading are kept and used again for each row, which keeps values
    // under their names. The choice goes by the running packet total, which also covers the time
    // before the recording, so a chosen column may hold nothing but zeros.
    std::vector<uint32_t> columns;
    for (uint32_t id = 0; id < m_typeCount; ++id)
        if (m_types[id].total[ngTraffic_Packets] > 0)
        {
            const char* name = dsNetworkProfiler_TypeName(id);
            Print(",%s.Sent,%s.Count", name, name);
            columns.push_back(id);
        }
    Print("\n");
    for (uint32_t j = 0; j < m_frameCount; ++j)
    {
        const int32_t* row = &m_rows[size_t(j) * m_rowValues];
        Print("%d,%d,%d,%d,%d,%d,%d", int32_t(j), row[0], row[1], row[2], row[3], row[4], row[5]);
        for (uint32_t id : columns)
        {
            const int32_t* block = row + kHeaderValues + kTypeValues * int32_t(id);
            int32_t bytes = 0;
            int32_t messages = 0;
            // A type's block holds three channel records, added up here. Step fills only the
            // first: 3 messages with 240 bytes there and zeros in the other two print as ",240,3".
            for (int32_t c = 0; c < 3; ++c)
            {
                const int32_t* record = block + c * kChannelValues;
                // Leaves out the -1 marks, which would otherwise be subtracted from the sum.
                bytes += record[ngTraffic_Bytes] > 0 ? record[ngTraffic_Bytes] : 0;
                messages += record[ngTraffic_Count] > 0 ? record[ngTraffic_Count] : 0;
            }
            Print(",%d,%d", bytes, messages);
        }
        Print("\n");
    }
    Print("----\n\n");
    Flush();
}

// Gathers small pieces in m_line so that the log is called once for many of them. A piece that
// does not fit beside the waiting text sends that text out first, so it is not split; a single
// piece longer than the buffer is cut.
void dsNetworkProfiler::Print(const char* format, ...)
{
    char text[kLineBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    const size_t pending = std::strlen(m_line);
    const size_t added = std::strlen(text);
    if (pending != 0 && pending + added + 1 >= kLineBufferSize)
        Flush();
    // Measured again, since the flush may have emptied the buffer.
    const size_t length = std::strlen(m_line);
    std::snprintf(m_line + length, kLineBufferSize - length, "%s", text);
}

void dsNetworkProfiler::Flush()
{
    if (m_line[0] == '\0')
        return;
    // Passed as an argument, not as the format, so a percent sign in the text is printed as it is.
    crLog_ToChannelFile("net", "%s", m_line);
    m_line[0] = '\0';
}

size_t dsNetworkProfiler_GetRequiredBytes(uint32_t frames)
{
    const size_t types = dsNet_TypeCount();
    // For 100 types and 900 frames: (13,200 + 24) * 900 + 4,800 = 11,906,400 bytes. The 24 covers
    // the six header values of a row; a change to the row layout has to be carried over to these
    // numbers.
    return (types * 132u + 24u) * frames + types * 48u;
}

void dsNetworkProfiler_ResetPeerCounters()
{
    if (dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance())
        profiler->ResetPeerCounters();
}

// Asks for the largest free block, not the free total, because the table is one contiguous
// allocation.
bool dsNetworkProfiler_Trigger() { return dsNetworkProfiler_Trigger(mem_GetLargestFreeBlock(0)); }

// Refuses with an on-screen message when memory is short, before anything is touched, so an
// earlier recording survives a refusal. Once accepted, it discards whatever recording exists, even
// one still running.
bool dsNetworkProfiler_Trigger(size_t available)
{
    dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance();
    if (profiler == nullptr)
        return false;
    const size_t needed = dsNetworkProfiler_GetRequiredBytes(kTriggerFrames);
    if (available < needed)
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "Can't trigger network profiling; %d bytes needed to record %d frames (%d available in %s pool)",
                      int32_t(needed), int32_t(kTriggerFrames), int32_t(available),
                      mem_GetPoolName(0) != nullptr ? mem_GetPoolName(0) : "");
        if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
            messages->AddMessage(crString(text));
        return false;
    }
    // Pool 0 is the one the plain trigger measured. The push and the pop must stay paired, so no
    // return may come between them.
    mem_PushPool(0);
    if (profiler->GetState() != dsNetworkProfilerState_Ready)
        profiler->Reset();
    profiler->StartRecording(kTriggerFrames);
    mem_PopPool();
    return true;
}

DB_REGISTER_CLASS(dsNetworkDBListener, dbNamedObject)
{
    DB_METHOD(TriggerProfile);
}

dsNetworkDBListener::dsNetworkDBListener()
{
    // The first instance keeps the singleton slot; a second one is reported and stays out of it.
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    else
        SetInstance(this);
}

dsNetworkDBListener::~dsNetworkDBListener()
{
    // Only the holder clears the slot, so the end of a duplicate does not unhook the real one.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

bool dsNetworkDBListener::TriggerProfile() { return dsNetworkProfiler_Trigger(); }

dsNetworkDBListener* dsNetworkDBListener::CreateInRoot()
{
    dbNamedObject* object = GetStaticObjectType()->CreateInstance("net_debugger", nullptr, nullptr);
    dsNetworkDBListener* listener = dynamic_cast<dsNetworkDBListener*>(object);
    if (listener == nullptr)
        return nullptr;
    // Without a manager or a root folder the listener is still returned, merely not listed;
    // DestroyInRoot finds it through the singleton.
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
        if (dbFolder* root = objects->GetRootFolder())
            root->AddObject(listener, true);
    return listener;
}

void dsNetworkDBListener::DestroyInRoot()
{
    dsNetworkDBListener* listener = GetInstance();
    if (listener == nullptr)
        return;
    // Taken out of the folder first, so that the root does not keep a pointer to a destroyed
    // object. The containment test covers a listener that was never added.
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
        if (dbFolder* root = objects->GetRootFolder(); root != nullptr && root->ContainsObject(listener))
            root->RemoveObject(listener);
    GetStaticObjectType()->DestroyInstance(listener, false);
}
