// The game's network error dialog: its record, the errors it takes, the buttons and texts its
// movie asks for, Cancel and Activate as resolutions, the label hand-shake with the movie, the
// errors that leave the network front end, the keyboard it takes and gives back, the script runs
// each draw finishes, and the bounded wait for its movie.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Localisation/CR_StringTable.h"
#include "FI_TestSupport.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_NetworkErrorDialog.h"
#include "MatchMaking/MM_NetworkErrorDialogRecord.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/State/ME_GameState.h"
#include "NGUI_TestFlow.h"
#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "TW_TestSupport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneTextEditor.h"
#include "Scripting/PDR_Program.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"

namespace
{
// The tests set active by hand to say whether the network screens are up, and read exits and
// leaveOnLanStart to see what the dialog asked for. Nothing here resets them, so a test that loops
// over cases must do so before each one.
class DialogHost : public mmNetworkFlowHost
{
public:
    bool IsNetworkUIActive() const override { return active; }
    void ShutdownOnline() override {}
    bool IsShuttingDownOnline() const override { return false; }
    void SetLeaveOnLANStart(bool leave) override { leaveOnLanStart = leave; }
    void StartNetworkGame() override {}
    void ExitNetworkFrontEnd() override { ++exits; }
    bool active = true;
    bool leaveOnLanStart = false;
    int exits = 0;
};

// Notes each resolved error's id and resolution.
std::vector<std::string> g_scriptErrors;
// Installed by SetUp as the machine's error callback, so a script error raised inside Call ends up
// in the list as text. The list outlives each fixture and SetUp clears it.
void CollectScriptError(pdrVirtualMachine&, const char* message)
{
    g_scriptErrors.push_back(message);
}

// Copies the two numbers rather than keeping the error's pointer, so a test can compare them after
// the resolution whatever became of the error.
struct Resolutions : ngErrorListener
{
    void OnErrorResolved(ngError& error) override { seen.push_back({error.GetId(), error.GetResolution()}); }
    std::vector<std::pair<ngErrorID, int32_t>> seen;
};

// Used for finding as well as for creating: adding and removing the record both go through this
// path, so they must get the same folder on each call. The dialog names the same place as
// '/global/ui/network/dialog' in its messages.
dbFolder* NetworkFolder()
{
    return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/ui/network");
}

// Does nothing when no object has the name, so it can be called before a test as well as after.
// The object is taken out of the folder before it is deleted, so the folder never lists a dead
// pointer.
void RemoveRecord()
{
    dbFolder* folder = NetworkFolder();
    if (dbNamedObject* object = folder->FindObject("dialog"))
    {
        folder->RemoveObject(object);
        delete object;
    }
}

// Any earlier object named "dialog" goes first, so the dialog finds just this one. Call it before
// constructing a dialog, because the constructor is what looks the record up.
void AddRecord(const char* movie)
{
    RemoveRecord();
    auto* record = new mmNetworkErrorDialogDatabaseProxy("dialog");
    record->AnimationFileName = crString(movie);
    NetworkFolder()->AddObject(record, false);
}

// Brings up the script and UI globals, the record and a flow with a settable page, then a dialog
// that listens to its own error manager. No movie is loaded, so the tests play its part through
// Call.
class NetworkErrorDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The property pool comes up before the global objects and goes down after them in
        // TearDown; the tests without this fixture keep the same order.
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        dbTypeManager::Instance()->ResolveAll();
        // Has to precede the dialog's construction below, which stops the program when the record
        // is missing. The mixed case is deliberate input for the test of the lower-cased name.
        AddRecord("frontend/NetErrorDialog.qla");
        m_ui = ngUiManager::CreateInstance();
        m_flow = new ngTestFlow;
        m_flow->pageId = 4005;
        // The fixture keeps its own pointer to the flow so that a test can change pageId. The
        // tests then call m_ui->Update() before relying on the new page.
        m_ui->AdoptFlow(m_flow, false);
        g_scriptErrors.clear();
        m_machine.SetErrorCallback(&CollectScriptError);
        m_dialog = std::make_unique<mmNetworkErrorDialog>(&m_host, &m_errors);
        m_errors.AddListener(&m_resolutions);
        m_errors.AddListener(m_dialog.get());
    }
    void TearDown() override
    {
        // Errors a test left queued are resolved while both listeners are still attached. The
        // listeners are then removed before the dialog is destroyed, so the manager is not left
        // pointing at a dead one.
        m_errors.ResolveAllErrors(2, 2);
        m_errors.RemoveListener(m_dialog.get());
        m_errors.RemoveListener(&m_resolutions);
        m_dialog.reset();
        m_ui->Shutdown();
        ngUiManager::DestroyInstance();
        RemoveRecord();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
    }

    // The options must be added before the error is queued, because the manager tells its
    // listeners within QueueError: a dialog with no movie to wait for is already open when this
    // returns. The pointer is for a later ResolveError; the tests do not delete it.
    ngError* Raise(ngErrorID id, std::initializer_list<int32_t> options)
    {
        auto* error = new ngError(id, "");
        for (int32_t option : options)
            error->AddOption(option);
        m_errors.QueueError(error);
        return error;
    }
    // A frame of the flow node: the dialog's update (which stands in for the movie's answer).
    void Frame() { m_dialog->Update(); }

    // Plays the movie's part: finds the published function by name and runs its callback on the
    // object it is bound to. An unpublished function, or a callback that returns false, fails the
    // test.
    pdrOperand Call(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        // EXPECT_NE lets the function go on after a failure, so the null method is caught here
        // before it is dereferenced.
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        // Stays null when the callback sets no return value, which is how the test of wrong
        // argument counts tells a refused call from an answered one.
        pdrOperand result;
        // The context is that of m_machine, so errors reported during the call reach
        // CollectScriptError.
        pdrCallContext& context = *m_machine.GetCurrentContext();
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        const pdrNativeMethod* native = method.GetMethod();
        EXPECT_TRUE(native->GetMemberCallback()(native->GetBoundObject(), list, context)) << name;
        return result;
    }

    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
    ngErrorManager m_errors;
    Resolutions m_resolutions;
    // The dialog is given pointers to this host and to m_errors, so both must outlive it. TearDown
    // resets m_dialog before the members go.
    DialogHost m_host;
    ngUiManager* m_ui = nullptr;
    ngTestFlow* m_flow = nullptr;
    std::unique_ptr<mmNetworkErrorDialog> m_dialog;
};
} // namespace

