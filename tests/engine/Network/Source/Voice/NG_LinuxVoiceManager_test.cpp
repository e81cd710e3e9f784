// The voice manager: the activity detector, talk spurts and their sequence numbers from WAV
// capture, the microphone, the capture buffer's thresholds, the remote talker table, fragments
// to the mix bins and the playback ring, a machine without capture, suspend and restart.

#include "Network/Voice/NG_LinuxVoiceManager.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_RudpInterface.h"

#include "NG_VoiceTestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ngLinuxVoiceManagerTest
{
const uint32_t kUser0 = 0;
const uint32_t kUser1 = 1;

// 240 samples of mean absolute level.
std::vector<int16_t> Level(int16_t level)
{
    std::vector<int16_t> frame(240);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = int16_t(i % 2 ? level : -level);
    return frame;
}

TEST(ngVoiceActivityDetector, ThresholdAndHangover)
{
    struct Case
    {
        int32_t sensitivity;
        int16_t threshold;
    };
    for (const Case& c : {Case{300, 1448}, Case{0, 32766}, Case{1000, 1}, Case{500, 181}})
    {
        ngVoiceActivityDetector detector;
        detector.m_sensitivity = c.sensitivity;
        EXPECT_EQ(detector.GetThreshold(), c.threshold) << c.sensitivity;
    }

    ngVoiceActivityDetector detector;
    EXPECT_FALSE(detector.IsSpeaking(Level(1447).data(), 240));
    EXPECT_FALSE(detector.IsSpeaking(Level(1447).data(), 0));
    EXPECT_TRUE(detector.IsSpeaking(Level(1448).data(), 240));
    EXPECT_EQ(detector.m_hangoverLeft, 4000);
    // Within the hangover 1447 is speech; 17 frames of silence start with 4000, 3760, .., 160
    // left, and the 18th is silence.
    for (int f = 0; f < 17; ++f)
    {
        EXPECT_EQ(detector.m_hangoverLeft, 4000 - 240 * f) << f;
        EXPECT_TRUE(detector.IsSpeaking(Level(f == 0 ? 1447 : 0).data(), 240)) << f;
    }
    EXPECT_FALSE(detector.IsSpeaking(Level(0).data(), 240));
}

// A manager over a WAV capture device on a machine with a transport and a local player.
class VoiceManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ngLinuxVoiceManager::SetMicrophoneDefault(false);
        m_player = m_players->AddPlayer(0, 1, 0, "talker");
        m_players->SetLocalPlayer(m_player, 0);
        m_manager->SetSendListener([](void* user, const ngVoiceFragment& f) {
            static_cast<VoiceManagerTest*>(user)->m_sent.push_back(f);
        }, this);
        ASSERT_TRUE(m_manager->Initialise(0));
        ASSERT_TRUE(m_manager->RegisterLocalTalker(&kUser0));
        ASSERT_TRUE(m_manager->SetLocalTalkerMicrophone(&kUser0, true));
    }

    // Captures frames of these levels, one capture step after each; the sequences sent (-1:
    // nothing sent). The capture runs one sample ahead (the next frame's first), so that each
    // step finds more than 480 bytes waiting and reads exactly the frame.
    std::vector<int> Frames(const std::vector<int16_t>& levels)
    {
        std::vector<int> sequences;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            const std::vector<int16_t> frame = Level(levels[i]);
            const int16_t next = i + 1 < levels.size() ? Level(levels[i + 1])[0] : int16_t(0);
            if (!m_primed)
                m_capture.Capture(frame.data(), 1);
            m_primed = true;
            m_capture.Capture(frame.data() + 1, 239);
            m_capture.Capture(&next, 1);
            const size_t before = m_sent.size();
            m_manager->CaptureAndSend(0);
            sequences.push_back(m_sent.size() > before ? int(m_sent.back().sequence) : -1);
        }
        return sequences;
    }

    bool m_primed = false;
    std::unique_ptr<ngRudpInterface> m_transport = std::make_unique<ngRudpInterface>();
    std::unique_ptr<ngPlayerManager> m_players = std::make_unique<ngPlayerManager>();
    ngVoiceWavCapture m_capture{std::vector<int16_t>()};
    std::unique_ptr<ngLinuxVoiceManager> m_manager = std::make_unique<ngLinuxVoiceManager>(&m_capture);
    ngPlayerIndex m_player = ngInvalidId;
    std::vector<ngVoiceFragment> m_sent;
};

