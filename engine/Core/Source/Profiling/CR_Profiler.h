#pragma once
// Execution profiler: per-thread hierarchical scopes. Each distinct (name, parent scope) pair gets a
// slot that accumulates milliseconds and call counts per frame in a ring of recent frames. With CSV
// output on, the main thread's frames are written to "profile.csv".

#include "Utility/CR_Singleton.h"

#include <cstdint>

enum
{
    crExecutionProfiling_MaxDepth = 16,
    crExecutionProfiling_NoSlot = 255,
    crExecutionProfiling_MaxMarkers = 128,
};

struct crExecutionProfilerSlot
{
    const char* m_name;    // compared by pointer
    uint8_t m_parent;      // enclosing slot, 255 for a top-level scope
    float* m_times;        // milliseconds per frame (history length entries)
    uint8_t* m_counts;     // entries per frame, saturating at 255
};

struct crExecutionProfilerThread
{
    uint32_t m_slotCapacity;
    uint32_t m_historyLength;
    void* m_block;
    crExecutionProfilerSlot* m_slots;
    uint32_t m_slotsUsed;
    uint8_t m_scopeStack[crExecutionProfiling_MaxDepth];
    uint8_t m_depth;
    float m_startTimes[crExecutionProfiling_MaxDepth];
    uint32_t m_frameCounter;
    uint32_t m_oldestIndex;
    uint32_t m_currentIndex;
};

typedef void (*crExecutionProfilerSlotCallback)(const char* name, uint32_t depth, float milliseconds,
                                                uint32_t count, void* context1, void* context2);
typedef void (*crExecutionProfilerMarkerCallback)(const char* name, void* context1, void* context2);

class crExecutionProfiler : public crSingleton<crExecutionProfiler>
{
public:
    crExecutionProfiler(uint32_t slotCapacity, uint32_t historyLength);
    ~crExecutionProfiler() override;

    void EndFrame();
    void AddMarker(const char* name);
    void ReportFrame(uint32_t frame, crExecutionProfilerSlotCallback slotCallback,
                     crExecutionProfilerMarkerCallback markerCallback, void* context1, void* context2);
    void WriteProfileCSV();
    // Rows of frames first ... last that the history still holds.
    void WriteProfileRows(uint32_t first, uint32_t last);

    void SetCSVOutput(bool on) { m_csvOutput = on; }
    bool GetCSVOutput() const { return m_csvOutput; }

private:
    struct Marker
    {
        uint32_t m_frame;
        const char* m_name;
    };

    bool m_csvOutput;
    bool m_csvHeaderWritten;
    uint32_t m_csvNextFrame;     // the first frame not yet written as a row
    Marker m_markers[crExecutionProfiling_MaxMarkers];
    uint32_t m_firstMarker;
    uint32_t m_nextMarker;
};

void crExecutionProfiling_Initialise(uint32_t slotCapacity, uint32_t historyLength);
void crExecutionProfiling_Shutdown();
crExecutionProfilerThread* crExecutionProfiling_GetThreadRecord();
bool crExecutionProfiling_HasThreadRecord();

void crExecutionProfiling_SetEnabled(bool enabled);
bool crExecutionProfiling_IsEnabled();

void crExecutionProfiling_Begin(const char* name);
void crExecutionProfiling_End();
int32_t crExecutionProfiling_FindOrAddSlot(const char* name, uint8_t parent);
int32_t crExecutionProfiling_AddTopLevelSlot(const char* name);
uint32_t crExecutionProfiling_GetSlotDepth(uint32_t slot);
uint32_t crExecutionProfiling_GetFrameCount();
void crExecutionProfiling_NextFrame();