// The record's movie name, lower-cased; without a movie the dialog still opens (nothing to wait
// for), with its five functions published only while open.
TEST_F(NetworkErrorDialogTest, TheRecordNamesTheMovie)
{
    // The record was added as "frontend/NetErrorDialog.qla"; the constructor has already lowered
    // it, before any error is raised.
    EXPECT_EQ(std::string(m_dialog->GetMovieName().c_str()), "frontend/neterrordialog.qla");
    EXPECT_EQ(m_dialog->GetShownId(), mmNetworkErrorDialog::kNoError);
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("GetErrorText")).GetMethod(), nullptr);
    Raise(32, {3});
    // No Frame() is needed in between: the dialog opens while the error is being queued.
    EXPECT_EQ(m_dialog->GetState(), ngUiErrorDialog::State_Open);
    EXPECT_EQ(m_dialog->GetShownId(), 32);
    for (const char* name : {"NotifyDialogReady", "NumberOfDialogButtons", "GetLabelForDialogButton",
                             "GetInputNumberForDialogButton", "GetErrorText"})
        EXPECT_NE(qlnFindGlobalMethod(pdrOperand(name)).GetMethod(), nullptr) << name;
}

// A long name keeps its first 255 characters.
TEST(NetworkErrorDialogRecord, ALongMovieNameIsCut)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    dbTypeManager::Instance()->ResolveAll();
    // The name is 304 characters long, 300 letters and ".qla". The cut at 255 falls within the
    // letters, so the extension is lost and only 'a's remain.
    AddRecord((std::string(300, 'A') + ".qla").c_str());
    {
        // The constructor accepts a null host and a null error manager. The inner scope ends the
        // dialog before its record and the globals are removed.
        mmNetworkErrorDialog dialog(nullptr, nullptr);
        EXPECT_EQ(std::string(dialog.GetMovieName().c_str()), std::string(255, 'a'));
    }
    RemoveRecord();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// A missing record and one of another type stop the program with their messages.
TEST(NetworkErrorDialogRecordDeathTest, AMissingOrWronglyTypedRecordStops)
{
    // In this style the child process starts the test binary again and runs this test from its
    // beginning, so the folder is set up afresh in the child before the statement that has to die.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dbTypeManager::Instance()->ResolveAll();
    RemoveRecord();
    EXPECT_DEATH(mmNetworkErrorDialog(nullptr, nullptr),
                 "Unable to locate network error dialog in DB path '/global/ui/network/dialog'");
    // An object of another type under the same name: the look-up succeeds and the type check is
    // what stops the program.
    auto* screen = new mmUiScreen();
    screen->SetName("dialog");
    NetworkFolder()->AddObject(screen, false);
    EXPECT_DEATH(mmNetworkErrorDialog(nullptr, nullptr),
                 "Network error dialog object at DB path '/global/ui/network/dialog' is of incorrect type");
    // Finds the object by name alone, so it removes the screen as well as it would a real record.
    RemoveRecord();
}

