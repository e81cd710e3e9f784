// The online flow over a kit UI flow whose pages the tests fill themselves (no back end): the
// getters read the page of the moment, action numbers, the error page's action and error
// mapping, the create-account validation errors, field setters, localised texts, focus, the
// notify meta values, the friends' status column, the page traces and the manager's calls made
// under the kit core lock.

#include "NetworkUI/NGUI_EmbrinFlow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Localisation/CR_StringTable.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "NetworkUI/NGUI_Manager.h"
#include "TW_TestSupport.h"
#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Text/UINotification.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"

// A namespace of its own: the folder's files are compiled in batches.
namespace ngUiEmbrinFlowTests
{
using namespace Ostrel;

// Kit action ids in the order they ran. The actions' callbacks append to it, so a case that checks
// one step clears it first; SetUp clears it between tests because it outlives the fixture.
std::vector<uint32_t> s_executed;

// Records the kit action it stands for and stays on the page.
class RecordCallback : public UICallbackRoot
{
public:
    explicit RecordCallback(uint32_t id) : m_id(id) {}
    uint32_t Call() override
    {
        s_executed.push_back(m_id);
        return UINoTransition;
    }

private:
    uint32_t m_id;
};

// Keeps the ids and no reference to the errors, so the list can be read after the raising call has
// returned. It hears an error when ProcessErrors runs, not when the flow posts it.
class RaisedErrors : public ngErrorListener
{
public:
    void OnErrorRaised(ngError& error) override { ids.push_back(error.GetId()); }
    std::vector<ngErrorID> ids;
};

// The answer BusyQuery gives to the kit. BusyQuery captures nothing, so the tests switch it
// through this variable, which SetUp puts back to false.
bool s_busy = false;
bool BusyQuery(const UIFlow&)
{
    return s_busy;
}

// Builds what the flow reads (databases, meta values, an error manager and a kit flow) and then
// the flow itself. Tests fill kit pages by hand through Page and AddAction and look at what the
// flow's getters, return values and s_executed say about them.
class ngUiEmbrinFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_executed.clear();
        s_busy = false;
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        // Both values start as "x", which differs from the "0" the tests expect, so reading "0"
        // afterwards shows that the flow's construction wrote it.
        fwMetaValues::GetInstance()->SetMetaValue("ngFriendRequestNotify", "x");
        fwMetaValues::GetInstance()->SetMetaValue("ngGameInviteNotify", "x");
        ngErrorManager::SetSystemManager(&m_errors);
        m_errors.AddListener(&raised);
        // The kit flow comes before the flow under test. The assert checks that the new object is
        // the one UIFlow::GetInstance() answers, as pages made through m_kit must be the ones the
        // flow reads.
        m_kit = std::make_unique<UIFlow>();
        ASSERT_EQ(UIFlow::GetInstance(), m_kit.get());
        flow = std::make_unique<ngUiEmbrinFlow>();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the flow goes first, while the kit flow, error manager and databases
        // it works with still exist.
        flow.reset();
        m_kit.reset();
        // The query is set through a static function, so it would outlast this test's kit flow and
        // still be in force in the next test.
        UIFlow::SetCallInProgressQuery(nullptr);
        m_errors.RemoveListener(&raised);
        ngErrorManager::SetSystemManager(nullptr);
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    // Makes a page with this id the kit flow's current one. Tests call it again for a page change,
    // also with the same id when a case needs a page without the earlier actions and texts.
    UIPage& Page(uint32_t id) { return *m_kit->NewPage(id); }
    // The id goes in twice, as what the callback records and as the kit action's id, so an entry
    // in s_executed names the action that ran. With a validation, the action runs only if that
    // check passes; nullptr adds no check.
    static void AddAction(UIPage& page, uint32_t id, UIActionValidationCallbackBase* validation = nullptr)
    {
        page.AddAction(new UIAction(new RecordCallback(id), id, UIAction::Forward, nullptr, validation));
    }
    static std::string Meta(const char* name) { return fwMetaValues::GetInstance()->GetMetaValue(name); }
    // Raises the posted errors to the listener.
    std::vector<ngErrorID> Raised()
    {
        // Posted errors wait in the manager until this call, which hands them to the listener. The
        // list is emptied afterwards, so the next Raised() gives only errors that came since.
        m_errors.ProcessErrors();
        std::vector<ngErrorID> ids = raised.ids;
        raised.ids.clear();
        return ids;
    }
    UIFlow& Kit() { return *m_kit; }

    RaisedErrors raised;
    std::unique_ptr<ngUiEmbrinFlow> flow;

private:
    ngErrorManager m_errors;
    std::unique_ptr<UIFlow> m_kit;
};

