#pragma once
// The game form: puts the game fields on a page and moves values between them and a game or
// search description. The creation fields are the description (the creator's name by default),
// ranked, the public and private slots, the game mode and every custom attribute; the search
// fields are ranked, game mode and the attributes, each with the choice "Any" (-1) on a search
// form. Also the text list that writes a game's properties on a page, the player rows' status
// (the local player's own row cannot be chosen) and the play-again description marker.

#include <cstdint>
#include <vector>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/GameDescription.h"

namespace Ostrel
{
// Bits 0-6 the fixed properties, 7 + i custom attribute i.
class GamePropertySelection
{
public:
    enum Property : uint32_t
    {
        Description = 0,
        Players = 1,
        Ranked = 2,
        Ranking = 3,
        AverageRating = 4,
        PingTime = 5,
        GameMode = 6,
        FixedCount = 7
    };
    explicit GamePropertySelection(uint32_t attributes = 0) : m_bits(FixedCount + attributes, false) {}
    bool Test(uint32_t property) const { return property < m_bits.size() && m_bits[property]; }
    void Set(uint32_t property, bool on = true)
    {
        if (property < m_bits.size())
            m_bits[property] = on;
    }
    bool TestAttrib(uint32_t i) const { return Test(FixedCount + i); }
    void SetAttrib(uint32_t i, bool on = true) { Set(FixedCount + i, on); }
    void SetAll(bool on) { m_bits.assign(m_bits.size(), on); }
    void SetAllAttribs(bool on)
    {
        for (uint32_t i = FixedCount; i < m_bits.size(); ++i)
            m_bits[i] = on;
    }
    uint32_t Count() const;
    void Resize(uint32_t attributes) { m_bits.resize(FixedCount + attributes, false); }
    uint32_t GetAttribCount() const { return uint32_t(m_bits.size()) - FixedCount; }
    // Description, players, ranked, average rating, ping time and game mode.
    static GamePropertySelection Default(uint32_t attributes);

private:
    std::vector<bool> m_bits;
};

class CompetitionSharedTextList
{
public:
    CompetitionSharedTextList(UIPage& page, uint32_t attributes)
        : m_page(page), m_selection(GamePropertySelection::Default(attributes))
    {
    }
    void AddDescriptionText(const String& description);
    // Players, ranked, game mode, ranking, average rating, then the selected attributes.
    void AddGameTexts(const GameDescription& description, const GamePropertySelection& selection);
    // The ping (-1 "N/A") first when selected.
    void AddPingAndGameTexts(const GameDescription& description, int32_t ping, const GamePropertySelection& selection);
    const GamePropertySelection& GetSelection() const { return m_selection; }

private:
    UIPage& m_page;
    GamePropertySelection m_selection;
};

class CompetitionSharedPage : public RootObject
{
public:
    explicit CompetitionSharedPage(UIPage& page) : m_page(page) {}
    virtual ~CompetitionSharedPage() = default;
    virtual bool IsSearchForm() const = 0;
    virtual bool AllowsAnyForAttrib(uint32_t fieldId) const = 0;

    void AddCreateFields(const String& playerName);
    void ReadCreateFields(GameDescription& description) const;
    void AddSearchFields();
    void WriteSearchFields(const GameSearchDescription* search);
    void ReadSearchFields(GameSearchDescription& search) const;
    // The customization's count of game attributes.
    static uint32_t AttributeCount();

protected:
    UIPage& m_page;

private:
    int32_t FieldValue(uint32_t id) const;
};

class BrowseMatchForm : public CompetitionSharedPage
{
public:
    using CompetitionSharedPage::CompetitionSharedPage;
    bool IsSearchForm() const override { return true; }
    bool AllowsAnyForAttrib(uint32_t) const override { return true; }
};

// Disabled (1) exactly for the local player's row.
class PlayerRowStatusCallback : public UIStatusCallbackBase
{
public:
    explicit PlayerRowStatusCallback(uint32_t principalId) : m_principalId(principalId) {}
    UIStatusCallbackBase* Clone() const override { return new PlayerRowStatusCallback(m_principalId); }
    int32_t GetStatus() override;
    uint32_t GetPrincipalId() const { return m_principalId; }

private:
    uint32_t m_principalId;
};

// "(<gathering id>)" in front of the description; a marker already there (an opening
// parenthesis first, a closing one later that is not the last character) is dropped first.
String MarkDescription(const String& description, uint32_t gatheringId);
}  // namespace Ostrel