// The game data's record is of the dialog's type and names its movie.
TEST(NetworkErrorDialogRecord, TheGameDataNamesTheMovie)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbTypeManager::Instance()->ResolveAll();
    fiTestSystem files;
    // A folder of its own, so the loaded "dialog" does not meet the one that other tests put under
    // global/ui/network.
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("test/dialogdata");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), folder,
                                                (std::string(source) + "/data/databases/global/ui/network").c_str(),
                                                false));
    // The cast gives null both for a missing object and for one of another type, so the assertion
    // below covers the two.
    const auto* record = dynamic_cast<const mmNetworkErrorDialogDatabaseProxy*>(folder->FindObject("dialog"));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetObjectType()->GetTypeName(), "NetworkErrorDialog");
    EXPECT_STREQ(record->AnimationFileName.c_str(), "frontend/neterrordialog.qla");
    // The record pointer above is dead once the folder's objects are deleted, so this comes after
    // the last check.
    folder->DeleteSubFolders();
    folder->DeleteObjects();
}

// The buttons the movie shows and what Cancel and Activate resolve the error with.
TEST_F(NetworkErrorDialogTest, ButtonsAndInputsByErrorAndOptions)
{
    // One error with its options, and what the movie and the two keys should then get. In this
    // test only the number of labels is compared, while inputs is compared entry by entry.
    struct Case
    {
        ngErrorID id;
        std::vector<int32_t> options;
        std::vector<std::string> labels;
        std::vector<int32_t> inputs;
        int32_t cancel;   // resolution, 0 none
        int32_t activate;
    };
    // Error 5 with options 3 and 4 shows two buttons: Cancel gives 3 and Activate gives 4. Error 6
    // with the same options shows a single "Dismiss", and both keys give 4. Error 32 with option 4
    // alone shows only "Retry", so Cancel resolves nothing.
    const Case cases[] = {
        {5, {4}, {"Dismiss"}, {1}, 4, 4},
        {5, {3, 4}, {"Dismiss", "Retry"}, {1, 3}, 3, 4},
        {6, {3, 4}, {"Dismiss"}, {1}, 4, 4},
        {6, {3}, {"Dismiss"}, {1}, 3, 0},
        {2, {4}, {"Dismiss"}, {1}, 4, 4},
        {7, {3}, {"Dismiss"}, {1}, 3, 0},
        {32, {3}, {"Dismiss"}, {1}, 3, 0},
        {32, {4}, {"Retry"}, {3}, 0, 4},
        {36, {3, 4}, {"Dismiss", "Retry"}, {1, 3}, 3, 4},
    };
    // Each case runs twice, with a new error each time, because a key press that resolves the
    // error ends it.
    for (const Case& c : cases)
        for (const bool useCancel : {true, false})
        {
            SCOPED_TRACE(std::to_string(c.id) + (useCancel ? " cancel" : " activate"));
            m_resolutions.seen.clear();
            // Built here rather than through Raise, which takes an initializer list, while the
            // options of a case are a vector.
            ngError* error = new ngError(c.id, "");
            for (int32_t option : c.options)
                error->AddOption(option);
            m_errors.QueueError(error);
            ASSERT_EQ(m_dialog->GetShownId(), c.id);
            ASSERT_EQ(Call("NumberOfDialogButtons").GetInt(), int32_t(c.labels.size()));
            for (size_t i = 0; i < c.labels.size(); ++i)
            {
                // Without string tables a key reads as the empty text: the label is checked
                // through the dialog's key.
                EXPECT_EQ(Call("GetInputNumberForDialogButton", {pdrOperand(int32_t(i))}).GetInt(), c.inputs[i]);
            }
            // The count is the first index past the last button: with two buttons, index 2. It and
            // -1 must give an input of 0, and the count an empty label, rather than read outside
            // the buttons.
            const int32_t count = int32_t(c.labels.size());
            EXPECT_STREQ(Call("GetLabelForDialogButton", {pdrOperand(count)}).GetString(), "");
            EXPECT_EQ(Call("GetInputNumberForDialogButton", {pdrOperand(count)}).GetInt(), 0);
            EXPECT_EQ(Call("GetInputNumberForDialogButton", {pdrOperand(int32_t(-1))}).GetInt(), 0);
            if (useCancel)
                m_dialog->OnCancelPressed();
            else
                m_dialog->OnActivatePressed();
            const int32_t expected = useCancel ? c.cancel : c.activate;
            if (expected == 0)
            {
                // The key had no matching option, so the error is still waiting. It is resolved by
                // hand, or the dialog could not close for the next case.
                EXPECT_TRUE(m_resolutions.seen.empty());
                m_errors.ResolveAllErrors(2, 2);
            }
            else
            {
                ASSERT_EQ(m_resolutions.seen.size(), 1u);
                EXPECT_EQ(m_resolutions.seen[0].second, expected);
            }
            // Closing is given two updates to finish. The check after them also ensures that the
            // next case starts from a closed dialog.
            Frame();
            Frame();
            EXPECT_EQ(m_dialog->GetState(), ngUiErrorDialog::State_Closed);
        }
}