// Talk spurts as the detector and the microphone make them: each row one captured frame, its
// level and the sequence sent (-1: nothing sent).
TEST_F(VoiceManagerTest, TalkSpurts)
{
    struct Row
    {
        int16_t level;
        int sent;
    };
    std::vector<Row> rows;
    // The first speech frame after registration starts a spurt with 16; the 15th carries 14, the
    // 16th 0, and the count goes on 1, 2, ..
    rows.push_back({3000, 16});
    for (int f = 1; f < 14; ++f)
        rows.push_back({3000, f});
    rows.push_back({3000, 14});
    rows.push_back({3000, 0});
    rows.push_back({3000, 1});
    // 1447 is speech inside the hangover, and so is silence: 17 frames after the last speech
    // (the 1447 and 16 silent ones); the 18th ends the spurt, and the next speech starts one
    // with 16.
    rows.push_back({1447, 2});
    for (int f = 0; f < 16; ++f)
        rows.push_back({0, (3 + f) % 15});
    rows.push_back({0, -1});
    rows.push_back({1447, -1});
    rows.push_back({1448, 16});
    rows.push_back({1448, 1});
    std::vector<int16_t> levels;
    std::vector<int> expected;
    for (const Row& row : rows)
    {
        levels.push_back(row.level);
        expected.push_back(row.sent);
    }
    const std::vector<int> sent = Frames(levels);
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], expected[i]) << "row " << i;
    for (const ngVoiceFragment& f : m_sent)
    {
        EXPECT_EQ(f.length, ngVoicePayloadBytes);
        EXPECT_EQ(f.playerIndex, m_player);
        EXPECT_EQ(f.reserved, 0);
    }
}

TEST_F(VoiceManagerTest, MicrophoneOffReadsAndDiscards)
{
    EXPECT_EQ(Frames({3000, 3000}), (std::vector<int>{16, 1}));
    ASSERT_TRUE(m_manager->SetLocalTalkerMicrophone(&kUser0, false));
    EXPECT_FALSE(m_manager->IsLocalTalkerMicrophoneOn(&kUser0));
    EXPECT_FALSE(ngLinuxVoiceManager::GetMicrophoneDefault());
    EXPECT_EQ(Frames({3000, 3000}), (std::vector<int>{-1, -1}));
    // What was captured meanwhile was read all the same: only the sample ahead waits.
    EXPECT_EQ(m_manager->GetInput().GetBytesAvailable(), 2u);
    ngVoiceLocalTalkerState state;
    ASSERT_TRUE(m_manager->GetLocalTalkerState(&kUser0, &state));
    EXPECT_EQ(state.status, 0);
    EXPECT_EQ(state.talking, 0);
    ASSERT_TRUE(m_manager->SetLocalTalkerMicrophone(&kUser0, true));
    EXPECT_EQ(Frames({3000, 3000}), (std::vector<int>{16, 1}));
    // Other local users are refused.
    EXPECT_FALSE(m_manager->SetLocalTalkerMicrophone(&kUser1, true));
    EXPECT_FALSE(m_manager->GetLocalTalkerState(&kUser1, &state));
    EXPECT_FALSE(m_manager->RegisterLocalTalker(&kUser1));
    EXPECT_FALSE(m_manager->IsLocalTalkerRegistered(&kUser1));
    EXPECT_TRUE(m_manager->IsLocalTalkerCapturing(&kUser0));
}

