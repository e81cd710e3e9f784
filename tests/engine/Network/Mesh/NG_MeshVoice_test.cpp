// Voice across processes: three drivers on 127.0.0.1, host B, talker A capturing a WAV file of
// a synthesised vowel, listener C reaching A only through the host. A's frames reach B and C,
// which decode them to the same samples; over an impaired link the jitter buffers play in order
// and reset on out-of-sequence fragments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../Source/NG_VoiceTestSupport.h"
#include "NG_MeshTestSupport.h"
#include "TW_ProcessTestSupport.h"

namespace ngMeshVoiceTest
{
struct VoiceReport
{
    bool complete = false;
    std::map<int, std::string> routes;  // peer node -> "direct" / "via-host"
    unsigned sent = 0, frames = 0, decoded = 0, oos = 0, overruns = 0, drops = 0;
    std::vector<unsigned> order;     // sequences of the frames decoded
    std::vector<unsigned> received;  // sequences of the fragments taken, in arrival order
    int node = -1;
    int talkers = -1, localTalker = -1;  // remote talkers and the local one at the report
};

class ngMeshVoiceTest : public ngMeshProcessFixture
{
protected:
    void SetUp() override
    {
        ngMeshProcessFixture::SetUp();
        // 2.4 s of vowel, 0.6 s of silence, 1.5 s of vowel.
        std::vector<int16_t> speech = ngVoiceTest::Vowel(12000.0, 19200);
        speech.insert(speech.end(), 4800, 0);
        const std::vector<int16_t> more = ngVoiceTest::Vowel(9000.0, 12000);
        speech.insert(speech.end(), more.begin(), more.end());
        const std::vector<uint8_t> wav = ngVoiceTest::WavFile(speech);
        std::ofstream(m_dir + "/a.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                                std::streamsize(wav.size()));
    }

    // Every machine runs 40 s of held-clock time (10 s of real time), reports at 34 s and dumps
    // its playback ring.
    std::vector<std::string> Voice(const std::string& name, std::vector<std::string> extra) const
    {
        std::vector<std::string> arguments = {"--seconds", "40", "--report-at", "34", "--voice-dump",
                                              m_dir + "/" + name + ".raw"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    std::vector<int16_t> Dump(const std::string& name) const
    {
        std::ifstream file(m_dir + "/" + name + ".raw", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
        return samples;
    }

    std::map<std::string, VoiceReport> Finish()
    {
        WaitAll();
        std::map<std::string, VoiceReport> reports;
        for (const std::string& name : m_names)
            reports[name] = Read(name);
        return reports;
    }

    VoiceReport Read(const std::string& name) const
    {
        VoiceReport report;
        std::ifstream file(m_dir + "/" + name + ".report");
        std::string line;
        while (std::getline(file, line))
        {
            std::istringstream in(line);
            std::string word;
            in >> word;
            if (word == "node")
                in >> report.node;
            else if (word == "peer")
            {
                int node = -1;
                std::string route;
                in >> node >> route;
                report.routes[node] = route;
            }
            else if (word == "voice")
            {
                std::string kind;
                in >> kind;
                if (kind == "sent")
                {
                    std::string skip;
                    in >> report.sent >> skip >> report.frames >> skip >> report.decoded >> skip >> report.oos >>
                        skip >> report.overruns >> skip >> report.drops;
                }
                else if (kind == "talkers")
                {
                    std::string skip;
                    in >> report.talkers >> skip >> report.localTalker;
                }
                else if (kind == "order" || kind == "received")
                {
                    unsigned q = 0;
                    while (in >> q)
                        (kind == "order" ? report.order : report.received).push_back(q);
                }
            }
            else if (word == "end")
                report.complete = true;
        }
        return report;
    }

};

double Energy(const std::vector<int16_t>& x)
{
    return ngVoiceTest::Energy(x.data(), int32_t(x.size()));
}

TEST_F(ngMeshVoiceTest, TalkerReachesBothListenersDirectlyAndThroughTheHost)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort();
    Start("b", b, Voice("b", {}));
    Join("a", a, b, Voice("a", {"--route-via-host", "--voice-wav", m_dir + "/a.wav", "--voice-at", "10"}));
    Join("c", c, b, Voice("c", {"--route-via-host"}));
    std::map<std::string, VoiceReport> reports = Finish();
    for (const char* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reports[name].complete) << Log(name);
    }
    // C reaches A only through the host.
    EXPECT_EQ(reports["c"].routes[reports["a"].node], "via-host");
    const VoiceReport& talker = reports["a"];
    // Two spurts of speech and their hangovers: about 150 frames.
    EXPECT_GT(talker.sent, 120u);
    EXPECT_LT(talker.sent, 200u);
    EXPECT_EQ(talker.frames, 0u);
    for (const char* name : {"b", "c"})
    {
        SCOPED_TRACE(name);
        const VoiceReport& listener = reports[name];
        EXPECT_EQ(listener.decoded, talker.sent);
        EXPECT_EQ(listener.frames, talker.sent);
        EXPECT_EQ(listener.oos, 0u);
        EXPECT_EQ(listener.drops, 0u);
    }
    const std::vector<int16_t> onB = Dump("b");
    const std::vector<int16_t> onC = Dump("c");
    EXPECT_EQ(onB.size(), size_t(talker.sent) * 240);
    EXPECT_TRUE(onB == onC) << "B and C decoded other samples";
    // Speech, not silence: the vowel's strongest component survives.
    EXPECT_GT(Energy(onB) / double(onB.size() + 1), 1.0e5);
    if (onB.size() >= 240 * 40)
    {
        EXPECT_NEAR(ngVoiceTest::StrongestFrequency(&onB[240 * 20], 4096), 720.0, 32.0);
    }
}

TEST_F(ngMeshVoiceTest, ImpairedLinkPlaysInOrderAndResetsOutOfSequence)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort();
    Start("b", b, Voice("b", {}));
    Join("a", a, b,
         Voice("a", {"--route-via-host", "--voice-wav", m_dir + "/a.wav", "--voice-at", "10", "--impair",
                     "loss=0.1,delay=200,jitter=30,seed=13"}));
    Join("c", c, b, Voice("c", {"--route-via-host"}));
    std::map<std::string, VoiceReport> reports = Finish();
    const VoiceReport& talker = reports["a"];
    ASSERT_TRUE(talker.complete) << Log("a");
    EXPECT_GT(talker.sent, 120u);
    for (const char* name : {"b", "c"})
    {
        SCOPED_TRACE(name);
        const VoiceReport& listener = reports[name];
        ASSERT_TRUE(listener.complete) << Log(name);
        // Lost fragments: fewer arrived than were sent.
        EXPECT_LT(listener.received.size(), size_t(talker.sent));
        EXPECT_GT(listener.received.size(), size_t(talker.sent / 2));
        // The out-of-sequence rule over the arrivals: a 16 starts a spurt, a 0 or the expected
        // sequence continues it, anything else empties the channel (which then expects 0).
        unsigned expected = 0;
        unsigned resets = 0;
        std::vector<unsigned> accepted;
        for (unsigned q : listener.received)
        {
            if (q != 16 && q != 0 && q != expected)
            {
                ++resets;
                expected = 0;
                continue;
            }
            expected = q == 16 ? 1 : (q + 1 > 15 ? 0 : q + 1);
            accepted.push_back(q);
        }
        EXPECT_EQ(listener.oos, resets);
        // Each reset logged its line.
        const std::string log = Log(name);
        size_t lines = 0;
        for (size_t at = log.find("Received OOS fragment"); at != std::string::npos;
             at = log.find("Received OOS fragment", at + 1))
            ++lines;
        EXPECT_EQ(lines, listener.oos);
        // Played in order: the frames decoded are accepted ones in arrival order (a reset drops
        // the ones still waiting), and each starts a spurt, resynchronises or follows the one before.
        ASSERT_EQ(listener.order.size(), listener.decoded);
        EXPECT_LE(listener.order.size(), accepted.size());
        size_t at = 0;
        for (unsigned q : listener.order)
        {
            while (at < accepted.size() && accepted[at] != q)
                ++at;
            ASSERT_LT(at, accepted.size()) << "a frame played out of arrival order";
            ++at;
        }
        for (size_t i = 1; i < listener.order.size(); ++i)
        {
            const unsigned q = listener.order[i];
            EXPECT_TRUE(q == 16 || q == 0 || q == (listener.order[i - 1] == 16 ? 1 : listener.order[i - 1] + 1))
                << "frame " << i << ": " << listener.order[i - 1] << " then " << q;
        }
    }
}
// Both machines run the voice through their network system's voice controller, attached to the
// online lobby whose player notifications they raise: each registers the other as a talker and
// itself as the local one, and each hears the other. Then B refuses A's player: B takes A's
// fragments but mixes none of them, while A still hears B.
TEST_F(ngMeshVoiceTest, ControllersAttachedToTheLobbyTalkBothWaysAndARefusedTalkerIsNotMixed)
{
    for (const bool refuse : {false, true})
    {
        SCOPED_TRACE(refuse ? "B refuses A" : "both allowed");
        const uint16_t a = twFreePort(), b = twFreePort();
        std::vector<std::string> onB = {"--controller", "1", "--voice-wav", m_dir + "/a.wav", "--voice-at", "12"};
        if (refuse)
            onB.insert(onB.end(), {"--refuse-talker", "0"});
        Start("a", a, Voice("a", {"--controller", "1", "--voice-wav", m_dir + "/a.wav", "--voice-at", "10"}));
        Join("b", b, a, Voice("b", onB));
        std::map<std::string, VoiceReport> reports = Finish();
        for (const char* name : {"a", "b"})
        {
            SCOPED_TRACE(name);
            ASSERT_TRUE(reports[name].complete) << Log(name);
            // The other machine's player and this one's own.
            EXPECT_EQ(reports[name].talkers, 1);
            EXPECT_EQ(reports[name].localTalker, 1);
            EXPECT_GT(reports[name].sent, 120u);
        }
        ASSERT_EQ(reports["a"].node, 0);
        const VoiceReport& onA = reports["a"];
        const VoiceReport& onBReport = reports["b"];
        EXPECT_EQ(onA.decoded, onBReport.sent);
        EXPECT_GT(Energy(Dump("a")), 0.0);
        EXPECT_GE(onBReport.received.size(), size_t(onA.sent));
        if (refuse)
        {
            EXPECT_EQ(onBReport.decoded, 0u);
        }
        else
        {
            EXPECT_EQ(onBReport.decoded, onA.sent);
            EXPECT_GT(Energy(Dump("b")), 0.0);
        }
        TearDown();
        m_names.clear();
        SetUp();
    }
}
}  // namespace ngMeshVoiceTest
