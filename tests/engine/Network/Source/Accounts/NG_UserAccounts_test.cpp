// User accounts in memory: a new record and the database type, the manager's operations, the
// stored fields, and the PC loader over the contents of its database folder.

#include "NG_AccountTestSupport.h"

#include "Database/DB_ObjectType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

DB_REGISTER_CLASS(ngAccountTestOther, dbNamedObject)
{
    DB_ATTRIBUTE(Value);
}

namespace ngAccountTest
{
namespace
{
std::string AttributeText(dbNamedObject* object, const char* name)
{
    char text[256] = {};
    return object->GetAttributeText(name, text, sizeof(text)) ? text : std::string("<none>");
}

TEST(ngUserAccountRecord, ANewRecordIsAnEmptySlotAndTheTypeStoresFourFields)
{
    ngUserAccount account;
    EXPECT_EQ(account.m_state, ngUserAccount::State_Empty);
    EXPECT_EQ(account.m_kind, ngUserAccount::Ostrel);
    EXPECT_EQ(account.GetIdLow(), 0xFFFFFFFFu);
    EXPECT_EQ(account.GetIdHigh(), 0u);
    EXPECT_EQ(account.m_accountIndex, 16);
    EXPECT_TRUE(account.GetUserName().empty());
    EXPECT_TRUE(account.GetPassword().empty());
    EXPECT_FALSE(account.IsRemainSignedIn());
    EXPECT_FALSE(account.IsPendingRemainSignedIn());

    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("ngUserAccount");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(account.GetObjectType(), type);
    EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject");
    // Each attribute as text, both ways; the kind by its value names only.
    const struct
    {
        const char* attribute;
        const char* text;
        bool accepted;
    } cases[] = {
        {"UserName", "Pilot Officer", true}, {"Password", "sealed1:00", true}, {"AccountType", "LAN", true},
        {"AccountType", "Ostrel", true},     {"AccountType", "Other", false},  {"RemainSignedIn", "True", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.attribute) + " = " + c.text);
        const std::string before = AttributeText(&account, c.attribute);
        EXPECT_EQ(account.SetAttributeText(c.attribute, c.text), c.accepted);
        EXPECT_EQ(AttributeText(&account, c.attribute), c.accepted ? std::string(c.text) : before);
    }
    EXPECT_EQ(account.m_kind, ngUserAccount::Ostrel);
    EXPECT_TRUE(account.IsRemainSignedIn());
    EXPECT_EQ(AttributeText(&account, "State"), "<none>") << "only the four stored fields are attributes";
}

class ngUserAccountManagerTest : public AccountFixture
{
};

TEST_F(ngUserAccountManagerTest, OperationsOnSlotsAndUsers)
{
    using M = ngUserAccountManager;
    const auto fill = [](M& m, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            m.AddAccount(("user" + std::to_string(i)).c_str(), "pw", uint64_t(i));
    };
    const struct
    {
        const char* name;
        std::function<void(M&)> arrange;
        std::function<bool(M&)> act;
        bool result;
        std::function<void(M&)> check;
    } cases[] = {
        {"AddAccount takes the first slot in state 1, with the id's two words",
         [&](M& m) {
             fill(m, 3);
             m.GetAccount(1)->Reset();
         },
         [](M& m) { return m.AddAccount("Wing Commander", "s3cret", 0x0123456789ABCDEFull); },
         true,
         [](M& m) {
             const ngUserAccount* slot = m.GetAccount(1);
             EXPECT_EQ(slot->m_state, ngUserAccount::State_Stored);
             EXPECT_EQ(slot->m_kind, ngUserAccount::Ostrel);
             EXPECT_EQ(slot->m_accountIndex, 1);
             EXPECT_EQ(slot->GetIdLow(), 0x89ABCDEFu);
             EXPECT_EQ(slot->GetIdHigh(), 0x01234567u);
             EXPECT_STREQ(slot->GetUserName().c_str(), "Wing Commander");
             EXPECT_STREQ(slot->GetPassword().c_str(), "s3cret");
             EXPECT_STREQ(m.GetAccount(2)->GetUserName().c_str(), "user2");
         }},
        {"AddAccount is false when all 16 slots are taken", [&](M& m) { fill(m, 16); },
         [](M& m) { return m.AddAccount("seventeenth", "", 17); }, false,
         [](M& m) {
             for (int32_t i = 0; i < 16; ++i)
                 EXPECT_EQ(m.GetAccount(i)->GetUserName(), crString(("user" + std::to_string(i)).c_str()));
         }},
        {"SetUserAccount to an empty slot changes only the user's account index",
         [&](M& m) {
             fill(m, 1);
             m.SetUserAccount(0, 0);
             m.CompleteSignIn();
         },
         [](M& m) { return m.SetUserAccount(0, 5); }, true,
         [](M& m) {
             const ngUserAccount* user = m.GetUser(0);
             EXPECT_EQ(user->m_accountIndex, 5);
             EXPECT_EQ(user->m_state, ngUserAccount::State_SignedIn);
             EXPECT_STREQ(user->GetUserName().c_str(), "user0");
         }},
        {"SetUserAccount to a stored slot copies name, password and kind and chooses the user",
         [&](M& m) {
             fill(m, 3);
             m.GetAccount(2)->m_kind = ngUserAccount::LAN;
         },
         [](M& m) { return m.SetUserAccount(3, 2); }, true,
         [](M& m) {
             const ngUserAccount* user = m.GetUser(3);
             EXPECT_EQ(user->m_state, ngUserAccount::State_Chosen);
             EXPECT_EQ(user->m_accountIndex, 2);
             EXPECT_EQ(user->m_kind, ngUserAccount::LAN);
             EXPECT_STREQ(user->GetUserName().c_str(), "user2");
             EXPECT_STREQ(user->GetPassword().c_str(), "pw");
             EXPECT_EQ(user->m_id, ngUserAccount::NoId) << "the id is not the user's";
             // Private copies: clearing the slot leaves the user's password whole.
             m.GetAccount(2)->Reset();
             EXPECT_STREQ(user->GetPassword().c_str(), "pw");
         }},
        {"SetUserAccount refuses a user or an index outside", [&](M& m) { fill(m, 1); },
         [](M& m) { return m.SetUserAccount(4, 0) || m.SetUserAccount(0, 17) || m.SetUserAccount(-1, 0); },
         false, [](M& m) { EXPECT_EQ(m.GetUser(0)->m_accountIndex, 16); }},
        {"CompleteSignIn signs in LAN users and bound online users, committing the slot's pending choice",
         [&](M& m) {
             fill(m, 2);
             m.GetAccount(0)->m_kind = ngUserAccount::LAN;
             m.GetAccount(1)->SetPendingRemainSignedIn(true);
             m.SetUserAccount(0, 0);  // LAN
             m.SetUserAccount(1, 1);  // online, bound
             m.SetUserAccount(2, 1);
             m.GetUser(2)->m_accountIndex = 16;  // online, chosen but unbound
         },
         [](M& m) { return m.CompleteSignIn(); }, true,
         [](M& m) {
             EXPECT_EQ(m.GetUser(0)->m_state, ngUserAccount::State_SignedIn);
             EXPECT_EQ(m.GetUser(1)->m_state, ngUserAccount::State_SignedIn);
             EXPECT_EQ(m.GetUser(2)->m_state, ngUserAccount::State_Chosen);
             EXPECT_EQ(m.GetUser(3)->m_state, ngUserAccount::State_Empty);
             EXPECT_TRUE(m.GetAccount(1)->IsRemainSignedIn());
             EXPECT_FALSE(m.GetAccount(0)->IsRemainSignedIn());
             EXPECT_EQ(m.CountSignedIn(), 2);
         }},
        {"CountStoredAccounts counts the slots in state 0",
         [&](M& m) {
             fill(m, 5);
             m.GetAccount(3)->Reset();
         },
         [](M& m) { return m.CountStoredAccounts(); }, true,
         [](M& m) {
             EXPECT_EQ(m.GetAccountCount(), 4);
             EXPECT_EQ(m.GetAccount(-1), nullptr);
             EXPECT_EQ(m.GetAccount(16), nullptr);
             EXPECT_EQ(m.GetUser(4), nullptr);
         }},
        {"the platform hooks do nothing", [](M&) {},
         [](M& m) {
             m.Update();
             return m.Refresh() == 0 && m.IsSignInComplete();
         },
         true, [](M& m) { EXPECT_EQ(m.CountSignedIn(), 0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_manager = std::make_unique<ngUserAccountManager>();
        EXPECT_EQ(ngUserAccountManager::GetInstance(), m_manager.get());
        c.arrange(Manager());
        EXPECT_EQ(c.act(Manager()), c.result);
        c.check(Manager());
    }
}

TEST(ngUserAccountRecord, StoredFieldsKeepAPasswordOnlyWithRemainSignedIn)
{
    const struct
    {
        const char* name;
        bool remain;
        const char* copiedPassword;
    } cases[] = {
        {"remaining signed in: the password goes with the rest", true, "hunter2"},
        {"not remaining signed in: the empty text", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngUserAccount source;
        source.m_userName = crString("Flight Lieutenant");
        source.SetPassword("hunter2");
        source.m_kind = ngUserAccount::LAN;
        source.SetRemainSignedIn(c.remain);
        source.m_state = ngUserAccount::State_Stored;
        source.m_id = 99;
        ngUserAccount destination;
        destination.SetPassword("old");
        ngUserAccount::CopyStoredFields(&destination, &source);
        EXPECT_STREQ(destination.GetUserName().c_str(), "Flight Lieutenant");
        EXPECT_EQ(destination.m_kind, ngUserAccount::LAN);
        EXPECT_EQ(destination.IsRemainSignedIn(), c.remain);
        EXPECT_STREQ(destination.GetPassword().c_str(), c.copiedPassword);
        EXPECT_EQ(destination.m_state, ngUserAccount::State_Empty) << "state and id are not stored fields";
        EXPECT_EQ(destination.m_id, ngUserAccount::NoId);
        EXPECT_EQ(ngUserAccount::HasSameStoredFields(&source, &destination), c.remain);
    }
    // Each stored field on its own makes a difference.
    const std::vector<std::function<void(ngUserAccount&)>> changes = {
        [](ngUserAccount& a) { a.m_userName = crString("other"); },
        [](ngUserAccount& a) { a.SetPassword("other"); },
        [](ngUserAccount& a) { a.m_kind = ngUserAccount::LAN; },
        [](ngUserAccount& a) { a.SetRemainSignedIn(true); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        ngUserAccount a;
        ngUserAccount b;
        EXPECT_TRUE(ngUserAccount::HasSameStoredFields(&a, &b));
        changes[i](b);
        EXPECT_FALSE(ngUserAccount::HasSameStoredFields(&a, &b));
    }
}

TEST(ngUserAccountText, WipingLeavesSharedAndBorrowedTextsToTheirOtherHolders)
{
    crString shared("Tally-ho");
    crString other = shared;
    ASSERT_EQ(shared.GetReferenceCount(), 2u);
    ngAccountText_Wipe(&shared);
    EXPECT_TRUE(shared.empty());
    EXPECT_STREQ(other.c_str(), "Tally-ho");

    char caller[] = "borrowed";
    crString borrowed(caller, false);
    ngAccountText_Wipe(&borrowed);
    EXPECT_STREQ(caller, "borrowed");

    crString text;
    ngAccountText_Set(&text, "a\0b", 3);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_TRUE(ngAccountText_Equal(text, crString("a\0b", "a\0b" + 3)));
    EXPECT_FALSE(ngAccountText_Equal(text, crString("a")));
}

// ---------------------------------------------------------------------------------------------
// The PC loader over its folder

class ngPcAccountLoaderTest : public AccountFixture
{
public:
    void AddChild(const char* objectName, const char* userName, bool account = true)
    {
        dbNamedObject* object = dbTypeManager::Instance()->CreateObject(
            account ? "ngUserAccount" : "ngAccountTestOther", objectName);
        ASSERT_NE(object, nullptr);
        if (account)
            static_cast<ngUserAccount*>(object)->m_userName = crString(userName);
        m_folder->AddObject(object, false);
    }
    void Stored(int32_t i, const char* userName, const char* password = "", bool remain = false)
    {
        m_slots[i].m_state = ngUserAccount::State_Stored;
        m_slots[i].m_userName = crString(userName);
        m_slots[i].SetPassword(password);
        m_slots[i].SetRemainSignedIn(remain);
    }
    // Runs a load or a save; whether it rewrote the folder.
    bool Run(bool save, const char* path = kFolderPath)
    {
        ngPcAccountLoader loader(crString(path), m_slots, 16);
        if (save)
            loader.Save();
        else
            loader.Load();
        return loader.HasChanged();
    }
    std::vector<std::string> SlotNames(int32_t count) const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i)
            names.push_back(m_slots[i].m_state == ngUserAccount::State_Stored ? m_slots[i].GetUserName().c_str() : "-");
        return names;
    }

    dbFolder* Folder() const { return m_folder; }

    ngUserAccount m_slots[16];
};

TEST_F(ngPcAccountLoaderTest, LoadsAndSavesByFolderContents)
{
    const struct
    {
        const char* name;
        std::function<void(ngPcAccountLoaderTest&)> arrange;
        std::function<void(ngPcAccountLoaderTest&)> act;
        std::vector<std::string> folder;  // the children's names after
        std::vector<std::string> slots;   // the first slots' user names after ("-": not stored)
        const char* message;
    } cases[] = {
        {"slots 0, 1 and 3 save as account00, account01 and account03",
         [](auto& t) {
             t.Stored(0, "zero");
             t.Stored(1, "one");
             t.Stored(3, "three");
         },
         [](auto& t) { EXPECT_TRUE(t.Run(true)); }, {"account00", "account01", "account03"},
         {"zero", "one", "-", "three"}, "Ostrel Account information saved"},
        {"a first child of another type is skipped on load",
         [](auto& t) {
             t.AddChild("intruder", "", false);
             t.AddChild("account00", "first");
             t.AddChild("account01", "second");
         },
         [](auto& t) {
             t.Run(false);
             EXPECT_EQ(t.m_slots[1].GetIdLow(), 1u);
             EXPECT_EQ(t.m_slots[1].GetIdHigh(), 0u);
         },
         {"intruder", "account00", "account01"}, {"first", "second", "-"}, "Ostrel Account information loaded"},
        {"more than 16 accounts load the first 16 and the next save rewrites the folder with them",
         [](auto& t) {
             for (int32_t i = 0; i < 17; ++i)
                 t.AddChild(("account" + std::to_string(100 + i)).c_str(), ("u" + std::to_string(i)).c_str());
         },
         [](auto& t) {
             t.Run(false);
             EXPECT_STREQ(t.m_slots[15].GetUserName().c_str(), "u15");
             EXPECT_TRUE(t.Run(true));
             EXPECT_EQ(t.Folder()->GetObjectCount(), 16u);
         },
         {"account00", "account01", "account02", "account03", "account04", "account05", "account06", "account07",
          "account08", "account09", "account10", "account11", "account12", "account13", "account14", "account15"},
         {"u0", "u1"}, "Ostrel Account information saved"},
        {"saving twice without a change does not rewrite the folder",
         [](auto& t) {
             t.Stored(0, "zero", "kept", true);
             t.Stored(1, "one");
         },
         [](auto& t) {
             EXPECT_TRUE(t.Run(true));
             const dbNamedObject* first = t.Folder()->GetObjectAt(0);
             EXPECT_FALSE(t.Run(true));
             EXPECT_EQ(t.Folder()->GetObjectAt(0), first);
         },
         {"account00", "account01"}, {"zero", "one"}, "Ostrel Account information saved"},
        {"a password change of an account that does not remain signed in rewrites on every save",
         [](auto& t) { t.Stored(0, "zero", "typed", false); },
         [](auto& t) {
             EXPECT_TRUE(t.Run(true));
             EXPECT_TRUE(static_cast<ngUserAccount*>(t.Folder()->GetObjectAt(0))->GetPassword().empty());
             EXPECT_TRUE(t.Run(true));
         },
         {"account00"}, {"zero"}, "Ostrel Account information saved"},
        {"a missing folder on load keeps the slots",
         [](auto& t) {
             t.Stored(0, "kept");
             t.AddChild("account00", "in the other folder");
         },
         [](auto& t) { t.Run(false, "/network/missing"); }, {"account00"}, {"kept"},
         "Ostrel Account information unavailable, using defaults"},
        {"a missing folder on save writes nothing", [](auto& t) { t.Stored(0, "zero"); },
         [](auto& t) { EXPECT_FALSE(t.Run(true, "/network/missing")); }, {}, {"zero"},
         "Unable to save Ostrel account information: database folder /network/missing does not exist"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_folder->DeleteObjects();
        for (ngUserAccount& slot : m_slots)
            slot.Reset();
        c.arrange(*this);
        twLogCapture log;
        c.act(*this);
        EXPECT_EQ(Children(), c.folder);
        EXPECT_EQ(SlotNames(int32_t(c.slots.size())), c.slots);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

TEST_F(ngPcAccountLoaderTest, AnEmptyPathIsAFatalReportAndNothingIsLoadedOrSaved)
{
    AddChild("account00", "in the root's folder");
    for (const bool save : {false, true})
    {
        twLogCapture log;
        EXPECT_FALSE(save ? Manager().SaveAccounts() : Manager().LoadAccounts());
        EXPECT_NE(log.Text().find("A database path for storing user accounts has not been specified. Specify one using "
                                  "ngUserAccountManager::SetStoredAccountDatabasePath."),
                  std::string::npos);
        EXPECT_EQ(Manager().GetAccount(0)->m_state, ngUserAccount::State_Empty);
        EXPECT_EQ(Children(), std::vector<std::string>{"account00"});
    }
}
} // namespace
} // namespace ngAccountTest