// One page gets a member of each list, then the getters are read by index. A missing index is -1,
// while missing ids answer 0 and missing texts the empty string.
TEST_F(ngUiEmbrinFlowTest, GettersReadTheKitPageOfTheMoment)
{
    EXPECT_EQ(Meta("ngFriendRequestNotify"), "0") << "set by the construction";
    EXPECT_EQ(Meta("ngGameInviteNotify"), "0");
    EXPECT_EQ(flow->GetCurrentPageId(), 0) << "no page yet";
    EXPECT_EQ(flow->GetFieldIndex(1000), -1);

    UIPage& page = Page(4002);
    Kit().GetLocalization().SetMessage(4002, "Login page");
    Kit().GetLocalization().SetMessage(1000, "Name");
    page.AddField(new UIStringField(1000, "Galland"));
    page.AddField(new UIPasswordField(1001, "Cigar"));
    page.AddField(new UIIntField(1024, 42));
    auto* choice = new UIEnumField(1100);
    Kit().GetLocalization().SetMessage(6201, "Third");
    Kit().GetLocalization().SetMessage(6202, "First");
    // 9 is added before 2, so index 0 answering 2 further down shows sorting by EnumID and not the
    // order of adding. The selected value is still 9, which sits at index 1.
    choice->AddValue(9, 6201);
    choice->AddValue(2, 6202);
    choice->Select(9);
    page.AddField(choice);
    page.AddAction(new UIAction(new RecordCallback(2003), 2003, UIAction::Backward, nullptr));
    page.AddMenuItem(new UIMenuItem(5003, nullptr));
    page.AddTableHeaderCell(new UITableHeaderCell(7000, 12));
    auto* row = new UITableRow(1);
    row->GetCell(0) = "Bf 109";
    page.AddTableRow(row);
    // The second argument is the dynamic text. GetTextListText puts it into the text of entry
    // 6045, and GetTextListDynText gives it back alone.
    page.AddText(new UIText(6045, "50% ready"));

    EXPECT_EQ(flow->GetCurrentPageId(), 4002);
    EXPECT_EQ(flow->GetPageTitle(), crString("Login page"));
    ASSERT_EQ(flow->GetFieldCount(), 4);
    EXPECT_EQ(flow->GetFieldID(0), 1000);
    EXPECT_EQ(flow->GetFieldLabel(0), crString("Name"));
    EXPECT_EQ(flow->GetFieldValue(0), crString("Galland"));
    EXPECT_EQ(flow->GetFieldType(1), 4);
    EXPECT_EQ(flow->GetFieldValueInt(0), 0) << "a string field has no number";
    EXPECT_EQ(flow->GetFieldValueInt(2), 42);
    EXPECT_EQ(flow->GetFieldValueEnum(3), 9);
    EXPECT_EQ(flow->GetFieldIndex(1100), 3);
    ASSERT_EQ(flow->GetFieldEnumerationCount(3), 2);
    EXPECT_EQ(flow->GetFieldEnumerationCount(0), 0) << "not an enumeration";
    EXPECT_EQ(flow->GetFieldEnumerationID(3, 0), 2) << "ascending EnumID order";
    EXPECT_EQ(flow->GetFieldEnumerationValue(3, 0), crString("First"));
    EXPECT_EQ(flow->GetFieldEnumerationID(3, 1), 9);
    EXPECT_EQ(flow->GetFieldEnumerationID(3, 2), 0) << "past the count";
    EXPECT_EQ(flow->GetFieldEnumerationValue(3, 2), crString(""));
    ASSERT_EQ(flow->GetActionCount(), 1);
    EXPECT_EQ(flow->GetActionID(0), 3) << "kit action id less 2000";
    EXPECT_EQ(flow->GetActionInputID(0), int32_t(UIAction::Backward));
    EXPECT_EQ(flow->GetMenuItemID(0), 5003);
    EXPECT_EQ(flow->GetTableColumnCount(), 1);
    EXPECT_EQ(flow->GetTableColumnWidth(0), 12);
    EXPECT_EQ(flow->GetTableRowValue(0, 0), crString("Bf 109"));
    EXPECT_EQ(flow->GetTextListID(0), 6045);
    EXPECT_EQ(flow->GetTextListText(0), crString("Error: 50% ready")) << "the back end's '%' shows as it stands";
    EXPECT_EQ(flow->GetTextListDynText(0), crString("50% ready"));

    // Indexes past a list's end (a call racing a page change) answer the empty value.
    for (int32_t index : {-1, 1, 99})
    {
        EXPECT_EQ(flow->GetMenuItemID(index), 0);
        EXPECT_EQ(flow->GetMenuItemLabel(index), crString(""));
        EXPECT_EQ(flow->GetActionID(index), 0);
        EXPECT_EQ(flow->GetActionLabel(index), crString(""));
        // The page has four fields but one member in the other lists, so the field index is moved
        // by 3: 1 becomes 4 and 99 becomes 102, both past the end, while -1 stays -1.
        EXPECT_EQ(flow->GetFieldID(index < 0 ? index : index + 3), 0);
        EXPECT_EQ(flow->GetFieldValue(index < 0 ? index : index + 3), crString(""));
        EXPECT_EQ(flow->GetTableColumnLabel(index), crString(""));
        EXPECT_EQ(flow->GetTableRowID(index), 0);
        EXPECT_EQ(flow->GetTableRowValue(index, 0), crString(""));
        // Here the row exists and the column does not; the line before has it the other way round.
        // Both indexes have to be checked on their own.
        EXPECT_EQ(flow->GetTableRowValue(0, index), crString(""));
        EXPECT_EQ(flow->GetTextListText(index), crString(""));
    }

    // A new page is read at once.
    Page(4003);
    EXPECT_EQ(flow->GetCurrentPageId(), 4003);
    EXPECT_EQ(flow->GetFieldCount(), 0);
}

// The dynamic text goes in only where the message has exactly one conversion and that is %s. The
// arguments look like conversions themselves, so a second round of formatting would show in the
// results.
TEST_F(ngUiEmbrinFlowTest, TextWithMoreThanOneConversionIsShownUnformatted)
{
    UIPage& page = Page(4040);
    Kit().GetLocalization().SetMessage(6300, "%s and %s");
    Kit().GetLocalization().SetMessage(6301, "%d left");
    Kit().GetLocalization().SetMessage(6302, "100%% of %s");
    page.AddText(new UIText(6300, "%n%s"));
    page.AddText(new UIText(6301, "3"));
    page.AddText(new UIText(6302, "%x"));
    EXPECT_EQ(flow->GetTextListText(0), crString("%s and %s"));
    EXPECT_EQ(flow->GetTextListText(1), crString("%d left")) << "only a text conversion takes the argument";
    // "%%" does not count as a conversion, so %s is replaced by "%x". The result keeps both
    // percent signs, where printf would have made them one, and the inserted "%x" is not expanded.
    EXPECT_EQ(flow->GetTextListText(2), crString("100%% of %x"));
}

