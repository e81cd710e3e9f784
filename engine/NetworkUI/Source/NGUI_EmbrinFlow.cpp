/*
 * Adapts the kit's current UI page to the index-based getters and setters of the flow interface,
 * with kit elements found again on each call. Update is the frame step: it runs the kit, compares
 * the page id with the last one, consumes a notification, refreshes focus and friend status texts,
 * and traces if asked. Input goes the other way through ExecuteAction, the focus methods and the
 * field setters. The setters raise m_fieldChanged, which the next Update turns into a page update.
 * Labels are looked up in the kit's localisation by element id, so an id serves as both identity
 * and text key.
 */
#include "NetworkUI/NGUI_EmbrinFlow.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "Database/FW_MetaValues.h"
#include "Localisation/CR_StringTable.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UINotification.h"

using Ostrel::UIAction;
using Ostrel::UIElement;
using Ostrel::UIEnumField;
using Ostrel::UIField;
using Ostrel::UIFlow;
using Ostrel::UIMenuItem;
using Ostrel::UIPage;
using Ostrel::UITableRow;
using Ostrel::UIText;

namespace
{
constexpr int32_t k_pageError = 4040;
constexpr int32_t k_pageCreateAccount = 4011;
constexpr int32_t k_pageCreatingGame = 4019;
constexpr int32_t k_pageFriends = 4031;
constexpr int32_t k_pageInvitations = 4006;
// Added to an ngUiActionID number to get the kit's action id and subtracted on the way out. The
// k_kit constants below are such sums: Back is 2 and becomes 2002, Error is 40 and becomes 2040.
constexpr uint32_t k_actionBase = 2000;
constexpr uint32_t k_kitNext = 2001;
constexpr uint32_t k_kitBack = 2002;
constexpr uint32_t k_kitCancel = 2004;
constexpr uint32_t k_kitOk = 2005;
constexpr uint32_t k_kitRetry = 2009;
constexpr uint32_t k_kitError = 2040;
constexpr uint32_t k_notifyGameInvite = 3000;
constexpr uint32_t k_notifyFriendRequest = 3005;
constexpr uint32_t k_fieldUsername = 1000;
constexpr uint32_t k_fieldEmail = 1003;
constexpr uint32_t k_columnStatus = 7001;
// The error for which CreatePageError leaves out the Retry option, even when the page offers Next
// or Retry. The table below gives it for text id 6039.
constexpr ngErrorID k_errorOperation = 38;

struct TextIdError
{
    int32_t textId;
    ngErrorID error;
};

// Searched from the top, one row per text id. Several ids may share an error, as 6023 and 6024
// both give 11. No row may use error 0, because ngUiEmbrinFlow_ErrorForTextId answers 0 for an id
// that is not listed.
constexpr TextIdError k_textIdErrors[] = {
    {6013, 28}, {6014, 15}, {6015, 16}, {6016, 20}, {6017, 21}, {6018, 24}, {6019, 17},
    {6020, 29}, {6021, 31}, {6022, 10}, {6023, 11}, {6024, 11}, {6025, 7},  {6026, 6},
    {6027, 6},  {6028, 7},  {6029, 6},  {6030, 5},  {6031, 7},  {6032, 22}, {6033, 23},
    {6034, 26}, {6035, 27}, {6036, 25}, {6037, 34}, {6038, 37}, {6039, 38}, {6040, 12},
    {6041, 8},  {6042, 2},  {6043, 7},  {6044, 2},  {6045, 1},  {6046, 30},
};

crString FromKit(const Ostrel::String& text)
{
    // The kit's string can be null, and a null pointer must not reach the crString constructor or
    // a %s in the trace, so null becomes the empty text.
    return crString(text.IsNull() ? "" : text.CStr());
}

// Reads the kit's table on each call and keeps no copy. Without a flow the answer is the empty
// text, so callers need no check of their own.
crString LocalisedText(uint32_t id)
{
    UIFlow* flow = UIFlow::GetInstance();
    if (flow == nullptr)
        return crString("");
    return FromKit(flow->GetLocalization().GetMessage(id));
}

// The n-th element of a list, or null past its end (a call racing a page change).
template <class List>
auto At(const List& list, int32_t index) -> typename List::value_type
{
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    // The iterator is advanced step by step because the kit's lists need not offer indexing. The
    // elements have to be pointers, since nullptr is the answer for a bad index.
    auto it = list.begin();
    std::advance(it, index);
    return *it;
}

// The localised text with the back end's text as its argument: only a single "%s" takes it, every
// other '%' shows as it stands, and a text with more than one conversion is shown unformatted.
crString BuildText(const UIText& text)
{
    const crString message = LocalisedText(text.GetId());
    const char* format = message.c_str();
    int32_t conversions = 0;
    const char* at = nullptr;
    // Counts the conversions and remembers where the last one starts. A lone '%' at the very end
    // has no following character and is not counted, while "50% off" counts one conversion, whose
    // next character is a space.
    for (const char* c = format; *c != 0; ++c)
        if (c[0] == '%' && c[1] != 0)
        {
            if (c[1] == '%')
            {
                // Steps over the second '%' of a pair. Otherwise "%%s" would be seen as a pair
                // followed by a "%s" conversion.
                ++c;
                continue;
            }
            ++conversions;
            at = c;
        }
    // The count is tested first because at is still null when no conversion was found. With
    // exactly one, at points to its '%' and at[1] is the conversion character.
    if (conversions != 1 || at[1] != 's')
        return message;
    // Joined by hand instead of through a printf call, so '%' characters in the message or the
    // parameter are never interpreted. "Hi %s, 100%%" with "Ann" gives "Hi Ann, 100%%"; at + 2
    // skips just the "%s".
    std::string built(format, size_t(at - format));
    built += text.GetParameter().IsNull() ? "" : text.GetParameter().CStr();
    built += at + 2;
    return crString(built.c_str());
}

void SetMeta(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

// The focusable groups in search order: menu items, table rows, fields.
std::vector<std::vector<uint32_t>> FocusGroups(const UIPage& page)
{
    std::vector<std::vector<uint32_t>> groups(3);
    for (const UIMenuItem* item : page.GetMenu().GetItems())
        groups[0].push_back(item->GetId());
    for (const UITableRow* row : page.GetTable().GetRows())
        groups[1].push_back(row->GetId());
    for (const UIField* field : page.GetFields())
        groups[2].push_back(field->GetId());
    return groups;
}

// A selected menu item wins over a selected table row, and a row wins over the focused field. Row
// values 0 and -1 both mean that no row is selected.
uint32_t CurrentFocus(const UIPage& page)
{
    if (const uint32_t item = page.GetSelectedMenuItemId(); item != 0)
        return item;
    const int32_t row = page.GetTable().selectedRow;
    if (row != 0 && row != -1)
        return uint32_t(row);
    return page.GetFocus();
}

void PostError(ngErrorID id)
{
    if (ngErrorManager* errors = ngErrorManager::GetSystemManager())
        errors->PostError(id, ngErrorFlag_Dismiss);
}

// Looks in the game's string table, not in the kit's localisation. A missing manager or key gives
// a visible placeholder, never a null.
crString FriendText(const char* key)
{
    const crStringTableManager* strings = crStringTableManager::GetInstance();
    const crString* text = strings != nullptr ? strings->FindString(key) : nullptr;
    return text != nullptr ? *text : crString("STRING NOT LOCALISED");
}
} // namespace

ngErrorID ngUiEmbrinFlow_ErrorForTextId(int32_t textId)
{
    for (const TextIdError& entry : k_textIdErrors)
        if (entry.textId == textId)
            return entry.error;
    return 0;
}

// The trace option is read once, so it holds for the life of the flow. Both notification values
// start at "0" and are raised by HandleNotifications.
ngUiEmbrinFlow::ngUiEmbrinFlow() : m_trace(enEnvironment_HasOption("nguitraceflow"))
{
    SetMeta("ngFriendRequestNotify", "0");
    SetMeta("ngGameInviteNotify", "0");
}

UIFlow* ngUiEmbrinFlow::KitFlow()
{
    return UIFlow::GetInstance();
}

UIPage* ngUiEmbrinFlow::Page()
{
    UIFlow* flow = KitFlow();
    return flow != nullptr ? flow->GetCurrentPage() : nullptr;
}

void ngUiEmbrinFlow::Update()
{
    UIFlow* flow = KitFlow();
    // The kit is updated before the page is fetched, so a page change made by this update is seen
    // in the same frame.
    m_pageUpdated = flow != nullptr && flow->Update();
    UIPage* page = Page();
    const int32_t pageId = page != nullptr ? int32_t(page->GetId()) : 0;
    const bool pageChanged = pageId != m_lastPageId;
    bool notificationHandled = false;
    if (m_pageUpdated || pageChanged)
    {
        // Runs while m_lastPageId still holds the previous id, which it needs to tell which page
        // was left. It is also called when there is no page, so leaving the friends or invitations
        // page for none still clears its value.
        HandleNotifications(m_lastPageId, pageId);
        notificationHandled = true;
        if (pageChanged)
        {
            MoveFocus(2);
            m_lastPageId = pageId;
        }
    }
    if ((m_pageUpdated || pageChanged) && page != nullptr)
    {
        // Direction 2 moves nothing: it focuses the current element again and so brings m_focusId
        // in line with the page.
        MoveFocus(2);
        // Comes before the trace so that the logged table already shows the status texts.
        WriteFriendsStatus(*page);
        if (m_trace)
            Trace(*page);
    }
    // Has to follow the assignment from the kit's update above, which would overwrite it. A field
    // set between two updates is thus reported as a page update for one frame.
    if (m_fieldChanged)
        m_pageUpdated = true;
    m_fieldChanged = false;
    // One notification a frame: the one looked at above, or the first pending one.
    if (page != nullptr)
    {
        if (!notificationHandled)
            page->PopNotification();
        page->ClearFlags();
    }
}

void ngUiEmbrinFlow::HandleNotifications(int32_t previousPageId, int32_t pageId)
{
    // A value is cleared both on entering and on leaving the page that shows its subject. This
    // comes before the notification is read, so one that is pending at the page change can set the
    // value to "1" again.
    if (previousPageId != pageId)
    {
        if (previousPageId == k_pageFriends || pageId == k_pageFriends)
            SetMeta("ngFriendRequestNotify", "0");
        if (previousPageId == k_pageInvitations || pageId == k_pageInvitations)
            SetMeta("ngGameInviteNotify", "0");
    }
    UIPage* page = Page();
    if (page == nullptr)
        return;
    if (Ostrel::UINotification* notification = page->GetNotification())
    {
        if (notification->GetID() == k_notifyGameInvite)
            SetMeta("ngGameInviteNotify", "1");
        else if (notification->GetID() == k_notifyFriendRequest)
            SetMeta("ngFriendRequestNotify", "1");
        // Taken off the queue whatever its id, once the id has been read. Kinds other than the two
        // above leave the meta values alone.
        page->PopNotification();
    }
}

void ngUiEmbrinFlow::WriteFriendsStatus(UIPage& page)
{
    if (page.GetId() != uint32_t(k_pageFriends))
        return;
    const auto& cells = page.GetTable().GetHeaderCells();
    // Starts at the number of cells, which is no valid index and so stands for a status column
    // that was not found.
    size_t column = cells.size();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->GetId() == k_columnStatus)
        {
            column = i;
            break;
        }
    if (column == cells.size())
        return;
    const crString wants = FriendText("ngErrorID_WantsFriend");
    const crString pending = FriendText("ngErrorID_FriendPending");
    const crString online = FriendText("ngErrorID_Online");
    const crString offline = FriendText("ngErrorID_Offline");
    for (UITableRow* row : page.GetTable().GetRows())
    {
        // A row may have fewer cells than the header, and such a row is left as it is.
        if (column >= row->GetCells().size())
            continue;
        // The flags are tested in order of priority: 2 (pending), then 4 (wants to be a friend),
        // then 1 (online). Flags 3 therefore show the pending text rather than online, and flags 5
        // show the request. The text replaces the cell in the kit's own table, where
        // GetTableRowValue reads it.
        const crString& text = (row->flags & 2) ? pending : (row->flags & 4) ? wants : (row->flags & 1) ? online : offline;
        row->GetCells()[column] = Ostrel::String(text.c_str());
    }
}

