#pragma once
// The account-management service client (service 14) over protocol 25. Most operations forward one
// call to the protocol client; where a method's first out value is a Result or a bool, that address
// also becomes the caller's failure result or flag, so a failed call leaves the code or false
// there. The operations that carry a password run a JobManageAccount: the key is derived on the
// kit scheduler first and only its lower-case hex text is sent. The guest-login operations wrap one
// of them between a login as "guest" and its logout (JobCreateAccount), for callers that are not
// logged in. A job operation returns false, doing nothing, when the caller's context cannot start;
// otherwise its outcome is the completion of that context.

#include <cstdint>

#include "kit/Services/AccountManagementProtocol.h"
#include "kit/Services/JobManageAccount.h"
#include "kit/Services/SandboxConnectionInfo.h"
#include "kit/Services/Base/ServiceClient.h"

namespace Ostrel
{
// A protocol call that a JobManageAccount makes once the key is known. The password and the key
// text are wiped when the command goes.
class AccountManagementCommand : public RootObject
{
public:
    AccountManagementCommand() = default;
    virtual ~AccountManagementCommand();
    AccountManagementCommand(const AccountManagementCommand&) = delete;
    AccountManagementCommand& operator=(const AccountManagementCommand&) = delete;
    // True when the call was started.
    virtual bool Execute(ProtocolCallContext* context) = 0;
    // Hands the call's out values to the caller's addresses (only while the caller is there).
    virtual void Deliver() {}

    String password;
    String keyText;
};

class LookupOrCreateAccountCommand : public AccountManagementCommand
{
public:
    // Takes the custom record (may be null: then nothing is sent).
    LookupOrCreateAccountCommand(AccountManagementProtocolClient* protocol, const String& name, const String& email,
                                 uint32_t flags, Data* customData, uint32_t* principalId)
        : m_protocol(protocol), m_name(name), m_email(email), m_flags(flags), m_customData(customData),
          m_principalId(principalId)
    {
    }
    bool Execute(ProtocolCallContext* context) override;
    void Deliver() override;

private:
    AccountManagementProtocolClient* m_protocol;
    String m_name;
    String m_email;
    uint32_t m_flags;
    DataHolder m_customData;
    uint32_t* m_principalId;
    // The reply writes here; the caller's address gets it on delivery.
    uint32_t m_principalValue = 0;
};

class AccountManagementClient : public ServiceClient
{
public:
    static const char* const ObsoleteFindByNameRegex;
    static const char* const FindByNameLikeName;

    AccountManagementClient();
    ~AccountManagementClient() override;
    bool RegisterProtocols() override;
    AccountManagementProtocolClient& GetProtocol() { return m_protocol; }

    // Forwarding operations (false: not started).
    bool AccountMethod2(ProtocolCallContext* context, uint32_t value);
    bool AccountMethod3(ProtocolCallContext* context, Result* result, uint32_t value, const DateTime& date,
                        const String& text);
    bool AccountMethod5(ProtocolCallContext* context, bool* done, uint32_t value);
    bool AccountMethod6(ProtocolCallContext* context, uint32_t value, String* text);
    bool GetAccountData(ProtocolCallContext* context, Result* result, AccountData* account);
    bool GetAccountData(ProtocolCallContext* context, AccountData* account) { return GetAccountData(context, nullptr, account); }
    bool GetCustomData(ProtocolCallContext* context, bool* done, DataHolder* data);
    bool GetCustomDataOf(ProtocolCallContext* context, bool* done, uint32_t principalId, DataHolder* data);
    bool GetCustomDataOfList(ProtocolCallContext* context, bool* done, const AccountIdList& principalIds,
                             DataHolderList* data);
    bool AccountMethod11(ProtocolCallContext* context, Result* result, const String& text);
    bool AccountMethod12(ProtocolCallContext* context, Result* result, const String& text);
    bool PutCustomData(ProtocolCallContext* context, Result* result, const DataHolder& publicData,
                       const DataHolder& privateData);
    // Obsolete: warns at every call, then sends method 14.
    bool FindByNameRegex(ProtocolCallContext* context, uint32_t value, const String& pattern, const ResultRange& range,
                         BasicAccountInfoList* found);
    bool AccountMethod15(ProtocolCallContext* context, uint32_t value, const DateTime& date, const String& text);
    bool AccountMethod16(ProtocolCallContext* context, uint32_t value, const DateTime& date, const String& text);
    bool AccountMethod17(ProtocolCallContext* context, const String& text);
    bool AccountMethod18(ProtocolCallContext* context, uint32_t value, String* text);
    bool AccountMethod19(ProtocolCallContext* context, uint32_t value, DateTime* first, DateTime* second,
                         DateTime* third);
    // The returned bool is not kept.
    bool AccountMethod20(ProtocolCallContext* context);
    bool GetAccountInfo(ProtocolCallContext* context, AccountData* account, CustomDataHolder<PublicData>* publicData,
                        CustomDataHolder<PrivateData>* privateData);
    bool FindByNameLike(ProtocolCallContext* context, uint32_t value, const String& pattern, const ResultRange& range,
                        BasicAccountInfoList* found);

