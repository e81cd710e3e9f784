// Network errors: priority order, what listeners are told and when errors resolve themselves.

#include "Network/NG_ErrorManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records every call as "<what> <id>"; a script of reactions claims or resolves on cue.
class RecordingListener : public ngErrorListener
{
public:
    // The manager is kept only to be handed to m_onGained; the listener does not add or remove
    // itself.
    explicit RecordingListener(ngErrorManager& manager) : m_manager(manager) {}

    void OnErrorRaised(ngError& error) override { Note("raised", error); }
    void OnErrorGainedPriority(ngError& error) override { Note("gained", error); }
    void OnErrorLostPriority(ngError& error) override { Note("lost", error); }
    void OnErrorResolved(ngError& error) override
    {
        // Adds the resolution to the text, so "resolved 25/2" is error 25 resolved with 2.
        m_calls.push_back("resolved " + std::to_string(error.GetId()) + "/" + std::to_string(error.GetResolution()));
    }

    std::vector<std::string> Take()
    {
        // Swapping hands over the calls and leaves the list empty, so each Take returns only what
        // happened since the last one.
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }

    bool m_claimOnRaise = false;
    std::function<void(ngErrorManager&, ngError&)> m_onGained;

private:
    void Note(const char* what, ngError& error)
    {
        // Recorded before reacting, so calls caused by the reaction come after this one in the
        // list.
        m_calls.push_back(std::string(what) + " " + std::to_string(error.GetId()));
        if (m_claimOnRaise && std::string(what) == "raised")
            error.Claim();
        if (m_onGained && std::string(what) == "gained")
            m_onGained(m_manager, error);
    }

    ngErrorManager& m_manager;
    std::vector<std::string> m_calls;
};

using Calls = std::vector<std::string>;
}  // namespace

