// The local-network flow's pages as action sequences (no lobby: the lobby's side does nothing),
// its focus moves, field values, error mapping and the calls it does not support.

#include "NetworkUI/NGUI_LanFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "NetworkUI/NGUI_ActionID.h"
#include "TW_TestSupport.h"

namespace
{
// A flow already started, one per test or table case, so that no focus, page history or countdown
// carries over. The member is built from its folder path before the constructor body calls Start.
struct Started
{
    Started() { flow.Start(); }
    ngUiLanFlow flow{"/global/ui/network/lan"};
};

// Steps: action numbers, Focus(n) to focus element n on the current page, k_update for an Update.
constexpr int32_t k_update = -100;
// Shifts an element id out of the range of action numbers so both fit in one step list:
// Focus(5003) is 105003, and RunSteps takes the 100000 off again. This holds as long as action
// numbers stay below 100000 and k_update stays negative.
constexpr int32_t Focus(int32_t id)
{
    return 100000 + id;
}

// Plays a step list on the flow. A focus step writes FocusID straight into the current page's data
// instead of calling FocusOnElement, which refuses ids the page does not have; the tests can thus
// select a menu entry on a page that holds no such item. An action that the page ignores still has
// to answer true, so callers check the resulting page to see whether it did something.
void RunSteps(ngUiLanFlow& flow, const std::vector<int32_t>& steps)
{
    for (int32_t step : steps)
    {
        if (step == k_update)
            flow.Update();
        else if (step >= 100000)
            flow.GetPageData(flow.GetCurrentPageId()).FocusID = uint32_t(step - 100000);
        else
            EXPECT_TRUE(flow.ExecuteAction(step)) << "every action answers true";
    }
}

TEST(ngUiLanFlow, StartRestsOutsideThePages)
{
    Started s;
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_External);
    EXPECT_FALSE(s.flow.IsPageUpdated());
    EXPECT_FALSE(s.flow.IsBusy());
    // An Update with no page change before it must not mark the page as updated.
    s.flow.Update();
    EXPECT_FALSE(s.flow.IsPageUpdated());
    ngUiLockHolder holder;
    s.flow.CreateLockObject(holder);
    EXPECT_TRUE(holder.IsEmpty());
}

TEST(ngUiLanFlow, PlayOnlineIsUpdatedForOneUpdate)
{
    Started s;
    s.flow.ExecuteAction(ngUiActionID_PlayOnline);
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_PlayOnline);
    EXPECT_FALSE(s.flow.AreLobbyListenersAdded()) << "no lobby to listen to";
    // The page change shows up in IsPageUpdated only after the next Update, and the Update after
    // that clears it again.
    s.flow.Update();
    EXPECT_TRUE(s.flow.IsPageUpdated());
    s.flow.Update();
    EXPECT_FALSE(s.flow.IsPageUpdated());
}