// The labels follow the base's buttons; single-button mode shows "Dismiss" whatever they are.
TEST_F(NetworkErrorDialogTest, LabelsAreTheButtonsKeys)
{
    crStringTableManager* strings = crStringTableManager::CreateInstance();
    strings->SetFolder(dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/dialog/strings"));
    // Destroys the string tables on any way out, including an ASSERT that returns early. It runs
    // when the test body ends, so TearDown already works without tables.
    struct Released
    {
        ~Released() { crStringTableManager::DestroyInstance(); }
    } released;
    auto* table = new crStringTable;
    table->SetName("dialog");
    table->AddEntry("Dismiss", "Close it");
    table->AddEntry("Retry", "Again");
    table->AddEntry("ngErrorID_Disconnected", "The service is gone.");
    ASSERT_TRUE(strings->AddTable(table));
    Raise(5, {3, 4});
    EXPECT_STREQ(Call("GetLabelForDialogButton", {pdrOperand(int32_t(0))}).GetString(), "Close it");
    EXPECT_STREQ(Call("GetLabelForDialogButton", {pdrOperand(int32_t(1))}).GetString(), "Again");
    m_errors.ResolveAllErrors(2, 2);
    Frame();
    // Option 4 alone would read "Again" for an error with ordinary buttons. Error 6 is shown in
    // single-button mode, so its label is still the text of "Dismiss".
    Raise(6, {4});
    Frame();
    EXPECT_STREQ(Call("GetLabelForDialogButton", {pdrOperand(int32_t(0))}).GetString(), "Close it");
    m_errors.ResolveAllErrors(2, 2);
    Frame();
    // The error carries no text of its own. Its id's name, ngErrorID_Disconnected for 32, is the
    // key that gives the shown text.
    Raise(32, {3});
    Frame();
    EXPECT_STREQ(Call("GetErrorText").GetString(), "The service is gone.");
}

// The dialog is drawn over a mission too, and stays up while the game leaves it: there the front
// end's tables and the mission's are gone and only "NetworkErrors" is loaded. Its file holds, in
// each language, a text for every error's name, both button labels and the movie's keys.
TEST(NetworkErrorDialogTexts, TheTableKeptThroughAMissionHoldsEveryText)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::vector<std::string> keys = {"Dismiss", "Retry"};
    // An id without a name puts "(no name)" among the keys, so it shows up as a failed look-up
    // below instead of being passed over.
    for (ngErrorID id = 1; id <= 41; ++id)
        keys.emplace_back(ngErrorID_GetName(id) != nullptr ? ngErrorID_GetName(id) : "(no name)");
    const std::string movie = twReadFile(std::string(source) + "/data/movies/frontend/neterrordialog.qla.xml");
    const std::string marker = " variable=\"";
    size_t variables = 0;
    // Collects the value of each variable attribute: ' variable="Title"' gives the key Title. The
    // blank at the front of the marker keeps out attributes whose names merely end in "variable".
    for (size_t at = movie.find(marker); at != std::string::npos; at = movie.find(marker, at + 1))
    {
        const size_t begin = at + marker.size();
        keys.push_back(movie.substr(begin, movie.find('"', begin) - begin));
        ++variables;
    }
    // If the scan found nothing, the checks below would pass without having looked at a single key
    // of the movie.
    EXPECT_GE(variables, 1u) << "the movie's title";
    for (const char* language : {"english", "german"})
    {
        SCOPED_TRACE(language);
        const std::string path =
            std::string(source) + "/data/wads/feglobal/feglobal/stringtables/" + language + "/networkerrors.w32.csv";
        const std::string text = twReadFile(path);
        crStringTable table;
        ASSERT_TRUE(crStringTable_ReadText(&table, path.c_str(), text.c_str(), text.size())) << path;
        for (const std::string& key : keys)
        {
            bool found = false;
            // An entry with an empty value does not count: the key would be there but the dialog
            // would show nothing.
            for (size_t e = 0; e < table.GetEntryCount() && !found; ++e)
                found = key == table.GetEntry(e).key.c_str() && table.GetEntry(e).value.c_str()[0] != '\0';
            EXPECT_TRUE(found) << key;
        }
    }
}