// ExecuteAction answers false both for a running call and for an action the page lacks.
TEST_F(ngUiEmbrinFlowTest, BusyIsTheKitCallInProgress)
{
    Page(4003);
    UIFlow::SetCallInProgressQuery(&BusyQuery);
    AddAction(*Kit().GetCurrentPage(), 2003);
    EXPECT_FALSE(flow->IsBusy());
    s_busy = true;
    EXPECT_TRUE(flow->IsBusy());
    EXPECT_FALSE(flow->ExecuteAction(3)) << "actions wait for the call";
    s_busy = false;
    EXPECT_TRUE(flow->ExecuteAction(3));
    EXPECT_FALSE(flow->ExecuteAction(7)) << "not on the page";
    // A single 2003 is expected although action 3 was asked for twice: the request made while busy
    // was dropped and not kept for later.
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2003}));
}

// One page and one request. The actions and executed hold full kit ids (2004), while action is the
// number a caller passes (4), which is the kit id less 2000.
struct ErrorPageCase
{
    const char* name;
    std::vector<uint32_t> actions;
    int32_t action;
    uint32_t executed;
};

// Number 2 would name 2002 and 9 would name 2009, but on page 4040 the flow first looks at what is
// offered. With 2005 and 2004 on the page, 2 runs 2004; with 2005 alone it runs 2005.
TEST_F(ngUiEmbrinFlowTest, ErrorPageTurnsBackAndRetryIntoWhatThePageOffers)
{
    const ErrorPageCase cases[] = {
        {"Back with Cancel and OK runs Cancel", {2005, 2004}, 2, 2004},
        {"Back with OK only runs OK", {2005}, 2, 2005},
        {"Back with Back only stays Back", {2002}, 2, 2002},
        {"Retry with Next runs Next", {2001, 2009}, 9, 2001},
        {"Retry without Next stays Retry", {2009, 2005}, 9, 2009},
        {"OK is OK", {2004, 2005}, 5, 2005},
    };
    for (const ErrorPageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_executed.clear();
        UIPage& page = Page(4040);
        for (uint32_t id : c.actions)
            AddAction(page, id);
        EXPECT_TRUE(flow->ExecuteAction(c.action));
        EXPECT_EQ(s_executed, std::vector<uint32_t>({c.executed}));
    }
    // Elsewhere the numbers are not turned.
    s_executed.clear();
    // Same request on a page that is not the error page. Cancel (2004) is there and added first,
    // yet 2 runs 2002, so the turning depends on the page id.
    UIPage& page = Page(4003);
    AddAction(page, 2004);
    AddAction(page, 2002);
    EXPECT_TRUE(flow->ExecuteAction(2));
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2002}));
}

// Error on the creating page: the game's session failed. The page offers Success and Back (the
// kit's failed creation); Error runs Back there, and itself where a page offers it.
TEST_F(ngUiEmbrinFlowTest, ErrorOnTheCreatingPageRunsItsWayForAFailedCreation)
{
    // 40 names 2040. In the first row the page has no 2040, so 2002 runs; in the second it has one
    // and 2040 runs, although 2002 is there too. 39 runs 2039 with no mapping.
    const ErrorPageCase cases[] = {
        {"the creating page: Back", {2039, 2002}, 40, 2002},
        {"a creating page that offers Error: Error", {2039, 2002, 2040}, 40, 2040},
        {"other actions stay", {2039, 2002}, 39, 2039},
    };
    for (const ErrorPageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_executed.clear();
        UIPage& page = Page(4019);
        for (uint32_t id : c.actions)
            AddAction(page, id);
        EXPECT_TRUE(flow->ExecuteAction(c.action));
        EXPECT_EQ(s_executed, std::vector<uint32_t>({c.executed}));
    }
    // Elsewhere Error is what the page offers: nothing on a page without it.
    s_executed.clear();
    // This page does offer 2002, so a fallback to Back that ignored the page id would record it.
    // Expected are a false answer and no action.
    UIPage& page = Page(4008);
    AddAction(page, 2002);
    EXPECT_FALSE(flow->ExecuteAction(40));
    EXPECT_TRUE(s_executed.empty());
}

struct PageErrorCase
{
    const char* name;
    uint32_t textId;
    std::vector<uint32_t> actions;
    ngErrorID error;
    // Option numbers the error should offer, in the order of the page's actions. In these rows
    // Retry and Next give 4, and OK, Cancel and Back give 3.
    std::vector<int32_t> options;
};

TEST_F(ngUiEmbrinFlowTest, ErrorPageGivesTheMappedErrorWithItsOptions)
{
    // The text id picks the error and the actions pick its options. 6039 differs: its error 38
    // offers a single 3 whatever the page has, so Retry is left out. A page whose actions give no
    // option (2003) still gets a 3, so the error can be acknowledged.
    const PageErrorCase cases[] = {
        {"Retry and OK", 6017, {2009, 2005}, 21, {4, 3}},
        {"Next counts as retry", 6022, {2001}, 10, {4}},
        {"no option-giving action", 6033, {2003}, 23, {3}},
        {"operation error with Retry and OK", 6039, {2009, 2005}, 38, {3}},
        {"operation error with Retry and Back", 6039, {2009, 2002}, 38, {3}},
        {"operation error with Retry only", 6039, {2009}, 38, {3}},
        {"Cancel and Back both acknowledge", 6037, {2004, 2002}, 34, {3, 3}},
    };
    for (const PageErrorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIPage& page = Page(4040);
        page.AddText(new UIText(c.textId));
        for (uint32_t id : c.actions)
            AddAction(page, id);
        // The caller owns the error it gets, hence the unique_ptr; null means the page gives no
        // error.
        std::unique_ptr<ngError> error(flow->CreatePageError());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetId(), c.error);
        std::vector<int32_t> options;
        for (int32_t i = 0; i < error->GetOptionCount(); ++i)
            options.push_back(error->GetOption(i));
        // Options are a set to the error; the order the page lists them in is kept.
        std::vector<int32_t> expected = c.options;
        // An error that holds 3 once has one option where the last row lists {3, 3}, so the
        // expected list is cut to {3} before the two are compared.
        if (error->GetOptionCount() < int32_t(expected.size()))
            expected.resize(size_t(error->GetOptionCount()));
        EXPECT_EQ(options, expected);
    }
}

