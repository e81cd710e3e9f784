#pragma once
// The caller's handle on one asynchronous call: a reference-counted object that moves through
// Available -> CallInProgress -> a final state (CallSuccess, CallFailure, CallCancelled) ->
// Available, holds the outcome as a Result and runs its completion callbacks, once each, in list
// order, when the call ends. A call in progress is registered in the register of outstanding
// calls under an id, so that its response can find it.
//
// State changes take the kit core lock; the callbacks run after it has been left, on the thread
// that completed the call.

#include <atomic>
#include <cstdint>
#include <vector>

#include "kit/Core/Result.h"
#include "kit/Core/Time.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class CallbackRoot;
class CallContext;
class CallContextRegister;

// What Cancel asks to stop the work behind a call; the context owns it.
class CallCancelHook : public RootObject
{
public:
    virtual ~CallCancelHook() = default;
    virtual void Cancel(CallContext* context) = 0;
};

class CallContext : public RefCountedObject
{
public:
    enum State : uint32_t
    {
        Available = 0,
        CallInProgress = 1,
        CallSuccess = 2,
        CallFailure = 3,
        CallCancelled = 4
    };
    // Give back one reference once the call completes.
    static constexpr uint32_t FlagReleaseOnCompletion = 2;
    typedef void (*CompletionHandler)(CallContext* context, uintptr_t value);

    CallContext();
    ~CallContext() override;

    // False exactly when flag 8 is set and flag 4 is not.
    virtual bool QueryFlag() const;
    // Called under the lock before the state is stored.
    virtual void OnStateChange(uint32_t newState, const Result& result, bool resultGiven);
    // Called after the completion callbacks.
    virtual void OnCompleted() {}

    uint32_t GetState() const { return m_state.load(); }
    bool IsFinished() const { return IsFinishedState(GetState()); }
    static bool IsFinishedState(uint32_t state) { return state >= CallSuccess && state <= CallCancelled; }
    static const char* GetStateName(uint32_t state);
    // The moves the kit allows.
    static bool CanTransition(uint32_t from, uint32_t to);
    Result GetResult() const;

    void SetFlag(uint32_t bits) { m_flags |= bits; }
    void ClearFlag(uint32_t bits) { m_flags &= ~bits; }
    bool TestFlag(uint32_t bits) const { return (m_flags & bits) == bits; }

    // Adds a callback object at the end or the front of the list; it is invoked when the call
    // completes (only on success with the flag) and then deleted in either case.
    void AddCompletionCallback(CallbackRoot* callback, bool onSuccessOnly, bool atEnd);
    void RegisterCallback(CallbackRoot* callback, bool onSuccessOnly, bool append)
    {
        AddCompletionCallback(callback, onSuccessOnly, append);
    }
    // A handler with a context value, registered the same way.
    void AddCompletionHandler(CompletionHandler handler, uintptr_t value, bool onSuccessOnly, bool atEnd);
    uint32_t GetCallbackCount() const;

    void SetEndPoint(void* endPoint, uint32_t connectionId);
    void* GetEndPoint() const { return m_endPoint; }
    uint32_t GetConnectionId() const { return m_connectionId; }
    // Takes the hook over (a previous one is deleted).
    void SetCancelHook(CallCancelHook* hook);
    CallCancelHook* GetCancelHook() const { return m_cancelHook; }
    // Under the core lock: the register's expiry job reads it on the dispatching thread.
    void SetDeadline(Time deadline);
    Time GetDeadline() const;
    void SetTimeout(uint64_t milliseconds) { m_timeout = milliseconds; }
    uint64_t GetTimeout() const { return m_timeout; }
    // The id under which the call in progress is registered (0: none).
    uint32_t GetCallId() const { return m_callId; }

    // Under the core lock: false when a call is in progress; a finished context is reset first.
    // The context becomes CallInProgress and is registered.
    bool Start();
    bool RegisterCall() { return Start(); }
    // The state change: false (nothing changes) when the move is not allowed. Entering a final
    // state runs the callbacks.
    bool SetState(uint32_t state, const Result& result, bool copyResult);
    bool SetState(uint32_t state) { return SetState(state, Result(), false); }
    static bool SetResult(CallContext* context, uint32_t state, const Result& result)
    {
        return context->SetState(state, result, true);
    }
    bool SetSuccess(const Result& result = Result(Result::Success)) { return SetState(CallSuccess, result, true); }
    bool SetFailure(const Result& result) { return SetState(CallFailure, result, true); }
    // CallSuccess for a success code, CallFailure otherwise.
    bool SetResult(const Result& result) { return SetState(result.IsSuccess() ? CallSuccess : CallFailure, result, true); }
    // A finished context back to Available, without its deadline and callbacks; a context in
    // progress stays as it is (0xE000000E, false).
    bool Reset();
    // A call in progress with a cancel hook moves to the target state (when the move is allowed)
    // and the hook is told; true also for a finished context. False without a hook, for an
    // Available context and for a move that is not allowed.
    bool Cancel(uint32_t targetState);
    // Blocks until the context is finished, pumping the scheduler when no worker thread runs it
    // (-1: no limit). False on a time-out (0xE000000C) and for a wait with a time-out from inside
    // a dispatch (0xE000001A).
    bool Wait(int32_t timeoutMs);

private:
    friend class CallContextRegister;
    struct CompletionEntry
    {
        CallbackRoot* callback;
        bool successOnly;
    };
    typedef std::vector<CompletionEntry, KitAllocator<CompletionEntry>> CompletionList;
    void DropCallbacks();

    uint32_t m_flags = 0;
    std::atomic<uint32_t> m_state{Available};
    CompletionList m_callbacks;
    Result m_result;
    uint32_t m_callId = 0;
    CallContextRegister* m_register = nullptr;
    void* m_endPoint = nullptr;
    uint32_t m_connectionId = 0;
    CallCancelHook* m_cancelHook = nullptr;
    Time m_deadline;
    uint64_t m_timeout = 0;
};

// A remote call's context: where the response's out values go (index 0 first; a null entry: not
// wanted), and the caller's bool and Result that a failure writes. It also keeps the protocol and
// method the request named, so that a response for another call is refused.
class ProtocolCallContext : public CallContext
{
public:
    ProtocolCallContext() = default;
    ~ProtocolCallContext() override;
    void OnStateChange(uint32_t newState, const Result& result, bool resultGiven) override;

    void AddOutValue(void* address);
    void* GetOutValue(uint32_t index) const { return index < m_outValues.size() ? m_outValues[index] : nullptr; }
    uint32_t GetOutValueCount() const { return uint32_t(m_outValues.size()); }
    void SetFailureFlagAddress(bool* address) { m_failureFlag = address; }
    void SetFailureResultAddress(Result* address) { m_failureResult = address; }
    // The protocol id and the method id (its low 16 bits) of the request in flight.
    void SetRequest(uint8_t protocolId, uint16_t methodId)
    {
        m_protocolId = protocolId;
        m_methodId = methodId;
    }
    uint8_t GetRequestProtocol() const { return m_protocolId; }
    uint16_t GetRequestMethod() const { return m_methodId; }

private:
    std::vector<void*, KitAllocator<void*>> m_outValues;
    bool* m_failureFlag = nullptr;
    Result* m_failureResult = nullptr;
    uint8_t m_protocolId = 0;
    uint16_t m_methodId = 0;
};
}  // namespace Ostrel
