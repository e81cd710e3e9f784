/*
 * Rebuilds a scope tree from the profiler's flat slot array, in which a slot knows its parent but
 * not its children, and prints it with mean times. BuildLines gathers the child lists in one pass,
 * then walks down from each root with dpProfile_PrintTree, which takes its figures from Mean.
 * Render passes a null record when there is none, which leaves just the frame rate.
 */
#include "DevSupport/DebugPages/Game/DP_Profile.h"

#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"
#include "Profiling/CR_Profiler.h"

namespace
{
constexpr uint32_t kProfileGreen = 0x00FF00FFu;
constexpr float kProfileScale = 0.6f;

// The y is shared through the pointer by the whole recursion, so a sibling continues below the
// last descendant of the one before it.
void dpProfile_PrintTree(const crExecutionProfilerThread& record, const std::vector<std::vector<uint32_t>>& children,
                         uint32_t slot, uint32_t depth, float* y, std::vector<twDebugTextLine>* lines)
{
    const crExecutionProfilerSlot& entry = record.m_slots[slot];
    const float mean = dpProfile::Mean(entry, record.m_historyLength, record.m_currentIndex);
    const uint32_t colour = mean < dpProfile::kFrameMs ? kProfileGreen : twDebugColour_Orange;
    *y += 20.0f;
    const float indent = 15.0f * float(depth);
    lines->push_back({64.0f + indent, *y, colour, entry.m_name != nullptr ? entry.m_name : ""});
    lines->push_back({364.0f + indent, *y, colour, twDebug_Format("%.1fms (%.0f%%)", mean, mean / dpProfile::kFrameMs * 100.0f)});
    for (uint32_t child : children[slot])
        dpProfile_PrintTree(record, children, child, depth + 1, y, lines);
}
}  // namespace

dpProfile::dpProfile() : twDebugPage("Profile", "Tarnwing", twDebugPage::kInputFlag) {}

float dpProfile::Mean(const crExecutionProfilerSlot& slot, uint32_t historyLength, uint32_t nextIndex)
{
    // An empty history would also make the modulo below divide by zero.
    if (historyLength == 0 || slot.m_times == nullptr)
        return 0.0f;
    float sum = 0.0f;
    uint32_t index = nextIndex % historyLength;
    for (uint32_t i = 0; i < kMeanSamples; ++i)
    {
        // Stepping back before reading skips the place due to be written next. With a history of
        // 60 and nextIndex 2 the entries read are 1, 0, then 59 down to 32.
        index = index == 0 ? historyLength - 1 : index - 1;
        sum += slot.m_times[index];
    }
    return sum / float(kMeanSamples);
}

std::vector<twDebugTextLine> dpProfile::BuildLines(const crExecutionProfilerThread* record, uint32_t framesPerSecond)
{
    std::vector<twDebugTextLine> lines;
    lines.push_back({64.0f, 10.0f, kProfileGreen, twDebug_Format("FPS: %u", framesPerSecond)});
    if (record == nullptr || record->m_slots == nullptr)
        return lines;
    const uint32_t count = record->m_slotsUsed;
    // A slot enters one child list at most, so the walk from the roots meets none twice. Scopes
    // under an unnamed slot are collected but not reached, as that slot is itself left out.
    std::vector<std::vector<uint32_t>> children(count);
    for (uint32_t i = 0; i < count; ++i)
        if (record->m_slots[i].m_name != nullptr && record->m_slots[i].m_parent != crExecutionProfiling_NoSlot &&
            record->m_slots[i].m_parent < count)
            children[record->m_slots[i].m_parent].push_back(i);
    float y = 30.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (record->m_slots[i].m_name == nullptr || record->m_slots[i].m_parent != crExecutionProfiling_NoSlot)
            continue;
        dpProfile_PrintTree(*record, children, i, 0, &y, &lines);
        y += 5.0f;
    }
    return lines;
}

void dpProfile::Render()
{
    twDebugPage::Render();
    const crExecutionProfilerThread* record =
        crExecutionProfiling_HasThreadRecord() ? crExecutionProfiling_GetThreadRecord() : nullptr;
    twDebug_PrintLines(BuildLines(record, gfxFPSCounter::GetCurrentRate()), kProfileScale);
}