void ngUiEmbrinFlow::Trace(UIPage& page)
{
    crLog_Info("Trace Embrin TextList\n");
    for (const UIText* text : page.GetTexts())
        crLog_Info("ID: %5d\tText: %s\tDynText: %s\tStatus: %d\n", int32_t(text->GetId()), BuildText(*text).c_str(),
                   FromKit(text->GetParameter()).c_str(), text->GetStatus());

    crLog_Info("Trace Embrin Table\n");
    // The whole table is gathered in one string and logged with a single call, each cell padded to
    // 20 characters.
    std::string line;
    for (const auto* cell : page.GetTable().GetHeaderCells())
        line += crString::Printf("%20s\t", LocalisedText(cell->GetId()).c_str()).c_str();
    if (page.GetTable().GetColumnCount() != 0)
        line += "\n";
    for (const UITableRow* row : page.GetTable().GetRows())
    {
        for (const Ostrel::String& cell : row->GetCells())
            line += crString::Printf("%20s\t", FromKit(cell).c_str()).c_str();
        line += crString::Printf("\tStatus: %d\n", row->GetStatus()).c_str();
    }
    if (!page.GetTable().GetRows().empty())
        line += "\n";
    // The table goes out as an argument of "%s", because a '%' in a cell's text would be read as a
    // conversion if the line itself were the format.
    if (!line.empty())
        crLog_Info("%s", line.c_str());

    crLog_Info("Trace Embrin Fields\n");
    for (const UIField* field : page.GetFields())
    {
        // Password fields are logged as a fixed "****", which keeps both the value and its length
        // out of the log.
        const bool hidden = field->GetKind() == UIField::PasswordKind;
        crLog_Info("ID: %5d\tName: %s\tValue: %s\tStatus: %d\n", int32_t(field->GetId()),
                   LocalisedText(field->GetId()).c_str(), hidden ? "****" : FromKit(field->GetFieldText()).c_str(),
                   field->GetStatus());
    }

    crLog_Info("Trace Embrin Menu Items\n");
    for (const UIMenuItem* item : page.GetMenu().GetItems())
        crLog_Info("ID: %5d\tText: %s\tStatus: %d\n", int32_t(item->GetId()), LocalisedText(item->GetId()).c_str(),
                   item->GetStatus());
}

