#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
// The binding, its statistics client and the current key, or false when any is missing.
bool FindStatistics(CVLobbyBinding*& binding, StatisticsClient*& client, uint32_t& key)
{
    binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return false;
    CVPlayerContext* player = binding->GetPlayerContext();
    client = player != nullptr ? player->GetStatisticsClient() : nullptr;
    if (client == nullptr)
        return false;
    key = binding->GetOwnLeaderboard().GetCurrentKey();
    return true;
}
}  // namespace

CVLobbyBinding* CVLobbyBinding::GetInstance()
{
    return dynamic_cast<CVLobbyBinding*>(LobbyBinding::GetInstance());
}

bool CVLobbyBinding::StatsCall6(ProtocolCallContext* context, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    StatisticsClient* client;
    uint32_t key;
    return FindStatistics(binding, client, key) && client->Call6(context, key, output);
}

bool CVLobbyBinding::StatsCall7(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    StatisticsClient* client;
    uint32_t key;
    return FindStatistics(binding, client, key) && client->Call7(context, key, range, output);
}

bool CVLobbyBinding::StatsCall8(ProtocolCallContext* context, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    StatisticsClient* client;
    uint32_t key;
    if (!FindStatistics(binding, client, key))
        return false;
    const CVGameContext* game = binding->GetGameContext();
    return client->Call8(context, key, game != nullptr ? game->GetCurrentGameId() : 0, output);
}

bool CVLobbyBinding::StatsCall9(ProtocolCallContext* context, const StatisticsIdList& ids, const ResultRange& range,
                                StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    StatisticsClient* client;
    uint32_t key;
    return FindStatistics(binding, client, key) && client->Call9(context, key, ids, range, output);
}

bool CVLobbyBinding::StatsCall17(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    StatisticsClient* client;
    uint32_t key;
    return FindStatistics(binding, client, key) && client->Call17(context, key, range, output);
}
}  // namespace Ostrel
