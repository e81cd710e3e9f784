#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"

#include <string>

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t AttributeFieldBase = Customization::EnumFieldBase;
constexpr uint32_t AttributeTextBase = Customization::EnumFormatBase;
constexpr uint32_t PingTimeText = 6063;
constexpr uint32_t NotAvailableText = 6064;

std::string FormText(const String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

String SignedText(int64_t value)
{
    return String(std::to_string(value).c_str());
}

// A copy of the prototype on the page, or null.
UIField* AddFormPrototype(UIPage& page, uint32_t id)
{
    return page.AddFieldFromPrototype(id) ? page.FindField(id) : nullptr;
}

void AddAnyChoice(UIField* field)
{
    if (field != nullptr && field->GetKind() == UIField::EnumKind)
        static_cast<UIEnumField*>(field)->AddAnyValue();
}
}  // namespace

uint32_t GamePropertySelection::Count() const
{
    uint32_t count = 0;
    for (bool bit : m_bits)
        count += bit ? 1 : 0;
    return count;
}

GamePropertySelection GamePropertySelection::Default(uint32_t attributes)
{
    GamePropertySelection selection(attributes);
    for (uint32_t property : {Description, Players, Ranked, AverageRating, PingTime, GameMode})
        selection.Set(property);
    return selection;
}

void CompetitionSharedTextList::AddDescriptionText(const String& description)
{
    m_page.AddText(new UIText(UITextID::Description, description.IsNull() ? String("") : description));
}

void CompetitionSharedTextList::AddGameTexts(const GameDescription& description, const GamePropertySelection& selection)
{
    String text("");
    if (selection.Test(GamePropertySelection::Players))
    {
        String max("");
        description.GetPlayerCountText(text);
        description.GetMaxPlayersText(max);
        m_page.AddText(new UIText(UITextID::Players, String((FormText(text) + "/" + FormText(max)).c_str())));
    }
    if (selection.Test(GamePropertySelection::Ranked))
    {
        description.GetRankedText(text);
        m_page.AddText(new UIText(UITextID::Ranked, text));
    }
    if (selection.Test(GamePropertySelection::GameMode))
    {
        description.GetGameModeText(text);
        m_page.AddText(new UIText(UITextID::GameMode, text));
    }
    if (selection.Test(GamePropertySelection::Ranking))
    {
        description.GetRankingText(text);
        m_page.AddText(new UIText(UITextID::Ranking, text));
    }
    if (selection.Test(GamePropertySelection::AverageRating))
    {
        description.GetAverageRatingText(text);
        m_page.AddText(new UIText(UITextID::AvgRating, text));
    }
    for (uint32_t i = 0; i < selection.GetAttribCount(); ++i)
        if (selection.TestAttrib(i))
        {
            description.GetAttribStrByID(text, AttributeFieldBase + i);
            m_page.AddText(new UIText(AttributeTextBase + i, text));
        }
}

void CompetitionSharedTextList::AddPingAndGameTexts(const GameDescription& description, int32_t ping,
                                                    const GamePropertySelection& selection)
{
    if (selection.Test(GamePropertySelection::PingTime))
        m_page.AddText(new UIText(PingTimeText, ping == -1 ? UIElement::TextOf(NotAvailableText) : SignedText(ping)));
    AddGameTexts(description, selection);
}

uint32_t CompetitionSharedPage::AttributeCount()
{
    const UIFlow* flow = UIFlow::GetInstance();
    return flow != nullptr ? uint32_t(const_cast<UIFlow*>(flow)->GetCustomization().GetEnumFieldCount()) : 0;
}

int32_t CompetitionSharedPage::FieldValue(uint32_t id) const
{
    const UIField* field = m_page.FindField(id);
    return field != nullptr ? field->GetIntValue() : 0;
}

void CompetitionSharedPage::AddCreateFields(const String& playerName)
{
    m_page.AddField(new UIStringField(UIFieldID::Description, playerName.IsNull() ? String("") : playerName));
    for (uint32_t id : {UIFieldID::Ranked, UIFieldID::NbPublic, UIFieldID::NbPrivate, UIFieldID::GameMode})
        AddFormPrototype(m_page, id);
    for (uint32_t i = 0; i < AttributeCount(); ++i)
        AddFormPrototype(m_page, AttributeFieldBase + i);
}