TEST_F(VoiceManagerTest, CaptureBufferThresholds)
{
    // Exactly 480 bytes wait for more.
    const std::vector<int16_t> loud = Level(3000);
    m_capture.Capture(loud.data(), 240);
    m_manager->CaptureAndSend(0);
    EXPECT_TRUE(m_sent.empty());
    m_capture.Capture(loud.data(), 1);
    m_manager->CaptureAndSend(0);
    EXPECT_EQ(m_sent.size(), 1u);
    // A late update drains every complete frame at once.
    for (int f = 0; f < 5; ++f)
        m_capture.Capture(loud.data(), 240);
    m_manager->CaptureAndSend(0);
    EXPECT_EQ(m_sent.size(), 6u);
    // Without a transport, or without the local player, nothing is read.
    m_capture.Capture(loud.data(), 240);
    m_transport.reset();
    EXPECT_FALSE(m_manager->CaptureAndSend(0));
    m_transport = std::make_unique<ngRudpInterface>();
    m_players->GetPlayer(m_player)->m_active = false;
    EXPECT_FALSE(m_manager->CaptureAndSend(0));
    m_players->GetPlayer(m_player)->m_active = true;
    EXPECT_TRUE(m_manager->CaptureAndSend(0));
    EXPECT_EQ(m_sent.size(), 7u);
    // A failing read of the capture buffer is logged with its code and reads nothing.
    m_capture.SetReadFails(true);
    m_capture.Capture(loud.data(), 240);
    twLogCapture log;
    int16_t frame[240];
    ngLinuxVoiceInput input(&m_capture);
    ASSERT_TRUE(input.Open());
    m_capture.Capture(loud.data(), 240);
    EXPECT_EQ(input.Read(frame, 480), 0u);
    EXPECT_NE(log.Text().find("Read lock failed HR=0x88780096"), std::string::npos) << log.Text();
}

TEST_F(VoiceManagerTest, RemoteTalkerTable)
{
    struct Step
    {
        char op;  // 'r' register, 'u' unregister
        ngPlayerIndex player;
        bool result;
        std::vector<int> table;  // player indices of the table afterwards
        int channel;             // channel of the step's player afterwards (-2: not checked)
    };
    const Step steps[] = {
        {'r', 3, true, {3}, 0},
        {'r', 3, true, {3}, 0},  // twice: one entry
        {'r', 16, false, {3}, -2},
        {'r', 5, true, {3, 5}, 1},
        {'r', 9, true, {3, 5, 9}, 2},
        {'u', 5, true, {3, 9}, -2},  // the middle one: the third moves into its place
        {'u', 5, false, {3, 9}, -2},
        {'r', 1, true, {3, 9, 1}, 1},
        {'r', 2, true, {3, 9, 1, 2}, 3},
        {'r', 4, true, {3, 9, 1, 2, 4}, 4},
        {'r', 6, true, {3, 9, 1, 2, 4, 6}, 5},
        {'r', 7, true, {3, 9, 1, 2, 4, 6, 7}, 6},
        {'r', 8, true, {3, 9, 1, 2, 4, 6, 7, 8}, -1},  // the eighth: no channel, still success
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::string(1, s.op) + std::to_string(s.player));
        const bool result = s.op == 'r' ? m_manager->RegisterRemoteTalker(&s.player)
                                        : m_manager->UnregisterRemoteTalker(&s.player);
        EXPECT_EQ(result, s.result);
        ASSERT_EQ(m_manager->GetRemoteTalkerCount(), int32_t(s.table.size()));
        for (size_t i = 0; i < s.table.size(); ++i)
            EXPECT_EQ(m_manager->GetRemoteTalker(int32_t(i)).playerIndex, s.table[i]) << i;
        for (size_t i = 0; i < s.table.size(); ++i)
        {
            if (s.channel != -2 && s.table[i] == s.player)
            {
                EXPECT_EQ(m_manager->GetRemoteTalker(int32_t(i)).channel, s.channel);
            }
        }
    }
    // Muting: stored for user 0 whatever user is named, read back for user 0 only.
    const ngPlayerIndex three = 3;
    EXPECT_TRUE(m_manager->SetRemoteTalkerMuted(&three, &kUser1, true));
    EXPECT_TRUE(m_manager->IsRemoteTalkerMuted(&three, &kUser0));
    EXPECT_FALSE(m_manager->IsRemoteTalkerMuted(&three, &kUser1));
    // Unregistering all closes every channel.
    EXPECT_TRUE(m_manager->UnregisterAllRemoteTalkers());
    EXPECT_EQ(m_manager->GetRemoteTalkerCount(), 0);
    EXPECT_EQ(m_manager->GetMixBin().FindFreeChannel(), 0);
    for (int c = 0; c < ngVoiceChannelCount; ++c)
        EXPECT_FALSE(m_manager->GetMixBin().GetChannel(c).active);
}