bool ngUiEmbrinFlow::IsBusy()
{
    UIFlow* flow = KitFlow();
    return flow != nullptr && flow->IsCallInProgress();
}

void ngUiEmbrinFlow::CreateLockObject(ngUiLockHolder& holder)
{
    // A new lock object is made for each call and handed to the holder. The flow keeps no pointer
    // to it and does not delete it.
    holder.Set(new ngUiEmbrinLockObject);
}

bool ngUiEmbrinFlow::ExecuteAction(int32_t action)
{
    UIFlow* flow = KitFlow();
    UIPage* page = Page();
    if (flow == nullptr || page == nullptr)
        return false;
    // The inverse of GetActionID: Ok is 5 and becomes 2005. The page-specific rules below work on
    // this kit id and may replace it.
    uint32_t kitAction = k_actionBase + uint32_t(action);
    const int32_t pageId = int32_t(page->GetId());
    if (pageId == k_pageError)
    {
        // The caller's Back is answered with an action the error page offers, Cancel before Ok.
        // With neither present, Back itself is sent on. Likewise Retry becomes Next only where the
        // page has a Next.
        if (kitAction == k_kitBack)
        {
            if (page->FindAction(k_kitCancel) != nullptr)
                kitAction = k_kitCancel;
            else if (page->FindAction(k_kitOk) != nullptr)
                kitAction = k_kitOk;
        }
        else if (kitAction == k_kitRetry && page->FindAction(k_kitNext) != nullptr)
            kitAction = k_kitNext;
    }
    else if (pageId == k_pageCreatingGame)
    {
        // The game's session failed: the creating page's way for that is Back (the kit's failed
        // creation); Error, which the page does not offer, did nothing and left the page to
        // create again.
        if (kitAction == k_kitError && page->FindAction(k_kitError) == nullptr)
            kitAction = k_kitBack;
    }
    else if (pageId == k_pageCreateAccount)
    {
        std::list<UIField*> invalid;
        // The create-account page is checked before the action is sent, and a failed check stops
        // it here. Only the first invalid field is considered, and it posts an error only if it is
        // the user name (18) or the email (19). A failure on another field, or one with no field
        // listed, returns false without posting.
        if (!page->ValidateAction(kitAction, invalid))
        {
            if (!invalid.empty())
            {
                if (invalid.front()->GetId() == k_fieldUsername)
                    PostError(18);
                else if (invalid.front()->GetId() == k_fieldEmail)
                    PostError(19);
            }
            return false;
        }
    }
    return flow->ExecuteAction(kitAction);
}