// Which errors the dialog takes, by page and lobby state.
TEST_F(NetworkErrorDialogTest, TheErrorsItTakes)
{
    struct Case
    {
        ngErrorID id;
        int32_t page;
        bool wanted;
    };
    // Error 40 is refused on both pages tried, 39 on 4025 but not on 4005 or 4024, and 34 on 4000,
    // 4004 and 4039. Errors 32 and 5 are taken even on pages where others are refused.
    const Case cases[] = {
        {40, 4005, false}, {40, 4025, false}, {39, 4025, false}, {39, 4005, true}, {39, 4024, true},
        {34, 4000, false}, {34, 4004, false}, {34, 4039, false}, {34, 4005, true}, {34, 4024, true},
        {32, 4000, true},  {5, 4025, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(c.page));
        m_flow->pageId = c.page;
        // The page is changed on the flow, and the manager takes it up in its update, so this must
        // come before the question to the dialog.
        m_ui->Update();
        // WantsError only asks, so the error is never queued and can live on the stack; the dialog
        // stays closed throughout.
        const ngError error(c.id, "");
        EXPECT_EQ(m_dialog->WantsError(error), c.wanted);
    }
}

// Every label waits for the movie's answer but the exit; the base waits with it.
TEST_F(NetworkErrorDialogTest, TheLabelsWaitForTheMovie)
{
    Raise(32, {3});
    EXPECT_EQ(std::string(m_dialog->GetLastLabel().c_str()), "EnterDialog");
    EXPECT_FALSE(m_dialog->IsReady());
    // A second error changes over only once the movie has answered.
    Raise(36, {3});
    // Error 36 is waiting in the manager, but the movie has not answered "EnterDialog" yet, so the
    // text on screen must stay that of 32.
    EXPECT_EQ(m_dialog->GetShownId(), 32);
    Call("NotifyDialogReady");
    EXPECT_TRUE(m_dialog->IsReady());
    // Playing a label uses up the movie's answer. FinishTransition follows without a new
    // NotifyDialogReady, so the last label stays as it was.
    m_dialog->BeginTransition();
    EXPECT_EQ(std::string(m_dialog->GetLastLabel().c_str()), "BeginErrorTransition");
    m_dialog->FinishTransition();
    EXPECT_EQ(std::string(m_dialog->GetLastLabel().c_str()), "BeginErrorTransition") << "not ready: nothing played";
    // Close plays its label without the answer.
    m_dialog->Close();
    EXPECT_EQ(std::string(m_dialog->GetLastLabel().c_str()), "ExitDialog");
    m_dialog->Open();
    EXPECT_EQ(std::string(m_dialog->GetLastLabel().c_str()), "ExitDialog") << "Open without ready plays nothing";
    // Only now does the dialog forget its error and withdraw its functions. Close alone leaves
    // them in place, so the movie can still call them while it plays its exit.
    m_dialog->OnClosed();
    EXPECT_EQ(m_dialog->GetShownId(), mmNetworkErrorDialog::kNoError);
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("GetErrorText")).GetMethod(), nullptr);
}

// A wrong argument count does nothing.
TEST_F(NetworkErrorDialogTest, WrongArgumentCountsDoNothing)
{
    Raise(32, {3});
    // Each of the three bad calls in this test reports one script error and returns null. They
    // still count as handled, because Call expects the callback to return true.
    EXPECT_EQ(Call("GetLabelForDialogButton").GetType(), uint32_t(pdrType_Null));
    EXPECT_EQ(Call("NumberOfDialogButtons", {pdrOperand(int32_t(1))}).GetType(), uint32_t(pdrType_Null));
    EXPECT_FALSE(m_dialog->IsReady());
    // An answer with an argument too many is not an answer: the dialog must stay unready, or a
    // label would be played too early.
    Call("NotifyDialogReady", {pdrOperand(int32_t(1))});
    EXPECT_FALSE(m_dialog->IsReady());
    ASSERT_EQ(g_scriptErrors.size(), 3u);
    EXPECT_EQ(g_scriptErrors[0], "Expected 1 parameter(s), received 0\n");
    EXPECT_EQ(g_scriptErrors[2], "Expected 0 parameter(s), received 1\n");
}

// The errors that leave the network front end once resolved.
TEST_F(NetworkErrorDialogTest, ResolvedErrorsThatLeaveTheFrontEnd)
{
    struct Case
    {
        ngErrorID id;
        int32_t resolution;
        bool screensActive;
        int32_t page;
        int exits;
        bool leaveOnLanStart;
    };
    // Error 35 resolved with 3 leaves at once while the screens are up; with them down it only
    // sets the leave-on-LAN-start flag. Resolutions 2 and 4 do neither. Error 34 leaves from page
    // 4005 but not from 4004, where the dialog does not take it.
    const Case cases[] = {
        {35, 3, true, 4005, 1, false},  {35, 3, false, 4024, 0, true}, {35, 2, true, 4005, 0, false},
        {35, 4, true, 4005, 0, false},  {34, 3, true, 4005, 1, false}, {34, 3, true, 4004, 0, false},
        {41, 2, true, 4005, 1, false},  {32, 3, true, 4005, 0, false}, {36, 3, true, 4005, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.resolution) + " on " + std::to_string(c.page));
        m_host.exits = 0;
        m_host.leaveOnLanStart = false;
        m_host.active = c.screensActive;
        m_flow->pageId = c.page;
        m_ui->Update();
        // Both options are offered in each case, although some cases resolve with 2: ResolveError
        // is given the resolution directly, without a button press.
        ngError* error = Raise(c.id, {3, 4});
        m_errors.ResolveError(error, c.resolution);
        EXPECT_EQ(m_host.exits, c.exits);
        EXPECT_EQ(m_host.leaveOnLanStart, c.leaveOnLanStart);
        Frame();
        Frame();
    }
}

