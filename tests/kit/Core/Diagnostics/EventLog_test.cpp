// The event and trace logs: thresholds and labels, counted events, prefixes, long lines, devices,
// filters and the capture hooks.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KitTestSupport.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Diagnostics/LogToClientController.h"
#include "kit/Core/Diagnostics/PerfCounter.h"

namespace
{
using Ostrel::EventLog;

TEST(KitEventLog, ThresholdLabelsAndCounts)
{
    kitTest::LogCapture capture;
    EXPECT_EQ(EventLog::GetLevel(), 2);
    const struct
    {
        int32_t level;
        const char* line;  // null: nothing written at the default threshold
    } cases[] = {
        {1, nullptr},
        {2, "(Info) text 2"},
        {3, "(Warning) text 3"},
        {4, "(Error) text 4"},
        {5, "(Fatal) text 5"},
        {6, "text 6"},
        {7, "(Unknown) text 7"},
    };
    for (const auto& c : cases)
    {
        const size_t before = capture.Lines().size();
        EventLog::Log(c.level, "text %d", c.level);
        if (c.line == nullptr)
        {
            EXPECT_EQ(capture.Lines().size(), before) << c.level;
            continue;
        }
        ASSERT_EQ(capture.Lines().size(), before + 1) << c.level;
        EXPECT_EQ(capture.Lines().back(), c.line);
    }

    // Switched off, the log still counts warnings, errors and fatal events.
    EventLog::SetLevel(7);
    const Ostrel::Time now = Ostrel::Time::GetTime();
    const uint32_t warnings = EventLog::GetWarningCounter()->GetTotal(now);
    const uint32_t errors = EventLog::GetErrorCounter()->GetTotal(now);
    const uint32_t fatals = EventLog::GetFatalCounter()->GetTotal(now);
    const size_t written = capture.Lines().size();
    for (int32_t level = 1; level <= 6; ++level)
        EventLog::Log(level, "quiet");
    EXPECT_EQ(capture.Lines().size(), written);
    EXPECT_EQ(EventLog::GetWarningCounter()->GetTotal(now), warnings + 1);
    EXPECT_EQ(EventLog::GetErrorCounter()->GetTotal(now), errors + 1);
    EXPECT_EQ(EventLog::GetFatalCounter()->GetTotal(now), fatals + 1);
    EXPECT_EQ(Ostrel::PerfCounter::FindByName("Warning Event"), EventLog::GetWarningCounter());
    {
        Ostrel::EventLogLevelScope scope(1);
        EXPECT_EQ(EventLog::GetLevel(), 1);
    }
    EXPECT_EQ(EventLog::GetLevel(), 7);
}

TEST(KitEventLog, PrefixItems)
{
    kitTest::LogCapture capture;
    Ostrel::OutputFormat* format = capture.Format();
    const auto last = [&] { return capture.Lines().back(); };

    format->SetThreadId(true);
    EventLog::Log(6, "m");
    char expected[64];
    snprintf(expected, sizeof(expected), "(%x) m", Ostrel::Posix::CurrentThreadId());
    EXPECT_EQ(last(), expected);
    format->SetThreadId(false);

    format->SetSequence(true);
    for (int i = 1; i <= 3; ++i)
    {
        EventLog::Log(6, "m");
        EXPECT_EQ(last(), "(#:" + std::to_string(i) + ") m");
    }
    format->SetSequence(false);
    format->SetSequence(true);
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), "(#:1) m");
    format->SetSequence(false);

    format->SetLabel("Kit");
    format->SetProcess(true);
    EventLog::Log(2, "m");
    EXPECT_EQ(last(), "(Info|Kit|P:0) m");
    format->SetLabel(nullptr);
    format->SetProcess(false);

    format->SetConnectionId(true);
    format->SetPrincipalId(true);
    format->SetSValue(true);
    format->SetCoValue(true);
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), "(S:unknown|CID:unknown|PID:unknown|Co:unknown) m");
    Ostrel::SetConnectionIdProvider([]() -> uint32_t { return 12; });
    Ostrel::SetPrincipalIdProvider([]() -> uint32_t { return 0; });
    Ostrel::SetSValueProvider([]() -> uint32_t { return 0xab; });
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), "(S:ab|CID:12|PID:unknown|Co:unknown) m");
    Ostrel::SetConnectionIdProvider(nullptr);
    Ostrel::SetPrincipalIdProvider(nullptr);
    Ostrel::SetSValueProvider(nullptr);
    format->SetConnectionId(false);
    format->SetPrincipalId(false);
    format->SetSValue(false);
    format->SetCoValue(false);

    // The external time item needs a source; one answering 0 writes Ti:0.
    format->SetExternalTime(true);
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), "m");
    Ostrel::SetExternalTimeProvider([]() -> uint32_t { return 0; });
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), "(Ti:0) m");
    Ostrel::SetExternalTimeProvider(nullptr);
    format->SetExternalTime(false);

    format->SetDate(true);
    EventLog::Log(6, "m");
    EXPECT_EQ(last().rfind("(Da:", 0), 0u);
    EXPECT_EQ(last().size(), std::string("(Da:2026-12-16 05:19:30) m").size());
    format->SetDate(false);

    format->Indent(40);
    EventLog::Log(6, "m");
    EXPECT_EQ(last(), std::string(25, ' ') + "m");
    format->Unindent(100);
    EXPECT_EQ(format->GetIndentation(), 0u);
    format->Indent(2);
    EventLog::Log(3, "m");
    EXPECT_EQ(last(), "(Warning)   m");
}

