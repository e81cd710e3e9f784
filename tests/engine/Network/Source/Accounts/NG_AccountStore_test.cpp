// Stored accounts on disk: accounts.xml beside the save, the sealed passwords and their key file,
// a clear password that never reaches a file, the log or a crash report, sealed values that do
// not open, damaged and hostile files, and a writer killed in the middle of its saves.

#include "NG_AccountTestSupport.h"
#include "TW_ChildProcess.h"

#include "Debugging/CR_CoreDump.h"
#include "FileIO/FI_AtomicFile.h"
#include "FileIO/FI_Directory.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ngAccountTest
{
namespace
{
// Used as the stored password wherever a test must recognise it later, in files, logs and reports
// as well as in the loaded account. Its length of 18 bytes enters the size check of the sealed
// value.
constexpr const char* kClearPassword = "Sp1tfire!Merlin-61";

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller reads it back. The folder must exist already. A file that is there keeps its
    // mode, so a 31-byte key written over a private one is still private and only its size is
    // wrong.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The "Password" values of the file, in order.
std::vector<std::string> PasswordValues(const std::string& text)
{
    // Values are returned as they stand in the file, with no XML entities decoded. An account
    // saved without its password still gives an entry, the empty string, so the size of the result
    // counts the accounts that have the attribute.
    std::vector<std::string> values;
    const std::string mark = "name=\"Password\" value=\"";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    {
        const size_t start = at + mark.size();
        values.push_back(text.substr(start, text.find('"', start) - start));
    }
    return values;
}

std::string Hex(const std::string& bytes)
{
    // Two digits for each byte and one more place for the terminator that sodium_bin2hex writes;
    // the return converts up to that terminator. The digits are lower case.
    std::vector<char> text(bytes.size() * 2 + 1);
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return text.data();
}

// This test program again with one test selected, the fixture's folders passed on.
pid_t StartChild(const char* filter, const std::vector<std::string>& variables)
{
    // Both folder variables must be set here, because a null from getenv cannot be made into a
    // string. Passing them on makes the child read and write the same accounts and key files as
    // the test that started it.
    std::vector<std::string> all = variables;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        all.push_back(std::string(name) + "=" + getenv(name));
    return twStartSelf(filter, all);
}

// Each test gets a manager bound to the scratch account folder. The helpers split the usual round
// trip in two: SaveOne writes and returns the file's text, then LoadAfterRestart reads it back
// after a restart, so that a password seen afterwards has come from disk and not from memory.
class ngAccountStoreTest : public AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        Manager().SetStoredAccountDatabasePath(kFolderPath);
    }
    // One account saved; the file's text.
    std::string SaveOne(const char* name, const char* password, bool remain)
    {
        Remember(name, password, remain);
        EXPECT_TRUE(Manager().SaveAccounts());
        return twReadFile(File());
    }
    const ngUserAccount& Slot(int32_t i) { return *Manager().GetAccount(i); }
    void LoadAfterRestart()
    {
        Restart();
        EXPECT_TRUE(Manager().LoadAccounts());
    }
};

TEST_F(ngAccountStoreTest, RemainSignedInDecidesWhetherThePasswordComesBackAfterARestart)
{
    const struct
    {
        const char* name;
        bool remain;
        const char* loaded;
    } cases[] = {
        {"RemainSignedIn clear: an empty password stored and loaded", false, ""},
        {"RemainSignedIn set: the password comes back", true, kClearPassword},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both files go before each case, so the check that no key file exists does not depend on
        // which case ran earlier.
        Restart();
        unlink(File().c_str());
        unlink(KeyFile().c_str());
        const std::string text = SaveOne("Squadron Leader", kClearPassword, c.remain);
        EXPECT_EQ(ModeOf(File()), 0600);
        const std::vector<std::string> values = PasswordValues(text);
        ASSERT_EQ(values.size(), 1u) << text;
        if (c.remain)
        {
            // "sealed1:", then the nonce, the tag and the password as hex.
            EXPECT_EQ(values[0].rfind("sealed1:", 0), 0u);
            // For the 18-byte password: 24 + 16 + 18 = 58 bytes, 116 hex digits, and 8 characters
            // of prefix make 124.
            EXPECT_EQ(values[0].size(), 8 + 2 * (24 + 16 + std::strlen(kClearPassword)));
            EXPECT_EQ(ModeOf(KeyFile()), 0600);
            EXPECT_EQ(twReadFile(KeyFile()).size(), 32u);
        }
        else
        {
            EXPECT_EQ(values[0], "");
            EXPECT_EQ(ModeOf(KeyFile()), -1) << "no key is made without a password to keep";
        }
        LoadAfterRestart();
        EXPECT_STREQ(Slot(0).GetUserName().c_str(), "Squadron Leader");
        EXPECT_EQ(Slot(0).IsRemainSignedIn(), c.remain);
        EXPECT_STREQ(Slot(0).GetPassword().c_str(), c.loaded);
    }
}

