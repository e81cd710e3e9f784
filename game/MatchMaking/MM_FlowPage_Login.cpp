// The Login page: the stored accounts' table and the remembered login while the page is current,
// the typed login into stored account 0, and the profile's remembered login kept when it changed.
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/NG_System.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

namespace
{
// Carries a login between the script-visible meta values, the user accounts, the page's two text
// fields and the player profile. Entering publishes three script functions, copies the profile's
// remembered login into account 0 and the meta values, and lists the accounts in a table. The
// scripts then pick a stored account, ask for the remembered flag or start the login, which reads
// the meta values and writes account 0 before the login action runs. Leaving takes the table and
// functions down and may write the meta values back to the profile. Account numbers seen by
// scripts start at 1, account indices at 0.
constexpr const char* k_loginAccountsTable = "StoredAccounts";
constexpr int32_t k_loginNameField = 1000;
constexpr int32_t k_loginPasswordField = 1001;

ngUserAccountManager* mmLogin_Accounts()
{
    return ngUserAccountManager::GetInstance();
}

// Null when there is no profile manager, so a non-null result also proves that the manager exists;
// OnLeave relies on this when it saves.
mePlayerProfile* mmLogin_Profile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

bool mmLogin_IsOnline()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive();
}

// The value, null when no value of the name was ever set.
const char* mmLogin_Meta(const char* name)
{
    // The names are scanned first so that a value never set gives null, while one set to empty
    // text still gives its text. PerformLogin and OnLeave need that difference: they stop on a
    // missing value, not on an empty one. The name matches whatever its case.
    const fwMetaValues* values = fwMetaValues::GetInstance();
    if (values == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < values->GetMetaValueCount(); ++i)
        if (const char* stored = values->GetMetaValueName(i); stored != nullptr && strcasecmp(stored, name) == 0)
            return values->GetMetaValue(name);
    return nullptr;
}

void mmLogin_SetMeta(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

// The script side of SetStoredAccount, taking one argument, the account's number from 1. When the
// argument check fails no return value is set here, yet the function still returns true; the two
// below do the same with no arguments.
bool mmLogin_SetStoredAccountFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 1))
        context.SetReturnValue(pdrOperand(mmFlowPage_Login::SetStoredAccount(arguments.Get(0).GetInt())));
    return true;
}

bool mmLogin_PerformLoginFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        context.SetReturnValue(pdrOperand(mmFlowPage_Login::PerformLogin()));
    return true;
}

bool mmLogin_GetRemainSignedInFunction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (mmUiScreen_CheckArguments(arguments, context, 0))
        context.SetReturnValue(pdrOperand(mmFlowPage_Login::GetRemainSignedIn()));
    return true;
}

pdrNativeMethod s_setStoredAccount(nullptr, nullptr, &mmLogin_SetStoredAccountFunction);
pdrNativeMethod s_performLogin(nullptr, nullptr, &mmLogin_PerformLoginFunction);
pdrNativeMethod s_getRemainSignedIn(nullptr, nullptr, &mmLogin_GetRemainSignedInFunction);
// The list holds pointers to the method objects above, so they must live as long as it does.
// OnEnter publishes and OnLeave withdraws this same list, so a function added here is covered by
// both.
const std::initializer_list<mmUiScreenFunction> k_loginFunctions = {{"setStoredAccount", &s_setStoredAccount},
                                                               {"pamPerformLogin", &s_performLogin},
                                                               {"pamGetRemainSignedIn", &s_getRemainSignedIn}};
} // namespace

