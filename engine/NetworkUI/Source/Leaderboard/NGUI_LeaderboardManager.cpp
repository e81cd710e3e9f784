/*
 * Keeps the list of leaderboards behind the statistics pages, tracks the current one, and passes
 * page actions and end-of-game statistics on. IsOnline gates the way into the online-services kit:
 * off line KitLeaderboard yields null and its callers skip the kit step. Stepping through the
 * leaderboards moves the current index, tells the kit, then runs Refresh, which either sends a
 * Refresh action through the network UI manager or only asks for a rebuild. Refresh and
 * QueueAction share the time of the last action, and a queued action leaves only when Update is
 * called later.
 */
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Database/FW_MetaValues.h"
#include "Utility/CR_Time.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Tracing/CR_Log.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/LobbyBinding.h"

namespace
{
// Lives outside the singleton, so a replaced answer stays in force when the manager is deleted and
// made again.
ngUiLeaderboardManager::OnlineQuery s_onlineQuery = nullptr;

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation; it also outlives the manager.
ngUiLeaderboardManager::SubmissionObserver& Observer()
{
    static ngUiLeaderboardManager::SubmissionObserver observer;
    return observer;
}

// NaN and both infinities become 0. The counter runs on across calls: a NaN score and one infinite
// list value leave it at 2.
float FiniteOrZero(float value, int32_t& replaced)
{
    if (std::isfinite(value))
        return value;
    ++replaced;
    return 0.0f;
}

// Cut to the values the kit takes, each finite.
void Clean(std::vector<float>& values, int32_t& replaced)
{
    // Cutting comes before the check, so dropped values are not counted: of 70 values the last 6
    // go, and a NaN among those adds nothing to the count.
    if (values.size() > ngUiLeaderboardManager::kMaxSubmittedValues)
        values.resize(ngUiLeaderboardManager::kMaxSubmittedValues);
    for (float& value : values)
        value = FiniteOrZero(value, replaced);
}

// The kit's leaderboard context; null when off line or without a binding.
Ostrel::Leaderboard* KitLeaderboard()
{
    return ngUiLeaderboardManager::IsOnline() ? Ostrel::LobbyBinding::GetLeaderboard() : nullptr;
}

// The online lobby makes the manager in its Initialise and deletes it in its Shutdown; one made
// before (a test's) stays its maker's.
bool CreateForOnlineLobby()
{
    if (ngUiLeaderboardManager::GetInstance() != nullptr)
        return false;
    return ngUiLeaderboardManager::CreateInstance() != nullptr;
}

// Deletes the instance without asking who made it; only the create hook's result tells whether it
// came from there.
void DestroyForOnlineLobby()
{
    ngUiLeaderboardManager::DestroyInstance();
}

// Registered by this file's static initialisation: any program that has the manager has it.
[[gnu::used]] const bool k_lobbyHooksSet =
    (ngOstrelLobby::SetLeaderboardManagerHooks(&CreateForOnlineLobby, &DestroyForOnlineLobby), true);

// The manager's current statistics page as 0-3, or -1.
int32_t StatisticsPageIndex()
{
    // Page 4036, the third statistics page, gives 2, which indexes a leaderboard's m_pageStale;
    // callers must test for -1 first.
    const ngUiManager* manager = ngUiManager::GetInstance();
    const int32_t page = manager != nullptr ? manager->GetCurrentPageId() : ngUiPageID_External;
    return ngUiPageID_IsStatisticsPage(page) ? page - ngUiPageID_Stats : -1;
}
} // namespace

ngUiLeaderboard::ngUiLeaderboard(int32_t id, int32_t secondId) : m_id(id), m_secondId(secondId)
{
    // Off line the object is still made, with its ids, but the kit gets no entry for it.
    if (Ostrel::Leaderboard* kit = KitLeaderboard())
        kit->AddEntry(uint32_t(id), uint32_t(secondId));
}

bool ngUiLeaderboard::AddColumn(int32_t columnId, int32_t statisticIndex, bool hidden)
{
    if (!ngUiLeaderboardManager::IsOnline() || m_columnCount >= kMaxColumns)
        return false;
    // The new column takes the old count as its index: with 3 columns present it lands at index 3
    // and the count becomes 4. The column id goes to the kit only; lookups here work by statistic
    // index.
    Column& column = m_columns[m_columnCount++];
    column.hidden = hidden;
    column.twoDecimals = false;
    column.statisticIndex = statisticIndex;
    if (Ostrel::Leaderboard* kit = KitLeaderboard())
        kit->AddColumn(uint32_t(m_id), uint32_t(columnId));
    return true;
}

// False has several meanings: the property is off, the column does not exist, or the property is
// unknown. Only the last is logged.
bool ngUiLeaderboard::GetColumnProperty(int32_t property, int32_t column) const
{
    if (property != 0 && property != 1)
    {
        crLog_Info("ngUiLeaderboard::GetColumnProperty() Unknown property\n");
        return false;
    }
    const Column* found = GetColumn(column);
    if (found == nullptr)
        return false;
    return property == 0 ? found->hidden : found->twoDecimals;
}