// Fragments of a remote talker through the mix bin into the playback ring, and what each
// update plays.
TEST_F(VoiceManagerTest, FragmentsToThePlaybackRing)
{
    std::vector<std::vector<int16_t>> ring;
    m_manager->SetRingListener([](void* user, const int16_t* samples, int32_t count) {
        static_cast<std::vector<std::vector<int16_t>>*>(user)->emplace_back(samples, samples + count);
    }, &ring);
    const ngPlayerIndex remote = 4;
    ngVoiceFragment fragment;
    fragment.length = ngVoicePayloadBytes;
    fragment.playerIndex = remote;
    fragment.sequence = 16;
    {
        twLogCapture log;
        EXPECT_FALSE(m_manager->OnReceiveVoiceFragment(fragment));
        EXPECT_NE(log.Text().find("[Voice Manager] Have received VoiceFragment -- However remote player channel is "
                                  "invalid.\n"),
                  std::string::npos);
    }
    ASSERT_TRUE(m_manager->RegisterRemoteTalker(&remote));
    EXPECT_FALSE(m_manager->IsRemoteTalkerTalking(&remote, &kUser0));
    EXPECT_EQ(m_manager->GetFragmentsReceived(), 0u) << "a fragment of no talker is not counted";
    m_manager->OnReceiveVoiceFragment(fragment);
    EXPECT_EQ(m_manager->GetFragmentsReceived(), 1u);
    EXPECT_TRUE(m_manager->IsRemoteTalkerTalking(&remote, &kUser0));
    EXPECT_EQ(m_manager->GetMixBin().GetChannel(0).count, 1);
    // Half a second later the frame is mixed into the ring and the update plays from it.
    m_manager->Update(0.25f);
    EXPECT_TRUE(ring.empty());
    m_manager->Update(0.25f);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FALSE(m_manager->IsRemoteTalkerTalking(&remote, &kUser0));
    // A mixed frame that carries sound is heard.
    bool sound = false;
    for (int16_t sample : ring[0])
        sound = sound || sample != 0;
    EXPECT_EQ(m_manager->GetFramesHeard(), sound ? 1u : 0u);

    // How much an update plays: seconds x 8000 samples, at most a frame; an empty ring plays
    // silence.
    struct Play
    {
        uint32_t stored;
        float seconds;
        int32_t played;
        uint32_t left;
    };
    for (const Play& p : {Play{480, 0.0125f, 100, 280}, Play{960, 0.1f, 240, 480}, Play{300, 0.1f, 240, 0},
                          Play{0, 0.03f, 240, 0}, Play{480, -1.0f, 0, 480}})
    {
        ngVoiceByteRing& playback = m_manager->GetPlaybackRing();
        playback.Clear();
        std::vector<uint8_t> bytes(p.stored, 1);
        ASSERT_TRUE(playback.Write(bytes.data(), p.stored));
        m_manager->PlayPending(p.seconds);
        EXPECT_EQ(m_manager->GetLastPlayedSamples(), p.played) << p.seconds;
        EXPECT_EQ(playback.GetUsed(), p.left) << p.seconds;
    }
    // A full ring drops the mixed frame.
    ngVoiceByteRing& playback = m_manager->GetPlaybackRing();
    playback.Clear();
    std::vector<uint8_t> full(2048 - 479, 0);
    playback.Write(full.data(), uint32_t(full.size()));
    fragment.sequence = 16;
    m_manager->OnReceiveVoiceFragment(fragment);
    m_manager->GetMixBin().AdvanceClock(1.0f);
    m_manager->MixReceivedVoice();
    EXPECT_EQ(playback.GetUsed(), 2048u - 479u);
    EXPECT_EQ(ring.size(), 1u);
    // Muted, the talker's frames are decoded and heard by nobody.
    m_manager->SetRemoteTalkerMuted(&remote, &kUser0, true);
    playback.Clear();
    m_manager->OnReceiveVoiceFragment(fragment);
    m_manager->GetMixBin().AdvanceClock(1.0f);
    const uint32_t decoded = m_manager->GetMixBin().GetDecodedFrames();
    m_manager->MixReceivedVoice();
    EXPECT_EQ(m_manager->GetMixBin().GetDecodedFrames(), decoded + 1);
    EXPECT_EQ(playback.GetUsed(), 0u);
    EXPECT_EQ(m_manager->GetFragmentsReceived(), 3u);
    // The counts are logged as the manager shuts down.
    twLogCapture log;
    m_manager->Shutdown();
    EXPECT_NE(log.Text().find("Voice: 0 fragments sent, 3 received, "), std::string::npos) << log.Text();
}

