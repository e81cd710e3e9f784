/*
 * Owns network errors from posting to deletion and tells the listeners of each change. An error
 * waits in the pending queue until ProcessErrors moves it to the raised list, which is kept sorted
 * by priority. Listeners are told at once and may claim it; an unclaimed error is resolved
 * automatically on the next pass, while a claimed one stays until it gets a resolution of 2 or
 * more. Listeners may call back into the manager, because nested processing returns immediately
 * and the outer loop picks up what they changed.
 */
#include "Network/NG_ErrorManager.h"

#include "Memory/MEM_PoolTable.h"
#include "Network/NG_System.h"

#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Indexed by id, with slot 0 empty because ids start at 1. A new id needs its name at its own
// index here and one place in the priority table, as both are sized from ngErrorID_Last.
const char* const kErrorNames[ngErrorID_Last + 1] = {
    nullptr,
    "ngErrorID_Unknown",
    "ngErrorID_GameJoinResult_ErrorNoSlotsAvailable",
    "ngErrorID_GameJoinResult_ErrorServerBusy",
    "ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked",
    "ngErrorID_GameJoinResult_JoinTimeout",
    "ngErrorID_GameJoinResult_ServiceFailed",
    "ngErrorID_GameJoinResult_MatchDoesNotExist",
    "ngErrorID_GameJoinResult_RejoinPostMatchFailed",
    "ngErrorID_GameJoinResult_VersionMismatch",
    "ngErrorID_GameCreateResult_Failed",
    "ngErrorID_GameBrowseResult_QuickMatchFailed",
    "ngErrorID_GameLaunchResult_Failed",
    "ngErrorID_XboxLive_NoOnlinePlayPrivilege",
    "ngErrorID_XboxLive_NoViewGamerCardPrivilege",
    "ngErrorID_AccountCreationResult_EmptyField_Username",
    "ngErrorID_AccountCreationResult_UsernameAlreadyExists",
    "ngErrorID_AccountCreationResult_Failed",
    "ngErrorID_AccountCreationResult_UsernameInvalid",
    "ngErrorID_AccountCreationResult_EmptyField_Email",
    "ngErrorID_Login_UsernameNotFound",
    "ngErrorID_Login_InvalidPassword",
    "ngErrorID_Login_GuestFailed",
    "ngErrorID_Login_Failed",
    "ngErrorID_Invitations_JoinFailed",
    "ngErrorID_Invitations_GetFailed",
    "ngErrorID_Friends_GetFailed",
    "ngErrorID_Friends_AddFailed",
    "ngErrorID_Account_InvalidPassword",
    "ngErrorID_Account_NotFoundOrIncorrectEmail",
    "ngErrorID_Account_SecretAnswerInvalid",
    "ngErrorID_Account_UpdateFailed",
    "ngErrorID_Disconnected",
    "ngErrorID_SignedOut",
    "ngErrorID_NetworkInterfaceDisconnected",
    "ngErrorID_NetworkConnectionNotFound",
    "ngErrorID_Abort",
    "ngErrorID_Service_ServerNotFound",
    "ngErrorID_Service_OperationError",
    "ngErrorID_Session_ConnectionToHostLost",
    "ngErrorID_Session_ConnectionToPeerLost",
    "ngErrorID_Service_OperationError",
};

// Ids from the most urgent down.
const ngErrorID kPriorityOrder[ngErrorID_Last] = {1,  34, 33, 32, 35, 36, 9,  4,  39, 40, 13, 14, 41, 37,
                                                  38, 2,  3,  5,  6,  7,  8,  10, 11, 12, 15, 16, 17, 18,
                                                  19, 20, 21, 22, 23, 25, 24, 26, 27, 28, 29, 30, 31};

// Not owned: this only points at the manager that was set, and that manager's destructor clears
// it.
ngErrorManager* s_systemErrorManager = nullptr;

// The low 32 bits of the address, used only to tell errors apart in the log.
uint32_t Identity(const ngError& error)
{
    return uint32_t(reinterpret_cast<uintptr_t>(&error));
}

const char* NameOf(const ngError& error)
{
    const char* name = ngErrorID_GetName(error.GetId());
    return name ? name : "";
}
}  // namespace

const char* ngErrorID_GetName(ngErrorID id)
{
    return id >= 1 && id <= ngErrorID_Last ? kErrorNames[id] : nullptr;
}

int32_t ngErrorPriority_GetForError(ngErrorID id)
{
    if (id > ngErrorID_Last || id < 0)
        return -1;
    // The rank is the index in the table, so a lower number is more urgent: id 34 gives 1, id 4
    // gives 7 and id 5 gives 17.
    for (int32_t rank = 0; rank < ngErrorID_Last; ++rank)
    {
        if (kPriorityOrder[rank] == id)
            return rank;
    }
    crLog_Fatal("ngErrorPriority_GetForError: If you reach this line, static assertions are failing. Try recompiling.");
    return -1;
}