// Text is blank when it is empty or holds only spaces, tabs, carriage returns and line feeds: "
// \t" is blank, " a" is not.
bool mmFlowPage_Login::IsBlank(const crString& text)
{
    for (const char* c = text.c_str(); *c != '\0'; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    return true;
}

// Puts a stored account's name and password in the fields and makes it the account of user 0. The
// number is the table's "ID", so 1 picks account 0 and 3 picks account 2. A number without an
// account changes nothing and still returns true.
bool mmFlowPage_Login::SetStoredAccount(int32_t number)
{
    ngUserAccountManager* accounts = mmLogin_Accounts();
    const ngUserAccount* account = accounts != nullptr ? accounts->GetAccount(number - 1) : nullptr;
    if (account == nullptr)
        return true;
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->SetFieldValueString(k_loginNameField, account->GetUserName());
        ui->SetFieldValueString(k_loginPasswordField, account->GetPassword());
    }
    accounts->SetUserAccount(0, number - 1);
    return true;
}

// Answers for account 0 alone, the one OnEnter fills from the profile; with no accounts the answer
// is false.
bool mmFlowPage_Login::GetRemainSignedIn()
{
    const ngUserAccountManager* accounts = mmLogin_Accounts();
    const ngUserAccount* account = accounts != nullptr && accounts->GetAccountCount() > 0 ? accounts->GetAccount(0) : nullptr;
    return account != nullptr && account->IsRemainSignedIn();
}

// Moves the typed login into account 0, saves the accounts, selects that account for user 0 and
// only then runs the login action. False means it stopped before the action; true means the
// account was stored, not that the login succeeded.
bool mmFlowPage_Login::PerformLogin()
{
    const char* name = mmLogin_Meta("pamUsername");
    const char* password = mmLogin_Meta("pamPassword");
    const char* remainText = mmLogin_Meta("pamRemainSignedIn");
    // A missing value refuses the login (the movie sets all three before it asks).
    if (name == nullptr || password == nullptr || remainText == nullptr)
    {
        crLog_Error("pamPerformLogin failed: metavalue %s is not set",
                    name == nullptr ? "pamUsername" : password == nullptr ? "pamPassword" : "pamRemainSignedIn");
        return false;
    }
    const crString userName(name);
    const crString typedPassword(password);
    // Only an offline login needs a name here; online, a blank one goes on.
    if (!mmLogin_IsOnline() && IsBlank(userName))
        return false;
    // Text that is not a number counts as 0, so "1" asks to be remembered while "0", "" and "yes"
    // do not.
    const bool remain = std::atoi(remainText) > 0;
    ngUserAccountManager* accounts = mmLogin_Accounts();
    if (accounts == nullptr)
        return false;
    const ngUserAccount* first = accounts->GetAccount(0);
    // Space is made only when there is no account yet or the first one is empty; otherwise the
    // login overwrites account 0 in place.
    if (accounts->GetAccountCount() == 0 || first == nullptr || first->m_state == ngUserAccount::State_Empty)
        if (!accounts->AddAccount(userName.c_str(), typedPassword.c_str(), ngUserAccount::NoId))
        {
            crLog_Error("Failed to allocate space for new user account '%s'", userName.c_str());
            return false;
        }
    // Fetched again because the pointer taken before AddAccount may have been null.
    ngUserAccount* account = accounts->GetAccount(0);
    if (account == nullptr)
        return false;
    account->m_userName = userName;
    account->SetPassword(typedPassword);
    account->SetPendingRemainSignedIn(remain);
    accounts->SaveAccounts();
    accounts->SetUserAccount(0, 0);
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->SetFieldValueString(k_loginNameField, account->GetUserName());
        ui->SetFieldValueString(k_loginPasswordField, account->GetPassword());
        ui->ExecuteAction(ngUiActionID_Login);
    }
    return true;
}