TEST_F(VoiceManagerTest, LifecycleKeepsRegistrations)
{
    const ngPlayerIndex remote = 2;
    ASSERT_TRUE(m_manager->RegisterRemoteTalker(&remote));
    ASSERT_TRUE(m_manager->Suspend());
    EXPECT_FALSE(m_manager->IsInitialised());
    EXPECT_TRUE(m_manager->IsSuspended());
    EXPECT_FALSE(m_capture.IsOpen());
    EXPECT_FALSE(m_manager->Suspend());
    // Not initialised: a fragment is ignored without a line, registrations refused.
    {
        twLogCapture log;
        ngVoiceFragment fragment;
        fragment.playerIndex = remote;
        fragment.sequence = 16;
        fragment.length = ngVoicePayloadBytes;
        EXPECT_FALSE(m_manager->OnReceiveVoiceFragment(fragment));
        EXPECT_EQ(m_manager->GetMixBin().GetChannel(0).count, 0);
        EXPECT_EQ(log.Text(), "");
        const ngPlayerIndex other = 5;
        EXPECT_FALSE(m_manager->RegisterRemoteTalker(&other));
        EXPECT_NE(log.Text().find("Register remote talker...failed not init\n"), std::string::npos);
    }
    {
        twLogCapture log;
        ASSERT_TRUE(m_manager->Restart());
        EXPECT_NE(log.Text().find("ngWin32VoiceManager::Restart() NULL is output buffer.\n"), std::string::npos);
    }
    EXPECT_FALSE(m_manager->Restart());
    EXPECT_TRUE(m_manager->IsInitialised());
    EXPECT_TRUE(m_capture.IsOpen());
    EXPECT_TRUE(m_manager->IsLocalTalkerRegistered(&kUser0));
    EXPECT_EQ(m_manager->GetRemoteTalkerCount(), 1);
    EXPECT_EQ(m_manager->GetRemoteTalker(0).channel, 0);
    // Shutdown ends every registration.
    EXPECT_TRUE(m_manager->Shutdown());
    EXPECT_FALSE(m_manager->IsLocalTalkerRegistered(&kUser0));
    EXPECT_EQ(m_manager->GetRemoteTalkerCount(), 0);
    EXPECT_FALSE(m_capture.IsOpen());
}

