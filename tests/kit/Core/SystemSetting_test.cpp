// Kit settings and text settings, pseudo-global variables with their per-instance copies, and the
// named statistics that exist from the start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/PseudoGlobalVariable.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace
{
using Ostrel::SystemSetting;

TEST(KitSystemSetting, TheKitsKeysInOrderWithTheirDefaults)
{
    Ostrel::StringList keys;
    SystemSetting::GetKeys(keys);
    const std::vector<std::pair<std::string, int32_t>> expected = {{"ConnectionEncoding", 1},
                                                                   {"CallContextRegisterCheckExpiredCalls", 100},
                                                                   {"UseDistinctPortForStreamManager", 0},
                                                                   {"EnableBandwidthCounters", 1}};
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_STREQ(keys[i].CStr(), expected[i].first.c_str());
        SystemSetting* setting = SystemSetting::Find(expected[i].first.c_str());
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->GetValue(), expected[i].second);
    }
    EXPECT_EQ(SystemSetting::Find("connectionencoding"), nullptr);
    EXPECT_EQ(SystemSetting::Find("ConnectionEncodin"), nullptr);
    EXPECT_EQ(SystemSetting::Find(""), nullptr);
}

TEST(KitSystemSetting, SettingValuesAndImmutableSettings)
{
    SystemSetting setting("TestSetting", 7);
    EXPECT_EQ(SystemSetting::Find("TestSetting"), &setting);
    EXPECT_TRUE(setting.SetValue(-3));
    EXPECT_EQ(setting.GetValue(), -3);

    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(3);
    setting.SetImmutable(true);
    EXPECT_FALSE(setting.SetValue(9));
    EXPECT_EQ(setting.GetValue(), -3);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Warning) Attempt to setting the value of an immutable SystemSetting TestSetting");

    EXPECT_TRUE(SystemSetting::SetConnectionEncoding(0));
    EXPECT_EQ(Ostrel::KitSettings::ConnectionEncoding.GetValue(), 0);
    EXPECT_TRUE(SystemSetting::SetConnectionEncoding(1));
}

TEST(KitSystemSetting, ASettingLeavesTheListWhenItIsDestroyed)
{
    {
        SystemSetting temporary("Temporary", 1);
        EXPECT_NE(SystemSetting::Find("Temporary"), nullptr);
    }
    EXPECT_EQ(SystemSetting::Find("Temporary"), nullptr);
    Ostrel::StringList keys;
    SystemSetting::GetKeys(keys);
    EXPECT_EQ(keys.size(), 4u);
}

TEST(KitPseudoGlobalVariable, CopiesPerInstanceStartAtTheDefault)
{
    EXPECT_EQ(Ostrel::GetDefaultPort(), 9103);
    Ostrel::SetDefaultPort(30960);
    EXPECT_EQ(Ostrel::GetDefaultPort(), 30960);

    Ostrel::PseudoGlobalVariable<uint32_t> variable(5000);
    variable.Set(42);
    const uint32_t count = Ostrel::PseudoGlobalVariableList::GetCount();
    EXPECT_EQ(Ostrel::PseudoGlobalVariableList::IndexOf(&variable), count - 1);
    EXPECT_EQ(Ostrel::PseudoGlobalVariableList::GetAt(count - 1), &variable);

    Ostrel::PseudoGlobalVariableList::SetNumberOfInstances(3);
    EXPECT_EQ(Ostrel::PseudoGlobalVariableList::GetNumberOfInstances(), 3u);
    EXPECT_EQ(variable.GetCopyCount(), 3u);
    EXPECT_EQ(variable.GetFor(0), 42u);  // instance 0 keeps its value
    EXPECT_EQ(variable.GetFor(1), 5000u);
    EXPECT_EQ(variable.GetFor(2), 5000u);
    variable.SetFor(2, 7);
    Ostrel::PseudoGlobalVariableList::ResetInstance(2);
    EXPECT_EQ(variable.GetFor(2), 5000u);
    {
        // A variable made while there are several instances has its copies at once.
        Ostrel::PseudoGlobalVariable<uint16_t> later(1);
        EXPECT_EQ(later.GetCopyCount(), 3u);
    }
    Ostrel::PseudoGlobalVariableList::ResetToOneInstance();
    EXPECT_EQ(variable.GetCopyCount(), 0u);
    EXPECT_EQ(variable.Get(), 42u);

    Ostrel::PseudoGlobalVariableList::Remove(&variable);
    EXPECT_EQ(Ostrel::PseudoGlobalVariableList::IndexOf(&variable), 0xFFFFu);
    EXPECT_EQ(Ostrel::PseudoGlobalVariableList::GetCount(), count - 1);
    Ostrel::SetDefaultPort(9103);
}