// Null text becomes an empty string, since a std::string must not be built from null. The priority
// is looked up once here, as the id does not change afterwards.
ngError::ngError(ngErrorID id, const char* text)
    : m_id(id), m_text(text ? text : ""), m_priority(ngErrorPriority_GetForError(id)), m_pool(mem_GetCurrentPool())
{
}

void ngError::Claim()
{
    // Claiming never lowers a resolution: an error already set to 3 stays at 3 and is still
    // removed.
    if (m_resolution > 0)
        return;
    m_resolution = ngErrorResolution_Claimed;
    ngPrintf("Error %08x with ID %d (%s %s) was claimed\n", Identity(*this), m_id, NameOf(*this), GetText());
}

// Only records the value, replacing any earlier one. The error is removed when ProcessErrors next
// finds it at 2 or more, and a value of 0 lets it be resolved automatically.
void ngError::SetResolution(int32_t resolution)
{
    m_resolution = resolution;
    ngPrintf("Error %08x with ID %d (%s %s) has been set to resolution %d\n", Identity(*this), m_id, NameOf(*this),
             GetText(), resolution);
}

void ngError::AddOption(int32_t option)
{
    const ngNamedService::PoolScope pool(m_pool);
    if (!HasOption(option))
        m_options.push_back(option);
}

bool ngError::HasOption(int32_t option) const
{
    return std::find(m_options.begin(), m_options.end(), option) != m_options.end();
}

ngErrorManager::ngErrorManager() : m_pool(mem_GetCurrentPool())
{
    m_listeners.reserve(5);
}

ngErrorManager::~ngErrorManager()
{
    if (!m_listeners.empty())
        crLog_Error("ngErrorManager::~ngErrorManager: listeners list not empty. Memory leaks may be occurring.");
    if (!m_raised.empty())
        crLog_Error("ngErrorManager::~ngErrorManager: error list not empty.");
    if (!m_pending.empty())
        crLog_Error("ngErrorManager::~ngErrorManager: pending error list not empty.");
    // What is left is freed without telling the listeners.
    for (ngError* error : m_raised)
        delete error;
    for (ngError* error : m_pending)
        delete error;
    // Another manager may have been installed since, and its pointer must stay.
    if (s_systemErrorManager == this)
        s_systemErrorManager = nullptr;
}

ngErrorManager* ngErrorManager::GetSystemManager()
{
    return s_systemErrorManager;
}

void ngErrorManager::SetSystemManager(ngErrorManager* manager)
{
    s_systemErrorManager = manager;
}

ngError* ngErrorManager::NewError(ngErrorID id, const char* text) const
{
    const ngNamedService::PoolScope pool(m_pool);
    return new ngError(id, text);
}

void ngErrorManager::PostError(ngErrorID id, uint32_t flags)
{
    ngError* error = NewError(id);
    if (flags & ngErrorFlag_Dismiss)
        error->AddOption(ngErrorOption_Dismiss);
    if (flags & ngErrorFlag_Retry)
        error->AddOption(ngErrorOption_Retry);
    // Options go on before queueing, because the error may be raised, resolved and deleted before
    // QueueError returns. Flags of 0x18 give it both options, 3 and then 4.
    QueueError(error);
}

void ngErrorManager::QueueError(ngError* error)
{
    if (!error)
        return;
    {
        const ngNamedService::PoolScope pool(m_pool);
        m_pending.push_back(error);
    }
    ProcessErrors();
}

void ngErrorManager::ResolveError(ngError* error, int32_t resolution)
{
    // The pointer is only compared until it is found, so one to an error already deleted is not
    // read. A pending error is not found either and stays as it is.
    if (std::find(m_raised.begin(), m_raised.end(), error) == m_raised.end())
        return;
    error->SetResolution(resolution);
    ProcessErrors();
}

void ngErrorManager::ResolveAllErrors(int32_t first, int32_t others)
{
    ngPrintf("Resolving ALL errors with resolution %d, then %d\n", first, others);
    if (m_raised.empty())
        return;
    // Setting a resolution neither reorders nor removes anything, so index 0 stays the top error
    // throughout. Pending errors are not touched.
    for (size_t i = 0; i < m_raised.size(); ++i)
        m_raised[i]->SetResolution(i == 0 ? first : others);
    ProcessErrors();
}

void ngErrorManager::AddListener(ngErrorListener* listener)
{
    const ngNamedService::PoolScope pool(m_pool);
    m_listeners.push_back(listener);
}