TEST(ngUiLanFlow, ActionSequencesReachTheirPages)
{
    using A = ngUiActionID;
    // The shortest way in: PlayOnline opens the play-online page, Select goes to the login page
    // and Login to the multiplayer menu, where most of the cases begin.
    const std::vector<int32_t> toMultiplayer = {A::ngUiActionID_PlayOnline, A::ngUiActionID_Select, A::ngUiActionID_Login};
    // Appends to a copy, so toMultiplayer stays the same prefix for each case that uses it.
    auto from = [&](std::vector<int32_t> more) {
        std::vector<int32_t> steps = toMultiplayer;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    struct Case
    {
        const char* name;
        std::vector<int32_t> steps;
        int32_t page;
    };
    // On the multiplayer menu the focused id decides what Select does: 5003 searches for a game,
    // 5004 browses, 5005 creates a match and 5008 logs out; with no focus, or with 5999, the page
    // stays. The Success action leaves the search at once, with or without the five updates before
    // it; the countdown holds back only OnGamesFound. Cases that expect the page they started on
    // check that an action is ignored.
    const Case cases[] = {
        {"multiplayer", toMultiplayer, ngUiPageID_Multiplayer},
        {"exit online", {A::ngUiActionID_PlayOnline, A::ngUiActionID_ExitOnline}, ngUiPageID_External},
        {"back to login", from({A::ngUiActionID_Back}), ngUiPageID_Login},
        {"unfocused select does nothing", from({A::ngUiActionID_Select}), ngUiPageID_Multiplayer},
        {"unknown item does nothing", from({Focus(5999), A::ngUiActionID_Select}), ngUiPageID_Multiplayer},
        {"quick match", from({Focus(5003), A::ngUiActionID_Select}), ngUiPageID_SearchingGames},
        {"quick match, nothing found, after five updates",
         from({Focus(5003), A::ngUiActionID_Select, k_update, k_update, k_update, k_update, k_update, A::ngUiActionID_Success}),
         ngUiPageID_FoundGame},
        {"found game, search again", from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success, A::ngUiActionID_SearchAgain}),
         ngUiPageID_SearchingGames},
        {"found game, join", from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success, A::ngUiActionID_Join}),
         ngUiPageID_JoiningGame},
        {"joined", from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success, A::ngUiActionID_Join, A::ngUiActionID_Success}),
         ngUiPageID_WaitingForPlayers},
        {"browse", from({Focus(5004), A::ngUiActionID_Select}), ngUiPageID_BrowseMatchesResult},
        {"browse, join without games does nothing", from({Focus(5004), A::ngUiActionID_Select, Focus(1), A::ngUiActionID_Join}),
         ngUiPageID_BrowseMatchesResult},
        {"browse, back to the previous page", from({Focus(5004), A::ngUiActionID_Select, A::ngUiActionID_Back}), ngUiPageID_Multiplayer},
        {"browse, create", from({Focus(5004), A::ngUiActionID_Select, A::ngUiActionID_Create}), ngUiPageID_CreateMatch},
        {"create match", from({Focus(5005), A::ngUiActionID_Select}), ngUiPageID_CreateMatch},
        {"create without a lobby stays", from({Focus(5005), A::ngUiActionID_Select, A::ngUiActionID_Create}), ngUiPageID_CreateMatch},
        {"logout", from({Focus(5008), A::ngUiActionID_Select}), ngUiPageID_Login},
        {"error page", from({A::ngUiActionID_Error}), ngUiPageID_Error},
        {"error page back", from({A::ngUiActionID_Error, A::ngUiActionID_Back}), ngUiPageID_Multiplayer},
        {"error page ignores Join", from({A::ngUiActionID_Error, A::ngUiActionID_Join}), ngUiPageID_Error},
        {"connection error", from({A::ngUiActionID_ConnectionError}), ngUiPageID_ConnectionError},
        {"connection error ok", from({A::ngUiActionID_ConnectionError, A::ngUiActionID_Ok}), ngUiPageID_External},
        {"unhandled action", from({A::ngUiActionID_Rating}), ngUiPageID_Multiplayer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Started s;
        RunSteps(s.flow, c.steps);
        EXPECT_EQ(s.flow.GetCurrentPageId(), c.page);
    }
}

// Cancel on the joining page returns to the page it was entered from, here the found-game page,
// and not to the multiplayer menu.
TEST(ngUiLanFlow, JoiningCancelsBackToThePageBefore)
{
    Started s;
    RunSteps(s.flow, {ngUiActionID_PlayOnline, ngUiActionID_Select, ngUiActionID_Login, Focus(5003), ngUiActionID_Select,
                 ngUiActionID_Success, ngUiActionID_Join, ngUiActionID_Cancel});
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_FoundGame);
}

// OnGamesFound may leave the search only when the countdown has reached 0 and the number of games
// is above 0. Each condition is tried alone before both are met together.
TEST(ngUiLanFlow, SearchCountdownRunsDownOverUpdates)
{
    Started s;
    RunSteps(s.flow, {ngUiActionID_PlayOnline, ngUiActionID_Select, ngUiActionID_Login, Focus(5003), ngUiActionID_Select});
    // The countdown reads 5, 4, 3, 2, 1 at the top of the passes, and each Update takes one off.
    // Two games reported at any of these values must not end the search; the fifth Update brings
    // it to 0.
    for (int32_t left = 5; left > 0; --left)
    {
        EXPECT_EQ(s.flow.GetSearchCountdown(), left);
        s.flow.OnGamesFound(2);
        EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_SearchingGames) << "too early";
        s.flow.Update();
    }
    // The countdown is now 0, so the number of games alone decides: 0 keeps searching and 2 moves
    // on.
    s.flow.OnGamesFound(0);
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_SearchingGames) << "no game";
    s.flow.OnGamesFound(2);
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_FoundGame);
}