bool ngUiEmbrinFlow::Focus(UIPage& page, uint32_t id)
{
    const std::vector<std::vector<uint32_t>> groups = FocusGroups(page);
    for (size_t g = 0; g < groups.size(); ++g)
        for (uint32_t candidate : groups[g])
            if (candidate == id)
            {
                // Each group has its own way of taking focus, chosen by its index in FocusGroups.
                // If an id occurs in two groups, the earlier group gets it.
                if (g == 0)
                    page.SelectMenuItem(id);
                else if (g == 1)
                    page.GetTable().selectedRow = int32_t(id);
                else
                    page.SetFocus(id);
                // Updated only when the element was found, so a failed request leaves
                // GetCurrentFocus at its last answer.
                m_focusId = int32_t(id);
                return true;
            }
    return false;
}

bool ngUiEmbrinFlow::FocusOnElement(int32_t id)
{
    UIPage* page = Page();
    if (page == nullptr)
        return false;
    // Id 0 asks for the current element to be focused again, as MoveFocus does for directions 2
    // and 3.
    return Focus(*page, id == 0 ? CurrentFocus(*page) : uint32_t(id));
}

// Direction 0 goes to the previous element, 1 to the next, and 2 and 3 focus the current one
// again. Movement stays inside the group that holds the current element and wraps at its ends: in
// a group of 10, 11, 12, direction 1 from 12 gives 10 and direction 0 from 10 gives 12.
bool ngUiEmbrinFlow::MoveFocus(int32_t direction)
{
    UIPage* page = Page();
    if (page == nullptr || direction < 0 || direction > 3)
        return false;
    const uint32_t current = CurrentFocus(*page);
    const std::vector<std::vector<uint32_t>> groups = FocusGroups(*page);
    for (const std::vector<uint32_t>& group : groups)
        for (size_t i = 0; i < group.size(); ++i)
        {
            if (group[i] != current)
                continue;
            size_t taken = i;
            if (direction == 0)
                taken = i == 0 ? group.size() - 1 : i - 1;
            else if (direction == 1)
                taken = i + 1 == group.size() ? 0 : i + 1;
            // In a group of one, both neighbours wrap to the element itself. That counts as no
            // move and returns false, while directions 2 and 3 go on to focus it.
            if (taken == i && direction <= 1)
                return false;
            return Focus(*page, group[taken]);
        }
    return false;
}

