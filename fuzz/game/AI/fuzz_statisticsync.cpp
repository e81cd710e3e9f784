// Feeds each input to the statistics collector's three network receivers, on a client or the
// host, over three player aircraft with their statistics records and a spare entity. The first
// byte picks the role; then each record is a receiver byte (change, team change, snapshot)
// followed by its fields as they arrive (32-bit ids, kinds, floats, the snapshot's fifteen
// values), as many as the input holds. Whatever arrives, every statistic stays a number and
// nothing is sent.

#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/World/AI_Entity.h"
#include "FZ_NetworkMatch.h"
#include "FZ_NetworkGame.h"
#include "FZ_PeerMesh.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Anything the receivers send aborts the run.
class RefusingSink final : public meStatisticsNetworkSink
{
public:
    void SendChange(const evEvent_StatisticChange&) override { std::abort(); }
    void SendTeamChange(const evEvent_TeamStatisticChange&) override { std::abort(); }
    void SendUpdate(const evEvent_StatisticsUpdate&) override { std::abort(); }
};

// Cursor over the raw input. Take does no bounds check, so each call must be covered by an earlier
// Has for at least as many bytes.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    // Subtracting avoids overflow in the sum, but relies on the cursor never passing size;
    // otherwise the unsigned difference would wrap to a huge value.
    bool Has(size_t bytes) const { return size - at >= bytes; }
    template <class T>
    T Take()
    {
        T value{};
        // Fields can start at any offset, so the bytes are copied rather than read through a cast
        // pointer. A float may come out as any bit pattern, NaN and infinity included.
        std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

void Check()
{
    const meStatisticsCollector& statistics = *meGameState::GetStatistics();
    for (int32_t entity = 0; entity < 4; ++entity)
        for (int32_t id = 0; id < meStatistic_Count; ++id)
            if (!std::isfinite(statistics.GetStatistic(entity, id)))
                std::abort();
    for (int32_t team = 0; team < meStatistics_TeamCount; ++team)
        for (int32_t id = 0; id < meTeamStatistic_Count; ++id)
            if (!std::isfinite(statistics.GetTeamStatistic(team, id)))
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least one byte is needed because the role is read from data[0] without a further check.
    if (size < 1 || size > 4096)
        return 0;
    static fzPeerMesh& mesh = fzNetworkGame_Mesh([] {
        aiNetworkGameHooks hooks;
        hooks.matchTime = [] { return 30.0f; };
        hooks.setAuthoritativeTime = [](float) { return true; };
        aiNetwork_SetGameHooks(hooks);
        // The collector is handed this object's address, so it is static to outlive the lambda.
        static RefusingSink sink;
        meStatisticsCollector::SetNetworkSink(&sink);
    });
    static fzNetworkEntities& world = *new fzNetworkEntities;
    const bool host = (data[0] & 1) != 0;
    // The controller and entity manager left by the previous input are torn down before the mesh
    // is rebuilt for the new role.
    aiNetworkController::DestroyInstance();
    world.manager.reset();
    mesh.Build(host);
    aiNetwork_SetHost(host);
    world.Build(std::vector<aiEntityType>(4, aiEntityType_PlayerAircraft), std::vector<aiTeam>(4, aiTeam_Hostile),
                100.0f);
    meStatisticsCollector& statistics = *meGameState::GetStatistics();
    // Clearing the totals makes each input independent, so a failure can be reproduced from that
    // input alone.
    statistics.ResetAll();
    statistics.BeginMissionRecords(nullptr);
    for (int32_t i = 0; i < 4; ++i)
        statistics.CreateEntityRecord(i);
    // Slots 0 to 2 are tied to entities 0 to 2. Entity 3 has a record but no player, which lets
    // input address a valid entity without a slot.
    for (int32_t slot = 0; slot < 3; ++slot)
        statistics.RegisterPlayer(slot, slot, aiTeam_Hostile);
    mesh.AddPlayers(host);
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    fzNetworkMatch_FillSlots(controller, 3);
    controller.CompleteInitialSetup();

    Reader reader{data, size, 1};
    // Every pass consumes at least the receiver byte, so the loop ends even when the records are
    // cut short.
    while (reader.Has(1))
    {
        // The remainder picks the receiver: byte 7 gives 1, a team change, and byte 255 gives 0, a
        // statistic change.
        switch (reader.Take<uint8_t>() % 3)
        {
        case 0:
        {
            // This break leaves the switch, not the loop. With 10 bytes left the record is
            // dropped, and the next of those bytes is taken as a new receiver byte.
            if (!reader.Has(16))
                break;
            evEvent_StatisticChange record;
            record.ownerId = reader.Take<int32_t>();
            record.statisticId = reader.Take<int32_t>();
            record.value = reader.Take<float>();
            record.mode = reader.Take<int32_t>();
            statistics.OnStatisticChange(record);
            break;
        }
        case 1:
        {
            if (!reader.Has(16))
                break;
            evEvent_TeamStatisticChange record;
            record.team = reader.Take<int32_t>();
            record.statisticId = reader.Take<int32_t>();
            record.value = reader.Take<float>();
            record.mode = reader.Take<int32_t>();
            statistics.OnTeamStatisticChange(record);
            break;
        }
        default:
        {
            // A snapshot takes 65 bytes: 4 for the owner, 1 for the slot and 60 for fifteen
            // floats. The loop below reads as many floats as the array holds, so this count must
            // change with the array's length.
            if (!reader.Has(5 + 15 * 4))
                break;
            evEvent_StatisticsUpdate record;
            record.ownerId = reader.Take<int32_t>();
            record.playerSlot = reader.Take<uint8_t>();
            for (float& value : record.values)
                value = reader.Take<float>();
            statistics.OnStatisticsUpdate(record);
            break;
        }
        }
        // Checking after each record stops the run at the one that spoiled a statistic, before a
        // later record can overwrite the value.
        Check();
    }
    mesh.Check();
    return 0;
}
