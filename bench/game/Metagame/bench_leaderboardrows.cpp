// A network game's end for 16 players: each active player's leaderboard row and performance
// value built from the statistics collector and handed to the leaderboard manager (online), which
// reports them to the kit's game context of an online game with the 16 as participants, against
// filling the same 16 rows of 32 values and performance values from a plain array of the four
// statistics ("over_plain_array", the ratio of the same run). Microseconds per game end.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <strings.h>

#include "FrontEnd/FE_Leaderboards.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "Network/NG_PlayerManager.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
// Slots run from 0 to 15. The same count sizes the plain arrays and the set-up, so both benchmarks
// handle equally many players.
constexpr int32_t kPlayers = 16;
// Must be one of the names in the packs array of BM_PlainArrayRows. It is entry 4 there, which
// selects columns 20 to 23.
constexpr const char* kPack = "all_speed_pack";
// Mean seconds of a plain game end, kept for the ratio in BM_LeaderboardRows; zero until
// BM_PlainArrayRows has run.
double g_plainSeconds = 0.0;

// Kills, deaths, assists, seconds flying of a slot.
std::array<float, 4> SlotValues(int32_t slot)
{
    // Slot 10, for example, gives 3 kills, 1 death, 0 assists and 671 seconds. Both benchmarks
    // take their input from here.
    return {float(slot % 7), float(slot % 3), float(slot % 5), 61.0f * float(slot + 1)};
}

struct LeaderboardBench
{
    LeaderboardBench()
    {
        meGameState* state = meGameState::CreateInstance();
        collector = state->GetStatisticsCollector();
        // The records are begun before players are registered, and each player is registered
        // before statistics are added to that slot.
        collector->BeginMissionRecords(nullptr);
        ngPlayerManager* players = ngPlayerManager::CreateInstance();
        for (int32_t slot = 0; slot < kPlayers; ++slot)
        {
            collector->RegisterPlayer(slot, 100 + slot, 1 + slot % 2);
            const std::array<float, 4> values = SlotValues(slot);
            // In the order of the values SlotValues returns, because the loop below pairs them by
            // index.
            const int32_t ids[4] = {meStatistic_Kills, meStatistic_Deaths, meStatistic_Assists, meStatistic_FlightTime};
            for (int32_t i = 0; i < 4; ++i)
                collector->AddToPlayerStatistic(slot, ids[i], values[size_t(i)]);
            // The id holds slot + 1 in its high half and the slot in its low half: slot 3 gets
            // 0x0000000400000003. The low half must equal the participant id sent to the game
            // context below.
            players->AddPlayer(slot == 0 ? 0 : -1, 0x0000000100000000ull * uint64_t(slot + 1) + uint64_t(slot), 0, "pilot");
        }
        ngUiLeaderboardManager::CreateInstance();
        ngUiLeaderboardManager::SetOnlineQuery([] { return true; });
        game = {0, kPack, 10, 1};
        // The kit's online game (no service: created, not registered) with the players' principal
        // ids (the low halves of their ids) as participants.
        Ostrel::SetUseThreads(false);
        Ostrel::Core::AcquireInstance();
        binding = new Ostrel::CVLobbyBinding(
            Ostrel::SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 9103, "key", ""));
        // Held to the end of the constructor, so the game is created and the participants join
        // under the core lock.
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        Ostrel::CVGameContext* context = binding->GetGameContext();
        context->CreateGame(Ostrel::EmbrinGame());
        for (int32_t slot = 0; slot < kPlayers; ++slot)
        {
            Ostrel::NotificationEvent joined;
            joined.m_type = Ostrel::NotificationEvent::ParticipantChange * 1000 + 2;
            joined.m_firstParameter = uint32_t(slot);
            // Read after CreateGame, so that the event names the gathering of the game just
            // created.
            joined.m_secondParameter = context->GetGatheringId();
            joined.m_text = "pilot";
            context->ProcessNotificationEvent(joined);
        }
    }

    meStatisticsCollector* collector = nullptr;
    Ostrel::CVLobbyBinding* binding = nullptr;
    muloLeaderboardGame game;
};

LeaderboardBench& Bench()
{
    // Built on the first call and then shared by both benchmarks and by repeated runs of each, so
    // the singletons and the kit's core are set up once per process.
    static LeaderboardBench bench;
    return bench;
}

// Calls run once per iteration and returns the mean seconds of a call, or 0 when there was no
// iteration. Both benchmarks go through it, so their times are taken alike.
template <typename Run>
double RunGameEnds(benchmark::State& state, Run run)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
}

void BM_PlainArrayRows(benchmark::State& state)
{
    LeaderboardBench& bench = Bench();
    std::array<std::array<float, 4>, kPlayers> statistics;
    for (int32_t slot = 0; slot < kPlayers; ++slot)
        statistics[size_t(slot)] = SlotValues(slot);
    const char* const packs[7] = {"all_rookie_class", "all_pilot_class", "all_veteran_class_raf",
                                  "all_veteran_class_usaaf", "all_speed_pack", "all_rocket_pack1",
                                  "all_rocket_pack2"};
    // A row is 4 columns of totals followed by 4 for each of the 7 packs, 4 + 7 * 4 = 32. The
    // packs' order above decides where each block lies.
    std::array<std::array<float, feLeaderboards_ColumnCount>, kPlayers> rows{};
    std::array<float, kPlayers> performance{};
    g_plainSeconds = RunGameEnds(state, [&] {
        // Stays -1 when the game's pack matches no name, ignoring case; then the totals alone are
        // written.
        int block = -1;
        for (int b = 0; b < 7; ++b)
            if (strcasecmp(bench.game.planePack.c_str(), packs[b]) == 0)
                block = b;
        for (size_t slot = 0; slot < size_t(kPlayers); ++slot)
        {
            const std::array<float, 4>& s = statistics[slot];
            // Flying time is turned into minutes and rounded up: slot 0's 61 seconds count as 2
            // minutes.
            const float totals[4] = {s[0], s[1], s[2], std::ceil(s[3] / 60.0f)};
            std::array<float, feLeaderboards_ColumnCount>& row = rows[slot];
            // The rows are reused between iterations, so the columns of the other packs are set to
            // zero each time.
            row.fill(0.0f);
            for (int i = 0; i < 4; ++i)
            {
                row[size_t(i)] = totals[i];
                if (block >= 0)
                    row[size_t(4 + 4 * block + i)] = totals[i];
            }
            // Kills as a share of the target; a target below 1 gives 0 and avoids the division.
            performance[slot] = bench.game.target >= 1 ? s[0] / float(bench.game.target) : 0.0f;
        }
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(performance.data());
    });
}

void BM_LeaderboardRows(benchmark::State& state)
{
    LeaderboardBench& bench = Bench();
    const double seconds = RunGameEnds(state, [&] {
        // The lock is not held here, as the timed call is made outside any ScopedCS of this
        // function.
        benchmark::DoNotOptimize(muloLeaderboard_WriteGameRows(*bench.collector, bench.game));
    });
    {
        // The block releases the core lock as soon as the check is done. Without reported
        // statistics the run is marked as an error, so a call that never reached the kit's game
        // cannot pass for a fast one.
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        if (!bench.binding->GetGameContext()->SomeStatsReported())
            state.SkipWithError("the kit's game took no statistics");
    }
    if (g_plainSeconds > 0.0)
        state.counters["over_plain_array"] = seconds / g_plainSeconds;
}
} // namespace

// Registered first because the other benchmark divides by its result. Real time makes the library
// report wall time, the same kind that RunGameEnds measures.
BENCHMARK(BM_PlainArrayRows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LeaderboardRows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