TEST(KitEventLog, LongLinesAreWholeUpToTheLargestBufferThenCut)
{
    kitTest::LogCapture capture;
    const std::string ten(10000, 'a');
    EventLog::Log(6, "%s", ten.c_str());
    EXPECT_EQ(capture.Lines().back(), ten);
    EventLog::Log(2, "%s", ten.c_str());
    EXPECT_EQ(capture.Lines().back(), "(Info) " + ten);

    const std::string huge(200000, 'b');
    EventLog::Log(6, "%s", huge.c_str());
    EXPECT_EQ(capture.Lines().back().size(), size_t(Ostrel::LogLineMaxSize - 1));
    EventLog::Log(6, "%s", huge.substr(0, Ostrel::LogLineMaxSize - 1).c_str());
    EXPECT_EQ(capture.Lines().back().size(), size_t(Ostrel::LogLineMaxSize - 1));
}

TEST(KitEventLog, EchoToTheTraceLog)
{
    kitTest::LogCapture events;
    kitTest::LogCapture traces(Ostrel::TraceLog::GetInstance());
    EventLog::SetEchoToTrace(true);
    EventLog::Log(3, "both");
    EventLog::SetEchoToTrace(false);
    EventLog::Log(3, "events only");
    ASSERT_EQ(events.Lines().size(), 2u);
    ASSERT_EQ(traces.Lines().size(), 1u);
    EXPECT_EQ(traces.Lines()[0], "both");
    EXPECT_EQ(Ostrel::TraceLog::GetFlags(), 1u);
    EXPECT_TRUE(Ostrel::TraceLog::IsTraced(1));
    EXPECT_FALSE(Ostrel::TraceLog::IsTraced(3));
    {
        Ostrel::TraceIndentScope indent(3);
        Ostrel::TraceLog::GetInstance()->Print("x%d", 1);
    }
    Ostrel::TraceLog::GetInstance()->Print("y");
    EXPECT_EQ(traces.Lines()[1], "   x1");
    EXPECT_EQ(traces.Lines()[2], "y");
}

class KitSwitchFilter : public Ostrel::LogFilter
{
public:
    explicit KitSwitchFilter(bool* on) : m_on(on) {}
    bool IsEnabled() override { return *m_on; }

private:
    bool* m_on;
};

TEST(KitEventLog, FilterDeviceAndFormatGateTheLine)
{
    kitTest::LogCapture capture;
    bool on = false;
    EventLog::GetInstance()->SetFilter(new KitSwitchFilter(&on));
    EventLog::Log(2, "dropped");
    on = true;
    EventLog::Log(2, "kept");
    EventLog::GetInstance()->SetFilter(nullptr);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Info) kept");

    Ostrel::OutputFormat* format = EventLog::GetInstance()->ExchangeOutputFormat(nullptr);
    EventLog::Log(2, "no format");
    EventLog::GetInstance()->ExchangeOutputFormat(format);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(KitEventLog, ConsoleDeviceWritesLines)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    Ostrel::LogDeviceConsole device(file);
    device.Output(Ostrel::String("one"));
    device.Output(Ostrel::String("two"));
    rewind(file);
    char text[32] = {};
    EXPECT_EQ(fread(text, 1, sizeof(text) - 1, file), 8u);
    EXPECT_STREQ(text, "one\ntwo\n");
    fclose(file);
}

class KitCaptureDevice : public Ostrel::LogToClientController::LogDeviceInterface
{
public:
    void Output(const Ostrel::String&) override {}
    void StartCapture() override { ++starts; }
    void SendCapture(uint32_t origin) override { sent.push_back(origin); }
    bool HasCapture() override { return hasCapture; }
    int starts = 0;
    bool hasCapture = false;
    std::vector<uint32_t> sent;
};

TEST(KitLogToClientController, HooksReachTheRegisteredDevice)
{
    Ostrel::LogToClientController::OnCallStart();  // nothing registered: nothing happens
    Ostrel::LogToClientController::OnCallEnd(1);
    KitCaptureDevice first;
    {
        KitCaptureDevice second;
        EXPECT_EQ(Ostrel::LogToClientController::GetCaptureDevice(), &second);
        Ostrel::LogToClientController::OnCallStart();
        Ostrel::LogToClientController::OnCallEnd(5);
        second.hasCapture = true;
        Ostrel::LogToClientController::OnCallEnd(6);
        EXPECT_EQ(second.starts, 1);
        EXPECT_EQ(second.sent, std::vector<uint32_t>{6});
    }
    EXPECT_EQ(Ostrel::LogToClientController::GetCaptureDevice(), nullptr);
    EXPECT_EQ(first.starts, 0);
}
}  // namespace