void CompetitionSharedPage::ReadCreateFields(GameDescription& description) const
{
    description.Reset();
    description.SetRanked(FieldValue(UIFieldID::Ranked) == 1 ? 1 : 0);
    description.SetGameMode(uint32_t(FieldValue(UIFieldID::GameMode)));
    const uint32_t attributes = AttributeCount();
    description.SetAttribCount(attributes);
    for (uint32_t i = 0; i < attributes; ++i)
        description.SetAttribByID(AttributeFieldBase + i, uint32_t(FieldValue(AttributeFieldBase + i)));
    description.SetDescription(m_page.GetFieldValue(UIFieldID::Description));
    description.SetPublicSlots(uint32_t(FieldValue(UIFieldID::NbPublic)));
    description.SetPrivateSlots(uint32_t(FieldValue(UIFieldID::NbPrivate)));
    description.ApplyRankedRule();
}

void CompetitionSharedPage::AddSearchFields()
{
    WriteSearchFields(nullptr);
}

void CompetitionSharedPage::WriteSearchFields(const GameSearchDescription* search)
{
    String criterion("");
    if (UIField* ranked = AddFormPrototype(m_page, UIFieldID::Ranked))
    {
        if (IsSearchForm())
            AddAnyChoice(ranked);
        if (search == nullptr)
            ranked->SetIntValue(IsSearchForm() ? -1 : 1);
        else
        {
            search->GetRankedCriterion(criterion);
            const std::string text = FormText(criterion);
            if (text == "1")
                ranked->SetIntValue(1);
            else if (text == "0")
                ranked->SetIntValue(2);
            else if (text.empty())
                ranked->SetIntValue(-1);
        }
    }
    if (UIField* mode = AddFormPrototype(m_page, UIFieldID::GameMode))
    {
        if (IsSearchForm())
            AddAnyChoice(mode);
        mode->SetIntValue(IsSearchForm() ? -1 : 1);
    }
    for (uint32_t i = 0; i < AttributeCount(); ++i)
    {
        const uint32_t id = AttributeFieldBase + i;
        UIField* field = AddFormPrototype(m_page, id);
        if (field == nullptr)
            continue;
        const bool any = AllowsAnyForAttrib(id);
        if (any)
            AddAnyChoice(field);
        if (search != nullptr)
            search->GetAttribCriterion(criterion, i + 1);
        const std::string text = search != nullptr ? FormText(criterion) : std::string();
        if (text.empty())
            field->SetIntValue(any ? -1 : 1);
        else
            field->SetIntValue(UIIntField::ParseInteger(text.c_str()));
    }
}

void CompetitionSharedPage::ReadSearchFields(GameSearchDescription& search) const
{
    search.Reset();
    const int32_t ranked = FieldValue(UIFieldID::Ranked);
    if (ranked == 1)
        search.SetRankedCriterion("1");
    else if (ranked == 2)
        search.SetRankedCriterion("0");
    else if (ranked == -1)
        search.SetRankedCriterion("");
    const int32_t mode = FieldValue(UIFieldID::GameMode);
    search.SetGameModeCriterion(mode == -1 ? String("") : SignedText(mode));
    const uint32_t attributes = AttributeCount();
    search.SetAttribCount(attributes);
    for (uint32_t i = 0; i < attributes; ++i)
    {
        const UIField* field = m_page.FindField(AttributeFieldBase + i);
        if (field == nullptr)
            continue;
        const int32_t value = field->GetIntValue();
        if (value == -1)
            search.SetAttribCriterion(i + 1, String(""), 0);
        else
            search.SetAttribCriterion(i + 1, SignedText(value), uint32_t(value));
    }
}

int32_t PlayerRowStatusCallback::GetStatus()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    return binding != nullptr && binding->GetPlayerContext()->GetPrincipalId() == m_principalId ? 1 : 0;
}

String MarkDescription(const String& description, uint32_t gatheringId)
{
    std::string rest = FormText(description);
    if (!rest.empty() && rest.front() == '(')
    {
        const size_t close = rest.find(')', 1);
        if (close != std::string::npos && close + 1 < rest.size())
            rest.erase(0, close + 1);
    }
    return String(("(" + std::to_string(gatheringId) + ")" + rest).c_str());
}
}  // namespace Ostrel