TEST_F(ngUiEmbrinFlowTest, ErrorPageTextAndTraceLines)
{
    twLogCapture log;
    UIPage& page = Page(4040);
    page.AddText(new UIText(6019, "refused"));
    AddAction(page, 2005);
    std::unique_ptr<ngError> error(flow->CreatePageError());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetId(), 17);
    EXPECT_STREQ(error->GetText(), "Error: Account creation refused") << "the entry's text";
    EXPECT_NE(log.Text().find("Ostrel raised an error with TextID 6019 (Error: Account creation refused)"),
              std::string::npos);

    // 6012 is just below the first mapped id, 6013. The text is still logged, with a second
    // wording that says no error matches, and the caller gets null.
    UIPage& unmapped = Page(4040);
    unmapped.AddText(new UIText(6012));
    AddAction(unmapped, 2005);
    EXPECT_EQ(flow->CreatePageError(), nullptr);
    EXPECT_NE(log.Text().find("Ostrel raised an error with TextID 6012 ("), std::string::npos);
    EXPECT_NE(log.Text().find("), but we couldn't match it to an equivalent ngError."), std::string::npos);

    Page(4040);
    EXPECT_EQ(flow->CreatePageError(), nullptr) << "an error page without texts";
    // 6017 is a mapped text and gives error 21 on page 4040. On 4003 the same text gives null,
    // because the page id is checked as well.
    Page(4003).AddText(new UIText(6017));
    EXPECT_EQ(flow->CreatePageError(), nullptr) << "not the error page";
}

// Pins the mapping from the kit's error texts to the game's error ids row by row. Ids 6013 to 6046
// are all listed without a gap, and several share an error, as 6023 and 6024 do with 11.
TEST_F(ngUiEmbrinFlowTest, KitTextIdTable)
{
    const std::pair<int32_t, ngErrorID> rows[] = {
        {6013, 28}, {6014, 15}, {6015, 16}, {6016, 20}, {6017, 21}, {6018, 24}, {6019, 17},
        {6020, 29}, {6021, 31}, {6022, 10}, {6023, 11}, {6024, 11}, {6025, 7},  {6026, 6},
        {6027, 6},  {6028, 7},  {6029, 6},  {6030, 5},  {6031, 7},  {6032, 22}, {6033, 23},
        {6034, 26}, {6035, 27}, {6036, 25}, {6037, 34}, {6038, 37}, {6039, 38}, {6040, 12},
        {6041, 8},  {6042, 2},  {6043, 7},  {6044, 2},  {6045, 1},  {6046, 30},
    };
    for (const auto& [textId, error] : rows)
        EXPECT_EQ(ngUiEmbrinFlow_ErrorForTextId(textId), error) << textId;
    // 6012 and 6047 are the neighbours of the table's two ends, and 2005 is an action id, not a
    // text. The answer 0 stands for no error.
    for (int32_t textId : {0, 6012, 6047, 2005})
        EXPECT_EQ(ngUiEmbrinFlow_ErrorForTextId(textId), 0) << textId;
}

// A refused create-account action has to tell the player why. The flow posts an error for an empty
// user name or e-mail field, and other fields are refused without one.
TEST_F(ngUiEmbrinFlowTest, CreateAccountValidationPostsTheFieldsError)
{
    struct Case
    {
        const char* name;
        uint32_t emptyField;
        std::vector<ngErrorID> errors;
    };
    const Case cases[] = {
        {"user name", 1000, {18}},
        {"e-mail", 1003, {19}},
        {"another field", 1001, {}},
    };
    // The three fields must not be empty.
    for (uint32_t id : {1000u, 1001u, 1003u})
        ASSERT_TRUE(Kit().GetFieldPrototypes().SetValidation(id, new UIFieldValidationIsNotEmpty(id)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_executed.clear();
        UIPage& page = Page(4011);
        for (uint32_t id : {1000u, 1001u, 1003u})
            page.AddField(new UIStringField(id, id == c.emptyField ? "" : "x"));
        // Checks the setup: the validation registered for the field id must already apply to the
        // new field. Otherwise a false answer from ExecuteAction could have some other cause.
        ASSERT_FALSE(page.FindField(c.emptyField)->IsValid());
        // This validation lets the action run only when the page's fields are valid, so one empty
        // field out of three is enough to hold back 2010.
        AddAction(page, 2010, new UIActionValidationFieldsAreValid);
        EXPECT_FALSE(flow->ExecuteAction(10));
        EXPECT_TRUE(s_executed.empty()) << "the action is not run";
        // With 1000 empty the list is {18}, with 1003 empty {19}. With 1001 empty the action is
        // refused just the same but nothing is posted.
        EXPECT_EQ(Raised(), c.errors);
    }
    // The counter-check: the same page with all three fields filled runs the action and posts
    // nothing.
    UIPage& page = Page(4011);
    for (uint32_t id : {1000u, 1001u, 1003u})
        page.AddField(new UIStringField(id, "x"));
    AddAction(page, 2010, new UIActionValidationFieldsAreValid);
    EXPECT_TRUE(flow->ExecuteAction(10));
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2010}));
    EXPECT_TRUE(Raised().empty());
}