TEST(ngUiLanFlow, ErrorsMapToTheirPages)
{
    struct Case
    {
        int32_t error;
        int32_t page;
    };
    // 32, 33, 34, 36 and 39 count as connection errors; 38 and 5 stand for the rest, which get the
    // general error page. 38 lies between two connection errors, so a plain range check from 32 to
    // 39 would fail here.
    for (const Case& c : {Case{32, ngUiPageID_ConnectionError}, Case{33, ngUiPageID_ConnectionError},
                          Case{34, ngUiPageID_ConnectionError}, Case{36, ngUiPageID_ConnectionError},
                          Case{39, ngUiPageID_ConnectionError}, Case{38, ngUiPageID_Error}, Case{5, ngUiPageID_Error}})
    {
        SCOPED_TRACE(c.error);
        Started s;
        RunSteps(s.flow, {ngUiActionID_PlayOnline, ngUiActionID_Select, ngUiActionID_Login, Focus(5003), ngUiActionID_Select});
        ngError error{ngErrorID(c.error)};
        s.flow.OnErrorRaised(error);
        EXPECT_EQ(s.flow.GetCurrentPageId(), c.page);
        // The error came up on the searching page, yet Back leads to the multiplayer menu: the
        // error page does not return to the page that was interrupted.
        if (c.page == ngUiPageID_Error)
        {
            s.flow.ExecuteAction(ngUiActionID_Back);
            EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_Multiplayer);
        }
    }
}

// Error 39 leads to the connection-error page from the search, but on the debriefing it must leave
// the page alone, so that PlayAgain can still go back to the waiting players.
TEST(ngUiLanFlow, ConnectionLostIsIgnoredOnTheDebriefing)
{
    Started s;
    // Quick match, found, joined, started and over: the steps pass through the joining, waiting
    // and playing pages to reach the debriefing.
    RunSteps(s.flow, {ngUiActionID_PlayOnline, ngUiActionID_Select, ngUiActionID_Login, Focus(5003), ngUiActionID_Select,
                 ngUiActionID_Success, ngUiActionID_Join, ngUiActionID_Success, ngUiActionID_StartGame, ngUiActionID_GameOver});
    ASSERT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_GameDebriefing);
    ngError lost{ngErrorID(39)};
    s.flow.OnErrorRaised(lost);
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_GameDebriefing);
    s.flow.ExecuteAction(ngUiActionID_PlayAgain);
    EXPECT_EQ(s.flow.GetCurrentPageId(), ngUiPageID_WaitingForPlayers);
}

TEST(ngUiLanFlow, FocusMovesWrapWithinTheGroup)
{
    Started s;
    s.flow.ExecuteAction(ngUiActionID_PlayOnline);
    // A reference into the flow's own data, so the items and the FocusID set below are what
    // MoveFocus works on.
    ngUiLanPageData& page = s.flow.GetPageData(ngUiPageID_PlayOnline);
    // Menu items and fields form separate focus groups: moving on from 5005 wraps to 5003 and does
    // not step into field 1012.
    page.MenuItems = {{5003, "a"}, {5004, "b"}, {5005, "c"}};
    page.FieldItems = {{1012, ngUiFieldType_String, "name", "x", {}}};
    struct Case
    {
        uint32_t focus;
        int32_t direction;
        bool result;
        uint32_t after;
    };
    // Direction 0 goes to the previous item and 1 to the next, wrapping at the ends: 5003 with 0
    // gives 5005, 5005 with 1 gives 5003. 2 and 3 answer true but keep the focus, and 7 clears it
    // to 0. With a single item, 0 and 1 have nowhere to go and answer false.
    const Case cases[] = {
        {5003, 0, true, 5005}, {5005, 1, true, 5003}, {5004, 1, true, 5005}, {5004, 0, true, 5003},
        {5004, 2, true, 5004}, {5004, 3, true, 5004}, {5004, 7, true, 0},
        // A group of one.
        {1012, 0, false, 1012}, {1012, 1, false, 1012}, {1012, 2, true, 1012}, {1012, 3, true, 1012},
        // Nothing focused that the page has.
        {4242, 1, false, 4242},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.focus << " " << c.direction);
        page.FocusID = c.focus;
        EXPECT_EQ(s.flow.MoveFocus(c.direction), c.result);
        EXPECT_EQ(page.FocusID, c.after);
    }
    EXPECT_TRUE(s.flow.FocusOnElement(1012));
    EXPECT_EQ(s.flow.GetCurrentFocus(), 1012);
    // A refused id must leave the earlier focus in place, which the next line checks.
    EXPECT_FALSE(s.flow.FocusOnElement(4242));
    EXPECT_EQ(s.flow.GetCurrentFocus(), 1012);
}

