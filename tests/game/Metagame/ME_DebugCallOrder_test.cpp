// The order of the debug overlay's calls from the game in a real development run of the demo on
// the null device ("-traceDebugCalls" logs each call with the entity manager's entity count then):
// the load makes the messages, the input, the page manager and its pages in that order and the
// teardown deletes them in reverse; each simulated frame updates the pages' simulation first and
// the messages and pages last; each render draws the messages, then the pages; a restart clears
// the messages, then tells the pages once the fresh mission's entities are back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../AI/AI_GameRunTestSupport.h"

namespace
{
struct Call
{
    std::string name;
    std::string entities; // the count, or "none"
    double clock;         // the entity manager's program clock; -1 without one
};

// The calls the run logged, in order.
std::vector<Call> LoggedCalls(const std::string& log)
{
    std::vector<Call> calls;
    const std::string key = "dsDebugCall - ";
    const std::string open = " (entities ";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        const std::string text = line.substr(at + key.size());
        const size_t fields = text.find(open);
        if (fields == std::string::npos || text.back() != ')')
        {
            ADD_FAILURE() << "unreadable call line: " << line;
            continue;
        }
        Call call{text.substr(0, fields), text.substr(fields + open.size()), -1.0};
        call.entities.pop_back();
        if (const size_t clock = call.entities.find(", clock "); clock != std::string::npos)
        {
            call.clock = std::stod(call.entities.substr(clock + 8));
            call.entities.resize(clock);
        }
        calls.push_back(call);
    }
    return calls;
}

// The names of the calls in [from, to) that are among the names given.
std::vector<std::string> Only(const std::vector<Call>& calls, size_t from, size_t to,
                              const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (size_t i = from; i < to && i < calls.size(); ++i)
        if (std::find(names.begin(), names.end(), calls[i].name) != names.end())
            kept.push_back(calls[i].name);
    return kept;
}

size_t IndexOf(const std::vector<Call>& calls, const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name)
            return i;
    return calls.size();
}

// The demo in a development run ("-serve <host> -forcecd") of 40 frames, restarted at the 20th.
const twGameRun& TracedRun()
{
    static const twGameRun run = [] {
        const twScopedTempDir directory;
        const std::string build = twBinaryDir();
        return twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(240) + build +
                                "/tarnwing -trace -serve 127.0.0.1 -forcecd -traceDebugCalls -bootlevel demo_dogfight "
                                "-disablesound -renderAllFrames -frames 40 -restartAtFrame 20 -dataroot " +
                                build + "/data",
                            "debug_calls.txt");
    }();
    return run;
}

class DebugCallOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twRunEndedAsAsked(TracedRun(), 0, 40));
        m_calls = LoggedCalls(TracedRun().log);
        ASSERT_FALSE(m_calls.empty()) << "no call was logged";
        m_clear = IndexOf(m_calls, "dsDebugMessage::Clear");
        ASSERT_LT(m_clear, m_calls.size()) << "the restart cleared no messages";
    }

    std::vector<Call> m_calls;
    size_t m_clear = 0;
};
} // namespace

