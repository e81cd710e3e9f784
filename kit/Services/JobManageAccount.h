#pragma once
// The job behind every account operation that carries a password. It derives the password's key
// on the kit scheduler (the scheme's principal-free form), then makes the protocol call with the
// key's lower-case hex text in place of the password, and completes the caller's context with the
// call's outcome (or the derivation's failure). It finds the caller by its call id at every step:
// a caller that dropped or cancelled its context ends the job quietly at its next step, and no call
// is sent once the caller is gone. The password copy, the key and the key text are wiped as soon as
// they are no longer needed and when the job goes; none of them reaches the job's description.
// The reply's out values land in the job's own fields and reach the caller's addresses only when
// the job completes a caller that is still there (a caller gone meanwhile is never written to).

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Key.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Services/JobCallerSteps.h"

namespace Ostrel
{
class AccountManagementCommand;
class AccountManagementProtocolClient;

// What an account operation's job is given: the texts and the password are copied by the job, the
// records (clones of the caller's) taken over.
struct AccountOperationArguments
{
    String name;
    const char* password = "";
    uint32_t flags = 0;
    String email;
    Data* publicData = nullptr;
    Data* privateData = nullptr;
    Data* customData = nullptr;
    uint32_t* principalId = nullptr;

    // Clones of the held records (none for an absent holder); false, nothing kept, when a given
    // holder is empty or a clone cannot be made.
    bool CloneRecords(const DataHolder* publicHolder, const DataHolder* privateHolder, const DataHolder* customHolder);
    void DeleteRecords();
};

class JobManageAccount : public JobCallerSteps
{
public:
    enum Operation : uint32_t
    {
        CreateAccount,
        CreateAccountWithCustomData,
        ChangePassword,
        UpdateAccount,
        ChangePasswordByGuest,
        CustomCreateAccount,
        // The command's own call (LookupOrCreateAccount).
        Command
    };
    // A call that could not start, or a derivation that did not.
    static constexpr uint32_t CallNotStarted = 0x8001000D;

    struct Arguments : AccountOperationArguments
    {
        Operation operation = CreateAccount;
        // Taken over (may be null).
        AccountManagementCommand* command = nullptr;
        Result* result = nullptr;
        bool* done = nullptr;
    };

    JobManageAccount(uint32_t callId, AccountManagementProtocolClient* protocol, Arguments& arguments);
    ~JobManageAccount() override;
    // The operation's name only: nothing that holds a password, a key or an answer.
    String GetDescription() const override;
    Operation GetOperation() const { return m_operation; }
    // False once the password copy has been wiped (after the derivation, or when the job ended).
    bool HoldsPassword() const;

    static const char* OperationName(Operation operation);

private:
    void PasswordInitialHash();
    void PasswordInitialHashCompletion();
    void CallOperation();
    void CompleteJob();
    // Empties the holders, cancels the derivation's context, deletes the command.
    void ReleaseResources();
    // The caller gone: release and end.
    bool EndedWithoutCaller();
    void FailCaller(uint32_t code);

    AccountManagementProtocolClient* m_protocol;
    String m_name;
    Buffer m_password;
    uint32_t m_flags;
    String m_email;
    Operation m_operation;
    DataHolder m_publicData;
    DataHolder m_privateData;
    DataHolder m_customData;
    uint32_t* m_principalId;
    Key m_key;
    Result* m_result;
    bool* m_done;
    // Where the reply writes (the caller's addresses get them at the end).
    Result m_resultValue;
    bool m_doneValue = false;
    uint32_t m_principalValue = 0;
    CallContext m_hash;
    ProtocolCallContext m_call;
    AccountManagementCommand* m_command;
};
}  // namespace Ostrel