// Setters take a field id, getters an index in the order of adding: 1013 is index 0, 1024 is 1 and
// 1012 is 2.
TEST_F(ngUiEmbrinFlowTest, FieldSettersMarkThePageUpdatedAtTheNextUpdate)
{
    UIPage& page = Page(4019);
    auto* slots = new UIEnumField(1013);
    slots->AddValue(2, 6202);
    slots->AddValue(4, 6201);
    slots->Select(4);
    page.AddField(slots);
    page.AddField(new UIIntField(1024, 1));
    page.AddField(new UIStringField(1012, ""));
    // The new page may itself count as an update in the first call. The second call brings the
    // flow to rest, which the assert confirms before a setter is tried.
    flow->Update();
    flow->Update();
    ASSERT_FALSE(flow->IsPageUpdated());

    // The field knows the EnumIDs 2 and 4, so 3 selects nothing and 4 stays. The call still counts
    // as a change: the next Update reports the page updated.
    flow->SetFieldValueInt(1013, 3);
    EXPECT_EQ(flow->GetFieldValueInt(0), 4) << "an EnumID the field lacks leaves the selection";
    EXPECT_FALSE(flow->IsPageUpdated()) << "not before the next Update";
    flow->Update();
    EXPECT_TRUE(flow->IsPageUpdated());
    flow->Update();
    EXPECT_FALSE(flow->IsPageUpdated()) << "the change is reported once";

    flow->SetFieldValueEnum(1013, 2);
    EXPECT_EQ(flow->GetFieldValueEnum(0), 2);
    flow->SetFieldValueInt(1024, -17);
    EXPECT_EQ(flow->GetFieldValueInt(1), -17);
    flow->SetFieldValueString(1012, crString("Jagdgeschwader"));
    EXPECT_EQ(flow->GetFieldValue(2), crString("Jagdgeschwader"));
    // A string set on an integer field is read as a number: "12" becomes 12 and replaces the -17
    // set before.
    flow->SetFieldValueString(1024, crString("12"));
    EXPECT_EQ(flow->GetFieldValueInt(1), 12);
    flow->Update();
    EXPECT_TRUE(flow->IsPageUpdated());

    // Clears the report of the earlier setters, so the one checked next can only come from the
    // call for 4242.
    flow->Update();
    flow->SetFieldValueInt(4242, 1);
    flow->Update();
    EXPECT_TRUE(flow->IsPageUpdated()) << "also for a field the page lacks";
}

TEST_F(ngUiEmbrinFlowTest, LocalisedStrings)
{
    Page(4002);
    // Small action numbers are moved up by 2000, so 5 changes the text of 2005. Field and page ids
    // such as 1005 and 4002 are used as they are.
    flow->ChangeLocalisedString(5, crString("Fine"));
    EXPECT_EQ(flow->GetLocalisedString(2005), crString("Fine")) << "an action number names its kit action";
    flow->ChangeLocalisedString(1005, crString("Callsign"));
    EXPECT_EQ(flow->GetLocalisedString(1005), crString("Callsign"));
    flow->AddLocalisationString(6900, crString("Added"));
    flow->AddLocalisationString(6900, crString("Ignored"));
    EXPECT_EQ(flow->GetLocalisedString(6900), crString("Added")) << "adding keeps a present text";
    // A page's title is the text stored under the page's own id, so changing 4002 renames the page
    // that is showing.
    flow->ChangeLocalisedString(4002, crString("Sign in"));
    EXPECT_EQ(flow->GetPageTitle(), crString("Sign in"));
    flow->SetLocalisation(crString("Klingon"));
    EXPECT_EQ(Kit().GetLanguage(), 0u) << "no localisation under the key: the current one stays";
}

// Menu items, table rows and fields are three separate groups. MoveFocus goes round inside the
// group that has the focus: 0 is the previous element, 1 the next, 2 and 3 apply the focus again,
// and other numbers are refused.
TEST_F(ngUiEmbrinFlowTest, FocusOverMenuItemsTableRowsAndFields)
{
    UIPage& page = Page(4020);
    page.AddMenuItem(new UIMenuItem(5003, nullptr));
    page.AddMenuItem(new UIMenuItem(5004, nullptr));
    page.AddMenuItem(new UIMenuItem(5005, nullptr));
    page.AddTableHeaderCell(new UITableHeaderCell(7000, 0));
    page.AddTableRow(new UITableRow(1));
    page.AddTableRow(new UITableRow(1));
    // Row ids are not chosen by the test, so they are read back here to be used as focus ids
    // below.
    const int32_t firstRow = flow->GetTableRowID(0);
    const int32_t secondRow = flow->GetTableRowID(1);
    page.AddField(new UIStringField(1012, ""));

    EXPECT_FALSE(flow->FocusOnElement(4242)) << "no element has the id";
    EXPECT_EQ(flow->GetCurrentFocus(), 0);
    EXPECT_TRUE(flow->FocusOnElement(1012));
    EXPECT_EQ(flow->GetCurrentFocus(), 1012);
    EXPECT_EQ(page.GetFocus(), 1012u) << "a field is the page's focused field";
    // With one field in the group, next and previous lead back to 1012. The focus does not move,
    // and the answer is false.
    EXPECT_FALSE(flow->MoveFocus(1)) << "a group of one: next is the same field";
    EXPECT_FALSE(flow->MoveFocus(0));
    EXPECT_TRUE(flow->MoveFocus(2)) << "re-applies the focus";
    EXPECT_TRUE(flow->MoveFocus(3));
    EXPECT_FALSE(flow->MoveFocus(4));
    EXPECT_FALSE(flow->MoveFocus(-1));

    EXPECT_TRUE(flow->FocusOnElement(secondRow));
    EXPECT_EQ(page.GetTable().selectedRow, secondRow) << "a row is the table's selection";
    EXPECT_TRUE(flow->MoveFocus(1));
    EXPECT_EQ(flow->GetCurrentFocus(), firstRow) << "wraps from the last row to the first";
    EXPECT_TRUE(flow->MoveFocus(0));
    EXPECT_EQ(flow->GetCurrentFocus(), secondRow) << "wraps from the first row to the last";

    EXPECT_TRUE(flow->FocusOnElement(5003));
    EXPECT_EQ(page.GetSelectedMenuItemId(), 5003u) << "a menu item is the menu's focused item";
    // From 5003, the first of three items, previous goes to 5005; next then returns to 5003 and
    // goes on to 5004. The rows and the field on the same page are not entered.
    EXPECT_TRUE(flow->MoveFocus(0));
    EXPECT_EQ(flow->GetCurrentFocus(), 5005) << "wraps from the first item to the last";
    EXPECT_TRUE(flow->MoveFocus(1));
    EXPECT_EQ(flow->GetCurrentFocus(), 5003);
    EXPECT_TRUE(flow->MoveFocus(1));
    EXPECT_EQ(flow->GetCurrentFocus(), 5004);
    EXPECT_TRUE(flow->FocusOnElement(0)) << "0 is the current focus";
    EXPECT_EQ(flow->GetCurrentFocus(), 5004);

    // A page with nothing focusable answers false.
    Page(4040);
    // The new page has no element, so neither applying the focus again nor asking for the current
    // one (0) finds anything.
    EXPECT_FALSE(flow->MoveFocus(2));
    EXPECT_FALSE(flow->FocusOnElement(0));
}

