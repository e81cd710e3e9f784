// The service environments: the completeness rule, the warning that names the environment (and no
// credential), and incomplete records stored all the same.

#include <gtest/gtest.h>

#include <string>

#include "../Core/KitTestSupport.h"
#include "kit/Services/SandboxConnectionInfo.h"

namespace
{
using Ostrel::ConnectionInfo;
using Ostrel::SandboxConnectionInfo;

// The tests build connection records and sets of environments, then judge them by the stored
// values and by the warnings in a captured log. Warned finds this prefix in the log and returns
// the environment names behind it. The capture keeps its lines for the whole test, so each
// expected list repeats the earlier names and adds the new ones.
const char* const kWarning = "SandboxConnectionInfo: Invalid credentials for ";

// The environments named by the warnings the log received, in order.
std::vector<std::string> Warned(const kitTest::LogCapture& log)
{
    std::vector<std::string> names;
    for (const std::string& line : log.Lines())
    {
        const size_t at = line.find(kWarning);
        if (at == std::string::npos)
            continue;
        const size_t start = at + std::string(kWarning).size();
        const size_t end = line.find(" environment(s).", start);
        // The name is what stands between the prefix and " environment(s).". A line without that
        // ending yields "<cut>", so a malformed warning fails the comparison instead of being
        // skipped.
        names.push_back(end == std::string::npos ? "<cut>" : line.substr(start, end - start));
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    return names;
}

TEST(SandboxConnectionInfoTest, CompletenessRule)
{
    struct Case
    {
        const char* host;
        uint16_t port;
        const char* first;
        const char* second;
        bool complete;
    };
    // Host, port and first credential are required. The second may be empty, as the second row
    // shows.
    const Case cases[] = {
        {"services.local", 60000, "secret-a", "secret-b", true},
        {"services.local", 60000, "secret-a", "", true},
        {"", 60000, "secret-a", "secret-b", false},
        {"services.local", 0, "secret-a", "secret-b", false},
        {"services.local", 60000, "", "secret-b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionInfo(c.host, c.port, c.first, c.second).IsComplete(), c.complete)
            << c.host << ":" << c.port << " " << c.first;
    EXPECT_FALSE(ConnectionInfo().IsComplete());
}

TEST(SandboxConnectionInfoTest, WarningsNameTheEnvironmentAndRecordsAreKept)
{
    kitTest::LogCapture log;
    // The level has to let warnings through, or the lists below would stay empty.
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Warning);
    const ConnectionInfo good("services.local", 60000, "secret-a", "");
    const ConnectionInfo noPort("services.local", 0, "secret-a", "secret-b");
    const ConnectionInfo noHost("", 60000, "secret-a", "secret-b");

    // One record fills all the environments, so its missing host gives one warning for "all", and
    // the record is still stored.
    SandboxConnectionInfo all = SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("", 60000, "secret-a", "x");
    EXPECT_EQ(Warned(log), std::vector<std::string>({"all"}));
    EXPECT_TRUE(all.GetProduction().GetHost().IsEmpty());
    EXPECT_EQ(all.GetDevelopment().GetPort(), 60000);

    // The arguments are development, certification and production. Only the first and last are
    // incomplete, so two names are added, in that order.
    SandboxConnectionInfo each = SandboxConnectionInfo::SandboxConnectionInfo_Each(noPort, good, noHost);
    EXPECT_EQ(Warned(log), std::vector<std::string>({"all", "development", "production"}));
    EXPECT_EQ(each.GetDevelopment().GetPort(), 0);
    EXPECT_EQ(each.GetDevelopment().GetFirstCredential(), "secret-a");
    EXPECT_EQ(each.GetCertification().GetHost(), "services.local");
    EXPECT_TRUE(each.GetProduction().GetHost().IsEmpty());

    each.SetCertification(noPort);
    each.SetProduction(good);
    each.SetDevelopment(good);
    // The pair is checked one by one: the complete certification record is silent and the
    // production record without a host is named. Its empty host still replaces the good one set
    // just before.
    each.SetCertificationAndProduction(good, noHost);
    EXPECT_EQ(Warned(log), std::vector<std::string>({"all", "development", "production", "certification", "production"}));
    EXPECT_EQ(each.GetCertification().GetPort(), 60000);
    EXPECT_TRUE(each.GetProduction().GetHost().IsEmpty());

    SandboxConnectionInfo::SandboxConnectionInfo_All(good);
    // A complete record adds no warning, so the count stays at five.
    EXPECT_EQ(Warned(log).size(), 5u);

    // Above the warning level nothing is written.
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Error);
    SandboxConnectionInfo::CheckCredentials(noHost, "all");
    EXPECT_EQ(Warned(log).size(), 5u);
}
}  // namespace