TEST(ngUiLanFlow, FieldsByIdAndTheirValues)
{
    Started s;
    // External is the current page after Start, so the field calls below, which take no page, work
    // on these items.
    ngUiLanPageData& page = s.flow.GetPageData(ngUiPageID_External);
    page.FieldItems = {{1013, ngUiFieldType_Integer, "", "4", {}},
                       {1020, ngUiFieldType_Enumeration, "", "Large", {{7, "Small"}, {9, "Large"}}}};
    // GetFieldIndex turns an id into a position in FieldItems, or -1 when the page lacks it. The
    // getters take that position, while the setters take the id: 1020 sits at position 1.
    EXPECT_EQ(s.flow.GetFieldIndex(1020), 1);
    EXPECT_EQ(s.flow.GetFieldIndex(1999), -1);
    // An enumeration stores its text, and the number is looked up from it: "Large" belongs to 9.
    // Setting 7 further down goes the other way and stores "Small".
    EXPECT_EQ(s.flow.GetFieldValueInt(1), 9);
    EXPECT_EQ(s.flow.GetFieldValueEnum(1), s.flow.GetFieldValueInt(1));
    s.flow.SetFieldValueEnum(1020, 7);
    EXPECT_STREQ(s.flow.GetFieldValue(1).c_str(), "Small");
    // The set above has marked the page as well. This Update turns that mark into the updated
    // state, which the next Update would clear, so the true seen below can come only from the
    // unknown field's set.
    s.flow.Update();
    s.flow.SetFieldValueString(1999, crString("nobody"));
    s.flow.Update();
    EXPECT_TRUE(s.flow.IsPageUpdated()) << "an unknown field still marks the page";
    EXPECT_STREQ(s.flow.GetFieldValue(0).c_str(), "4");
}

// SetValueText adapts the text to the field's type and GetValueInt reads a number back from the
// stored text; each row checks both halves.
TEST(ngUiFieldItem, ValuesByType)
{
    struct Case
    {
        int32_t type;
        const char* start;
        const char* text;
        const char* afterText;
        int32_t intValue;
    };
    // An integer keeps its leading digits, so "12abc" becomes "12" and "abc" becomes "0". A
    // boolean takes "FALSE" as false whatever the case, and other text such as "no" as true. An
    // enumeration refuses text that is not one of its labels and keeps its old value, an invalid
    // type keeps its value too, and strings and passwords store the text but read as 0.
    const Case cases[] = {
        {ngUiFieldType_Integer, "1", "12abc", "12", 12},
        {ngUiFieldType_Integer, "1", "abc", "0", 0},
        {ngUiFieldType_Boolean, "true", "FALSE", "false", 0},
        {ngUiFieldType_Boolean, "false", "no", "true", 1},
        {ngUiFieldType_String, "", "abc", "abc", 0},
        {ngUiFieldType_Password, "", "secret", "secret", 0},
        {ngUiFieldType_Enumeration, "Small", "Large", "Large", 9},
        {ngUiFieldType_Enumeration, "Small", "Huge", "Small", 7},
        {ngUiFieldType_Invalid, "keep", "other", "keep", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.text);
        // The enumeration list is given to each type, but only the enumeration rows depend on it.
        ngUiFieldItem field{1, ngUiFieldType(c.type), "", c.start, {{7, "Small"}, {9, "Large"}}};
        field.SetValueText(c.text);
        EXPECT_EQ(field.Value, c.afterText);
        EXPECT_EQ(field.GetValueInt(), c.intValue);
    }
    ngUiFieldItem enumeration{1, ngUiFieldType_Enumeration, "", "Small", {{7, "Small"}, {9, "Large"}}};
    enumeration.SetValueInt(3);
    EXPECT_EQ(enumeration.Value, "Small") << "no such EnumID";
    // Writing Value directly skips the label check in SetValueText, leaving a text with no
    // matching entry; GetValueInt then answers 0.
    enumeration.Value = "Medium";
    EXPECT_EQ(enumeration.GetValueInt(), 0);
    ngUiFieldItem text{1, ngUiFieldType_String, "", "abc", {}};
    // A string field ignores a number and keeps its text.
    text.SetValueInt(5);
    EXPECT_EQ(text.Value, "abc");
    ngUiFieldItem boolean{1, ngUiFieldType_Boolean, "", "", {}};
    boolean.SetValueInt(0);
    EXPECT_EQ(boolean.Value, "false");
    // A negative number counts as true as well; 0 is the value that gives "false".
    boolean.SetValueInt(-2);
    EXPECT_EQ(boolean.Value, "true");
}