// Run by the next test in a process of its own: saves one remembered account and ends.
TEST(ngAccountStoreChild, SavesARememberedAccount)
{
    // In a plain run of the whole program the variable is absent and the test skips itself; only
    // StartChild's caller sets it.
    if (getenv("NG_ACCOUNTS_CHILD_SAVE") == nullptr)
        GTEST_SKIP() << "run by ThePasswordComesBackInAnotherProcess";
    // The fixture is not used here, so the types and the account folder have to be set up by hand
    // before the manager is given its path.
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("network/accounts");
    ngUserAccountManager manager;
    manager.SetStoredAccountDatabasePath(kFolderPath);
    manager.AddAccount("Pilot Officer", kClearPassword, 1);
    manager.GetAccount(0)->SetRemainSignedIn(true);
    ASSERT_TRUE(manager.SaveAccounts());
}

// A skipped child also exits with 0, so the exit status alone does not show that an account was
// saved; the name and password loaded afterwards do.
TEST_F(ngAccountStoreTest, ThePasswordComesBackInAnotherProcess)
{
    const pid_t child = StartChild("ngAccountStoreChild.SavesARememberedAccount", {"NG_ACCOUNTS_CHILD_SAVE=1"});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    LoadAfterRestart();
    EXPECT_STREQ(Slot(0).GetUserName().c_str(), "Pilot Officer");
    EXPECT_STREQ(Slot(0).GetPassword().c_str(), kClearPassword);
}

TEST_F(ngAccountStoreTest, TheClearPasswordIsInNoFileLogOrCrashReport)
{
    // The capture starts before the save, so the text it collects covers the save, the load and
    // the writing of the report.
    twLogCapture log;
    SaveOne("Group Captain", kClearPassword, true);
    LoadAfterRestart();
    ASSERT_STREQ(Slot(0).GetPassword().c_str(), kClearPassword);
    ASSERT_TRUE(Manager().SetUserAccount(0, 0));
    // A crash report written while the password is held.
    const std::string report = m_temp.Path() + "/Crash.dmp";
    crCoreDump_Write(report.c_str());
    ASSERT_FALSE(twReadFile(report).empty());

    const std::string clear = kClearPassword;
    std::vector<std::string> places = {twReadFile(File()), log.Text(), twReadFile(report)};
    for (const char* folder : {"/data/Tarnwing2", "/config/Tarnwing2"})
    {
        const std::string path = m_temp.Path() + folder;
        DIR* listing = opendir(path.c_str());
        ASSERT_NE(listing, nullptr) << path;
        while (const dirent* entry = readdir(listing))
        {
            // File names are searched as well as contents. Entries that begin with a dot are not
            // opened, which also keeps "." and ".." from being read as files.
            places.push_back(entry->d_name);
            if (entry->d_name[0] != '.')
                places.push_back(twReadFile(path + "/" + entry->d_name));
        }
        closedir(listing);
    }
    // Seven is the three texts above plus the entries "." and ".." of the two folders. Each
    // ordinary file adds two more, its name and its contents.
    ASSERT_GE(places.size(), 7u);
    for (size_t i = 0; i < places.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i].find(clear), std::string::npos);
        EXPECT_EQ(places[i].find(Hex(clear)), std::string::npos);
    }
}

