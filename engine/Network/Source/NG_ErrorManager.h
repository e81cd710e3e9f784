#pragma once
// Network errors: numbered errors raised to one manager, ordered by a fixed priority, told to
// the listeners (the network screens) and resolved automatically when no listener claims them.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

typedef int32_t ngErrorID;
constexpr ngErrorID ngErrorID_Last = 41;
constexpr ngErrorID ngErrorID_GameJoinResult_ErrorNoSlotsAvailable = 2;
constexpr ngErrorID ngErrorID_GameJoinResult_ErrorServerBusy = 3;
constexpr ngErrorID ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked = 4;
constexpr ngErrorID ngErrorID_GameJoinResult_JoinTimeout = 5;
constexpr ngErrorID ngErrorID_GameJoinResult_ServiceFailed = 6;
constexpr ngErrorID ngErrorID_GameJoinResult_MatchDoesNotExist = 7;
constexpr ngErrorID ngErrorID_GameJoinResult_VersionMismatch = 9;
constexpr ngErrorID ngErrorID_GameCreateResult_Failed = 10;
constexpr ngErrorID ngErrorID_NetworkInterfaceDisconnected = 34;
constexpr ngErrorID ngErrorID_Session_ConnectionToHostLost = 39;
constexpr ngErrorID ngErrorID_Service_OperationError = 41;

// The id's name; null outside 1..41 (38 and 41 share one).
const char* ngErrorID_GetName(ngErrorID id);
// 0 is the most urgent; -1 for an id outside the table.
int32_t ngErrorPriority_GetForError(ngErrorID id);

// Resolutions and the options an error offers the user.
constexpr int32_t ngErrorResolution_None = 0;
constexpr int32_t ngErrorResolution_Claimed = 1;
constexpr int32_t ngErrorResolution_Automatic = 2;
constexpr int32_t ngErrorOption_Dismiss = 3;
constexpr int32_t ngErrorOption_Retry = 4;
// PostError flags.
constexpr uint32_t ngErrorFlag_Dismiss = 8;
constexpr uint32_t ngErrorFlag_Retry = 0x10;

class ngError
{
public:
    ngError(ngErrorID id, const char* text = "");

    ngErrorID GetId() const { return m_id; }
    const char* GetText() const { return m_text.c_str(); }
    int32_t GetPriority() const { return m_priority; }
    int32_t GetResolution() const { return m_resolution; }
    // A listener takes the error on: resolution 1 unless it has one already.
    void Claim();
    void SetResolution(int32_t resolution);
    void AddOption(int32_t option);
    bool HasOption(int32_t option) const;
    int32_t GetOptionCount() const { return int32_t(m_options.size()); }
    int32_t GetOption(int32_t index) const { return m_options[size_t(index)]; }

private:
    ngErrorID m_id;
    std::string m_text;
    int32_t m_priority;
    int32_t m_resolution = ngErrorResolution_None;
    std::vector<int32_t> m_options;
    // The pool current when the error was made: its options grow there.
    int32_t m_pool;
};

class ngErrorListener
{
public:
    virtual ~ngErrorListener() = default;
    virtual void OnErrorRaised(ngError&) {}
    virtual void OnErrorGainedPriority(ngError&) {}
    virtual void OnErrorLostPriority(ngError&) {}
    virtual void OnErrorResolved(ngError&) {}
};

class ngErrorManager
{
public:
    ngErrorManager();
    ~ngErrorManager();
    ngErrorManager(const ngErrorManager&) = delete;
    ngErrorManager& operator=(const ngErrorManager&) = delete;

    void PostError(ngErrorID id, uint32_t flags);
    // With the dismiss option only.
    void PostErrorId(ngErrorID id) { PostError(id, ngErrorFlag_Dismiss); }
    // An error made in the manager's pool (its options grow there too), for QueueError: one made
    // under a pool that goes before the network would be freed after it.
    ngError* NewError(ngErrorID id, const char* text = "") const;
    // Takes ownership of the error.
    void QueueError(ngError* error);
    void ResolveError(ngError* error, int32_t resolution);
    // The first raised error gets the first resolution, every other the second.
    void ResolveAllErrors(int32_t first, int32_t others);
    bool HasErrors() const { return !m_raised.empty(); }
    ngError* GetTopError() const { return m_raised.empty() ? nullptr : m_raised.front(); }
    void AddListener(ngErrorListener* listener);
    void RemoveListener(ngErrorListener* listener);

    void ProcessErrors();

    // The network system's manager, for the game's test functions; null while there is none.
    static ngErrorManager* GetSystemManager();
    static void SetSystemManager(ngErrorManager* manager);

private:
    void RaiseError(ngError* error);
    void TellGainedPriority(ngError& error);

    std::deque<ngError*> m_raised;
    std::deque<ngError*> m_pending;
    std::vector<ngErrorListener*> m_listeners;
    // The pool current when the manager was made: its queues and errors grow there, whichever
    // pool the caller has pushed.
    int32_t m_pool;
    bool m_processing = false;
};