TEST_F(DebugCallOrder, TheLoadMakesTheOverlayAfterTheMessagesAndTheTeardownDeletesItInReverse)
{
    const std::vector<std::string> made = {"dsDebugMessage::dsDebugMessage", "twDebugInput::twDebugInput",
                                           "twDebugPageManager::twDebugPageManager", "twDebugPageManager::AddPage"};
    const std::vector<std::string> makers = Only(m_calls, 0, m_calls.size(), made);
    // Made once, in that order, every page added after the manager.
    ASSERT_GE(makers.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(makers[i], made[i]) << i;
    const size_t pages = size_t(std::count(makers.begin(), makers.end(), "twDebugPageManager::AddPage"));
    EXPECT_EQ(makers.size(), made.size() - 1 + pages);
    EXPECT_GT(pages, 20u);
    // Nothing of the game's frames comes before the last page.
    const size_t lastPage = m_calls.size() - 1 -
                            size_t(std::find_if(m_calls.rbegin(), m_calls.rend(), [](const Call& call) {
                                       return call.name == "twDebugPageManager::AddPage";
                                   }) - m_calls.rbegin());
    EXPECT_LT(lastPage, IndexOf(m_calls, "twDebugPageManager::UpdateSimulation"));
    EXPECT_LT(lastPage, IndexOf(m_calls, "dsDebugMessage::Render"));

    // The teardown: the manager with each of its pages, the input, the messages; nothing after.
    const size_t manager = IndexOf(m_calls, "twDebugPageManager::~twDebugPageManager");
    ASSERT_LT(manager, m_calls.size()) << "the page manager was not deleted";
    std::vector<std::string> expected(1, "twDebugPageManager::~twDebugPageManager");
    expected.insert(expected.end(), pages, "twDebugPage::~twDebugPage");
    expected.push_back("twDebugInput::~twDebugInput");
    expected.push_back("dsDebugMessage::~dsDebugMessage");
    std::vector<std::string> teardown;
    for (size_t i = manager; i < m_calls.size(); ++i)
        teardown.push_back(m_calls[i].name);
    EXPECT_EQ(teardown, expected);
}

TEST_F(DebugCallOrder, EachFrameUpdatesThePagesSimulationFirstAndTheMessagesAndPagesLast)
{
    // The frames of the load, then those of the restarted mission.
    const size_t restarted = IndexOf(m_calls, "twDebugPageManager::OnMissionRestart", m_clear);
    const size_t end = IndexOf(m_calls, "twDebugPageManager::~twDebugPageManager");
    const std::vector<std::string> step = {"twDebugPageManager::UpdateSimulation", "dsDebugMessage::Update",
                                           "twDebugPageManager::Update"};
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, m_clear}, {restarted, end}})
    {
        SCOPED_TRACE(from);
        const std::vector<std::string> calls = Only(m_calls, from, to, step);
        ASSERT_GE(calls.size(), 5 * step.size());
        ASSERT_EQ(calls.size() % step.size(), 0u);
        for (size_t i = 0; i < calls.size(); ++i)
            ASSERT_EQ(calls[i], step[i % step.size()]) << i;
    }
    // The entities move between the two: a frame's simulation update sees the clock the last
    // frame left, its last update the clock this frame's entity update advanced.
    for (size_t i = IndexOf(m_calls, step[0]); i < m_clear; i = IndexOf(m_calls, step[0], i + 1))
    {
        const size_t last = IndexOf(m_calls, step[2], i);
        ASSERT_LT(last, m_calls.size());
        EXPECT_GT(m_calls[last].clock, m_calls[i].clock) << i;
    }
    // The 40 frames, each simulated once (the restart's own frame included).
    const std::vector<std::string> all = Only(m_calls, 0, end, {step[0]});
    EXPECT_GE(all.size(), 39u);
    EXPECT_LE(all.size(), 41u);
}

TEST_F(DebugCallOrder, EachRenderDrawsTheMessagesThenThePages)
{
    const size_t end = IndexOf(m_calls, "twDebugPageManager::~twDebugPageManager");
    const std::vector<std::string> render = {"dsDebugMessage::Render", "twDebugPageManager::Render"};
    const std::vector<std::string> calls = Only(m_calls, 0, end, render);
    ASSERT_GE(calls.size(), 2u * 30u);
    ASSERT_EQ(calls.size() % 2, 0u);
    for (size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ(calls[i], render[i % 2]) << i;
}

TEST_F(DebugCallOrder, ARestartClearsTheMessagesThenTellsThePagesWithTheFreshMissionsEntities)
{
    const std::string& log = TracedRun().log;
    const size_t about = log.find("About to Restart Mission");
    const size_t complete = log.find("Restart Mission Complete");
    ASSERT_NE(about, std::string::npos);
    ASSERT_NE(complete, std::string::npos);
    const size_t cleared = log.find("dsDebugCall - dsDebugMessage::Clear");
    const size_t told = log.find("dsDebugCall - twDebugPageManager::OnMissionRestart");
    EXPECT_LT(about, cleared);
    EXPECT_LT(cleared, told);
    EXPECT_LT(told, complete);
    // Once each, nothing of the overlay between them.
    const size_t restarted = IndexOf(m_calls, "twDebugPageManager::OnMissionRestart");
    ASSERT_EQ(restarted, m_clear + 1);
    EXPECT_EQ(IndexOf(m_calls, "dsDebugMessage::Clear", m_clear + 1), m_calls.size());
    EXPECT_EQ(IndexOf(m_calls, "twDebugPageManager::OnMissionRestart", restarted + 1), m_calls.size());
    // The messages are cleared while the played mission's entity manager stands; the pages hear
    // of the restart from the fresh one (never updated), with as many entities as the first frame.
    EXPECT_GT(m_calls[m_clear].clock, 0.5);
    EXPECT_EQ(m_calls[restarted].clock, 0.0);
    const size_t first = IndexOf(m_calls, "twDebugPageManager::UpdateSimulation");
    ASSERT_LT(first, m_calls.size());
    EXPECT_NE(m_calls[restarted].entities, "none");
    EXPECT_EQ(m_calls[restarted].entities, m_calls[first].entities);
}