    // Job operations: the password is copied (and wiped with the job); a given holder must hold a
    // record, which is cloned (an absent holder sends nothing in its place).
    bool CreateAccount(ProtocolCallContext* context, Result* result, const String& name, const char* password,
                       uint32_t flags, const String& email);
    bool CreateAccount(ProtocolCallContext* context, const String& name, const char* password, uint32_t flags,
                       const String& email)
    {
        return CreateAccount(context, nullptr, name, password, flags, email);
    }
    bool CreateAccountWithCustomData(ProtocolCallContext* context, const String& name, const char* password,
                                     uint32_t flags, const String& email, const DataHolder* publicData,
                                     const DataHolder* privateData);
    bool CustomCreateAccount(ProtocolCallContext* context, const String& name, const char* password, uint32_t flags,
                             const String& email, const DataHolder* customData, uint32_t* principalId);
    bool LookupOrCreateAccount(ProtocolCallContext* context, const String& name, const char* password, uint32_t flags,
                               const String& email, const DataHolder* customData, uint32_t* principalId);
    bool ChangePasswordByGuest(ProtocolCallContext* context, const String& name, const String& email,
                               const char* password);
    // The flag address (may be null) is the caller's failure flag as well.
    bool ChangePassword(ProtocolCallContext* context, bool* done, const char* password);
    bool UpdateAccount(ProtocolCallContext* context, const char* password, const String& email,
                       const DataHolder* publicData, const DataHolder* privateData);

    // Guest-login operations: a JobCreateAccount with a back-end object and a client of its own.
    // The guest password is the connection settings' password (ConnectionInfo's second credential).
    static bool GuestLoginCreateAccount(ProtocolCallContext* context, const char* guestPassword,
                                        const String& loginHost, uint16_t loginPort, const String& name,
                                        const char* password, uint32_t flags, const String& email);
    static bool GuestLoginCreateAccountWithCustomData(ProtocolCallContext* context, const char* guestPassword,
                                                      const String& loginHost, uint16_t loginPort, const String& name,
                                                      const char* password, uint32_t flags, const String& email,
                                                      const DataHolder* publicData, const DataHolder* privateData);
    static bool GuestLoginCustomCreateAccount(ProtocolCallContext* context, const char* guestPassword,
                                              const String& loginHost, uint16_t loginPort, const String& name,
                                              const char* password, uint32_t flags, const String& email,
                                              const DataHolder* customData, uint32_t* principalId);
    static bool GuestLoginChangePasswordByGuest(ProtocolCallContext* context, const char* guestPassword,
                                                const String& loginHost, uint16_t loginPort, const String& name,
                                                const String& email, const char* password);

    // The same with the host, port and guest password of the connection settings.
    static bool GuestLoginCreateAccountWithCustomData(ProtocolCallContext* context, const ConnectionInfo& settings,
                                                      const String& name, const char* password, uint32_t flags,
                                                      const String& email, const DataHolder* publicData,
                                                      const DataHolder* privateData);
    static bool GuestLoginChangePasswordByGuest(ProtocolCallContext* context, const ConnectionInfo& settings,
                                                const String& name, const String& email, const char* password);

    // A copy of a record through its own wire form (null for null); the copy's bytes are wiped.
    static Data* CloneRecord(const Data* record);

    // The last JobManageAccount started (its step trail), null before the first.
    const JobManageAccount* GetLastJob() const { return m_lastJob; }

private:
    bool StartManageAccount(ProtocolCallContext* context, JobManageAccount::Arguments& arguments,
                            const DataHolder* publicData, const DataHolder* privateData, const DataHolder* customData);

    AccountManagementProtocolClient m_protocol;
    JobManageAccount* m_lastJob = nullptr;
};

// What the account pages do with an AccountInfo through the client: Retrieve loads its account
// fields and both custom records; Submit saves edits (the key of its password, its e-mail and
// both custom records; never the name).
struct AccountInfoCalls
{
    static bool Retrieve(AccountInfo& info, ProtocolCallContext* context, AccountManagementClient* client);
    static bool Submit(AccountInfo& info, ProtocolCallContext* context, AccountManagementClient* client);
};
}  // namespace Ostrel
