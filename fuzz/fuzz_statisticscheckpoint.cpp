// Feeds each input to the statistics collector as its checkpoint block: a collector with a few
// entity records restores it; a block it takes must save again and restore to the same bytes.

#include "Metagame/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void fzDropLine(const char*) {}

std::vector<uint8_t> fzSave(meStatisticsCollector& collector)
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

void fzPrepare(meStatisticsCollector& collector)
{
    collector.BeginMissionRecords(nullptr);
    for (int32_t id = 0; id < 8; ++id)
        collector.CreateEntityRecord(id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (crLog_Startup(), crLog_SetOutputSink(&fzDropLine), true);
    (void)started;
    meStatisticsCollector collector;
    fzPrepare(collector);
    utlSerialLoader loader(data, uint32_t(size));
    if (!collector.RestoreCheckpoint(loader))
        return 0;
    const std::vector<uint8_t> block = fzSave(collector);
    meStatisticsCollector again;
    fzPrepare(again);
    utlSerialLoader reread(block.data(), uint32_t(block.size()));
    if (!again.RestoreCheckpoint(reread) || fzSave(again) != block)
        std::abort();
    return 0;
}
