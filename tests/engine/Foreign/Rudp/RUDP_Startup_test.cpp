#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RUDP_Startup.h"
#include "TW_TestSupport.h"

namespace
{
std::vector<rudpInterface> g_interfaces;
bool g_scanFails = false;

int FakeScan(rudpInterface* out, int capacity)
{
    if (g_scanFails)
        return -1;
    int n = 0;
    for (const rudpInterface& record : g_interfaces)
    {
        if (n >= capacity)
            break;
        out[n++] = record;
    }
    return n;
}

rudpInterface Interface(const char* name, int connectivity, int internet = RUDP_INTERNET_UNKNOWN)
{
    rudpInterface record = {};
    std::snprintf(record.adapterName, sizeof(record.adapterName), "%s", name);
    std::snprintf(record.serviceName, sizeof(record.serviceName), "net-%s", name);
    record.connectivityType = connectivity;
    record.internetState = internet;
    return record;
}

class RudpStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_interfaces.clear();
        g_scanFails = false;
        rudp_set_interface_scan(FakeScan);
    }
    void TearDown() override
    {
        while (rudp_initialize_count() > 0)
            rudp_deinitialize();
        rudp_set_interface_scan(nullptr);
    }
};
} // namespace

TEST_F(RudpStartup, StartUpIsCountedAndTheLastShutDownEndsIt)
{
    EXPECT_EQ(0, rudp_initialize_count());
    g_interfaces = {Interface("eth0", RUDP_CONNECTIVITY_UNMANAGED)};
    ASSERT_EQ(0, rudp_initialize());
    EXPECT_EQ(1, rudp_interface_count());

    // A second start-up only counts: it does not read the interfaces again.
    g_interfaces.push_back(Interface("eth1", RUDP_CONNECTIVITY_MANAGED));
    ASSERT_EQ(0, rudp_initialize());
    EXPECT_EQ(2, rudp_initialize_count());
    EXPECT_EQ(1, rudp_interface_count());

    rudp_deinitialize();
    EXPECT_EQ(1, rudp_initialize_count());
    EXPECT_EQ(0, rudp_network_available()) << "still running until the first start-up is matched";
    rudp_deinitialize();
    EXPECT_EQ(0, rudp_initialize_count());
    EXPECT_EQ(0, rudp_interface_count());

    rudp_deinitialize();
    EXPECT_EQ(0, rudp_initialize_count()) << "an unmatched shut-down does not go below zero";
}

TEST_F(RudpStartup, OnlyManagedOrUnmanagedInterfacesMakeTheNetworkAvailable)
{
    struct Case
    {
        std::vector<rudpInterface> interfaces;
        int expected;
    };
    const Case cases[] = {
        {{}, -1},
        {{Interface("wlan0", RUDP_CONNECTIVITY_ADHOC, RUDP_INTERNET_AVAILABLE)}, -1},
        {{Interface("eth0", RUDP_CONNECTIVITY_UNKNOWN, RUDP_INTERNET_AVAILABLE)}, -1},
        {{Interface("eth0", RUDP_CONNECTIVITY_MANAGED, RUDP_INTERNET_NONE)}, 0},
        {{Interface("eth0", RUDP_CONNECTIVITY_UNMANAGED, RUDP_INTERNET_UNKNOWN)}, 0},
        {{Interface("a", RUDP_CONNECTIVITY_ADHOC), Interface("b", RUDP_CONNECTIVITY_UNMANAGED)}, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        g_interfaces = cases[i].interfaces;
        ASSERT_EQ(0, rudp_initialize());
        EXPECT_EQ(cases[i].expected, rudp_network_available()) << "case " << i;
        rudp_deinitialize();
    }
}

TEST_F(RudpStartup, InterfacesAreReadAgainOnlyAfterTheChangeSignal)
{
    g_interfaces = {Interface("eth0", RUDP_CONNECTIVITY_MANAGED), Interface("eth1", RUDP_CONNECTIVITY_UNMANAGED),
                    Interface("wlan0", RUDP_CONNECTIVITY_ADHOC)};
    ASSERT_EQ(0, rudp_initialize());
    EXPECT_EQ(3, rudp_interface_count());
    EXPECT_EQ(2, rudp_interface_connected_count());

    // eth0 goes away; the last entry moves into its place and is examined too.
    g_interfaces = {Interface("eth1", RUDP_CONNECTIVITY_UNMANAGED), Interface("wlan0", RUDP_CONNECTIVITY_ADHOC)};
    EXPECT_EQ(0, rudp_network_available());
    EXPECT_EQ(3, rudp_interface_count()) << "no change signalled yet";
    rudp_signal_interface_change();
    EXPECT_EQ(0, rudp_network_available());
    EXPECT_EQ(2, rudp_interface_count());
    EXPECT_EQ(1, rudp_interface_connected_count());

    // The last connected interface is unplugged, then one changes to managed.
    g_interfaces = {Interface("wlan0", RUDP_CONNECTIVITY_ADHOC)};
    rudp_signal_interface_change();
    EXPECT_EQ(-1, rudp_network_available());
    g_interfaces = {Interface("wlan0", RUDP_CONNECTIVITY_MANAGED)};
    rudp_signal_interface_change();
    EXPECT_EQ(0, rudp_network_available());
    EXPECT_EQ(1, rudp_interface_count());

    // A scan that fails keeps what was known.
    g_scanFails = true;
    rudp_signal_interface_change();
    EXPECT_EQ(0, rudp_network_available());
}

TEST_F(RudpStartup, TheTableNeverGrowsBeyondItsCapacity)
{
    twLogCapture log;
    for (int i = 0; i < RUDP_MAX_INTERFACES + 8; ++i)
        g_interfaces.push_back(Interface(("if" + std::to_string(i)).c_str(), RUDP_CONNECTIVITY_UNMANAGED));
    ASSERT_EQ(0, rudp_initialize());
    EXPECT_EQ(RUDP_MAX_INTERFACES, rudp_interface_count());
    EXPECT_EQ(RUDP_MAX_INTERFACES, rudp_interface_connected_count());
    EXPECT_NE(std::string::npos, log.Text().find("Interface table full"));
}

TEST_F(RudpStartup, TracesRecordsWithTheTraceOptions)
{
    twScopedEnvironment environment({"tarnwing", "-nlaTrace", "-nlaTraceAll"});
    twLogCapture log;
    g_interfaces = {Interface("eth0", RUDP_CONNECTIVITY_MANAGED, RUDP_INTERNET_AVAILABLE)};
    ASSERT_EQ(0, rudp_initialize());
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Added interface eth0\nService name: net-eth0\nConnectivity type: managed\n"
                                           "Internet state: internet available\n"));
    EXPECT_NE(std::string::npos, text.find("1 known interfaces, 1 considered connected - dumping info."));
    EXPECT_NE(std::string::npos, text.find("Existing interface eth0"));
}

TEST(RudpStartupSystem, TheSystemWatchStartsAndAnswers)
{
    rudp_set_interface_scan(nullptr);
    ASSERT_EQ(0, rudp_initialize());
    const int available = rudp_network_available();
    EXPECT_TRUE(available == 0 || available == -1);
    EXPECT_LE(rudp_interface_connected_count(), rudp_interface_count());
    rudp_deinitialize();
    EXPECT_EQ(0, rudp_initialize_count());
}