TEST(KitStatistics, TheElevenNamedStatisticsExistFromTheStart)
{
    for (const char* name : {"Warning Event", "Error Event", "Fatal Event", "Non Blocking Requests", "Blocking Requests",
                             "Slow Requests - Total", "Slow Requests - Execution"})
    {
        Ostrel::PerfCounter* counter = Ostrel::PerfCounter::FindByName(name);
        ASSERT_NE(counter, nullptr) << name;
        EXPECT_TRUE(counter->GetUserFlag()) << name;
    }
    const struct
    {
        const char* name;
        bool started;
    } marks[] = {{"Packet Quantity", true},
                 {"Nb of Protocol Msg in progress", true},
                 {"PRUDP Sliding Window", false},
                 {"PRUDP Dispatch Queue", true}};
    for (const auto& m : marks)
    {
        const Ostrel::WaterMark* found = nullptr;
        for (uint32_t id : Ostrel::WaterMark::GetIds())
        {
            const Ostrel::WaterMark* mark = Ostrel::WaterMark::FindById(id);
            if (mark != nullptr && std::string(mark->GetName()) == m.name)
                found = mark;
        }
        ASSERT_NE(found, nullptr) << m.name;
        EXPECT_EQ(found->IsStarted(), m.started) << m.name;
        EXPECT_EQ(found->GetPeriod(), 60000u) << m.name;
    }
    EXPECT_EQ(Ostrel::KitStatistics::SlidingWindowPackets()->GetName(), std::string("PRUDP Sliding Window"));
    EXPECT_EQ(Ostrel::KitStatistics::WarningEvents(), Ostrel::PerfCounter::FindByName("Warning Event"));
}

TEST(KitSystemTextSetting, BoundsFindAndTheValueKeptOnARefusal)
{
    Ostrel::SystemTextSetting setting("TestTextSetting", "start", 2, 8);
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("TestTextSetting"), &setting);
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("testtextsetting"), nullptr);
    uint8_t value[Ostrel::SystemTextSetting::MaxLength];
    struct Case
    {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"ab", true}, {"12345678", true}, {"a", false}, {"123456789", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        ASSERT_TRUE(setting.SetValue("start"));
        EXPECT_EQ(setting.SetValue(c.text), c.accepted);
        const uint32_t length = setting.GetValue(value);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(value), length), c.accepted ? c.text : "start");
    }
    {
        // Bounds above the storage are clamped to it.
        Ostrel::SystemTextSetting wide("TestWideTextSetting", "x", 1, 1000);
        EXPECT_EQ(wide.GetMaximumLength(), Ostrel::SystemTextSetting::MaxLength);
        EXPECT_FALSE(wide.SetValue(std::string(Ostrel::SystemTextSetting::MaxLength + 1, 'w').c_str()));
        EXPECT_TRUE(wide.SetValue(std::string(Ostrel::SystemTextSetting::MaxLength, 'w').c_str()));
    }
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("TestWideTextSetting"), nullptr) << "a setting that ends leaves the list";
    EXPECT_EQ(Ostrel::SystemTextSetting::Find("TestTextSetting"), &setting);
}
}  // namespace