// Over a mission (the network screens down) the game stays where it is while the dialog shows an
// error: the playing, connection-error and error pages set the exit code of the network flow node
// only once the player has answered it, not as it is raised.
TEST_F(NetworkErrorDialogTest, OverAMissionTheGameIsLeftOnlyOnThePlayersAnswer)
{
    meGameState::CreateInstance();
    // Destroys the game state on any way out of the test, so the next CreateInstance starts from
    // nothing.
    struct Destroyed
    {
        ~Destroyed() { meGameState::DestroyInstance(); }
    } destroyed;
    meGameState* state = meGameState::GetInstance();
    m_host.active = false;
    mmFlowPage_Playing playing(4024, &m_host);
    mmFlowPage_ConnectionError connectionError(4004, &m_host);
    mmFlowPage_Error errorPage(4040, &m_host);
    for (mmFlowPage* page : {static_cast<mmFlowPage*>(&playing), static_cast<mmFlowPage*>(&connectionError),
                             static_cast<mmFlowPage*>(&errorPage)})
        m_ui->AddPage(page, page->GetTableName());
    // The manager listens to errors in this test only, so that its pages hear of them as well as
    // the dialog. It is taken off again before the fixture destroys it.
    m_errors.AddListener(m_ui);
    struct Case
    {
        int32_t page;
        ngErrorID id;
        int32_t exitCode;
    };
    // The exit code follows the page and not the error: 4024 gives 0 for both 39 and 32, while 39
    // gives 3 on page 4004 and 4 on page 4040.
    const Case cases[] = {{4024, 39, 0}, {4004, 39, 3}, {4040, 39, 4}, {4024, 32, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(c.page));
        m_flow->pageId = c.page;
        m_ui->Update();
        // A value that no case expects, so that even an exit code of 0 shows up as a change.
        state->networkExitCode = 6;
        ngError* error = Raise(c.id, {3});
        // Several updates go by with no answer, to show that time alone does not make the game
        // leave.
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        EXPECT_EQ(m_dialog->GetShownId(), c.id);
        EXPECT_EQ(state->networkExitCode, 6) << "nothing leaves while the dialog waits for the player";
        m_errors.ResolveError(error, ngErrorOption_Dismiss);
        EXPECT_EQ(state->networkExitCode, c.exitCode);
        Frame();
        Frame();
    }
    m_errors.RemoveListener(m_ui);
}

namespace
{
// The cached-file services with the dialog's movie still loading and a clock that moves a
// second a call.
double s_now = 0.0;
uint32_t Request(const char*, uint8_t)
{
    return 1;
}
bool s_loading = true;
// Gives 0 while the movie is still loading and 1 once the test clears s_loading.
int32_t Loading(const char*)
{
    return s_loading ? 0 : 1;
}
bool Known(const char*)
{
    return true;
}
void Release(const char*) {}
void Pump() {}
uint32_t ChunkSize(const char*)
{
    return 0;
}
// Time moves only by being asked for, so a bound of five seconds is passed after a few calls and
// the test never really waits.
double Clock()
{
    return s_now += 1.0;
}
bool MainThread()
{
    return true;
}
// The functions are matched to the members by position, so their order here has to follow that of
// the struct.
const muloQuillaneSystemServices k_loadingServices = {&Request, &Loading, &Known,    &Release,
                                                      &Pump,    &ChunkSize, &Clock, &MainThread};
} // namespace

