#include "Profiling/CR_Profiler.h"

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_Time.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
std::atomic<bool> s_enabled{false};
thread_local crExecutionProfilerThread* t_record = nullptr;

inline float crExecutionProfiling_NowMilliseconds()
{
    return crTime_GetSeconds() * 1000.0f;
}

// History index of frame, or -1 when the frame is no longer (or not yet) kept.
int64_t crExecutionProfiling_HistoryIndex(const crExecutionProfilerThread* record, uint32_t frame)
{
    if (frame > record->m_frameCounter || record->m_frameCounter - frame >= record->m_historyLength)
        return -1;
    const uint64_t h = record->m_historyLength;
    return static_cast<int64_t>((record->m_currentIndex + h - (record->m_frameCounter - frame)) % h);
}

void fiWriteText(fiHandle* file, const char* text)
{
    fiWrite(file, text, std::strlen(text));
}
}

// ---------------------------------------------------------------------------
// Per-thread records

void crExecutionProfiling_Initialise(uint32_t slotCapacity, uint32_t historyLength)
{
    if (t_record != nullptr)
        crExecutionProfiling_Shutdown();
    if (slotCapacity > crExecutionProfiling_NoSlot)
        slotCapacity = crExecutionProfiling_NoSlot;   // slot 255 means "no parent"
    if (historyLength == 0)
        historyLength = 1;

    crExecutionProfilerThread* record =
        static_cast<crExecutionProfilerThread*>(std::calloc(1, sizeof(crExecutionProfilerThread)));
    if (record == nullptr)
    {
        crDebug_FatalError("Ran out of space attempting to allocate thread local storage for the execution profiler.");
        return;
    }
    const size_t slotBytes = sizeof(crExecutionProfilerSlot) * slotCapacity;
    const size_t timeBytes = sizeof(float) * slotCapacity * historyLength;
    const size_t countBytes = sizeof(uint8_t) * slotCapacity * historyLength;
    uint8_t* block = new (std::nothrow) uint8_t[slotBytes + timeBytes + countBytes];
    if (block == nullptr)
    {
        std::free(record);
        crDebug_FatalError("Ran out of space attempting to allocate thread local storage for the execution profiler.");
        return;
    }
    std::memset(block, 0, slotBytes + timeBytes + countBytes);
    record->m_slotCapacity = slotCapacity;
    record->m_historyLength = historyLength;
    record->m_block = block;
    record->m_slots = reinterpret_cast<crExecutionProfilerSlot*>(block);
    float* times = reinterpret_cast<float*>(block + slotBytes);
    uint8_t* counts = block + slotBytes + timeBytes;
    for (uint32_t i = 0; i < slotCapacity; ++i)
    {
        crExecutionProfilerSlot& slot = record->m_slots[i];
        slot.m_name = nullptr;
        slot.m_parent = crExecutionProfiling_NoSlot;
        slot.m_times = times + static_cast<size_t>(i) * historyLength;
        slot.m_counts = counts + static_cast<size_t>(i) * historyLength;
    }
    std::memset(record->m_scopeStack, crExecutionProfiling_NoSlot, sizeof(record->m_scopeStack));
    t_record = record;
}

void crExecutionProfiling_Shutdown()
{
    crExecutionProfilerThread* record = t_record;
    if (record == nullptr)
        return;
    delete[] static_cast<uint8_t*>(record->m_block);
    std::free(record);
    t_record = nullptr;
}

crExecutionProfilerThread* crExecutionProfiling_GetThreadRecord()
{
    if (t_record == nullptr)
        crDebug_FatalError("You must call crExecutionProfiling_Initialise for each thread that uses the profiler.");
    return t_record;
}

bool crExecutionProfiling_HasThreadRecord()
{
    return t_record != nullptr;
}

void crExecutionProfiling_SetEnabled(bool enabled)
{
    s_enabled.store(enabled, std::memory_order_relaxed);
}

