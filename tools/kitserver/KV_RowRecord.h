#pragma once
// The test server's record of the leaderboard rows that ranked games' ends bring (game protocol
// methods 12 and 25): per game, each player's submission as it arrived, its rows in the order
// sent, their values bit for bit (a value that is no number is kept as such). Bounded: the newest
// MaxGames games, MaxSubmissions a game (a player's later end replaces its earlier one), MaxRows a
// submission and MaxValues a list (the rest is cut and the submission says so).
//
// With a file (kitserver --rows-file PATH), every submission taken is also appended to it as text
// and flushed, one line a submission then one line a row, numbers only (the rows' names are not
// written):
//   rows game=G from=P method=M playtime=T count=N cut=0|1
//   row game=G from=P index=I player=ID status=S values=V,V,... reported=V,... times=V,...
// with G the gathering id, P the principal id of the sender, the rows' index from 0 in the order
// sent, values in "%.9g" (read back exactly by strtof; "nan", "inf" for the others), an empty
// list as nothing after "=".

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "kit/Records/EmbrinStats.h"

namespace kitServer
{
class KvRowRecord
{
public:
    static constexpr size_t MaxGames = 256;
    static constexpr size_t MaxSubmissions = 32;
    static constexpr size_t MaxRows = 64;
    static constexpr size_t MaxValues = 64;

    struct Row
    {
        uint32_t player = 0;
        uint32_t status = 0;
        std::vector<float> values;
        std::vector<float> reported;
        std::vector<float> times;
    };
    struct Submission
    {
        uint32_t game = 0;
        uint32_t from = 0;
        uint32_t method = 0;
        uint32_t playTime = 0;
        // Rows or values past the bounds were dropped.
        bool cut = false;
        std::vector<Row> rows;
    };

    KvRowRecord() = default;
    ~KvRowRecord();
    KvRowRecord(const KvRowRecord&) = delete;
    KvRowRecord& operator=(const KvRowRecord&) = delete;

    // The file the submissions are appended to, emptied first; false with a reason.
    bool OpenFile(const std::string& path, std::string* why);
    void Record(uint32_t game, uint32_t from, uint32_t method, uint32_t playTime, const Ostrel::EmbrinStatsList& rows);
    // A game's submissions in the order they came (a replaced one at its new place); none for a
    // game without any.
    std::vector<Submission> Of(uint32_t game) const;
    size_t GetGameCount() const { return m_games.size(); }

private:
    void Write(const Submission& submission);

    // Oldest game first.
    std::deque<std::vector<Submission>> m_games;
    FILE* m_file = nullptr;
};
}  // namespace kitServer