// A movie still loading past the bound: logged, and the dialog stays closed instead of freezing
// the frame.
TEST(NetworkErrorDialogMovie, TheWaitForTheMovieIsBounded)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    dbTypeManager::Instance()->ResolveAll();
    AddRecord("frontend/neterrordialog.qla");
    muloQuillaneSystem_SetServices(&k_loadingServices);
    // Requests the movie before the dialog exists, so the dialog finds it still loading and has to
    // wait for it.
    muloQuillaneSystem_CacheScreen("frontend/neterrordialog.qla");
    // The bound is static and shared by all dialogs, so it is changed back at the end of the test.
    mmNetworkErrorDialog::SetMovieWaitSeconds(5.0);
    s_loading = true;
    {
        // Must exist before the dialog, because the wait and its message happen inside the
        // constructor.
        twLogCapture log;
        ngErrorManager errors;
        mmNetworkErrorDialog dialog(nullptr, &errors);
        EXPECT_NE(log.Text().find("Blocking while waiting for animation frontend/neterrordialog.qla to uncache. This "
                                  "is bad."),
                  std::string::npos);
        EXPECT_FALSE(dialog.IsMovieLoaded());
        errors.AddListener(&dialog);
        auto* error = new ngError(32, "");
        error->AddOption(3);
        errors.QueueError(error);
        dialog.Update();
        // Error 32 opens the dialog at once in the fixture's tests, where there is no movie to
        // wait for. Here it must stay closed, because its movie never arrived.
        EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closed);
        errors.ResolveAllErrors(2, 2);
        errors.RemoveListener(&dialog);
    }
    mmNetworkErrorDialog::SetMovieWaitSeconds(-1.0);
    // Loaded at last: the cache lets it go.
    s_loading = false;
    muloQuillaneSystem_UncacheAllScreens();
    muloQuillaneSystem_SetServices(nullptr);
    RemoveRecord();
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// Opening takes the keyboard from the text field that had it and closing gives it back, unless
// the field went while the dialog was up (then nothing is activated and nothing reported); each
// draw finishes the script runs left open, whether or not the dialog is shown.
TEST(NetworkErrorDialogUi, TheKeyboardComesBackAndEachDrawFinishesTheScriptRuns)
{
    ASSERT_TRUE(sgQuillane::Startup());
    dbTypeManager::Instance()->ResolveAll();
    AddRecord("frontend/neterrordialog.qla");
    {
        DialogHost host;
        ngErrorManager errors;
        mmNetworkErrorDialog dialog(&host, &errors);
        sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance();
        ASSERT_NE(editor, nullptr);
        qlnInstanceManager* instances = qlnInstanceManager::GetInstance();
        qlnDynamicText text;
        // typing gives the field the keyboard before the dialog opens, released removes the field
        // while the dialog is up, and back says whether the field should have the keyboard after
        // closing.
        struct Case
        {
            const char* name;
            bool typing;
            bool released;
            bool back;
        };
        const Case cases[] = {{"no field had the keyboard", false, false, false},
                              {"a field had it", true, false, true},
                              {"the field went while the dialog was up", true, true, false}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const uint32_t field = instances->CreateInstance(&text, qlnRenderParameters(), "field", 0);
            pdrScriptObject* object = instances->GetScriptObject(field).GetScriptObject();
            ASSERT_NE(object, nullptr);
            if (c.typing)
                editor->Activate(field);
            dialog.Open();
            // Holds for every case: opening leaves no active field, whether or not one had the
            // keyboard.
            EXPECT_EQ(editor->GetActiveField(), -1);
            EXPECT_FALSE(object->GetProperty("CaretActive").GetBool());
            // The dialog may still remember this field's id, but the id no longer names an
            // instance when Close wants to give the keyboard back.
            if (c.released)
                instances->ReleaseInstance(field);
            // Starts after Open, so only what closing reports is looked at.
            twLogCapture log;
            dialog.Close();
            EXPECT_EQ(editor->GetActiveField(), c.back ? int32_t(field) : -1);
            EXPECT_EQ(log.Text().find("Tried to activate keyboard"), std::string::npos) << log.Text();
            // The script object is read again only where the field still exists; after a release
            // the pointer must not be used.
            if (c.back)
            {
                EXPECT_TRUE(object->GetProperty("CaretActive").GetBool());
            }
            dialog.OnClosed();
            // Takes the keyboard away from a field that got it back, before the field is released,
            // so the next case starts with no active field.
            editor->DeactivateActive();
            if (!c.released)
                instances->ReleaseInstance(field);
        }

        pdrVirtualMachine& machine = qlnExecutor::GetInstance()->GetMachine();
        // A program that yields at once, so each run stays on the machine's stack unfinished.
        const std::vector<uint8_t> code = {pdrOpcode_Yield, 0};
        pdrProgram program(code.data(), uint32_t(code.size()));
        for (const bool open : {false, true})
        {
            SCOPED_TRACE(open ? "open" : "closed");
            if (open)
                dialog.Open();
            EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
            EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
            // Two open runs show that Render finishes all that are left and not just the top one:
            // the count has to go from 2 to 0 in a single draw.
            ASSERT_EQ(machine.GetTop(), 2u);
            dialog.Render();
            EXPECT_EQ(machine.GetTop(), 0u);
        }
        // The second pass of the loop left the dialog open, so it is closed here, before it and
        // its host go out of scope.
        dialog.Close();
        dialog.OnClosed();
    }
    RemoveRecord();
    sgQuillane::Shutdown();
}