TEST(ngUiLanFlow, UnsupportedCallsLogEveryTime)
{
    twScopedEnvironment environment({"tw", "-qa"});
    // The capture has to exist before the calls below, as their log lines are what the test reads.
    twLogCapture log;
    Started s;
    // Two calls must give two log lines; a warning logged only the first time would fail the count
    // below.
    for (int i = 0; i < 2; ++i)
        EXPECT_STREQ(s.flow.GetLocalisedString(6000).c_str(), "Unlocalised String");
    EXPECT_EQ(s.flow.GetTextListCount(), 0);
    EXPECT_EQ(s.flow.GetTextListID(0), 0);
    EXPECT_STREQ(s.flow.GetTextListText(0).c_str(), "");
    EXPECT_STREQ(s.flow.GetTextListDynText(0).c_str(), "");
    s.flow.SetLocalisation(crString("en"));
    s.flow.AddLocalisationString(1, crString("a"));
    s.flow.ChangeLocalisedString(1, crString("b"));
    EXPECT_STREQ(s.flow.GetPageTitle().c_str(), "Title not defined");
    const std::string text = log.Text();
    size_t warnings = 0;
    // Counts the occurrences by searching again from one character past the last hit, until find
    // gives npos.
    for (size_t at = text.find("GetLocalisedString() is not implemented yet!"); at != std::string::npos;
         at = text.find("GetLocalisedString() is not implemented yet!", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 2u);
    // These lines need to appear at least once; their number is not checked.
    for (const char* line : {"ngUiLanFlow::GetTextListID() not supported.", "ngUiLanFlow::GetTextListText() not supported.",
                             "ngUiLanFlow::GetTextListDynText() not supported.",
                             "ngUiLanFlow::SetLocalisation() is not implemented yet!",
                             "ngUiLanFlow::AddLocalisationString() is not implemented yet!",
                             "ngUiLanFlow::ChangeLocalisedString() is not implemented yet!"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}
} // namespace

namespace
{
// The header sets the column count, and a row may hold fewer cells. Row 0 has two of three, so
// column 2 reads as empty; row 1 has none, so column 0 does. Reading such a cell must not run past
// the row's values.
TEST(ngUiLanFlow, RowsShorterThanTheHeaderGiveEmptyCells)
{
    Started s;
    ngUiLanPageData& page = s.flow.GetPageData(ngUiPageID_External);
    page.Table.Header = {{"Name", 10}, {"Players", 4}, {"Voice", 3}};
    page.Table.Rows = {{1, {"Pilot", "4/10"}}, {2, {}}};
    ASSERT_EQ(s.flow.GetTableColumnCount(), 3);
    EXPECT_STREQ(s.flow.GetTableRowValue(0, 1).c_str(), "4/10");
    EXPECT_STREQ(s.flow.GetTableRowValue(0, 2).c_str(), "");
    EXPECT_STREQ(s.flow.GetTableRowValue(1, 0).c_str(), "");
    // The argument is the row's position, the answer its ID: position 1 holds the row with ID 2.
    EXPECT_EQ(s.flow.GetTableRowID(1), 2);
}
} // namespace

namespace
{
// The action a page's record in the game data offers on an input (-1 when none), read from the
// record's text.
int32_t RecordActionOnInput(const std::string& page, int32_t input)
{
    // Without the variable the path starts at the working directory. A file that can't be opened
    // leaves the text empty, so the search below finds no ActionItems and the answer is -1, the
    // same as for a record without the action.
    const char* source = std::getenv("TW_SOURCE_DIR");
    std::ifstream file(std::string(source != nullptr ? source : ".") + "/data/databases/global/ui/network/lan/" + page + ".db.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string record = text.str();
    const size_t actions = record.find("<dbVector name=\"ActionItems\"");
    if (actions == std::string::npos)
        return -1;
    // Cuts out the ActionItems list up to its first closing tag, so that items of other lists with
    // an ID can't match. Without a closing tag the length is larger than the rest of the text, and
    // substr stops at its end.
    const std::string items = record.substr(actions, record.find("</dbVector>", actions) - actions);
    // Expects InputID directly after ID in an element, with only white space between them; an
    // element with the two in another order, or with something in between, is not found.
    const std::regex item("<dbVectorElement>\\s*<dbAttribute name=\"ID\" value=\"(\\d+)\" />\\s*"
                          "<dbAttribute name=\"InputID\" value=\"(\\d+)\" />");
    // Group 2 is the input and group 1 the action, and the first element with the wanted input
    // wins. The iterator refers to items and item without copying them, so both must outlive the
    // loop.
    for (std::sregex_iterator at(items.begin(), items.end(), item), end; at != end; ++at)
        if (std::stoi((*at)[2]) == input)
            return std::stoi((*at)[1]);
    return -1;
}
} // namespace

// Every page the local-network flow shows offers, in the game data, the way back out of it on
// input 2 (Back, Cancel, Quit, OK or Exit Online), and that action takes the flow off the page.
TEST(ngUiLanFlow, EveryPagesRecordOffersItsWayOutOnInputTwo)
{
    using A = ngUiActionID;
    const std::vector<int32_t> toMultiplayer = {A::ngUiActionID_PlayOnline, A::ngUiActionID_Select, A::ngUiActionID_Login};
    auto from = [&](std::vector<int32_t> more) {
        std::vector<int32_t> steps = toMultiplayer;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // Quick match up to the joined lobby, the common start for the waiting, playing and debriefing
    // pages.
    const std::vector<int32_t> toLobby =
        from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success, A::ngUiActionID_Join, A::ngUiActionID_Success});
    auto fromLobby = [&](std::vector<int32_t> more) {
        std::vector<int32_t> steps = toLobby;
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // record is the file's name without its extension, and steps must end on the page that this
    // record describes, since the action read from the file is executed there.
    struct Case
    {
        const char* record;
        std::vector<int32_t> steps;
        int32_t page;
    };
    const Case cases[] = {
        {"PlayOnline", {A::ngUiActionID_PlayOnline}, ngUiPageID_PlayOnline},
        {"Login", {A::ngUiActionID_PlayOnline, A::ngUiActionID_Select}, ngUiPageID_Login},
        {"Multiplayer", toMultiplayer, ngUiPageID_Multiplayer},
        {"SearchingGames", from({Focus(5003), A::ngUiActionID_Select}), ngUiPageID_SearchingGames},
        {"FoundGame", from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success}), ngUiPageID_FoundGame},
        {"JoiningGame", from({Focus(5003), A::ngUiActionID_Select, A::ngUiActionID_Success, A::ngUiActionID_Join}),
         ngUiPageID_JoiningGame},
        {"BrowseMatchesResult", from({Focus(5004), A::ngUiActionID_Select}), ngUiPageID_BrowseMatchesResult},
        {"CreateMatch", from({Focus(5005), A::ngUiActionID_Select}), ngUiPageID_CreateMatch},
        {"WaitingForPlayers", toLobby, ngUiPageID_WaitingForPlayers},
        {"Playing", fromLobby({A::ngUiActionID_StartGame}), ngUiPageID_Playing},
        {"GameDebriefing", fromLobby({A::ngUiActionID_StartGame, A::ngUiActionID_GameOver}), ngUiPageID_GameDebriefing},
        {"Error", from({A::ngUiActionID_Error}), ngUiPageID_Error},
        {"ConnectionError", from({A::ngUiActionID_ConnectionError}), ngUiPageID_ConnectionError},
    };
    // -1 is not in this list, so a missing file or a record with nothing on input 2 fails the
    // check below as well as an action that is no way out.
    const std::vector<int32_t> waysOut = {A::ngUiActionID_Back, A::ngUiActionID_Cancel, A::ngUiActionID_Quit,
                                          A::ngUiActionID_QuitGame, A::ngUiActionID_Ok, A::ngUiActionID_ExitOnline};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record);
        const int32_t out = RecordActionOnInput(c.record, 2);
        EXPECT_NE(std::find(waysOut.begin(), waysOut.end(), out), waysOut.end()) << "input 2 offers " << out;
        Started s;
        RunSteps(s.flow, c.steps);
        // Stops the whole test if the steps miss the page; otherwise the last check could pass
        // without the action having left anything.
        ASSERT_EQ(s.flow.GetCurrentPageId(), c.page);
        // With -1 there is no action to execute; the flow stays where it is and the next check
        // fails too.
        if (out >= 0)
            s.flow.ExecuteAction(out);
        EXPECT_NE(s.flow.GetCurrentPageId(), c.page) << "action " << out << " leaves the page";
    }
}