int32_t ngUiEmbrinFlow::GetCurrentPageId()
{
    // 0 stands for no page, which is also what m_lastPageId starts with, so the first real page
    // counts as a page change.
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetId()) : 0;
}

crString ngUiEmbrinFlow::GetPageTitle()
{
    UIPage* page = Page();
    return page != nullptr ? LocalisedText(page->GetId()) : crString("");
}

int32_t ngUiEmbrinFlow::GetMenuItemCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetMenu().GetItems().size()) : 0;
}

int32_t ngUiEmbrinFlow::GetMenuItemID(int32_t index)
{
    UIPage* page = Page();
    const UIMenuItem* item = page != nullptr ? At(page->GetMenu().GetItems(), index) : nullptr;
    return item != nullptr ? int32_t(item->GetId()) : 0;
}

crString ngUiEmbrinFlow::GetMenuItemLabel(int32_t index)
{
    UIPage* page = Page();
    const UIMenuItem* item = page != nullptr ? At(page->GetMenu().GetItems(), index) : nullptr;
    return item != nullptr ? LocalisedText(item->GetId()) : crString("");
}

int32_t ngUiEmbrinFlow::GetMenuItemStatus(int32_t index)
{
    UIPage* page = Page();
    const UIMenuItem* item = page != nullptr ? At(page->GetMenu().GetItems(), index) : nullptr;
    return item != nullptr ? item->GetStatus() : 0;
}

