#pragma once
// What the game pages read and write of one game, and of one set of search criteria, without
// knowing the game's own record. The descriptions over the service's records hold a non-owning
// pointer: the caller keeps the record alive while the description is used. A description over
// no game writes "" for its texts.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class EmbrinGame;
class EmbrinGameSearch;

class GameDescription : public RootObject
{
public:
    virtual ~GameDescription() = default;
    virtual void ApplyRankedRule() = 0;
    virtual void Reset() = 0;
    virtual void GetPlayerCountText(String& out) const = 0;
    virtual void GetMaxPlayersText(String& out) const = 0;
    virtual void GetRankedText(String& out) const = 0;
    virtual void GetGameModeText(String& out) const = 0;
    virtual void GetRankingText(String& out) const = 0;
    virtual void GetAverageRatingText(String& out) const = 0;
    virtual uint32_t GetAttribByID(uint32_t id) const = 0;
    virtual uint32_t GetAttrib(uint32_t index) const = 0;
    virtual void GetAttribStrByID(String& out, uint32_t id) const = 0;
    virtual void GetAttribStr(String& out, uint32_t index) const = 0;
    virtual void SetAttribByID(uint32_t id, uint32_t value) = 0;
    virtual void SetAttrib(uint32_t index, uint32_t value) = 0;
    virtual void SetGameMode(uint32_t value) = 0;
    virtual void SetRanked(uint32_t value) = 0;
    virtual void SetPublicSlots(uint32_t count) = 0;
    virtual void SetPrivateSlots(uint32_t count) = 0;
    virtual void SetDescription(const String& text) = 0;
    virtual void SetAttribCount(uint32_t count) = 0;
    virtual uint32_t GetAttribCount() const = 0;
};

class CVGameDescription : public GameDescription
{
public:
    explicit CVGameDescription(EmbrinGame* game) : m_game(game) {}
    void ApplyRankedRule() override;
    void Reset() override;
    // The numbers count the host: participants (slots) public + private + 1.
    void GetPlayerCountText(String& out) const override;
    void GetMaxPlayersText(String& out) const override;
    void GetRankedText(String& out) const override;
    // The game-mode prototype's option text for the game's mode.
    void GetGameModeText(String& out) const override;
    void GetRankingText(String& out) const override;
    void GetAverageRatingText(String& out) const override;
    uint32_t GetAttribByID(uint32_t id) const override;
    uint32_t GetAttrib(uint32_t index) const override;
    // "" for 0.
    void GetAttribStrByID(String& out, uint32_t id) const override;
    void GetAttribStr(String& out, uint32_t index) const override;
    void SetAttribByID(uint32_t id, uint32_t value) override;
    void SetAttrib(uint32_t index, uint32_t value) override;
    void SetGameMode(uint32_t value) override;
    void SetRanked(uint32_t value) override;
    void SetPublicSlots(uint32_t count) override;
    void SetPrivateSlots(uint32_t count) override;
    void SetDescription(const String& text) override;
    void SetAttribCount(uint32_t count) override;
    uint32_t GetAttribCount() const override;
    void GetDescription(String& out) const;
    uint32_t GetGatheringId() const;

private:
    EmbrinGame* m_game;
};

// A criterion is "" when any value matches, else the decimal value ("1" or "0" when ranked).
class GameSearchDescription : public RootObject
{
public:
    virtual ~GameSearchDescription() = default;
    virtual void Reset() = 0;
    virtual void GetRankedCriterion(String& out) const = 0;
    virtual void GetGameModeCriterion(String& out) const = 0;
    // 1-based.
    virtual void GetAttribCriterion(String& out, uint32_t index) const = 0;
    virtual uint32_t Unused() const { return 0; }
    virtual void SetAttribCriterion(uint32_t index, const String& criterion, uint32_t value) = 0;
    virtual void SetRankedCriterion(const String& criterion) = 0;
    virtual void SetGameModeCriterion(const String& criterion) = 0;
    virtual void SetAttribCount(uint32_t count) = 0;
    virtual uint32_t GetAttribCount() const = 0;
};

class CVGameSearchDescription : public GameSearchDescription
{
public:
    explicit CVGameSearchDescription(EmbrinGameSearch* search) : m_search(search) {}
    void Reset() override;
    void GetRankedCriterion(String& out) const override;
    void GetGameModeCriterion(String& out) const override;
    void GetAttribCriterion(String& out, uint32_t index) const override;
    void SetAttribCriterion(uint32_t index, const String& criterion, uint32_t value) override;
    void SetRankedCriterion(const String& criterion) override;
    void SetGameModeCriterion(const String& criterion) override;
    void SetAttribCount(uint32_t count) override;
    uint32_t GetAttribCount() const override;

private:
    EmbrinGameSearch* m_search;
};
}  // namespace Ostrel