TEST(ngErrorManager, ListenerCallsFollowPriorityAndClaims)
{
    // A smaller priority number is more urgent: 39 has 8 and 25 has 33. So 39 pushes 25 out of
    // first place, while 25 posted behind 39 is raised but never gains priority. An error nobody
    // claims is resolved with 2 before the post returns.
    const struct
    {
        const char* what;
        ngErrorID shown;    // raised and claimed first (0: none)
        ngErrorID posted;
        bool claim;         // the listener claims the posted one
        Calls calls;        // what the listener is told about the posted one
        ngErrorID top;      // the first error afterwards (0: none)
    } cases[] = {
        {"more urgent takes first place", 25, 39, true, {"lost 25", "raised 39", "gained 39"}, 39},
        {"less urgent waits behind", 39, 25, true, {"raised 25"}, 39},
        {"less urgent, unclaimed, resolves at once", 39, 25, false, {"raised 25", "resolved 25/2"}, 39},
        {"first error, unclaimed", 0, 32, false, {"raised 32", "gained 32", "resolved 32/2"}, 0},
        {"first error, claimed", 0, 32, true, {"raised 32", "gained 32"}, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ngErrorManager manager;
        RecordingListener listener(manager);
        manager.AddListener(&listener);
        // The first error has to be claimed whatever the case says, or it would be gone before the
        // second is posted.
        listener.m_claimOnRaise = true;
        if (c.shown)
            manager.PostErrorId(c.shown);
        listener.Take();
        listener.m_claimOnRaise = c.claim;
        manager.PostErrorId(c.posted);
        EXPECT_EQ(listener.Take(), c.calls);
        EXPECT_EQ(manager.GetTopError() ? manager.GetTopError()->GetId() : 0, c.top);
        // With 3 for both arguments the first error is resolved as well, unlike the call with 1
        // and 2 in a later test, which keeps it.
        manager.ResolveAllErrors(3, 3);
        EXPECT_FALSE(manager.HasErrors());
        // The listener is declared after the manager and so destroyed before it; removing it first
        // leaves the manager no pointer to a dead object.
        manager.RemoveListener(&listener);
    }
}

TEST(ngErrorManager, WithoutListenersAnErrorIsGoneWithinTheCall)
{
    ngErrorManager manager;
    // Options do not keep an error alive. With no listener to claim it, it is resolved inside this
    // call.
    manager.PostError(34, ngErrorFlag_Dismiss | ngErrorFlag_Retry);
    EXPECT_FALSE(manager.HasErrors());
    EXPECT_EQ(manager.GetTopError(), nullptr);
}

TEST(ngErrorManager, ResolvingOneAllAndFromInsideAListener)
{
    ngErrorManager manager;
    RecordingListener listener(manager);
    listener.m_claimOnRaise = true;
    manager.AddListener(&listener);
    for (ngErrorID id : {20, 9, 36})
        manager.PostErrorId(id);
    ASSERT_EQ(manager.GetTopError()->GetId(), 36);  // rank 5 before 9 (6) and 20 (29)
    listener.Take();

    // The first keeps a claim; the others are resolved and removed.
    manager.ResolveAllErrors(1, 2);
    // The others are resolved in order of priority, 9 before 20, although 20 was posted first.
    EXPECT_EQ(listener.Take(), (Calls{"resolved 9/2", "resolved 20/2"}));
    ASSERT_TRUE(manager.HasErrors());
    EXPECT_EQ(manager.GetTopError()->GetId(), 36);
    EXPECT_EQ(manager.GetTopError()->GetResolution(), 1);

    // An error not in the manager is left alone.
    ngError stranger(5);
    manager.ResolveError(&stranger, 3);
    // Still 0, the value of an error that has not been resolved.
    EXPECT_EQ(stranger.GetResolution(), 0);

    // A listener that resolves and posts while being told: the outer call picks both up.
    listener.m_onGained = [](ngErrorManager& m, ngError& error) {
        if (error.GetId() == 1)
        {
            // Neither call notifies from in here. After the listener returns, the manager reports
            // 1 as resolved, gives 36 the first place back and only then raises 40, which is
            // claimed and waits behind 36.
            m.ResolveError(&error, 3);
            m.PostErrorId(40);
        }
    };
    manager.PostErrorId(1);
    EXPECT_EQ(listener.Take(),
              (Calls{"lost 36", "raised 1", "gained 1", "resolved 1/3", "gained 36", "raised 40"}));
    EXPECT_EQ(manager.GetTopError()->GetId(), 36);

    manager.ResolveError(manager.GetTopError(), 4);
    EXPECT_EQ(listener.Take(), (Calls{"resolved 36/4", "gained 40"}));
    manager.ResolveAllErrors(3, 3);
    manager.RemoveListener(&listener);
    EXPECT_FALSE(manager.HasErrors());
}

TEST(ngErrorManager, NamesPrioritiesAndOptions)
{
    // Ids and names are no guide to urgency: 38 and 41 share a name but have priorities 14 and 12,
    // so a name does not identify an error. An id outside the table, such as 42, has no name and
    // priority -1.
    const struct
    {
        ngErrorID id;
        const char* name;
        int32_t priority;
    } cases[] = {
        {0, nullptr, -1},
        {42, nullptr, -1},
        {1, "ngErrorID_Unknown", 0},
        {34, "ngErrorID_NetworkInterfaceDisconnected", 1},
        {39, "ngErrorID_Session_ConnectionToHostLost", 8},
        {38, "ngErrorID_Service_OperationError", 14},
        {41, "ngErrorID_Service_OperationError", 12},
        {25, "ngErrorID_Invitations_GetFailed", 33},
        {31, "ngErrorID_Account_UpdateFailed", 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        if (c.name)
        {
            EXPECT_STREQ(ngErrorID_GetName(c.id), c.name);
        }
        else
        {
            EXPECT_EQ(ngErrorID_GetName(c.id), nullptr);
        }
        if (c.id != 0)  // 0 is a fault of the table itself, reported at fatal level
        {
            EXPECT_EQ(ngErrorPriority_GetForError(c.id), c.priority);
        }
    }

    ngError error(4, "kicked by host");
    EXPECT_STREQ(error.GetText(), "kicked by host");
    error.AddOption(ngErrorOption_Dismiss);
    error.AddOption(ngErrorOption_Retry);
    // Adding an option twice has no effect: the count stays 2, and Retry keeps index 1, since
    // options stand in the order they were added.
    error.AddOption(ngErrorOption_Dismiss);
    EXPECT_EQ(error.GetOptionCount(), 2);
    EXPECT_EQ(error.GetOption(1), ngErrorOption_Retry);
    EXPECT_TRUE(error.HasOption(ngErrorOption_Retry));
    error.SetResolution(5);
    error.Claim();  // already resolved: stays
    EXPECT_EQ(error.GetResolution(), 5);
}