bool crExecutionProfiling_IsEnabled()
{
    return s_enabled.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Scopes

int32_t crExecutionProfiling_FindOrAddSlot(const char* name, uint8_t parent)
{
    if (!crExecutionProfiling_IsEnabled())
        return -1;
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return -1;
    for (uint32_t i = 0; i < record->m_slotsUsed; ++i)
    {
        const crExecutionProfilerSlot& slot = record->m_slots[i];
        if (slot.m_name == name && slot.m_parent == parent)
            return static_cast<int32_t>(i);
    }
    if (record->m_slotsUsed >= record->m_slotCapacity)
        return -1;
    crExecutionProfilerSlot& slot = record->m_slots[record->m_slotsUsed];
    slot.m_name = name;
    slot.m_parent = parent;
    return static_cast<int32_t>(record->m_slotsUsed++);
}

int32_t crExecutionProfiling_AddTopLevelSlot(const char* name)
{
    return crExecutionProfiling_FindOrAddSlot(name, crExecutionProfiling_NoSlot);
}

void crExecutionProfiling_Begin(const char* name)
{
    if (!crExecutionProfiling_IsEnabled())
        return;
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    if (record->m_depth >= crExecutionProfiling_MaxDepth)
    {
        crDebug_FatalError("crExecutionProfiling_Begin - scopes nest deeper than %d ('%s')",
                           crExecutionProfiling_MaxDepth, name != nullptr ? name : "");
        return;
    }
    const uint8_t parent =
        record->m_depth > 0 ? record->m_scopeStack[record->m_depth - 1] : static_cast<uint8_t>(crExecutionProfiling_NoSlot);
    const int32_t slot = crExecutionProfiling_FindOrAddSlot(name, parent);
    if (slot < 0)
    {
        crLog_Error("Ran out of slots for execution profiling. Disabling profiling. Please increase the number of "
                    "slots, or reduced the number of functions being profiled.");
        crExecutionProfiling_SetEnabled(false);
        return;
    }
    record->m_scopeStack[record->m_depth] = static_cast<uint8_t>(slot);
    record->m_startTimes[record->m_depth] = crExecutionProfiling_NowMilliseconds();
    ++record->m_depth;
    uint8_t& count = record->m_slots[slot].m_counts[record->m_currentIndex];
    if (count < 255)
        ++count;
}

void crExecutionProfiling_End()
{
    if (!crExecutionProfiling_IsEnabled())
        return;
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    if (record->m_depth == 0)
    {
        crDebug_FatalError("crExecutionProfiling_End - no scope is open");
        return;
    }
    --record->m_depth;
    const uint8_t slot = record->m_scopeStack[record->m_depth];
    record->m_scopeStack[record->m_depth] = crExecutionProfiling_NoSlot;
    const float elapsed = crExecutionProfiling_NowMilliseconds() - record->m_startTimes[record->m_depth];
    record->m_slots[slot].m_times[record->m_currentIndex] += elapsed;
}

uint32_t crExecutionProfiling_GetSlotDepth(uint32_t slot)
{
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    uint32_t depth = 0;
    // Parents always come before their children, so the walk ends.
    while (record != nullptr && slot < record->m_slotsUsed && record->m_slots[slot].m_parent != crExecutionProfiling_NoSlot)
    {
        slot = record->m_slots[slot].m_parent;
        ++depth;
    }
    return depth;
}

uint32_t crExecutionProfiling_GetFrameCount()
{
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    return record != nullptr ? record->m_frameCounter : 0;
}

void crExecutionProfiling_NextFrame()
{
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    ++record->m_frameCounter;
    record->m_currentIndex = (record->m_currentIndex + 1) % record->m_historyLength;
    if (record->m_currentIndex == record->m_oldestIndex)
        record->m_oldestIndex = (record->m_oldestIndex + 1) % record->m_historyLength;
    for (uint32_t i = 0; i < record->m_slotCapacity; ++i)
    {
        record->m_slots[i].m_times[record->m_currentIndex] = 0.0f;
        record->m_slots[i].m_counts[record->m_currentIndex] = 0;
    }
}

// ---------------------------------------------------------------------------
// The profiler object

crExecutionProfiler::crExecutionProfiler(uint32_t slotCapacity, uint32_t historyLength)
    : m_csvOutput(false), m_csvHeaderWritten(false), m_csvNextFrame(0), m_firstMarker(0), m_nextMarker(0)
{
    std::memset(m_markers, 0, sizeof(m_markers));
    crExecutionProfiling_Initialise(slotCapacity, historyLength);
}

crExecutionProfiler::~crExecutionProfiler()
{
    // The frames of the last, partial block are written too.
    if (m_csvOutput && m_csvHeaderWritten)
    {
        const crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
        if (record != nullptr && record->m_frameCounter > m_csvNextFrame)
            WriteProfileRows(m_csvNextFrame, record->m_frameCounter - 1);
    }
    crExecutionProfiling_Shutdown();
}

void crExecutionProfiler::EndFrame()
{
    if (!crExecutionProfiling_IsEnabled())
        return;
    if (m_csvOutput)
        WriteProfileCSV();
    crExecutionProfiling_NextFrame();
}

void crExecutionProfiler::WriteProfileCSV()
{
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    if (!m_csvHeaderWritten)
    {
        fiHandle* file = fiOpen("profile.csv", fiCreate_Always, fiKind_Write);
        fiWriteText(file, "\"Frame Count\",");
        for (uint32_t i = 0; i < record->m_slotsUsed; ++i)
        {
            if (i > 0)
                fiWriteText(file, ",");
            fiWriteText(file, "\"");
            fiWriteText(file, record->m_slots[i].m_name != nullptr ? record->m_slots[i].m_name : "");
            fiWriteText(file, "\"");
        }
        fiWriteText(file, "\r\n");
        fiClose(file);
        m_csvHeaderWritten = true;
        m_csvNextFrame = record->m_frameCounter - record->m_frameCounter % record->m_historyLength;
    }

    // The frame being ended completes a block of H frames: write them all, oldest first.
    const uint32_t h = record->m_historyLength;
    const uint32_t frame = record->m_frameCounter;
    if ((static_cast<uint64_t>(frame) + 1) % h != 0)
        return;
    WriteProfileRows(frame + 1 - h, frame);
}

void crExecutionProfiler::WriteProfileRows(uint32_t first, uint32_t last)
{
    const crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    fiHandle* file = fiOpen("profile.csv", fiOpen_Append, fiKind_Write);
    // Each row goes out in one write, so that a row is never left cut.
    std::string row;
    char cell[64];
    for (uint32_t f = first; f <= last; ++f)
    {
        const int64_t index = crExecutionProfiling_HistoryIndex(record, f);
        if (index < 0)
            continue;
        crCStr_Format(cell, sizeof(cell), "\"%i\"", static_cast<int>(f));
        row.assign(cell);
        for (uint32_t i = 0; i < record->m_slotsUsed; ++i)
        {
            crCStr_Format(cell, sizeof(cell), ",\"%f\"", static_cast<double>(record->m_slots[i].m_times[index]));
            row.append(cell);
        }
        row.append("\r\n");
        fiWrite(file, row.data(), row.size());
    }
    fiClose(file);
    m_csvNextFrame = last + 1;
}

void crExecutionProfiler::AddMarker(const char* name)
{
    if (!crExecutionProfiling_IsEnabled())
        return;
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    m_markers[m_nextMarker] = Marker{record->m_frameCounter, name};
    m_nextMarker = (m_nextMarker + 1) % crExecutionProfiling_MaxMarkers;
    if (m_nextMarker == m_firstMarker)
        m_firstMarker = (m_firstMarker + 1) % crExecutionProfiling_MaxMarkers;
}

namespace
{
void crExecutionProfiling_ReportSlots(const crExecutionProfilerThread* record, uint8_t parent, uint32_t depth,
                                      uint32_t index, crExecutionProfilerSlotCallback callback, void* context1,
                                      void* context2)
{
    for (uint32_t i = 0; i < record->m_slotsUsed; ++i)
    {
        const crExecutionProfilerSlot& slot = record->m_slots[i];
        if (slot.m_parent != parent)
            continue;
        callback(slot.m_name, depth, slot.m_times[index], slot.m_counts[index], context1, context2);
        crExecutionProfiling_ReportSlots(record, static_cast<uint8_t>(i), depth + 1, index, callback, context1,
                                         context2);
    }
}
}

void crExecutionProfiler::ReportFrame(uint32_t frame, crExecutionProfilerSlotCallback slotCallback,
                                      crExecutionProfilerMarkerCallback markerCallback, void* context1,
                                      void* context2)
{
    if (!crExecutionProfiling_IsEnabled())
        return;
    crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    if (record == nullptr)
        return;
    if (markerCallback != nullptr)
    {
        for (uint32_t i = m_firstMarker; i != m_nextMarker; i = (i + 1) % crExecutionProfiling_MaxMarkers)
        {
            if (m_markers[i].m_frame == frame)
                markerCallback(m_markers[i].m_name, context1, context2);
        }
    }
    const int64_t index = crExecutionProfiling_HistoryIndex(record, frame);
    if (slotCallback == nullptr || index < 0)
        return;
    crExecutionProfiling_ReportSlots(record, crExecutionProfiling_NoSlot, 0, static_cast<uint32_t>(index),
                                     slotCallback, context1, context2);
}