int32_t ngUiLeaderboard::SetColumnNumberFormat(int32_t statisticIndex, bool value)
{
    // Stops at the first match, so a second column with the same statistic keeps its format. The
    // count returned for no match is one past the last column, and GetColumn answers null for it.
    for (int32_t i = 0; i < m_columnCount; ++i)
        if (m_columns[i].statisticIndex == statisticIndex)
        {
            m_columns[i].twoDecimals = value;
            return i;
        }
    return m_columnCount;
}

void ngUiLeaderboard::SetDataUpdated(bool value)
{
    // The current page's stale flag is cleared for false as well as for true; the flags of the
    // other pages stay as they are.
    m_dataUpdated = value;
    const int32_t page = StatisticsPageIndex();
    if (page >= 0)
        m_pageStale[page] = false;
}

bool ngUiLeaderboard::IsPageStale() const
{
    const int32_t page = StatisticsPageIndex();
    return page >= 0 && m_pageStale[page];
}

// Lets the next Refresh on each statistics page go out without waiting for the interval, as the
// initial flags do.
void ngUiLeaderboard::MarkAllPagesStale()
{
    std::fill(std::begin(m_pageStale), std::end(m_pageStale), true);
}

const ngUiLeaderboard::Column* ngUiLeaderboard::GetColumn(int32_t index) const
{
    return index >= 0 && index < m_columnCount ? &m_columns[index] : nullptr;
}

bool ngUiLeaderboardManager::IsOnline()
{
    if (s_onlineQuery != nullptr)
        return s_onlineQuery();
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive();
}

void ngUiLeaderboardManager::SetOnlineQuery(OnlineQuery query)
{
    s_onlineQuery = query;
}

// The pointer must not be null, since the searches by id dereference each entry. Adding the same
// one twice keeps two entries, and each removal takes out one.
ngUiLeaderboard* ngUiLeaderboardManager::AddLeaderboard(ngUiLeaderboard* leaderboard)
{
    m_leaderboards.push_back(leaderboard);
    return leaderboard;
}

void ngUiLeaderboardManager::RemoveLeaderboard(const ngUiLeaderboard* leaderboard)
{
    const auto found = std::find(m_leaderboards.begin(), m_leaderboards.end(), leaderboard);
    if (found != m_leaderboards.end())
        m_leaderboards.erase(found);
}

ngUiLeaderboard* ngUiLeaderboardManager::GetLeaderboard(int32_t index) const
{
    // The range check lets callers pass m_currentIndex as it is, even with an empty list, where
    // index 0 names nothing.
    return index >= 0 && index < GetLeaderboardCount() ? m_leaderboards[size_t(index)] : nullptr;
}

ngUiLeaderboard* ngUiLeaderboardManager::FindLeaderboard(int32_t id) const
{
    for (ngUiLeaderboard* leaderboard : m_leaderboards)
        if (leaderboard->GetID() == id)
            return leaderboard;
    return nullptr;
}

int32_t ngUiLeaderboardManager::GetCurrentLeaderboardID() const
{
    const Ostrel::Leaderboard* kit = KitLeaderboard();
    return kit != nullptr ? int32_t(kit->GetCurrentKey()) : 0;
}

void ngUiLeaderboardManager::SelectInKit(int32_t id)
{
    if (Ostrel::Leaderboard* kit = KitLeaderboard())
        kit->SelectEntry(uint32_t(id));
}

void ngUiLeaderboardManager::SelectFirst()
{
    // Set before Refresh, which judges staleness by the leaderboard at this index.
    m_currentIndex = 0;
    if (const ngUiLeaderboard* first = GetLeaderboard(0))
        SelectInKit(first->GetID());
    Refresh();
}

bool ngUiLeaderboardManager::SelectById(int32_t id)
{
    for (int32_t i = 0; i < GetLeaderboardCount(); ++i)
        if (m_leaderboards[size_t(i)]->GetID() == id)
        {
            m_currentIndex = i;
            SelectInKit(id);
            return true;
        }
    return false;
}

void ngUiLeaderboardManager::SelectNext()
{
    // Wraps at the end: of 3 leaderboards, index 2 steps to 3 and so to 0. An empty list also ends
    // on 0.
    if (++m_currentIndex >= GetLeaderboardCount())
        m_currentIndex = 0;
    if (const ngUiLeaderboard* current = GetLeaderboard(m_currentIndex))
        SelectInKit(current->GetID());
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("ngPageUpdated", "1");
    Refresh();
}

