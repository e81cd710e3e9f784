/*
 * Runs a load behind a loading screen, either inside the constructor or on a thread that Update
 * polls. Once the load is finished, Update waits for the ready test and the minimum display time,
 * then runs the activation. In calls that do not activate, it runs the update callback instead.
 * The start time is taken before the load, so loading counts towards the minimum.
 */
#include "Metagame/ME_LoadScreenFocusObject.h"

#include "Profiling/CR_Profiler.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
float meLoadScreen_SecondsSince(uint64_t start)
{
    return crTime_TicksToSeconds(crTime_TicksBetween(start, crTime_GetTicks()));
}
} // namespace

void meLoadScreenCallback::Run() const
{
    // The user pointer selects the form: when set, only "function" is considered, even if it is
    // null; when null, only "plain" is.
    if (user != nullptr)
    {
        if (function != nullptr)
            function(user);
    }
    else if (plain != nullptr)
    {
        plain();
    }
}

bool meLoadScreenTest::Has() const
{
    return function != nullptr || plain != nullptr;
}

bool meLoadScreenTest::Run() const
{
    // Same selection as the callback's, and a test with nothing to call in the selected form
    // counts as not passed.
    if (user != nullptr)
        return function != nullptr && function(user);
    return plain != nullptr && plain();
}

meLoadScreenAsynchronousOperation::meLoadScreenAsynchronousOperation(const meLoadScreenCallback& load)
    : syAsynchronousOperation("loadScreen"), m_load(load)
{
}

meLoadScreenAsynchronousOperation::~meLoadScreenAsynchronousOperation() = default;

int32_t meLoadScreenAsynchronousOperation::Run()
{
    crExecutionProfiling_Begin("loadScreen");
    m_load.Run();
    crExecutionProfiling_End();
    return 1;
}

meLoadScreenFocusObject::meLoadScreenFocusObject(const meLoadScreenCallback& load,
                                                 const meLoadScreenCallback& activation, const meLoadScreenTest& ready,
                                                 const meLoadScreenCallback& update, bool asynchronous,
                                                 float minimumSeconds)
    : m_activation(activation), m_update(update), m_ready(ready), m_operation(load), m_minimumSeconds(minimumSeconds)
{
    m_start = crTime_GetTicks();
    if (asynchronous)
    {
        // The thread asks for kRequestedStack; the operation gives it the engine's minimum.
        static_assert(syAsynchronousOperation_StackSize >= kRequestedStack, "the load's stack");
        m_operation.Start(0, -1);
        return;
    }
    // Draws happen before the blocking load, since none can happen during it. The loop stops
    // drawing once the minimum has passed, and a minimum of 0 draws nothing; kMaxDraws bounds it
    // either way.
    for (int i = 0; i < kMaxDraws; ++i)
        if (SecondsSinceStart() < m_minimumSeconds)
            RunUpdate();
    // Timed separately from m_start so that m_seconds leaves out the draws above.
    const uint64_t loadStart = crTime_GetTicks();
    load.Run();
    m_seconds = meLoadScreen_SecondsSince(loadStart);
    crLog_ToChannelFile("fileio", "#### Blocking time in load screen is %fs ####\n", m_seconds);
    m_loadFinished = true;
}

// Passes no ready test and no activation, so Update on such an object just keeps running the
// update callback.
meLoadScreenFocusObject::meLoadScreenFocusObject(meLoadScreenFunction load, meLoadScreenFunction update, void* user,
                                                 float minimumSeconds)
    : meLoadScreenFocusObject(meLoadScreenCallback{user, load, nullptr}, meLoadScreenCallback{},
                              meLoadScreenTest{}, meLoadScreenCallback{user, update, nullptr}, false, minimumSeconds)
{
}

meLoadScreenFocusObject::~meLoadScreenFocusObject()
{
    // The operation is a member and is destroyed right after this body, so a load still running on
    // its thread must end first.
    while (m_operation.IsRunning() && m_operation.Poll() == 0)
        syThread_Sleep(1);
}

float meLoadScreenFocusObject::SecondsSinceStart() const
{
    return meLoadScreen_SecondsSince(m_start);
}

void meLoadScreenFocusObject::RunUpdate()
{
    m_update.Run();
    ++m_draws;
}

void meLoadScreenFocusObject::Update()
{
    if (!m_loadFinished)
    {
        if (m_operation.Poll() == 0)
        {
            RunUpdate();
            return;
        }
        // Remembered so that later calls skip the poll; this call carries on and may activate at
        // once.
        m_loadFinished = true;
    }
    if (!m_ready.Has())
    {
        RunUpdate();
        return;
    }
    // The test runs on every call that gets here, even before the minimum time is up, because it
    // stands first in the condition.
    if (m_ready.Run() && SecondsSinceStart() >= m_minimumSeconds)
    {
        const uint64_t start = crTime_GetTicks();
        m_activation.Run();
        ++m_activations;
        crLog_ToChannelFile("fileio", "#### Blocking time in activation is %fs ####\n",
                            double(meLoadScreen_SecondsSince(start)));
        return;
    }
    RunUpdate();
}
