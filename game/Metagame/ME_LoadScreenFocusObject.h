#pragma once
// The load screen: one long load while a loading screen stays up. In blocking mode the
// constructor does the whole job (the screen's update at most ten times within the minimum time,
// then the load, logging how long the game blocked). In asynchronous mode the load runs on the
// thread "loadScreen" and the object, on the focus stack, runs the screen's update each frame
// until the load is done, the readiness test passes and the minimum time has gone; then the
// activation, each such frame, until its owner takes the object off the stack.

#include <cstdint>

#include "GameFlow/FW_FocusStack.h"
#include "SY_EventQueue.h"

typedef void (*meLoadScreenFunction)(void* user);
typedef void (*meLoadScreenPlainFunction)();
typedef bool (*meLoadScreenTestFunction)(void* user);
typedef bool (*meLoadScreenPlainTestFunction)();

// A callback: the function with the user object when the object is set, else the plain
// function; with neither nothing runs.
struct meLoadScreenCallback
{
    void* user = nullptr;
    meLoadScreenFunction function = nullptr;
    meLoadScreenPlainFunction plain = nullptr;

    void Run() const;
};

// The readiness test, chosen the same way; Has is false when there is no function at all.
struct meLoadScreenTest
{
    void* user = nullptr;
    meLoadScreenTestFunction function = nullptr;
    meLoadScreenPlainTestFunction plain = nullptr;

    bool Has() const;
    bool Run() const;
};

// Carries the load to the thread "loadScreen".
class meLoadScreenAsynchronousOperation : public syAsynchronousOperation
{
public:
    explicit meLoadScreenAsynchronousOperation(const meLoadScreenCallback& load);
    ~meLoadScreenAsynchronousOperation() override;
    int32_t Run() override;
    const meLoadScreenCallback& GetLoad() const { return m_load; }

private:
    meLoadScreenCallback m_load;
};

class meLoadScreenFocusObject : public fwFocusObject
{
public:
    static constexpr int kMaxDraws = 10;
    // The stack the load's thread asks for (the engine gives its threads at least 256 KiB).
    static constexpr int32_t kRequestedStack = 64 * 1024;

    meLoadScreenFocusObject(const meLoadScreenCallback& load, const meLoadScreenCallback& activation,
                            const meLoadScreenTest& ready, const meLoadScreenCallback& update, bool asynchronous,
                            float minimumSeconds);
    // Blocking mode with one user object for the load and the screen's update.
    meLoadScreenFocusObject(meLoadScreenFunction load, meLoadScreenFunction update, void* user,
                            float minimumSeconds);
    // Waits for a load still running on its thread.
    ~meLoadScreenFocusObject() override;

    // Once a frame while on the focus stack.
    void Update() override;

    bool IsLoadFinished() const { return m_loadFinished; }
    bool IsLoadRunning() const { return m_operation.IsRunning(); }
    // The screen's updates and activations run so far.
    int GetDrawCount() const { return m_draws; }
    int GetActivationCount() const { return m_activations; }
    // How long the blocking load held the calling thread.
    float GetBlockingSeconds() const { return m_seconds; }

private:
    float SecondsSinceStart() const;
    void RunUpdate();

    meLoadScreenCallback m_activation;
    meLoadScreenCallback m_update;
    meLoadScreenTest m_ready;
    meLoadScreenAsynchronousOperation m_operation;
    bool m_loadFinished = false;
    uint64_t m_start = 0;
    float m_minimumSeconds = 0.0f;
    int m_draws = 0;
    int m_activations = 0;
    float m_seconds = 0.0f;
};