TEST_F(ngAccountStoreTest, SealedValuesThatDoNotOpenLoadAsEmptyPasswordsAndKeepTheRest)
{
    // Changes only the first password value and leaves the XML around it well formed, so a failure
    // to load comes from the value and not from a damaged file. With no password in the file,
    // at(0) throws.
    const auto replaceValue = [this](const std::function<std::string(const std::string&)>& change) {
        std::string text = twReadFile(File());
        const std::string value = PasswordValues(text).at(0);
        text.replace(text.find(value), value.size(), change(value));
        WriteBytes(File(), text);
    };
    // Each entry breaks one thing. Cutting two digits removes one whole byte, so the value is
    // still valid hex but too short for its tag. Twenty characters are the 8 of the prefix and 12
    // digits, 6 bytes where the nonce alone needs 24. The "not hex" value keeps prefix and length.
    // A failed ASSERT inside one of these functions leaves only that function; the case carries
    // on.
    const struct
    {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"another key",
         [this] {
             // The new key has the right size and mode 0600, so nothing but its contents can make
             // the value fail to open.
             unsigned char key[32];
             randombytes_buf(key, sizeof(key));
             const fiAtomicBlock block = {key, sizeof(key)};
             ASSERT_EQ(fiFile_WriteAtomic(KeyFile().c_str(), &block, 1, 0600), 0);
         }},
        {"a tampered byte",
         [&] {
             replaceValue([](const std::string& v) {
                 std::string t = v;
                 // The digit always changes and stays valid hex: '0' becomes '1' and anything else
                 // becomes '0'. It belongs to the last byte but one, which is in the password
                 // part, not the nonce or the tag.
                 t[t.size() - 3] = t[t.size() - 3] == '0' ? '1' : '0';
                 return t;
             });
         }},
        {"a truncated value", [&] { replaceValue([](const std::string& v) { return v.substr(0, v.size() - 2); }); }},
        {"too short to hold a nonce", [&] { replaceValue([](const std::string& v) { return v.substr(0, 20); }); }},
        {"not hex", [&] { replaceValue([](const std::string& v) { return "sealed1:" + std::string(v.size() - 8, 'z'); }); }},
        {"the key file gone", [this] { ASSERT_EQ(unlink(KeyFile().c_str()), 0); }},
        {"the key file readable by others", [this] { ASSERT_EQ(chmod(KeyFile().c_str(), 0644), 0); }},
        {"a key file of the wrong size", [this] { WriteBytes(KeyFile(), std::string(31, 'k')); }},
        {"a clear text written by hand", [&] { replaceValue([](const std::string&) { return "Merlin61"; }); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        // An earlier case may have left a key file that is readable by others or of the wrong
        // size. Such a key is not used for sealing, and the save below would then store an empty
        // password, with nothing to spoil.
        unlink(KeyFile().c_str());
        SaveOne("Wing Commander", kClearPassword, true);
        // The sealed value and the key are copied before the spoiling, which may overwrite or
        // delete them; the log is searched for these originals later.
        const std::string sealed = PasswordValues(twReadFile(File())).at(0);
        const std::string key = twReadFile(KeyFile());
        c.spoil();
        const std::string spoiled = PasswordValues(twReadFile(File())).at(0);
        twReportEveryRepeat every;
        twLogCapture log;
        LoadAfterRestart();
        EXPECT_STREQ(Slot(0).GetUserName().c_str(), "Wing Commander");
        EXPECT_TRUE(Slot(0).IsRemainSignedIn());
        EXPECT_EQ(Slot(0).m_state, ngUserAccount::State_Stored);
        EXPECT_TRUE(Slot(0).GetPassword().empty());
        const std::string text = log.Text();
        EXPECT_NE(text.find("the stored password of account 'account00' does not open"), std::string::npos) << text;
        // The prefix is cut from the sealed value because it is the same for every password; the
        // digits after it are what must not be logged.
        for (const std::string& secret : {sealed.substr(8), spoiled, Hex(key), std::string(kClearPassword)})
        {
            // A very short string could turn up in a warning by chance, and an empty one is found
            // in any text. The clear text written by hand has exactly 8 characters, so it is still
            // looked for.
            if (secret.size() >= 8)
            {
                EXPECT_EQ(text.find(secret), std::string::npos) << "the warning shows a value or the key";
            }
        }
    }
}

TEST_F(ngAccountStoreTest, TheKeyIsMadeOnceAndKeptWhileItIsUsable)
{
    SaveOne("first", "one", true);
    const std::string key = twReadFile(KeyFile());
    Remember("second", "two", true);
    ASSERT_TRUE(Manager().SaveAccounts());
    EXPECT_EQ(twReadFile(KeyFile()), key);
    // A key file that is not private is neither used nor replaced: nothing is sealed with it.
    ASSERT_EQ(chmod(KeyFile().c_str(), 0640), 0);
    Remember("third", "three", true);
    twLogCapture log;
    ASSERT_TRUE(Manager().SaveAccounts());
    EXPECT_EQ(twReadFile(KeyFile()), key);
    // All three are empty, the two sealed earlier included: a save writes every password anew, and
    // without a usable key the earlier sealed values are not carried over.
    EXPECT_EQ(PasswordValues(twReadFile(File())), (std::vector<std::string>{"", "", ""}));
    EXPECT_NE(log.Text().find("passwords of remembered accounts are not stored"), std::string::npos);
}

TEST(ngAccountSeal, SealsAndOpensPasswordsOfEveryLengthItCanHold)
{
    twScopedTempDir temp;
    ScopedVariable config("XDG_CONFIG_HOME", temp.Path());
    ngAccountSeal seal;
    for (const size_t length : {size_t(0), size_t(1), size_t(63), ngAccountSeal::kMaxPasswordBytes})
    {
        SCOPED_TRACE(length);
        std::string bytes(length, 'p');
        // The values run from 1 to 250 and start again (i = 249 gives 250, i = 250 gives 1). There
        // is never a zero byte, which would end a C string, but there are bytes above 127.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = char(1 + i % 250);
        crString password;
        ngAccountText_Set(&password, bytes.data(), bytes.size());
        crString sealed;
        ASSERT_TRUE(seal.Seal(password, &sealed));
        // A password of 1 byte gives 8 + 2 * 41 = 90 characters and one of 63 gives 214. The empty
        // password has no sealed form and stays empty.
        EXPECT_EQ(sealed.size(), length == 0 ? 0u : 8 + 2 * (40 + length));
        // The old text shows that Open replaces its output; without it, the case of length 0 would
        // pass even if nothing were written.
        crString opened("stale");
        ngAccountSeal other;  // reads the key file the first one made
        ASSERT_TRUE(other.Open(sealed, &opened, "a"));
        EXPECT_TRUE(ngAccountText_Equal(opened, password));
    }
    // Two sealings of one password differ (a fresh nonce each).
    crString a;
    crString b;
    ASSERT_TRUE(seal.Seal(crString("same"), &a));
    ASSERT_TRUE(seal.Seal(crString("same"), &b));
    EXPECT_NE(a, b);
    // Too long for the stored field: refused, nothing stored.
    const std::string tooLong(ngAccountSeal::kMaxPasswordBytes + 1, 'x');
    // Filled beforehand so that the check below proves a refused Seal clears its output and does
    // not leave an older value there.
    crString sealed("old");
    twLogCapture log;
    EXPECT_FALSE(seal.Seal(crString(tooLong.c_str()), &sealed));
    EXPECT_TRUE(sealed.empty());
}

TEST_F(ngAccountStoreTest, DamagedOrHostileFilesLoadWhatTheDatabaseAccepts)
{
    // Names and values go into the XML unescaped, so the cases pass only text without quotes,
    // ampersands or angle brackets.
    const auto account = [](const char* name, const char* user, const char* extra = "") {
        return std::string("<dbNamedObject name=\"") + name + "\" type=\"ngUserAccount\">\n" +
               "<dbAttribute name=\"UserName\" value=\"" + user + "\" />\n" + extra + "</dbNamedObject>\n";
    };
    const auto folder = [](const std::string& body, const char* name = "accounts") {
        return std::string("<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n<dbFolder name=\"") + name + "\">\n" + body +
               "</dbFolder>\n";
    };
    // The accounts are account10 to account26 with users u0 to u16. Sixteen are loaded, so u16 is
    // the one left out.
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += account(("account" + std::to_string(10 + i)).c_str(), ("u" + std::to_string(i)).c_str());
    const std::string longName(70000, 'n');
    std::string cut = folder(account("account00", "whole") + account("account01", "cut"));
    // The text ends just before the second account's name attribute, inside its open tag. The
    // first account is complete, and it is expected to survive the damage.
    cut.resize(cut.find("name=\"account01\""));
    const struct
    {
        const char* name;
        std::string file;
        std::vector<std::string> users;  // user names loaded into the slots, in order
        const char* message;             // a line of the log ("" for none wanted)
    } cases[] = {
        {"not XML at all", "\x01\x02 garbage <<<", {}, "is damaged"},
        {"cut in the middle of an account", cut, {"whole"}, "is damaged"},
        {"another folder's name", folder(account("account00", "elsewhere"), "global"), {}, "holds no folder 'accounts'"},
        {"objects of other types and folders among the accounts",
         folder("<dbNamedObject name=\"x\" type=\"ngAccountTestOther\"><dbAttribute name=\"Value\" value=\"3\" />"
                "</dbNamedObject>\n<dbFolder name=\"inner\">" + account("account05", "nested") + "</dbFolder>\n" +
                account("account00", "real")),
         {"real"}, "2 entries that are not accounts are skipped"},
        {"an unknown type", folder("<dbNamedObject name=\"y\" type=\"NoSuchType\" />\n" + account("account00", "kept")),
         {"kept"}, "Unknown object type 'NoSuchType'"},
        {"more than 16 accounts", folder(seventeen),
         {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9", "u10", "u11", "u12", "u13", "u14", "u15"}, ""},
        {"a user name longer than the field", folder(account("account00", longName.c_str()) + account("account01", "next")),
         {"", "next"}, "Unable to set attribute 'UserName'"},
        {"a kind that is not a value name",
         folder(account("account00", "odd", "<dbAttribute name=\"AccountType\" value=\"Bomber\" />\n")), {"odd"},
         "Unable to set attribute 'AccountType'"},
        {"unknown attributes and elements",
         folder(account("account00", "plain", "<dbAttribute name=\"Nope\" value=\"1\" />\n<Other />\n")), {"plain"},
         "Unknown element '<Other>'"},
        {"a folder path that reaches into the tree",
         "<dbFolder name=\"/network\"><dbFolder name=\"accounts\">" + account("account00", "climber") +
             "</dbFolder></dbFolder>",
         {}, "holds no folder 'accounts'"},
    };
    // WriteBytes does not create folders, and no account has been saved yet in this test.
    ASSERT_TRUE(fiCreateDirectoryTree(DataFolder().c_str()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file has to be in place before the restart, and the capture has to be running by
        // then, so that messages from the restart and from the load are both collected.
        WriteBytes(File(), c.file);
        twReportEveryRepeat every;
        twLogCapture log;
        Restart();
        EXPECT_TRUE(Manager().LoadAccounts());
        EXPECT_TRUE(Manager().CountStoredAccounts());
        EXPECT_EQ(Manager().GetAccountCount(), c.users.size());
        for (size_t i = 0; i < c.users.size(); ++i)
            EXPECT_EQ(Slot(int32_t(i)).GetUserName(), crString(c.users[i].c_str())) << i;
        // An empty message is found at position 0 of any log, so a case with "" checks nothing
        // here.
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text().substr(0, 2000);
        // Nothing leaves the scratch folder but accounts, and nothing reaches the rest of the tree.
        for (dbFolder::ObjectIterator it = m_folder->ObjectsBegin(); it != m_folder->ObjectsEnd(); ++it)
            EXPECT_NE(dynamic_cast<ngUserAccount*>(*it), nullptr);
        EXPECT_EQ(m_folder->GetSubFolderCount(), 0u);
        // The one subfolder is the accounts folder itself. A file that names "global" or
        // "/network" must not add to or create folders outside it.
        EXPECT_EQ(dbObjectManager::Instance()->GetRootFolder()->FindFolder("network")->GetSubFolderCount(), 1u);
        EXPECT_EQ(dbObjectManager::Instance()->GetRootFolder()->FindFolder("global"), nullptr);
    }
}

TEST_F(ngAccountStoreTest, AFileIsReadWhenThePathIsSetAndWrittenOnlyWhenTheFolderChanged)
{
    SaveOne("one", "", false);
    struct stat before;
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    ASSERT_TRUE(Manager().SaveAccounts());
    struct stat after;
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    // A save goes through a temporary file that takes the place of the old one, so a second write
    // would show as another inode number even with identical contents.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged folder is not written again";
    // Setting the path reads the file into the folder; a missing folder reads nothing.
    m_folder->DeleteObjects();
    // The folder was emptied first, so the account seen after the path is set back can only have
    // come from the file.
    Manager().SetStoredAccountDatabasePath("/network/elsewhere");
    EXPECT_TRUE(Children().empty());
    Manager().SetStoredAccountDatabasePath(kFolderPath);
    EXPECT_EQ(Children(), std::vector<std::string>{"account00"});
}

// Run by the kill test in a process of its own: saves 16 accounts named after the generation,
// generation after generation from NG_ACCOUNTS_WRITER_FIRST on, until it is killed.
TEST(ngAccountStoreChild, KilledWriter)
{
    const char* first = getenv("NG_ACCOUNTS_WRITER_FIRST");
    if (first == nullptr)
        GTEST_SKIP() << "run by AKillAtAnyPointLeavesTheOldOrTheNewFileWhole";
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("network/accounts");
    ngUserAccountManager manager;
    manager.SetStoredAccountDatabasePath(kFolderPath);
    for (int32_t i = 0; i < 16; ++i)
        manager.AddAccount("", "", 0);
    // The loop has no end condition; the parent's SIGKILL is the only planned way out. New names
    // in every generation also matter because an unchanged folder is not written again.
    for (uint32_t generation = uint32_t(std::strtoul(first, nullptr, 10));; ++generation)
    {
        // All 16 names change before the save, so a whole file holds a single generation, such as
        // g5-0 to g5-15. A mixture or a lower count would reveal a partly written file.
        for (int32_t i = 0; i < 16; ++i)
            manager.GetAccount(i)->m_userName = crString::Printf("g%u-%d", generation, int(i));
        manager.SaveAccounts();
    }
}

TEST_F(ngAccountStoreTest, AKillAtAnyPointLeavesTheOldOrTheNewFileWhole)
{
    // The generation the file holds, checked whole: 16 accounts of one generation; 0 for none.
    const auto generationOnDisk = [this](bool check) -> uint32_t {
        // Emptied before each read, so accounts from an earlier poll are not counted with those
        // now on disk.
        m_folder->DeleteObjects();
        if (!ngPcAccountLoader::ReadFile(m_folder))
            return 0;
        uint32_t generation = 0;
        // Reading stops at the hyphen: "g5-0" gives 5. A name of another form leaves 0, which the
        // callers take as no generation.
        if (m_folder->GetObjectCount() > 0)
            std::sscanf(static_cast<ngUserAccount*>(m_folder->GetObjectAt(0))->GetUserName().c_str(), "g%u", &generation);
        if (check)
        {
            EXPECT_EQ(m_folder->GetObjectCount(), 16u);
            for (uint32_t i = 0; i < m_folder->GetObjectCount(); ++i)
                EXPECT_EQ(static_cast<ngUserAccount*>(m_folder->GetObjectAt(i))->GetUserName(),
                          crString::Printf("g%u-%d", generation, int(i)));
        }
        return generation;
    };
    // A fixed seed gives the same series of delays in every run, though where each kill lands
    // still depends on the child's timing.
    std::mt19937 random(192);
    uint32_t next = 1;
    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE(round);
        const pid_t child =
            StartChild("ngAccountStoreChild.KilledWriter", {"NG_ACCOUNTS_WRITER_FIRST=" + std::to_string(next)});
        ASSERT_GT(child, 0);
        // Waits until this child has saved at least once, in up to 10000 polls with a 1 ms sleep,
        // times the timeout scale. The file left by the previous round holds a generation below
        // next, so it does not end the wait.
        for (int wait = 0; wait < 10000 * twTimeoutScale() && generationOnDisk(false) < next; ++wait)
            usleep(1000);
        // A further 0 to 20 ms lets the kill fall at varying points of the saves that follow the
        // first.
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A child that ended by itself, through a failed check or a skip, fails here, since the
        // round would have tested no kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        const uint32_t generation = generationOnDisk(true);
        ASSERT_GE(generation, next);
        EXPECT_EQ(ModeOf(File()), 0600);
        // If the file is left at generation 7, the next child starts at 8, so its first save can
        // be told from what this round left.
        next = generation + 1;
    }
    // A killed writer's temporary goes with the next save.
    Remember("after", "", false);
    ASSERT_TRUE(Manager().SaveAccounts());
    // The single entry is the accounts file; any temporary still there would be counted too. The
    // account remembered just before changes the folder, without which the save would write
    // nothing.
    EXPECT_EQ(twCountEntries(DataFolder()), 1);
}
} // namespace
} // namespace ngAccountTest
