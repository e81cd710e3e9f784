// The probe results of a quick match (grouping by principal, the best URL by measured ping
// time), ping statistics, and the password and key store.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/Calls/PasswordKeyStore.h"
#include "kit/Calls/PingStatistics.h"
#include "kit/Calls/ProbeResult.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"

namespace
{
using Ostrel::ProbeResult;
using Ostrel::StationURL;

// Ping times and translations by URL text.
class MeasuredEngine : public Ostrel::NATTraversalEngine
{
public:
    uint32_t GetPingTime(const StationURL& url) const override
    {
        auto found = times.find(url.CStr());
        return found != times.end() ? found->second : NoPingTime;
    }
    bool GetTranslatedURL(const StationURL& url, StationURL* out) const override
    {
        auto found = translated.find(url.CStr());
        if (found == translated.end())
            return false;
        *out = StationURL(found->second.c_str());
        return true;
    }
    std::map<std::string, uint32_t> times;
    std::map<std::string, std::string> translated;
};

TEST(KitProbeResult, GroupsByPrincipalAndTakesTheLowestMeasuredTime)
{
    const ProbeResult fresh;
    EXPECT_EQ(fresh.principalId, 0u);
    EXPECT_TRUE(fresh.urls.empty());
    EXPECT_EQ(fresh.pingTime, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.gatheringId, 0u);

    ProbeResult::URLList urls;
    for (const char* text : {"prudp:/address=10.0.0.1;port=1;PID=7", "prudp:/address=10.0.0.2;port=2;PID=8",
                             "prudp:/address=10.0.0.3;port=3;PID=7", "prudp:/address=10.0.0.4;port=4;PID=9"})
        urls.push_back(StationURL(text));
    Ostrel::ProbeResultList results;
    Ostrel::GroupProbeResults(urls, results);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].principalId, 7u);
    EXPECT_EQ(results[0].urls.size(), 2u);
    EXPECT_EQ(results[1].principalId, 8u);
    EXPECT_EQ(results[2].principalId, 9u);

    MeasuredEngine engine;
    engine.times[urls[0].CStr()] = 80;
    engine.times[urls[2].CStr()] = 30;  // lower: wins, translated
    engine.translated[urls[2].CStr()] = "prudp:/address=192.0.2.3;port=3;PID=7";
    engine.times[urls[1].CStr()] = 0xFFFFFFFFu;  // no answer
    engine.times[urls[3].CStr()] = 45;           // not translated: the URL itself
    Ostrel::UpdateBestURLs(results, engine);
    EXPECT_EQ(results[0].pingTime, 30u);
    EXPECT_STREQ(results[0].bestURL.CStr(), "prudp:/address=192.0.2.3;port=3;PID=7");
    EXPECT_EQ(results[1].pingTime, 0xFFFFFFFFu);
    EXPECT_EQ(results[2].pingTime, 45u);
    EXPECT_STREQ(results[2].bestURL.CStr(), urls[3].CStr());
    // Only a lower time replaces.
    engine.times[urls[2].CStr()] = 30;
    engine.times[urls[0].CStr()] = 30;
    engine.translated.clear();
    results[0].UpdateBestURL(engine);
    EXPECT_STREQ(results[0].bestURL.CStr(), "prudp:/address=192.0.2.3;port=3;PID=7");
}

TEST(KitPingStatistics, MinimumMaximumMeanAndMedian)
{
    const uint32_t none = 0xFFFFFFFFu;
    const struct
    {
        std::vector<uint32_t> samples;
        uint32_t minimum, maximum, mean, median;
        bool answer;
    } cases[] = {
        {{}, 0, 0, 0, 0, true},
        {{40}, 40, 40, 40, 40, true},
        {{10, 20, 40}, 10, 40, 23, 20, true},
        {{10, 20, 30, 41}, 10, 41, 25, 25, true},
        {{10, 20, none}, 10, none, none, 20, false},
        {{10, none}, 10, none, none, none, false},
        {{none, none}, none, none, none, none, false},
    };
    for (const auto& c : cases)
    {
        const Ostrel::PingStatistics s = Ostrel::PingStatistics::Of(c.samples);
        EXPECT_EQ(s.minimum, c.minimum);
        EXPECT_EQ(s.maximum, c.maximum);
        EXPECT_EQ(s.mean, c.mean);
        EXPECT_EQ(s.median, c.median);
        if (!c.samples.empty())
        {
            EXPECT_EQ(s.HasAnswer(), c.answer);
        }
    }
}

TEST(KitPasswordKeyStore, ChecksAndStoresByPrincipal)
{
    Ostrel::PasswordKeyStore store;
    const uint8_t keyBytes[] = {1, 2, 3, 4};
    const Ostrel::Key key(keyBytes, 4);
    Ostrel::Key out;
    EXPECT_FALSE(store.CheckPassword(5, "secret", &out));
    store.StorePassword(5, "secret", key);
    EXPECT_TRUE(store.CheckPassword(5, "secret", &out));
    EXPECT_EQ(out, key);
    EXPECT_FALSE(store.CheckPassword(5, "secreT", &out));
    EXPECT_FALSE(store.CheckPassword(5, "secret2", &out));
    EXPECT_FALSE(store.CheckPassword(6, "secret", &out));
    EXPECT_FALSE(store.CheckPassword(5, static_cast<const char*>(nullptr), &out));

    // A buffer and a text of the same bytes are one password; a new one replaces the old.
    Ostrel::Buffer password;
    password.WriteAt("longer password", 15, -1);
    const uint8_t otherBytes[] = {9, 9};
    store.StorePassword(5, password, Ostrel::Key(otherBytes, 2));
    EXPECT_FALSE(store.CheckPassword(5, "secret", &out));
    EXPECT_TRUE(store.CheckPassword(5, "longer password", &out));
    EXPECT_EQ(out, Ostrel::Key(otherBytes, 2));
    store.StorePassword(5, "short", key);
    EXPECT_FALSE(store.CheckPassword(5, password, &out));
    EXPECT_TRUE(store.CheckPassword(5, "short", nullptr));
    EXPECT_EQ(store.GetCount(), 1u);
}
}  // namespace
