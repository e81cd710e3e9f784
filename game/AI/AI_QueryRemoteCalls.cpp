/*
 * Replays the calls waiting in a pipe and sends their answers to the game's result registry. Each
 * record is read whole, then offered to the general query handler and after it to the
 * curve-segment handler; the first to claim it ends the search. A query code that neither claims
 * still gets a plain "none" answer.
 */
#include "AI/AI_QueryManager.h"

#include "AI/AI_Query.h"
#include "AI/AI_QueryPaths.h"
#include "AI/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Invoke/IV_Results.h"

aiReplayCounts aiQueryManager::DispatchRemoteCall(vnPipe* pipe)
{
    return ReplayPipe(pipe, ivResults_GetGameRegistry());
}

aiReplayCounts aiQueryManager::ReplayPipe(vnReceivePipe* pipe, const ivResultDatabase* registry)
{
    aiReplayCounts counts;
    if (pipe == nullptr || pipe->buffer == nullptr)
        return counts;
    vnPipe_Open(pipe);
    uint32_t code = 0;
    uint32_t size = 0;
    uint32_t handle = 0;
    while (vnReceivePipe_ReadCommand(pipe, &code, &size, &handle))
    {
        ++counts.records;
        // The entity-state and waypoint queries are answered from the entity table and the
        // waypoint map; their payloads are a few words.
        uint8_t payload[64];
        // Handlers see at most 64 bytes and are told the kept size, not the sent one. A record of
        // 80 bytes is read as 64 and the other 16 are skipped, which leaves the pipe at the next
        // command.
        const uint32_t kept = size < sizeof(payload) ? size : uint32_t(sizeof(payload));
        vnReceivePipe_Read(pipe, payload, kept);
        vnReceivePipe_Skip(pipe, size - kept);
        if (aiQuery_AnswerCall(code, payload, kept, registry, handle) ||
            aiQueryPaths_AnswerCall(code, payload, kept, registry, handle))
        {
            ++counts.handled;
            continue;
        }
        // Codes outside the query range count as records but not as handled, and get no answer.
        if (code < aiQueryProcedure_First || code > aiQueryProcedure_Last)
            continue;
        ++counts.handled;
        if (handle != ivResult_None && registry != nullptr)
        {
            // Answering the slot lets the asker see a result instead of waiting on a query nobody
            // claimed.
            const int32_t none = aiQueryAnswer_None;
            ivResult_Send(registry, handle, &none, sizeof(none));
        }
    }
    return counts;
}