namespace
{
// What the dialog's movie asked for, through stand-ins of the dialog's five functions.
std::vector<std::string> s_movieCalls;
bool MovieReady(pdrArgumentList&, pdrCallContext&)
{
    s_movieCalls.push_back("NotifyDialogReady");
    return true;
}
// Two buttons, so the movie is expected to ask for indexes 0 and 1 and no others.
bool MovieButtonCount(pdrArgumentList&, pdrCallContext& context)
{
    s_movieCalls.push_back("NumberOfDialogButtons");
    context.SetReturnValue(pdrOperand(int32_t(2)));
    return true;
}
// The index is written into the log entry, so the comparison also checks which button was asked
// for and in what order.
bool MovieButtonLabel(pdrArgumentList& arguments, pdrCallContext& context)
{
    s_movieCalls.push_back("GetLabelForDialogButton " + std::to_string(arguments.Get(0).GetInt()));
    context.SetReturnValue(pdrOperand("Dismiss"));
    return true;
}
bool MovieButtonInput(pdrArgumentList& arguments, pdrCallContext& context)
{
    s_movieCalls.push_back("GetInputNumberForDialogButton " + std::to_string(arguments.Get(0).GetInt()));
    context.SetReturnValue(pdrOperand(int32_t(1)));
    return true;
}
bool MovieErrorText(pdrArgumentList&, pdrCallContext& context)
{
    s_movieCalls.push_back("GetErrorText");
    context.SetReturnValue(pdrOperand("The connection was lost."));
    return true;
}
} // namespace

// The game data's movie answers each of the four labels once with "NotifyDialogReady" and, on
// entering and changing over, asks for the error's text and both buttons.
TEST(NetworkErrorDialogMovie, EachLabelAnswersReady)
{
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/neterrordialog.qla.w32");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(sgQuillane::Startup());
    // The global methods hold pointers into this array, so it has to last until they are removed
    // at the end. Entry i belongs to names[i].
    pdrNativeMethod methods[] = {pdrNativeMethod(nullptr, nullptr, &MovieReady),
                                 pdrNativeMethod(nullptr, nullptr, &MovieButtonCount),
                                 pdrNativeMethod(nullptr, nullptr, &MovieButtonLabel),
                                 pdrNativeMethod(nullptr, nullptr, &MovieButtonInput),
                                 pdrNativeMethod(nullptr, nullptr, &MovieErrorText)};
    const char* names[] = {"NotifyDialogReady", "NumberOfDialogButtons", "GetLabelForDialogButton",
                           "GetInputNumberForDialogButton", "GetErrorText"};
    for (size_t i = 0; i < 5; ++i)
        qlnAddGlobalMethod(names[i], pdrOperand(&methods[i]));
    {
        auto* movie = new qlnAnimation();
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "neterrordialog.qla.w32", *movie));
        qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(
            movie, muloQuillaneSystem_MovieParameters(movie, 1280.0f, 720.0f));
        ASSERT_NE(stage, nullptr);
        s_movieCalls.clear();
        stage->Update();
        stage->Update();
        EXPECT_TRUE(s_movieCalls.empty()) << "nothing before a label";
        // The order counts, since the whole list is compared: the movie answers first, then asks
        // for the text and the count, and then for each button its input before its label.
        const std::vector<std::string> filled = {"NotifyDialogReady",
                                                 "GetErrorText",
                                                 "NumberOfDialogButtons",
                                                 "GetInputNumberForDialogButton 0",
                                                 "GetLabelForDialogButton 0",
                                                 "GetInputNumberForDialogButton 1",
                                                 "GetLabelForDialogButton 1"};
        const struct
        {
            const char* label;
            std::vector<std::string> calls;
        } labels[] = {{"EnterDialog", filled},
                      {"BeginErrorTransition", {"NotifyDialogReady"}},
                      {"FinishErrorTransition", filled},
                      {"ExitDialog", {"NotifyDialogReady"}}};
        for (const auto& label : labels)
        {
            SCOPED_TRACE(label.label);
            s_movieCalls.clear();
            // Set again for each label, so that the updates below run on from the label even if
            // the movie had stopped after the previous one.
            stage->SetPlaying(true);
            stage->GotoLabel(label.label);
            // More frames than one, so that a movie repeating its answer or its questions on later
            // frames would make the list longer and fail.
            for (int frame = 0; frame < 3; ++frame)
                stage->Update();
            EXPECT_EQ(s_movieCalls, label.calls);
        }
        // The stage plays the movie, so it is released before the movie is deleted.
        stage->Release();
        delete movie;
    }
    for (const char* name : names)
        qlnRemoveGlobalMethod(name);
    sgQuillane::Shutdown();
}
