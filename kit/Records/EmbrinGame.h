#pragma once
// The game's own kind of gathering: the matchmaking gathering with the game's properties after
// its fields: ranked, game mode, average rating, ranking, the public and private slots and
// participants, the custom attributes (attribute i, 0-based, has UI element id 1100 + i and index
// i + 1) and two flags the program sets and sends but never reads. A ranked game has no private
// slots once the ranked rule is applied. Attribute ids and indices outside the list answer 0 or
// "" and change nothing.

#include <cstdint>
#include <vector>

#include "kit/Records/Gathering.h"

namespace Ostrel
{
typedef std::vector<uint32_t, KitAllocator<uint32_t>> AttributeList;

class _DDL_EmbrinGame : public DataRecord<_DDL_EmbrinGame, Gathering>
{
public:
    static const char* const TypeName;

    auto Fields() const { return std::tie(m_ranked, m_gameMode, m_averageRating, m_ranking, m_publicSlots, m_publicParticipants, m_privateSlots, m_privateParticipants, m_attributes, m_firstFlag, m_secondFlag); }
    auto Fields() { return std::tie(m_ranked, m_gameMode, m_averageRating, m_ranking, m_publicSlots, m_publicParticipants, m_privateSlots, m_privateParticipants, m_attributes, m_firstFlag, m_secondFlag); }

    bool m_ranked = false;
    uint32_t m_gameMode = 0;
    uint32_t m_averageRating = 0;
    uint32_t m_ranking = 0;
    uint32_t m_publicSlots = 0;
    uint32_t m_publicParticipants = 0;
    uint32_t m_privateSlots = 0;
    uint32_t m_privateParticipants = 0;
    AttributeList m_attributes;
    bool m_firstFlag = true;
    bool m_secondFlag = false;
};

class EmbrinGame : public DataRecord<EmbrinGame, _DDL_EmbrinGame>
{
public:
    static const char* const TypeName;
    // The UI element id of the first custom attribute.
    static constexpr uint32_t FirstAttributeId = 1100;

    EmbrinGame() { Reset(); }

    // The gathering's fields and the game's.
    bool operator==(const EmbrinGame& other) const
    {
        return Gathering::operator==(other) && Fields() == other.Fields();
    }
    // The game's fields back to their defaults (first flag true), then the gathering's.
    void Reset();
    // A ranked game has no private slots.
    void ApplyRankedRule()
    {
        if (m_ranked)
            m_privateSlots = 0;
    }
    uint32_t GetGameMode() const { return m_gameMode; }
    void SetGameMode(uint32_t mode) { m_gameMode = mode; }
    bool IsRanked() const { return m_ranked; }

    uint32_t GetAttribByID(uint32_t id) const;
    void SetAttribByID(uint32_t id, uint32_t value);
    // The decimal value, "" for 0.
    String GetAttribStrByID(uint32_t id) const;
    // The index forms (1-based) are obsolete; each reports itself first.
    uint32_t GetAttrib(uint32_t index) const;
    void SetAttrib(uint32_t index, uint32_t value);
    String GetAttribStr(uint32_t index) const;
    // n attributes, all 0.
    void SetAttribCount(uint32_t n) { m_attributes.assign(n, 0); }
    uint32_t GetAttribCount() const { return uint32_t(m_attributes.size()); }
};
}  // namespace Ostrel