int32_t ngUiEmbrinFlow::GetActionCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetActions().size()) : 0;
}

int32_t ngUiEmbrinFlow::GetActionID(int32_t index)
{
    UIPage* page = Page();
    const UIAction* action = page != nullptr ? At(page->GetActions(), index) : nullptr;
    // Kit id 2005 is reported as 5. The 0 for a bad index is also the number of Select, so callers
    // have to bound the index with GetActionCount.
    return action != nullptr ? int32_t(action->GetId()) - int32_t(k_actionBase) : 0;
}

crString ngUiEmbrinFlow::GetActionLabel(int32_t index)
{
    UIPage* page = Page();
    const UIAction* action = page != nullptr ? At(page->GetActions(), index) : nullptr;
    return action != nullptr ? LocalisedText(action->GetId()) : crString("");
}

int32_t ngUiEmbrinFlow::GetActionInputID(int32_t index)
{
    UIPage* page = Page();
    const UIAction* action = page != nullptr ? At(page->GetActions(), index) : nullptr;
    return action != nullptr ? int32_t(action->GetKind()) : 0;
}

int32_t ngUiEmbrinFlow::GetActionStatus(int32_t index)
{
    UIPage* page = Page();
    const UIAction* action = page != nullptr ? At(page->GetActions(), index) : nullptr;
    return action != nullptr ? action->GetStatus() : 0;
}

int32_t ngUiEmbrinFlow::GetFieldCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetFields().size()) : 0;
}

int32_t ngUiEmbrinFlow::GetFieldID(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    return field != nullptr ? int32_t(field->GetId()) : 0;
}

crString ngUiEmbrinFlow::GetFieldLabel(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    return field != nullptr ? LocalisedText(field->GetId()) : crString("");
}

crString ngUiEmbrinFlow::GetFieldValue(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    return field != nullptr ? FromKit(field->GetFieldText()) : crString("");
}

int32_t ngUiEmbrinFlow::GetFieldValueInt(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    // Also answers GetFieldValueEnum. A result of 0 may be a real value, a field without a
    // whole-number value or a bad index.
    return field != nullptr && field->HasIntValue() ? field->GetIntValue() : 0;
}

int32_t ngUiEmbrinFlow::GetFieldType(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    // The kit's kind is passed on unconverted. A bad index gives 0, the same number as
    // ngUiFieldType_String.
    return field != nullptr ? field->GetKind() : 0;
}

int32_t ngUiEmbrinFlow::GetFieldStatus(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    return field != nullptr ? field->GetStatus() : 0;
}

int32_t ngUiEmbrinFlow::GetFieldEnumerationCount(int32_t index)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    // The kind has to be checked before the cast below, which is valid only for an enumeration
    // field.
    if (field == nullptr || field->GetKind() != UIField::EnumKind)
        return 0;
    return int32_t(static_cast<const UIEnumField*>(field)->GetValues().size());
}

int32_t ngUiEmbrinFlow::GetFieldEnumerationID(int32_t index, int32_t entry)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    if (field == nullptr || field->GetKind() != UIField::EnumKind || entry < 0)
        return 0;
    const auto& values = static_cast<const UIEnumField*>(field)->GetValues();
    if (size_t(entry) >= values.size())
        return 0;
    // entry is a position in the container, while the result is the key stored there.
    // SetFieldValueInt takes the key, not the position.
    return std::next(values.begin(), entry)->first;
}

crString ngUiEmbrinFlow::GetFieldEnumerationValue(int32_t index, int32_t entry)
{
    UIPage* page = Page();
    const UIField* field = page != nullptr ? At(page->GetFields(), index) : nullptr;
    if (field == nullptr || field->GetKind() != UIField::EnumKind || entry < 0)
        return crString("");
    const auto& values = static_cast<const UIEnumField*>(field)->GetValues();
    if (size_t(entry) >= values.size())
        return crString("");
    return BuildText(*std::next(values.begin(), entry)->second);
}

int32_t ngUiEmbrinFlow::GetFieldIndex(int32_t id)
{
    UIPage* page = Page();
    if (page == nullptr)
        return -1;
    int32_t index = 0;
    for (const UIField* field : page->GetFields())
    {
        if (int32_t(field->GetId()) == id)
            return index;
        ++index;
    }
    // -1 rather than the 0 used by the other getters, because 0 is a valid index.
    return -1;
}

