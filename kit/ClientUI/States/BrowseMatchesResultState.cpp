#include "kit/ClientUI/States/BrowseMatchesResultState.h"

#include <set>
#include <string>

#include "kit/ClientUI/Foundation/UIField.h"
#include "kit/ClientUI/Foundation/UIStatusCallInProgress.h"
#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/States/BrowseMatchesState.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/States/CreateMatchState.h"
#include "kit/ClientUI/States/JoiningGameState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t BrowsePingHeader = 7014;
constexpr uint32_t BrowseNoAnswerText = 6064;

std::string BrowseText(const String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

// Every column but ranking.
void SetColumns(GamePropertySelection& columns)
{
    columns.SetAll(false);
    columns.Resize(CompetitionSharedPage::AttributeCount());
    columns.SetAll(true);
    columns.Set(GamePropertySelection::Ranking, false);
}
}  // namespace

void BrowseMatchesResultState::SetSearch()
{
    UIPage* page = CurrentPage();
    if (page != nullptr)
    {
        BrowseMatchForm form(*page);
        CVGameSearchDescription search(&m_search);
        form.ReadSearchFields(search);
    }
    SetColumns(m_columns);
}

void BrowseMatchesResultState::BuildPage()
{
    if (m_columns.Count() == 0)
        SetColumns(m_columns);
    const bool started = StartSearch();
    ShowActions(true);
    if (!started)
        OnProbesDone();
}

uint32_t BrowseMatchesResultState::Search()
{
    // A search that cannot start ends as a failed one: "No game found".
    if (!StartSearch())
        OnProbesDone();
    return UINoTransition;
}

bool BrowseMatchesResultState::StartSearch()
{
    m_probe.Cancel();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::OnSearchDone),
        new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::OnSearchDone));
    m_games.clear();
    m_urls.clear();
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    EmbrinProtocolClient* client = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    ResultRange range;
    range.m_offset = 0;
    range.m_size = RangeSize;
    const EmbrinGameSearch search(m_search);
    m_probes.clear();
    return client != nullptr && client->CallBrowseGames(context, search, range, &m_games, &m_urls);
}

uint32_t BrowseMatchesResultState::OnSearchDone()
{
    CallContext* context =
        CreateCallContext(new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::OnProbesDone),
                          new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::OnProbesDone));
    m_probes.clear();
    HostProbe::MakeEntries(m_urls, m_probes);
    return m_probe.Start(context, &m_probes, HostProbe::Timeout, m_probeEngine) ? UINoTransition : OnProbesDone();
}

uint32_t BrowseMatchesResultState::OnProbesDone()
{
    UIFlow* flow = Flow();
    UIPage* page = CurrentPage();
    if (flow == nullptr || page == nullptr)
        return UINoTransition;
    if (m_games.empty())
    {
        if (m_hasTable)
        {
            page = flow->NewPage(GetPageId());
            ShowActions(false);
            page->AddText(new UIText(UITextID::NoGameFound));
        }
        return UINoTransition;
    }
    if (m_hasTable)
        page->ClearTable();
    else
    {
        page = flow->NewPage(GetPageId());
        ShowActions(true);
    }
    HostProbe::Sort(m_probes);
    HostProbe::Trace(m_probes);
    std::set<uint32_t> shown;
    for (const ProbeResult& probe : m_probes)
    {
        if (shown.count(probe.gatheringId) != 0)
            continue;
        for (const GatheringHolder& holder : m_games)
        {
            Gathering* game = holder.Get();
            if (game == nullptr || game->GetID() != probe.gatheringId)
                continue;
            shown.insert(probe.gatheringId);
            const int32_t ping = probe.pingTime == ProbeResult::NoPingTime ? -1 : int32_t(probe.pingTime & 0x7FFFFFFFu);
            AddGameRow(*page, CVGameDescription(dynamic_cast<EmbrinGame*>(game)), ping);
            break;
        }
    }
    RestoreTableSelection();
    return UINoTransition;
}

int32_t BrowseMatchesResultState::JoinStatus()
{
    return !m_hasTable || IsCallInProgress() ? 1 : 0;
}