// A machine without a capture device: the manager says so once, still initialises, and the
// registered local talker reports status 1; no playback buffer is made on this platform.
TEST(ngLinuxVoiceManager, NoCaptureDevice)
{
    const ngVoiceCaptureMaker previous = ngVoiceInput_GetDeviceMaker();
    struct Case
    {
        const char* name;
        bool missingDevice;
    };
    for (const Case& c : {Case{"no device maker", false}, Case{"a device that will not open", true}})
    {
        SCOPED_TRACE(c.name);
        ngVoiceWavCapture missing{std::vector<int16_t>()};
        missing.SetMissing(true);
        ngVoiceInput_SetDeviceMaker(nullptr);
        twLogCapture log;
        ngLinuxVoiceManager manager(c.missingDevice ? &missing : nullptr);
        ASSERT_TRUE(manager.Initialise(0));
        ASSERT_TRUE(manager.Initialise(0));
        const std::string text = log.Text();
        const size_t first = text.find("No voice capture capability detected\n");
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("No voice capture capability detected", first + 1), std::string::npos) << text;
        EXPECT_NE(text.find("ngWin32VoiceManager: Cannot access sound output buffer\n"), std::string::npos);
        ngVoiceLocalTalkerState state;
        ASSERT_TRUE(manager.GetLocalTalkerState(&kUser0, &state));
        EXPECT_EQ(state.status, -1);
        ASSERT_TRUE(manager.RegisterLocalTalker(&kUser0));
        ASSERT_TRUE(manager.GetLocalTalkerState(&kUser0, &state));
        EXPECT_EQ(state.status, 1);
        EXPECT_FALSE(manager.IsLocalTalkerCapturing(&kUser0));
        EXPECT_FALSE(manager.Update(0.03f));
    }
    ngVoiceInput_SetDeviceMaker(previous);
}

// WAV files the capture device reads, and the ones it refuses.
TEST(ngVoiceWav, ParsesAndRefuses)
{
    const std::vector<int16_t> samples = {1, -2, 300, -32768, 32767};
    const std::vector<uint8_t> good = ngVoiceTest::WavFile(samples);
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            out[at + i] = bytes[i];
        return out;
    };
    std::vector<uint8_t> listFirst = good;
    // An unknown chunk of odd length (padded) before the format.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    listFirst.insert(listFirst.begin() + 12, list, list + sizeof(list));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"a good file", good, true, ""},
        {"an unknown chunk first", listFirst, true, ""},
        {"empty", {}, false, "not a RIFF WAVE file"},
        {"not RIFF", with(0, {'R', 'I', 'F', 'X'}), false, "not a RIFF WAVE file"},
        {"44.1 kHz", with(24, {0x44, 0xAC, 0, 0}), false, "not 8000 Hz mono 16-bit PCM"},
        {"stereo", with(22, {2, 0}), false, "not 8000 Hz mono 16-bit PCM"},
        {"8-bit", with(34, {8, 0}), false, "not 8000 Hz mono 16-bit PCM"},
        {"not PCM", with(20, {3, 0}), false, "not 8000 Hz mono 16-bit PCM"},
        {"a short format chunk", with(16, {8, 0, 0, 0}), false, "the format chunk is too short"},
        {"a format chunk past the end", with(16, {0xFF, 0xFF, 0xFF, 0x7F}), false, "a chunk runs past the end of the file"},
        {"data past the end", with(40, {100, 0, 0, 0}), false, "a chunk runs past the end of the file"},
        {"half a sample", with(40, {9, 0, 0, 0}), false, "the data chunk holds half a sample"},
        {"no data", std::vector<uint8_t>(good.begin(), good.begin() + 36), false, "no data chunk"},
        {"data before format", with(12, {'d', 'a', 't', 'a'}), false, "the data chunk comes before the format chunk"},
        {"only a header", std::vector<uint8_t>(good.begin(), good.begin() + 12), false, "no format chunk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> out = {7};
        std::string error;
        EXPECT_EQ(ngVoiceWav_Parse(c.bytes.data(), c.bytes.size(), out, error), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(out, samples);
        }
        else
        {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(out.empty());
        }
    }
    std::vector<int16_t> out;
    std::string error;
    EXPECT_FALSE(ngVoiceWav_Load("/nonexistent/voice.wav", out, error));
    EXPECT_EQ(error, "cannot open /nonexistent/voice.wav");
}
}  // namespace ngLinuxVoiceManagerTest