void ngErrorManager::RemoveListener(ngErrorListener* listener)
{
    // Takes out every entry for the listener, as AddListener does not check for duplicates.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void ngErrorManager::TellGainedPriority(ngError& error)
{
    ngPrintf("Error %08x with ID %d (%s %s) gained priority", Identity(error), error.GetId(), NameOf(error),
             error.GetText());
    // A copy: a listener may add or remove listeners while being told.
    const std::vector<ngErrorListener*> listeners = m_listeners;
    for (ngErrorListener* listener : listeners)
        listener->OnErrorGainedPriority(error);
}

void ngErrorManager::RaiseError(ngError* error)
{
    const bool wasEmpty = m_raised.empty();
    {
        const ngNamedService::PoolScope pool(m_pool);
        m_raised.push_back(error);
    }
    // Taken after the push so that the list is not empty. For the first error this is the error
    // itself, which leaves firstChanged false and is why wasEmpty is kept separately.
    ngError* previousFirst = m_raised.front();
    // The stable sort keeps errors of equal priority in order of arrival, so a second error with
    // the same id goes behind the first.
    std::stable_sort(m_raised.begin(), m_raised.end(),
                     [](const ngError* a, const ngError* b) { return a->GetPriority() < b->GetPriority(); });
    const bool firstChanged = m_raised.front()->GetId() != previousFirst->GetId();
    const std::vector<ngErrorListener*> listeners = m_listeners;
    // With id 5 (rank 17) on top, raising id 4 (rank 7) puts it first, and the listeners hear that
    // 5 lost priority before they hear of 4.
    if (firstChanged)
    {
        ngPrintf("Error %08x with ID %d (%s %s) lost priority\n", Identity(*previousFirst), previousFirst->GetId(),
                 NameOf(*previousFirst), previousFirst->GetText());
        for (ngErrorListener* listener : listeners)
            listener->OnErrorLostPriority(*previousFirst);
    }
    ngPrintf("Raising error %08x with ID %d (%s %s)", Identity(*error), error->GetId(), NameOf(*error),
             error->GetText());
    for (ngErrorListener* listener : listeners)
        listener->OnErrorRaised(*error);
    // A listener may have resolved the error while being told it was raised; it is then about to
    // be removed and is not announced as the top one.
    if ((wasEmpty || firstChanged) && error->GetResolution() <= ngErrorResolution_Claimed)
        TellGainedPriority(*m_raised.front());
}

// Repeats until a pass raises and resolves nothing. One posted error with no listeners takes three
// passes: the first raises it, the second sets it to 2 and deletes it, the third finds nothing to
// do.
void ngErrorManager::ProcessErrors()
{
    // A listener that queues or resolves an error from a callback gets here again. Returning keeps
    // the lists from being changed under the loops below.
    if (m_processing)
        return;
    m_processing = true;
    bool changed;
    do
    {
        changed = false;
        // Kept only for comparison further down: the error may be deleted in this pass, so it must
        // not be dereferenced.
        const ngError* noted = m_raised.empty() ? nullptr : m_raised.front();
        for (ngError* error : m_raised)
        {
            if (error->GetResolution() <= 0)
            {
                ngPrintf("An error %08x with ID %d (%s %s) was raised, and has not been dealt with. Automatically "
                         "resolving.",
                         Identity(*error), error->GetId(), NameOf(*error), error->GetText());
                error->SetResolution(ngErrorResolution_Automatic);
            }
        }
        for (size_t i = 0; i < m_raised.size();)
        {
            ngError* error = m_raised[i];
            if (error->GetResolution() < ngErrorResolution_Automatic)
            {
                ++i;
                continue;
            }
            ngPrintf("Resolving error %08x with ID %d (%s %s), resolution %d", Identity(*error), error->GetId(),
                     NameOf(*error), error->GetText(), error->GetResolution());
            const std::vector<ngErrorListener*> listeners = m_listeners;
            for (ngErrorListener* listener : listeners)
                listener->OnErrorResolved(*error);
            // A listener may have changed the list: find the error again.
            const auto at = std::find(m_raised.begin(), m_raised.end(), error);
            if (at != m_raised.end())
                m_raised.erase(at);
            // Listeners have had their last call about this error and must not keep its pointer.
            // Until the erase above it was still in the raised list, so GetTopError could return
            // it to them.
            delete error;
            changed = true;
            // Starts over because a listener may have resolved an error already passed, such as a
            // claimed one at index 0.
            i = 0;
        }
        // The old top error has gone, so the next in line, which may have been claimed long
        // before, is announced in its place.
        if (!m_raised.empty() && m_raised.front() != noted &&
            m_raised.front()->GetResolution() <= ngErrorResolution_Claimed)
            TellGainedPriority(*m_raised.front());
        // The count is fixed first: errors that listeners queue while these are raised wait for
        // the next pass.
        const size_t pendingNow = m_pending.size();
        for (size_t i = 0; i < pendingNow; ++i)
        {
            ngError* error = m_pending.front();
            m_pending.pop_front();
            RaiseError(error);
            changed = true;
        }
        // A resolution set by a listener during this pass had its own ProcessErrors call turned
        // away, so another pass is needed to remove that error.
        for (const ngError* error : m_raised)
        {
            if (error->GetResolution() > ngErrorResolution_Claimed)
                changed = true;
        }
    } while (!m_pending.empty() || changed);
    m_processing = false;
}
