/*
 * Passes the game pages' reads and writes straight through to the service's records, so a page
 * needs only the abstract descriptions. On the game side a null record is allowed: writes do
 * nothing, texts come back as "" and numbers as 0. Text getters overwrite the caller's string, so
 * an old value does not survive a call. The search side has no such null case, so its record must
 * exist. Neither side keeps a copy, so a change made in the record shows at the next read.
 */
#include "kit/ClientUI/States/Convene/GameDescription.h"

#include <string>

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/EmbrinGameSearch.h"

namespace Ostrel
{
namespace
{
String UnsignedText(uint64_t value)
{
    return String(std::to_string(value).c_str());
}
}  // namespace

void CVGameDescription::ApplyRankedRule()
{
    if (m_game != nullptr)
        m_game->ApplyRankedRule();
}

void CVGameDescription::Reset()
{
    if (m_game != nullptr)
        m_game->Reset();
}

void CVGameDescription::GetPlayerCountText(String& out) const
{
    // The first term is widened to 64 bits before the sum, so large counts do not wrap at 32 bits.
    // With 3 public and 2 private participants the text is "6"; with none it is "1", the host
    // alone.
    out = m_game == nullptr ? String("")
                            : UnsignedText(uint64_t(m_game->m_publicParticipants) + m_game->m_privateParticipants + 1);
}

void CVGameDescription::GetMaxPlayersText(String& out) const
{
    out = m_game == nullptr ? String("") : UnsignedText(uint64_t(m_game->m_publicSlots) + m_game->m_privateSlots + 1);
}

void CVGameDescription::GetRankedText(String& out) const
{
    out = m_game == nullptr ? String("") : UIElement::TextOf(m_game->IsRanked() ? UITextID::Yes : UITextID::No);
}

void CVGameDescription::GetGameModeText(String& out) const
{
    // Cleared first, because the text stays "" when the flow, the prototype or the game is absent.
    // The kind test must come before the cast: only an enum field has option texts.
    out = "";
    const UIFlow* flow = UIFlow::GetInstance();
    const UIField* prototype = flow != nullptr ? flow->GetFieldPrototypes().Find(UIFieldID::GameMode) : nullptr;
    if (m_game != nullptr && prototype != nullptr && prototype->GetKind() == UIField::EnumKind)
        out = static_cast<const UIEnumField*>(prototype)->GetValueText(int32_t(m_game->GetGameMode()));
}

void CVGameDescription::GetRankingText(String& out) const
{
    out = m_game == nullptr ? String("") : UnsignedText(m_game->m_ranking);
}

void CVGameDescription::GetAverageRatingText(String& out) const
{
    out = m_game == nullptr ? String("") : UnsignedText(m_game->m_averageRating);
}

uint32_t CVGameDescription::GetAttribByID(uint32_t id) const
{
    // A 0 is also the answer for no game, so it does not prove by itself that a game holds that
    // value.
    return m_game != nullptr ? m_game->GetAttribByID(id) : 0;
}

uint32_t CVGameDescription::GetAttrib(uint32_t index) const
{
    return m_game != nullptr ? m_game->GetAttrib(index) : 0;
}

void CVGameDescription::GetAttribStrByID(String& out, uint32_t id) const
{
    out = m_game != nullptr ? m_game->GetAttribStrByID(id) : String("");
}

void CVGameDescription::GetAttribStr(String& out, uint32_t index) const
{
    out = m_game != nullptr ? m_game->GetAttribStr(index) : String("");
}

void CVGameDescription::SetAttribByID(uint32_t id, uint32_t value)
{
    if (m_game != nullptr)
        m_game->SetAttribByID(id, value);
}

void CVGameDescription::SetAttrib(uint32_t index, uint32_t value)
{
    if (m_game != nullptr)
        m_game->SetAttrib(index, value);
}

void CVGameDescription::SetGameMode(uint32_t value)
{
    if (m_game != nullptr)
        m_game->SetGameMode(value);
}

void CVGameDescription::SetRanked(uint32_t value)
{
    // Any value but 0 counts as ranked, so a form's -1, all ones as unsigned, would too. Only the
    // flag changes here; ApplyRankedRule is a separate call.
    if (m_game != nullptr)
        m_game->m_ranked = value != 0;
}

void CVGameDescription::SetPublicSlots(uint32_t count)
{
    // Stored without the host's own place: 7 public and 0 private slots read back as "8" from
    // GetMaxPlayersText.
    if (m_game != nullptr)
        m_game->m_publicSlots = count;
}

void CVGameDescription::SetPrivateSlots(uint32_t count)
{
    if (m_game != nullptr)
        m_game->m_privateSlots = count;
}

void CVGameDescription::SetDescription(const String& text)
{
    if (m_game != nullptr)
        m_game->SetDescription(text);
}

void CVGameDescription::SetAttribCount(uint32_t count)
{
    if (m_game != nullptr)
        m_game->SetAttribCount(count);
}

uint32_t CVGameDescription::GetAttribCount() const
{
    return m_game != nullptr ? m_game->GetAttribCount() : 0;
}

void CVGameDescription::GetDescription(String& out) const
{
    // A null description is turned into "", so the caller gets the same result as for no game.
    out = m_game != nullptr && !m_game->GetDescription().IsNull() ? m_game->GetDescription() : String("");
}

uint32_t CVGameDescription::GetGatheringId() const
{
    return m_game != nullptr ? m_game->GetID() : 0;
}

void CVGameSearchDescription::Reset()
{
    m_search->Reset();
}

void CVGameSearchDescription::GetRankedCriterion(String& out) const
{
    out = m_search->m_rankedCriterion;
}

void CVGameSearchDescription::GetGameModeCriterion(String& out) const
{
    out = m_search->m_gameModeCriterion;
}

void CVGameSearchDescription::GetAttribCriterion(String& out, uint32_t index) const
{
    out = m_search->GetParam(index);
}

void CVGameSearchDescription::SetAttribCriterion(uint32_t index, const String& criterion, uint32_t)
{
    // The numeric value is ignored: the criterion text alone is stored, which lets "" keep its
    // meaning of any value.
    m_search->SetParam(index, criterion);
}

void CVGameSearchDescription::SetRankedCriterion(const String& criterion)
{
    m_search->m_rankedCriterion = criterion;
}

void CVGameSearchDescription::SetGameModeCriterion(const String& criterion)
{
    m_search->m_gameModeCriterion = criterion;
}

void CVGameSearchDescription::SetAttribCount(uint32_t count)
{
    m_search->SetParamCount(count);
}

uint32_t CVGameSearchDescription::GetAttribCount() const
{
    return m_search->GetParamCount();
}
}  // namespace Ostrel
