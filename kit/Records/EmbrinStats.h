#pragma once
// One player's statistics as the game protocol carries them: the player, the name, the status in
// the current game (2 taking part, 1 leaving), the values the player reported, the statistics
// values (0 rank, 1 rating, 3 rating change, 4 rank change, 5 onwards the leaderboard's
// properties; -1 absent) and the times (0: play time in minutes).
// Marshalled as its fields in declaration order (kit/Records/RecordFields.h).

#include "kit/Records/RecordFields.h"

namespace Ostrel
{
class _DDL_EmbrinStats : public RootObject
{
public:
    virtual ~_DDL_EmbrinStats() = default;
    auto Fields() const { return std::tie(principalId, name, status, reportedValues, values, times); }
    auto Fields() { return std::tie(principalId, name, status, reportedValues, values, times); }
    // Every field in declaration order, floats compared as floats.
    bool operator==(const _DDL_EmbrinStats& other) const { return Fields() == other.Fields(); }

    uint32_t principalId = 0;
    String name;
    uint32_t status = 0;
    FloatList reportedValues;
    FloatList values;
    FloatList times;
};

class EmbrinStats : public _DDL_EmbrinStats
{
public:
    static constexpr uint32_t TakingPart = 2;
    static constexpr uint32_t Leaving = 1;

    EmbrinStats() = default;
    EmbrinStats(uint32_t player, const String& playerName, uint32_t playerStatus)
    {
        principalId = player;
        name = playerName;
        status = playerStatus;
    }
    bool HasValues() const { return !values.empty(); }
    // Five values with the first set to value, then list B from index 5; list A as the reported
    // values.
    void SetReport(float value, const FloatList& reported, const FloatList& properties)
    {
        values.assign(5, 0.0f);
        values.front() = value;
        values.insert(values.end(), properties.begin(), properties.end());
        reportedValues = reported;
    }
};
}  // namespace Ostrel