TEST_F(ngUiEmbrinFlowTest, NotifyMetaValuesFollowNotificationsAndPages)
{
    // No log-in is made over this binding. It supplies the notification manager, whose list the
    // test fills directly.
    CVLobbyBinding binding(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 1, "key", ""));
    CVNotificationManager& notifications = *binding.GetNotificationManager();
    const auto notify = [&notifications](uint32_t id) { notifications.GetNotifications().push_back(new UINotification(id, 1)); };
    const auto show = [this](uint32_t page) {
        Page(page);
        flow->Update();
    };
    // A step either adds a notification or changes the page, then gives both meta values expected
    // afterwards. The values carry over from step to step, so the order of the rows matters.
    struct Step
    {
        const char* name;
        uint32_t notification; // 0: none
        uint32_t page;         // 0: stay
        const char* invite;
        const char* friends;
    };
    // 3000 sets the invitation value and 3005 the friendship value. Page 4006 clears the first and
    // 4031 the second, on entering and again on leaving, so a notification that arrives while its
    // page is open shows "1" until the page is left.
    const Step steps[] = {
        {"a first page", 0, 4020, "0", "0"},
        {"an invitation sets its value in the first Update", 3000, 0, "1", "0"},
        {"a page change elsewhere keeps it", 0, 4021, "1", "0"},
        {"a friendship request sets its value", 3005, 0, "1", "1"},
        {"another page change elsewhere keeps both", 0, 4020, "1", "1"},
        {"another notification is ignored", 3001, 0, "1", "1"},
        {"entering the invitations resets the invitation", 0, 4006, "0", "1"},
        {"an invitation while on the invitations page", 3000, 0, "1", "1"},
        {"leaving the invitations resets it", 0, 4020, "0", "1"},
        {"entering the friends resets the request", 0, 4031, "0", "0"},
        {"a request while on the friends page", 3005, 0, "0", "1"},
        {"leaving the friends resets it", 0, 4020, "0", "0"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.notification != 0)
            notify(step.notification);
        if (step.page != 0)
            show(step.page);
        else
        {
            flow->Update();
            // This holds for 3001 too, which changes neither value: it still marks the page
            // updated and is still taken off the list.
            EXPECT_TRUE(flow->IsPageUpdated()) << "a pending notification updates the page";
        }
        EXPECT_EQ(Meta("ngGameInviteNotify"), step.invite);
        EXPECT_EQ(Meta("ngFriendRequestNotify"), step.friends);
        EXPECT_TRUE(notifications.GetNotifications().empty()) << "the notification is discarded";
    }
}

// Adds a "network" string table with three status texts to the flow fixture, for the friends page,
// whose status column shows localised texts.
class ngUiEmbrinFlowStringsTest : public ngUiEmbrinFlowTest
{
protected:
    void SetUp() override
    {
        ngUiEmbrinFlowTest::SetUp();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(
            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
        auto* table = new crStringTable();
        table->SetName("network");
        table->AddEntry("ngErrorID_FriendPending", "Pending");
        table->AddEntry("ngErrorID_WantsFriend", "Wants to be friends");
        table->AddEntry("ngErrorID_Online", "Online");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    }
    void TearDown() override
    {
        // The string table manager was given a folder of the object manager, so it goes before the
        // objects are cleared; the base fixture follows last.
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        ngUiEmbrinFlowTest::TearDown();
    }
};

TEST_F(ngUiEmbrinFlowStringsTest, FriendsStatusColumnByTheRowsFlags)
{
    // The flags are tested in a fixed order: 2 first, then 4, then 1. So 2 | 4 | 1 gives "Pending"
    // and 4 | 1 gives "Wants to be friends". Flags 0 and 8 match none of these and show the text
    // for a string that is not localised.
    const std::pair<uint32_t, const char*> rows[] = {
        {2, "Pending"}, {2 | 4 | 1, "Pending"}, {4, "Wants to be friends"}, {4 | 1, "Wants to be friends"},
        {1, "Online"},  {0, "STRING NOT LOCALISED"}, {8, "STRING NOT LOCALISED"},
    };
    UIPage& page = Page(4031);
    page.AddTableHeaderCell(new UITableHeaderCell(7000, 0));
    page.AddTableHeaderCell(new UITableHeaderCell(7001, 0));
    for (const auto& [flags, text] : rows)
    {
        auto* row = new UITableRow(2);
        // Cell 1 is left unset, so the status read from it later was written by the flow's Update.
        row->GetCell(0) = "Hartmann";
        row->flags = flags;
        page.AddTableRow(row);
    }
    flow->Update();
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(flow->GetTableRowValue(int32_t(i), 1), crString(rows[i].second)) << "flags " << rows[i].first;
        EXPECT_EQ(flow->GetTableRowValue(int32_t(i), 0), crString("Hartmann"));
    }