void ngUiLeaderboardManager::SelectPrevious()
{
    // Wraps at the start: with 3 leaderboards, index 0 becomes 3 here and 2 after the decrement.
    if (m_currentIndex == 0)
        m_currentIndex = GetLeaderboardCount();
    // No leaderboard at all stays on index 0.
    m_currentIndex = std::max(m_currentIndex - 1, 0);
    if (const ngUiLeaderboard* current = GetLeaderboard(m_currentIndex))
        SelectInKit(current->GetID());
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("ngPageUpdated", "1");
    Refresh();
}

void ngUiLeaderboardManager::Refresh()
{
    const float now = crTime_GetSeconds();
    ngUiLeaderboard* current = GetLeaderboard(m_currentIndex);
    const bool stale = current != nullptr && current->IsPageStale();
    // After a refresh at 100 s, a call at 130 s on a page that is not stale only requests a
    // rebuild, while one at 161 s sends the action. A stale page passes at once.
    if (now <= m_lastRefreshTime + kRefreshInterval && !stale)
    {
        if (ngUiManager* manager = ngUiManager::GetInstance())
            manager->RequestRefresh();
        m_refreshRequested = true;
        return;
    }
    ExecuteAction(ngUiActionID_Refresh);
    // Clears the page's stale flag, so the next Refresh there is held to the interval again.
    if (current != nullptr)
        current->SetDataUpdated(true);
    // Counting this as an action too makes a queued one wait another 4 s.
    m_lastRefreshTime = m_lastActionTime = now;
    m_refreshRequested = true;
}

void ngUiLeaderboardManager::QueueAction(int32_t action)
{
    const float now = crTime_GetSeconds();
    if (now - m_lastActionTime >= kActionInterval)
    {
        // An older action still waiting is dropped in favour of the one executed now.
        m_queuedAction = ngUiActionID_Unknown;
        m_lastActionTime = now;
        ExecuteAction(action);
        return;
    }
    m_refreshRequested = true;
    // With the last action at 10 s, one queued at 12 s and another at 13 s, Update sends only the
    // second, from 14 s on.
    m_queuedAction = action;
}

void ngUiLeaderboardManager::Update()
{
    const float now = crTime_GetSeconds();
    if (m_queuedAction == ngUiActionID_Unknown || now - m_lastActionTime < kActionInterval)
        return;
    m_lastActionTime = now;
    const int32_t action = m_queuedAction;
    // Emptied before the call, so an action queued while this one executes is not wiped
    // afterwards.
    m_queuedAction = ngUiActionID_Unknown;
    ExecuteAction(action);
}

void ngUiLeaderboardManager::ExecuteAction(int32_t action)
{
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->ExecuteAction(action);
}

void ngUiLeaderboardManager::SetSubmissionObserver(SubmissionObserver observer)
{
    Observer() = std::move(observer);
}

bool ngUiLeaderboardManager::ReportPlayTime(uint32_t minutes)
{
    if (!IsOnline())
        return false;
    // Held until the return, so the activity check and the report happen under one lock.
    Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
    Ostrel::CVLobbyBinding* binding = Ostrel::CVLobbyBinding::GetInstance();
    Ostrel::CVGameContext* game = binding != nullptr ? binding->GetGameContext() : nullptr;
    return game != nullptr && game->IsActive() && game->ReportPlayTime(minutes);
}

void ngUiLeaderboardManager::SubmitStatistics(ngUiLeaderboardStatistics& statistics)
{
    if (IsOnline())
    {
        // One counter covers the score and both lists, giving at most one warning per record.
        int32_t replaced = 0;
        statistics.score = FiniteOrZero(statistics.score, replaced);
        Clean(statistics.first, replaced);
        Clean(statistics.values, replaced);
        if (replaced > 0)
            crLog_Warning("ngUiLeaderboardManager - %d statistic value(s) of player %u that are no number sent as 0\n",
                          int(replaced), unsigned(uint32_t(statistics.playerKey)));
        // Runs before the kit lock is taken, and also when no game is active to receive the
        // record.
        if (const SubmissionObserver& observer = Observer())
            observer(statistics);
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        Ostrel::CVLobbyBinding* binding = Ostrel::CVLobbyBinding::GetInstance();
        Ostrel::CVGameContext* game = binding != nullptr ? binding->GetGameContext() : nullptr;
        bool taken = false;
        if (game != nullptr && game->IsActive())
        {
            const Ostrel::FloatList first(statistics.first.begin(), statistics.first.end());
            const Ostrel::FloatList values(statistics.values.begin(), statistics.values.end());
            taken = game->ReportStats(uint32_t(statistics.playerKey), &statistics.score, first, values);
        }
        if (!taken && !m_warnedUnsent)
            crLog_Warning("ngUiLeaderboardManager - no online game: the statistics of player %u are not sent\n",
                          unsigned(uint32_t(statistics.playerKey)));
        // Once set it stays set, even after a later record is taken, so the warning appears once
        // per manager.
        m_warnedUnsent = m_warnedUnsent || !taken;
    }
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity. It stands outside the online branch so off-line records are freed too.
    std::vector<float>().swap(statistics.first);
    std::vector<float>().swap(statistics.values);
}