void BrowseMatchesResultState::ShowActions(bool withTable)
{
    UIPage* page = CurrentPage();
    if (withTable)
    {
        const struct
        {
            uint32_t property;
            uint32_t header;
        } before[] = {{GamePropertySelection::Description, UITableHeaderID::Description},
                      {GamePropertySelection::Ranked, UITableHeaderID::Ranked},
                      {GamePropertySelection::PingTime, BrowsePingHeader}},
          after[] = {{GamePropertySelection::Players, UITableHeaderID::NbPlayers},
                     {GamePropertySelection::Ranking, UITableHeaderID::Ranking},
                     {GamePropertySelection::AverageRating, UITableHeaderID::AvgRating},
                     {GamePropertySelection::GameMode, UITableHeaderID::GameMode}};
        for (const auto& column : before)
            if (m_columns.Test(column.property))
                page->AddTableHeaderCell(new UITableHeaderCell(column.header, 0));
        for (uint32_t i = 0; i < m_columns.GetAttribCount(); ++i)
            if (m_columns.TestAttrib(i))
                page->AddTableHeaderCell(new UITableHeaderCell(Customization::EnumFieldBase + i, 0));
        for (const auto& column : after)
            if (m_columns.Test(column.property))
                page->AddTableHeaderCell(new UITableHeaderCell(column.header, 0));
    }
    page->AddAction(new UIAction(new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::JoinSelected),
                                 UIActionID::Join, UIAction::Forward,
                                 new UIStatusCallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::JoinStatus)));
    page->AddAction(new UIAction(new UICallback<BrowseMatchesResultState>(this, &BrowseMatchesResultState::Search),
                                 UIActionID::Refresh, UIAction::Third, new UIStatusCallInProgress(this)));
    page->AddAction(new UIChangeStateAction(UIActionID::Create, UIAction::Fourth, CreateMatchState::Id));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, BrowseMatchesState::Id));
    m_hasTable = withTable;
}

void BrowseMatchesResultState::AddGameRow(UIPage& page, const CVGameDescription& description, int32_t ping)
{
    UITableRow* row = new UITableRow(page.GetTable().GetColumnCount());
    uint32_t cell = 0;
    // Back-end texts as "%s" parameters, cut to their column.
    const auto put = [&](const String& text) {
        if (cell < row->GetCells().size())
            row->GetCell(cell) = ColumnText(page, cell, text);
        ++cell;
    };
    String text("");
    if (m_columns.Test(GamePropertySelection::Description))
    {
        description.GetDescription(text);
        put(text);
    }
    if (m_columns.Test(GamePropertySelection::Ranked))
    {
        description.GetRankedText(text);
        put(text);
    }
    if (m_columns.Test(GamePropertySelection::PingTime))
        put(ping == -1 ? UIElement::TextOf(BrowseNoAnswerText) : String(std::to_string(ping).c_str()));
    const UIFlow* flow = Flow();
    for (uint32_t i = 0; i < m_columns.GetAttribCount(); ++i)
    {
        if (!m_columns.TestAttrib(i))
            continue;
        const uint32_t id = Customization::EnumFieldBase + i;
        const UIField* prototype = flow != nullptr ? flow->GetFieldPrototypes().Find(id) : nullptr;
        if (prototype != nullptr && prototype->GetKind() == UIField::EnumKind)
            put(static_cast<const UIEnumField*>(prototype)->GetValueText(int32_t(description.GetAttribByID(id))));
        else
        {
            description.GetAttribStrByID(text, id);
            put(text);
        }
    }
    if (m_columns.Test(GamePropertySelection::Players))
    {
        String max("");
        description.GetPlayerCountText(text);
        description.GetMaxPlayersText(max);
        put(String((BrowseText(text) + "/" + BrowseText(max)).c_str()));
    }
    if (m_columns.Test(GamePropertySelection::Ranking))
    {
        description.GetRankingText(text);
        put(text);
    }
    if (m_columns.Test(GamePropertySelection::AverageRating))
    {
        description.GetAverageRatingText(text);
        put(text);
    }
    if (m_columns.Test(GamePropertySelection::GameMode))
    {
        description.GetGameModeText(text);
        put(text);
    }
    row->userData = description.GetGatheringId();
    page.AddTableRow(row);
}

uint32_t BrowseMatchesResultState::JoinSelected()
{
    UIFlow* flow = Flow();
    UIPage* page = CurrentPage();
    const UITableRow* row = page != nullptr && page->GetTable().selectedRow >= 0
                                ? page->GetTable().FindRow(uint32_t(page->GetTable().selectedRow))
                                : nullptr;
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (flow == nullptr || row == nullptr || binding == nullptr)
        return UINoTransition;
    const uint32_t gathering = row->userData;
    page = flow->NewPage(GetPageId());
    m_hasTable = false;
    page->AddText(new UIText(UITextID::JoiningGame));
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(JoiningGameState::Id), new UIStateErrorCallback(this));
    CVGameContext* game = binding->GetGameContext();
    const bool hadGame = game->IsActive();
    if (game->JoinGame(gathering, context))
        return UINoTransition;
    // A join that did not start keeps its pending game data: dropped, or the next join is refused.
    if (!hadGame)
        game->DeleteData();
    return OnError();
}

void BrowseMatchesResultState::OnLeave()
{
    m_probe.Cancel();
}

void BrowseMatchesResultState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, GetJoinErrorTextId(), UIActionID::Next, Id);
}
}  // namespace Ostrel