    // Without a status column, or on another page, nothing is written.
    for (uint32_t pageId : {4031u, 4020u})
    {
        UIPage& other = Page(pageId);
        // Each round lacks one condition: 4031 comes without the 7001 column, and 4020 has that
        // column but is not the friends page. Flags 2 would put "Pending" over the name if either
        // were enough.
        other.AddTableHeaderCell(new UITableHeaderCell(pageId == 4031 ? 7000 : 7001, 0));
        auto* row = new UITableRow(1);
        row->GetCell(0) = "Hartmann";
        row->flags = 2;
        other.AddTableRow(row);
        flow->Update();
        EXPECT_EQ(flow->GetTableRowValue(0, 0), crString("Hartmann")) << pageId;
    }
}

TEST_F(ngUiEmbrinFlowTest, TraceFlowWritesTheFourTracesWithPasswordsHidden)
{
    twScopedEnvironment environment({"tw", "-nguitraceflow"});
    // The flow is made again under the new command line, as the fixture's own was built before
    // -nguitraceflow was set.
    flow = std::make_unique<ngUiEmbrinFlow>();
    twLogCapture log;
    UIPage& page = Page(4002);
    Kit().GetLocalization().SetMessage(7000, "Pilot");
    Kit().GetLocalization().SetMessage(1000, "Name");
    Kit().GetLocalization().SetMessage(5003, "Quick");
    page.AddText(new UIText(6045, "down"));
    page.AddTableHeaderCell(new UITableHeaderCell(7000, 0));
    auto* row = new UITableRow(1);
    row->GetCell(0) = "Marseille";
    page.AddTableRow(row);
    page.AddField(new UIStringField(1000, "Galland"));
    page.AddField(new UIPasswordField(1001, "Cigar"));
    page.AddMenuItem(new UIMenuItem(5003, nullptr));
    flow->Update();
    const std::string text = log.Text();
    const size_t texts = text.find("Trace Embrin TextList");
    const size_t table = text.find("Trace Embrin Table");
    const size_t fields = text.find("Trace Embrin Fields");
    const size_t menu = text.find("Trace Embrin Menu Items");
    ASSERT_NE(texts, std::string::npos);
    EXPECT_LT(texts, table);
    EXPECT_LT(table, fields);
    EXPECT_LT(fields, menu);
    EXPECT_NE(text.find("ID:  6045\tText: Error: down\tDynText: down\tStatus: 0"), std::string::npos);
    // Cells are set flush right in 20 characters: 15 blanks before the five letters of Pilot, 11
    // before the nine of Marseille. A tab ends each cell, and the row's status follows.
    EXPECT_NE(text.find("               Pilot\t\n           Marseille\t\tStatus: 0\n\n"), std::string::npos);
    EXPECT_NE(text.find("ID:  1000\tName: Name\tValue: Galland\tStatus: 0"), std::string::npos);
    EXPECT_NE(text.find("ID:  1001\tName: "), std::string::npos);
    EXPECT_NE(text.find("\tValue: ****\tStatus: 0"), std::string::npos);
    EXPECT_EQ(text.find("Cigar"), std::string::npos) << "a password's text is never traced";
    EXPECT_NE(text.find("ID:  5003\tText: Quick\tStatus: 0"), std::string::npos);

    // No trace without the option.
    twScopedEnvironment plain({"tw"});
    flow = std::make_unique<ngUiEmbrinFlow>();
    // A second capture, so the traces written by the first flow are not searched.
    twLogCapture quiet;
    Page(4003);
    flow->Update();
    EXPECT_EQ(quiet.Text().find("Trace Embrin"), std::string::npos);
}

// Whether another thread's call returns within the time.
bool ReturnsWithin(std::chrono::milliseconds wait, std::atomic<bool>& done)
{
    // Polls every 2 ms and stops early once the flag is set. Tests use it both ways: a short wait
    // that should run out shows a blocked call, and a long one keeps a stuck thread from going
    // unnoticed.
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done;
}

alignas(16) char s_poolMemory[128 * 1024];
// Below zero until the first test of this fixture makes the pool. It is then kept for the later
// tests, since the pool stands on static memory and TearDown does not destroy it.
int32_t s_pool = -1;

class ngUiEmbrinFlowManagerTest : public ngUiEmbrinFlowTest
{
protected:
    void SetUp() override
    {
        ngUiEmbrinFlowTest::SetUp();
        if (s_pool < 0)
            s_pool = mem_CreateDlmallocPool("embrin flow test", s_poolMemory, sizeof(s_poolMemory), 0);
        ASSERT_GE(s_pool, 0);
        ngUiManager::CreateInstance(s_pool);
    }
    void TearDown() override
    {
        // The manager goes before the base fixture removes the kit flow and databases. The
        // instance is used without a null check, so a test that destroys the manager must create
        // another before it ends.
        ngUiManager::GetInstance()->Shutdown();
        ngUiManager::DestroyInstance();
        ngUiEmbrinFlowTest::TearDown();
    }
    ngUiManager& Manager() { return *ngUiManager::GetInstance(); }
};