void ngUiEmbrinFlow::SetFieldValueString(int32_t id, const crString& value)
{
    if (UIPage* page = Page())
        page->SetFieldValue(uint32_t(id), Ostrel::String(value.c_str()));
    // Set even when there is no page, so the next Update reports a change in either case.
    m_fieldChanged = true;
}

void ngUiEmbrinFlow::SetFieldValueInt(int32_t id, int32_t value)
{
    // Set before the field is looked up, so an id the page lacks also leads to a reported update.
    m_fieldChanged = true;
    UIPage* page = Page();
    UIField* field = page != nullptr ? page->FindField(uint32_t(id)) : nullptr;
    if (field == nullptr)
        return;
    if (field->GetKind() == UIField::EnumKind)
    {
        const auto* enumeration = static_cast<const UIEnumField*>(field);
        // The entry's text as the field reads it; an EnumID the field lacks gives the empty text,
        // which selects nothing.
        const bool present = enumeration->GetValues().count(value) != 0;
        page->SetFieldValue(uint32_t(id), present ? enumeration->GetValueText(value) : Ostrel::String(""));
        return;
    }
    // The page takes field values as text, so the number is written in decimal: -5 is stored as
    // "-5".
    page->SetFieldValue(uint32_t(id), Ostrel::String(crString::Printf("%i", value).c_str()));
}

int32_t ngUiEmbrinFlow::GetTableColumnCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetTable().GetColumnCount()) : 0;
}

crString ngUiEmbrinFlow::GetTableColumnLabel(int32_t index)
{
    UIPage* page = Page();
    // Bounded by the header cells, the list that is indexed below, and not by GetColumnCount.
    if (page == nullptr || index < 0 || size_t(index) >= page->GetTable().GetHeaderCells().size())
        return crString("");
    return LocalisedText(page->GetTable().GetHeaderCells()[size_t(index)]->GetId());
}

int32_t ngUiEmbrinFlow::GetTableColumnWidth(int32_t index)
{
    UIPage* page = Page();
    if (page == nullptr || index < 0 || size_t(index) >= page->GetTable().GetHeaderCells().size())
        return 0;
    return page->GetTable().GetHeaderCells()[size_t(index)]->GetWidth();
}

int32_t ngUiEmbrinFlow::GetTableRowCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetTable().GetRows().size()) : 0;
}

int32_t ngUiEmbrinFlow::GetTableRowID(int32_t index)
{
    UIPage* page = Page();
    const UITableRow* row = page != nullptr ? At(page->GetTable().GetRows(), index) : nullptr;
    return row != nullptr ? int32_t(row->GetId()) : 0;
}

int32_t ngUiEmbrinFlow::GetTableRowStatus(int32_t index)
{
    UIPage* page = Page();
    const UITableRow* row = page != nullptr ? At(page->GetTable().GetRows(), index) : nullptr;
    return row != nullptr ? row->GetStatus() : 0;
}

crString ngUiEmbrinFlow::GetTableRowValue(int32_t row, int32_t column)
{
    UIPage* page = Page();
    const UITableRow* found = page != nullptr ? At(page->GetTable().GetRows(), row) : nullptr;
    if (found == nullptr || column < 0 || size_t(column) >= found->GetCells().size())
        return crString("");
    return FromKit(found->GetCells()[size_t(column)]);
}

int32_t ngUiEmbrinFlow::GetTextListCount()
{
    UIPage* page = Page();
    return page != nullptr ? int32_t(page->GetTexts().size()) : 0;
}

int32_t ngUiEmbrinFlow::GetTextListID(int32_t index)
{
    UIPage* page = Page();
    const UIText* text = page != nullptr ? At(page->GetTexts(), index) : nullptr;
    return text != nullptr ? int32_t(text->GetId()) : 0;
}

crString ngUiEmbrinFlow::GetTextListText(int32_t index)
{
    UIPage* page = Page();
    const UIText* text = page != nullptr ? At(page->GetTexts(), index) : nullptr;
    return text != nullptr ? BuildText(*text) : crString("");
}

