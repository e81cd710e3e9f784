// Reads each input as the statistics' checkpoint block into a collector whose entities 0-7 have
// their records. A refused block leaves a collector that still saves, resets and frees; a block
// that reads writes back a block that reads the same and writes back the same bytes again.

#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Quiet(int32_t, const char*, const char*, int32_t) {}

void Prepare(meStatisticsCollector& collector)
{
    collector.BeginMissionRecords(nullptr);
    for (int32_t id = 0; id < 8; ++id)
        collector.CreateEntityRecord(id);
}

std::vector<uint8_t> Save(meStatisticsCollector& collector)
{
    utlSerialSizer sizer;
    collector.SaveCheckpoint(sizer);
    std::vector<uint8_t> block(sizer.GetSize());
    utlSerialSaver saver(block.data(), uint32_t(block.size()));
    collector.SaveCheckpoint(saver);
    if (saver.HasFailed())
        std::abort();
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crLog_SetForwardHook(Quiet);
    meStatisticsCollector collector;
    Prepare(collector);
    utlSerialLoader loader(data, uint32_t(size));
    if (!collector.RestoreCheckpoint(loader))
    {
        // What was read before the fault stays consistent: it saves, and the records go.
        Save(collector);
        collector.ResetAll();
        return 0;
    }
    const std::vector<uint8_t> block = Save(collector);
    meStatisticsCollector again;
    Prepare(again);
    utlSerialLoader second(block.data(), uint32_t(block.size()));
    if (!again.RestoreCheckpoint(second) || Save(again) != block)
        std::abort();
    return 0;
}