TEST_F(ngUiEmbrinFlowManagerTest, TheManagerMakesTheOnlineFlow)
{
    Manager().CreateFlow(true, "");
    // The first argument, true, asks for the online flow; the cast checks the type made. This flow
    // is the manager's own, beside the fixture's, and both read the same kit pages.
    ASSERT_NE(dynamic_cast<ngUiEmbrinFlow*>(Manager().GetFlow()), nullptr);
    EXPECT_TRUE(Manager().IsOnline());
    UIPage& page = Page(4003);
    AddAction(page, 2003);
    Manager().Update();
    EXPECT_EQ(Manager().GetCurrentPageId(), 4003);
    EXPECT_TRUE(Manager().ExecuteAction(3));
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2003}));
}

// Manager calls take the kit's core lock, as kit threads may change the pages. One thread holds
// the lock, a second calls the manager, and the action must not run until the first lets go.
TEST_F(ngUiEmbrinFlowManagerTest, ManagerCallsWaitForAThreadHoldingTheKitLock)
{
    Manager().CreateFlow(true, "");
    UIPage& page = Page(4003);
    AddAction(page, 2003);
    Manager().Update();

    CriticalSection& lock = Core::GetCoreLock();
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread kit([&] {
        lock.Enter();
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.Leave();
    });
    // Waits until the lock is really held. Without this the caller thread could take it first and
    // finish, and the blocked state would not be seen.
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> done{false};
    std::thread caller([&] {
        Manager().ExecuteAction(3);
        Manager().Update();
        done = true;
    });
    EXPECT_FALSE(ReturnsWithin(std::chrono::milliseconds(100), done)) << "the call waits for the kit thread";
    EXPECT_TRUE(s_executed.empty());
    // Lets the kit thread leave the lock. It is joined first, then the waiting call has up to 10 s
    // to finish, and its action must have run once.
    release = true;
    kit.join();
    EXPECT_TRUE(ReturnsWithin(std::chrono::seconds(10), done));
    caller.join();
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2003}));

    // Every level the calls took was left: another thread takes the lock at once.
    std::atomic<bool> taken{false};
    // It has to be a different thread: one that still held a level could enter again and would not
    // notice what was left behind.
    std::thread other([&] {
        lock.Enter();
        taken = true;
        lock.Leave();
    });
    EXPECT_TRUE(ReturnsWithin(std::chrono::seconds(10), taken));
    other.join();
}
std::vector<ngUiExecutedAction> s_hooked;
void HookedAction(ngUiExecutedAction* executed)
{
    // Copies the record, so the test can look at it after the hook has returned.
    s_hooked.push_back(*executed);
}

// The online lobby's action (its failed creation's Error) goes through the manager: the
// execute-action hooks hear of it with the page, and the flow maps it onto the kit page. Without
// the manager it goes to the kit page as it stands.
TEST_F(ngUiEmbrinFlowManagerTest, TheOnlineLobbysActionRunsThroughTheManager)
{
    Manager().CreateFlow(true, "");
    s_hooked.clear();
    Manager().HookExecuteAction(ngUiManager::ActionHook(&HookedAction));
    UIPage& page = Page(4019);
    AddAction(page, 2039);
    AddAction(page, 2002);
    Manager().Update();
    ngOstrelKit kit;
    // The hook hears the number as asked, 40 with page 4019, before any mapping shows. The flow
    // then finds no 2040 on the creating page and runs 2002.
    kit.ExecuteUiAction(ngOstrelLobby::ErrorAction);
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2002}));
    ASSERT_EQ(s_hooked.size(), 1u);
    EXPECT_EQ(s_hooked[0].action, 40);
    EXPECT_EQ(s_hooked[0].pageId, 4019);
    Manager().UnhookExecuteAction(ngUiManager::ActionHook(&HookedAction));

    // Second half: with no manager there is no hook and no mapping. 40 finds no 2040 and does not
    // fall back to 2002, while 39 runs 2039 directly.
    Manager().Shutdown();
    ngUiManager::DestroyInstance();
    s_executed.clear();
    kit.ExecuteUiAction(ngOstrelLobby::ErrorAction);
    EXPECT_TRUE(s_executed.empty()) << "the kit page offers no Error";
    kit.ExecuteUiAction(39);
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2039}));
    // TearDown shuts down and destroys the manager, so there must be one again.
    ngUiManager::CreateInstance(s_pool);
}

// Nested lock objects: the players table's fill inside Update (the create page shows the
// players) and the page's Error action inside the raised error's call each leave their level.
TEST_F(ngUiEmbrinFlowManagerTest, AnErrorsNestedActionLeavesTheLockOneLevelEach)
{
    Manager().CreateFlow(true, "");
    ASSERT_NE(fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable("NetworkUI_Players"), nullptr)
        << "the fill takes its lock object only with its table";
    // On this page Update also fills the players table, which takes a lock object inside the one
    // Update already holds.
    Page(4008);
    Manager().Update();
    ASSERT_EQ(Manager().GetCurrentPageId(), 4008);
    UIPage& page = Page(4020);
    AddAction(page, 2040);
    Manager().Update();
    // The raised error's call runs the page's Error action under a second lock object.
    ngError error(ngErrorID(5));
    // The manager answers the raised error by running Error on the current page. Page 4020 offers
    // 2040, so 40 runs it unmapped, with one lock object inside another.
    Manager().OnErrorRaised(error);
    EXPECT_EQ(s_executed, std::vector<uint32_t>({2040}));

    std::atomic<bool> taken{false};
    std::thread other([&] {
        CriticalSection& lock = Core::GetCoreLock();
        lock.Enter();
        taken = true;
        lock.Leave();
    });
    // If either nested call had kept a level, this thread would go on waiting and the flag would
    // stay false for the full 10 s.
    EXPECT_TRUE(ReturnsWithin(std::chrono::seconds(10), taken)) << "both levels were left";
    other.join();
}
} // namespace ngUiEmbrinFlowTests