crString ngUiEmbrinFlow::GetTextListDynText(int32_t index)
{
    UIPage* page = Page();
    const UIText* text = page != nullptr ? At(page->GetTexts(), index) : nullptr;
    return text != nullptr ? FromKit(text->GetParameter()) : crString("");
}

int32_t ngUiEmbrinFlow::GetTextListStatus(int32_t index)
{
    UIPage* page = Page();
    const UIText* text = page != nullptr ? At(page->GetTexts(), index) : nullptr;
    return text != nullptr ? text->GetStatus() : 0;
}

ngError* ngUiEmbrinFlow::CreatePageError()
{
    UIPage* page = Page();
    if (page == nullptr || page->GetId() != uint32_t(k_pageError) || page->GetTexts().empty())
        return nullptr;
    // Only the first text decides the error; further texts on the page are not looked at.
    const UIText* first = page->GetTexts().front();
    const int32_t textId = int32_t(first->GetId());
    const crString text = BuildText(*first);
    ngPrintf("Ostrel raised an error with TextID %d (%s)\n", textId, text.c_str());
    const ngErrorID id = ngUiEmbrinFlow_ErrorForTextId(textId);
    if (id == 0)
    {
        ngPrintf("Ostrel raised an error with TextID %d (%s), but we couldn't match it to an equivalent ngError.", textId,
                 text.c_str());
        return nullptr;
    }
    // Made in the error manager's pool when there is one: the manager keeps it.
    const ngErrorManager* errors = ngErrorManager::GetSystemManager();
    ngError* error = errors != nullptr ? errors->NewError(id, text.c_str()) : new ngError(id, text.c_str());
    bool added = false;
    for (const UIAction* action : page->GetActions())
    {
        const uint32_t kit = action->GetId();
        // Next and Retry both become the Retry option, except for error 38. On a page with Next
        // and Back, text 6013 (error 28) gives Retry and Dismiss, while text 6039 (error 38) gives
        // Dismiss alone.
        if (kit == k_kitNext || kit == k_kitRetry)
        {
            if (id != k_errorOperation)
            {
                error->AddOption(ngErrorOption_Retry);
                added = true;
            }
        }
        else if (kit == k_kitBack || kit == k_kitCancel || kit == k_kitOk)
        {
            error->AddOption(ngErrorOption_Dismiss);
            added = true;
        }
    }
    // Makes sure the error has at least one option, for instance when error 38 comes with Next as
    // the page's only action.
    if (!added)
        error->AddOption(ngErrorOption_Dismiss);
    return error;
}

void ngUiEmbrinFlow::SetLocalisation(const crString& key)
{
    UIFlow* flow = KitFlow();
    if (flow == nullptr)
        return;
    // Localisations are stored by language number; 0 is the kit's English table.
    char* end = nullptr;
    const long language = std::strtol(key.c_str(), &end, 10);
    // The whole key has to be a number that is not negative. "3" selects language 3, while an
    // empty key, "3x" and "-1" are logged and leave the language as it was.
    if (end == key.c_str() || *end != 0 || language < 0)
    {
        crLog_Warning("ngUiEmbrinFlow::SetLocalisation() - no localisation under \"%s\"\n", key.c_str());
        return;
    }
    flow->SetLanguage(uint32_t(language));
}

void ngUiEmbrinFlow::AddLocalisationString(int32_t id, const crString& text)
{
    // The id is used as it stands, without the action number conversion that ChangeLocalisedString
    // applies.
    if (UIFlow* flow = KitFlow())
        flow->GetLocalization().AddMessage(uint32_t(id), Ostrel::String(text.c_str()));
}

crString ngUiEmbrinFlow::GetLocalisedString(int32_t id)
{
    return LocalisedText(uint32_t(id));
}

// Ids below 1000 are taken as action numbers, so 5 changes the text of 2005, while 1000 and above,
// such as field id 1003 or page id 4040, are used unchanged. GetLocalisedString does not convert,
// so reading that text back takes 2005.
void ngUiEmbrinFlow::ChangeLocalisedString(int32_t id, const crString& text)
{
    // An action number names its kit action id.
    const uint32_t kitId = id < 1000 ? uint32_t(id) + k_actionBase : uint32_t(id);
    if (UIFlow* flow = KitFlow())
        flow->GetLocalization().SetMessage(kitId, Ostrel::String(text.c_str()));
}