void mmFlowPage_Login::OnEnter(ngUiPage*)
{
    mmUiScreen_Publish(k_loginFunctions);
    fwTable* table = mmUiScreen_CreateTable(k_loginAccountsTable, {{"ID", 16, false, false}, {"Name", 256, false, false}});
    ngUserAccountManager* accounts = mmLogin_Accounts();
    // Without a table or accounts there is nothing to list, but the name field is still filled if
    // it can be.
    if (table == nullptr || accounts == nullptr)
    {
        ShowUserName();
        return;
    }
    const uint8_t count = accounts->GetAccountCount();
    for (uint8_t i = 0; i < count; ++i)
    {
        ngUserAccount* account = accounts->GetAccount(i);
        if (account == nullptr)
            continue;
        // Account 0 takes the profile's login before its row is written, so the table shows the
        // profile's name. Without a profile the account keeps its own values, and those go to the
        // meta values.
        if (i == 0)
        {
            if (const mePlayerProfile* profile = mmLogin_Profile())
            {
                account->m_userName = crString(profile->StoredAccountName.c_str());
                account->SetPassword(profile->StoredAccountPassword.c_str());
                account->SetRemainSignedIn(profile->RemainSignedIn != 0);
            }
            mmLogin_SetMeta("pamUsername", account->GetUserName().c_str());
            // The password goes out only for a remembered login; otherwise an empty text replaces
            // whatever an earlier visit left.
            mmLogin_SetMeta("pamPassword", account->IsRemainSignedIn() ? account->GetPassword().c_str() : "");
            mmLogin_SetMeta("pamRemainSignedIn", account->IsRemainSignedIn() ? "1" : "0");
        }
        // Rows already in the table are reused and new ones added past its end. With two rows and
        // three accounts, accounts 0 and 1 rewrite theirs and account 2 gets a new one with "ID"
        // 3.
        fwRecordItem record = i < table->GetRecordCount() ? table->GetRecordAt(i) : table->AddRecord();
        record.SetFieldFromString("ID", std::to_string(i + 1).c_str());
        record.SetFieldFromString("Name", account->GetUserName().c_str());
    }
    ShowUserName();
}

// Called last by OnEnter, since it reads the "pamUsername" value set there. Text already in the
// field is left alone, and with no name to show the field stays blank.
void mmFlowPage_Login::ShowUserName()
{
    // A blank name field shows the name the login goes on with: the one typed or remembered
    // ("pamUsername"), else the player's signed-in name (a LAN player's, who has no stored account).
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr || !IsBlank(ui->GetFieldValue(k_loginNameField)))
        return;
    crString name;
    if (const char* typed = mmLogin_Meta("pamUsername"))
        name = crString(typed);
    const ngUserAccountManager* accounts = mmLogin_Accounts();
    const ngUserAccount* user = accounts != nullptr ? accounts->GetUser(0) : nullptr;
    if (IsBlank(name) && user != nullptr && user->IsSignedIn())
        name = user->GetUserName();
    if (!IsBlank(name))
        ui->SetFieldValueString(k_loginNameField, name);
}

void mmFlowPage_Login::OnLeave(ngUiPage* next)
{
    // Done on every leave, before the early returns below, so the table and functions are gone
    // even when an error page follows.
    mmUiScreen_RemoveTable(k_loginAccountsTable);
    mmUiScreen_Withdraw(k_loginFunctions);
    const int32_t nextId = next != nullptr ? next->GetPageId() : int32_t(ngUiPageID_None);
    // On the way to an error page the profile keeps the login it had.
    if (nextId == ngUiPageID_ConnectionError || nextId == ngUiPageID_Error)
        return;
    const char* name = mmLogin_Meta("pamUsername");
    const char* password = mmLogin_Meta("pamPassword");
    const char* remain = mmLogin_Meta("pamRemainSignedIn");
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    mePlayerProfile* profile = mmLogin_Profile();
    // Only a login to be remembered reaches the profile; with the flag at "0" the profile's stored
    // login stays as it is.
    if (name == nullptr || password == nullptr || remain == nullptr || profile == nullptr || std::atoi(remain) != 1)
        return;
    // An unchanged login that is already remembered costs no profile save.
    if (profile->StoredAccountName == name && profile->StoredAccountPassword == password && profile->RemainSignedIn != 0)
        return;
    profile->StoredAccountName = name;
    profile->StoredAccountPassword = password;
    profile->RemainSignedIn = 1;
    profiles->SaveProfile(0);
}
