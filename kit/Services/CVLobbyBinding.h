#pragma once
// The game's lobby binding and the five statistics calls. Each takes the current key of the
// binding's leaderboard context and hands the call to the statistics client of the binding's
// player context; false, with nothing sent, without a binding, a player context or a client.
// The contexts here are their least forms: the player context holds the statistics client, the
// game context the id of its current game (0: none).

#include <cstdint>
#include <list>

#include "kit/Core/MemoryManager.h"
#include "kit/Records/GatheringStats.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/LobbyBinding.h"

namespace Ostrel
{
class ProtocolCallContext;

typedef std::list<GatheringStats, KitAllocator<GatheringStats>> StatisticsOutput;
typedef std::list<uint32_t, KitAllocator<uint32_t>> StatisticsIdList;

// The client calls of the statistics protocol (methods 6, 7, 8, 9 and 17): each starts a call on
// the context and registers the output list on it, or answers false with nothing sent.
class StatisticsClient
{
public:
    virtual ~StatisticsClient() = default;
    virtual bool Call6(ProtocolCallContext* context, uint32_t key, StatisticsOutput* output) = 0;
    virtual bool Call7(ProtocolCallContext* context, uint32_t key, const ResultRange& range,
                       StatisticsOutput* output) = 0;
    virtual bool Call8(ProtocolCallContext* context, uint32_t key, uint32_t gameId, StatisticsOutput* output) = 0;
    virtual bool Call9(ProtocolCallContext* context, uint32_t key, const StatisticsIdList& ids,
                       const ResultRange& range, StatisticsOutput* output) = 0;
    virtual bool Call17(ProtocolCallContext* context, uint32_t key, const ResultRange& range,
                        StatisticsOutput* output) = 0;
};

class CVPlayerContext : public RootObject
{
public:
    StatisticsClient* GetStatisticsClient() const { return m_statistics; }
    void SetStatisticsClient(StatisticsClient* client) { m_statistics = client; }

private:
    StatisticsClient* m_statistics = nullptr;
};

class CVGameContext : public RootObject
{
public:
    uint32_t GetCurrentGameId() const { return m_currentGameId; }
    void SetCurrentGameId(uint32_t id) { m_currentGameId = id; }

private:
    uint32_t m_currentGameId = 0;
};

class CVLobbyBinding : public LobbyBinding
{
public:
    // The registered binding when it is the game's, or null.
    static CVLobbyBinding* GetInstance();

    virtual CVPlayerContext* GetPlayerContext() { return &m_player; }
    virtual CVGameContext* GetGameContext() { return &m_game; }

    static bool StatsCall6(ProtocolCallContext* context, StatisticsOutput* output);
    static bool StatsCall7(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output);
    // Sends the id of the game context's current game.
    static bool StatsCall8(ProtocolCallContext* context, StatisticsOutput* output);
    static bool StatsCall9(ProtocolCallContext* context, const StatisticsIdList& ids, const ResultRange& range,
                           StatisticsOutput* output);
    static bool StatsCall17(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output);

private:
    CVPlayerContext m_player;
    CVGameContext m_game;
};
}  // namespace Ostrel
