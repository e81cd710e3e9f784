// Videos encoded by the data build's encoder, played from a file-system root of the test's own:
// frames in order and upright, looping, deletion while playing, and the failures by kind.
#include "StandardGame/Video/VDP_Video.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "PK_Packer.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SNV_TestSupport.h"
#include "TW_TestSupport.h"
#include "VE_Encoder.h"

namespace
{
const char* const kLoadTail = "' error when trying to load video '";

class VdpVideoTest : public ::testing::Test
{
protected:
    // Encodes the test pattern and places it below the root as "<name>.wmv"; returns its bytes.
    std::string Encode(const std::string& name, int32_t width, int32_t height, int32_t frames, int32_t fps = 25,
                       const char* codec = "wmv2", int32_t soundRate = 0)
    {
        veVideoSpec spec;
        spec.audioRate = soundRate;
        spec.codec = codec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        spec.framesPerSecond = fps;
        const std::string path = m_scratch.Path() + "/" + name + ".wmv";
        std::string error;
        EXPECT_TRUE(veEncoder_WriteVideo(path.c_str(), spec, veTestPattern, &error)) << error;
        const std::string bytes = twReadFile(path);
        m_files.Write(name + ".wmv", bytes);
        return bytes;
    }

    // Updates (1 ms apart) until the predicate holds or the time is up; false on time-out.
    template <class Predicate>
    static bool UpdateUntil(vdpVideo& video, Predicate done, int32_t milliseconds = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            video.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The frame number shown by the current pixel buffer (its top half's grey; rows are bottom-up).
    static int32_t FrameOf(const vdpVideo& video)
    {
        const uint8_t* pixels = video.GetPixelBuffer();
        const uint8_t* topRow = pixels + size_t(video.GetHeight() - 1) * size_t(video.GetRowPitch());
        const int32_t grey = topRow[3 * (video.GetWidth() / 2) + 1];
        for (int32_t frame = 0; frame < 9; ++frame)
        {
            if (std::abs(grey - veTestPattern_FrameGrey(frame)) <= 8)
                return frame;
        }
        return -1;
    }

    // Every frame the video shows until it finishes (or the loop has shown count frames).
    static std::vector<int32_t> Frames(vdpVideo& video, size_t count = 1000)
    {
        std::vector<int32_t> frames;
        const uint8_t* last = nullptr;
        UpdateUntil(video, [&] {
            if (video.GetPixelBuffer() != last)
            {
                last = video.GetPixelBuffer();
                frames.push_back(FrameOf(video));
            }
            return video.IsFinished() || frames.size() >= count;
        });
        return frames;
    }

    twScopedTempDir m_scratch;
    pmTestFiles m_files;
};

TEST(VdpVideo, FailuresFollowTheOpenStageAndTheResult)
{
    const struct
    {
        vdpVideoOpenStage stage;
        int32_t result;
        vdpVideoFailure failure;
    } cases[] = {
        {vdpVideoOpenStage_File, AVERROR(ENOENT), vdpVideoFailure_NotFound},
        {vdpVideoOpenStage_Probe, AVERROR_INVALIDDATA, vdpVideoFailure_UnknownFileType},
        {vdpVideoOpenStage_Probe, AVERROR_EOF, vdpVideoFailure_UnknownFileType},
        {vdpVideoOpenStage_Container, AVERROR_INVALIDDATA, vdpVideoFailure_InvalidFileFormat},
        {vdpVideoOpenStage_Container, AVERROR_EOF, vdpVideoFailure_InvalidFileFormat},
        {vdpVideoOpenStage_Stream, AVERROR_DECODER_NOT_FOUND, vdpVideoFailure_UnsupportedStream},
        {vdpVideoOpenStage_Stream, AVERROR_STREAM_NOT_FOUND, vdpVideoFailure_CannotRender},
        {vdpVideoOpenStage_Decoder, AVERROR_PATCHWELCOME, vdpVideoFailure_UnsupportedStream},
        {vdpVideoOpenStage_Container, AVERROR(EIO), vdpVideoFailure_Unspecified},
        {vdpVideoOpenStage_Decoder, AVERROR(ENOMEM), vdpVideoFailure_Unspecified},
        {vdpVideoOpenStage_Container, 0, vdpVideoFailure_None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vdpVideo_FailureOf(c.stage, c.result), c.failure) << c.stage << " " << c.result;

    twLogCapture capture;
    vdpVideo_LogFailure(vdpVideoFailure_NotFound, "videos/globe");
    vdpVideo_LogFailure(vdpVideoFailure_UnknownFileType, "a");
    vdpVideo_LogFailure(vdpVideoFailure_InvalidFileFormat, "b");
    vdpVideo_LogFailure(vdpVideoFailure_UnsupportedStream, "c");
    vdpVideo_LogFailure(vdpVideoFailure_Unspecified, "d");
    vdpVideo_LogFailure(vdpVideoFailure_None, "e");
    const std::string text = capture.Text();
    EXPECT_NE(text.find("'VFW_E_NOT_FOUND' error when trying to load video 'videos/globe'.\n"), std::string::npos);
    EXPECT_NE(text.find("'VFW_E_UNKNOWN_FILE_TYPE' error when trying to load video 'a'.\n"), std::string::npos);
    EXPECT_NE(text.find("'VFW_E_INVALID_FILE_FORMAT' error when trying to load video 'b'.\n"), std::string::npos);
    EXPECT_NE(text.find("'VFW_E_UNSUPPORTED_STREAM' error when trying to load video 'c'.\n"), std::string::npos);
    EXPECT_NE(text.find("Unspecified error when trying to load video 'd'.\n"), std::string::npos);
    EXPECT_EQ(text.find("'e'"), std::string::npos);
}

// A video that cannot be opened logs its failure once, never plays, and counts as finished.
TEST_F(VdpVideoTest, AVideoThatCannotBeOpenedSaysWhyAndCountsAsFinished)
{
    const std::string good = Encode("good", 64, 48, 4);
    std::mt19937 random(3);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = char(random());
    m_files.Write("noise.wmv", noise);
    // A container header followed by bytes that are not one.
    std::string broken = good.substr(0, 40) + noise;
    m_files.Write("broken.wmv", broken);

    const struct
    {
        const char* name;
        const char* code;
    } cases[] = {{"missing", "VFW_E_NOT_FOUND"}, {"noise", "VFW_E_UNKNOWN_FILE_TYPE"},
                 {"broken", "VFW_E_INVALID_FILE_FORMAT"}};
    for (const auto& c : cases)
    {
        twLogCapture capture;
        vdpVideo video(c.name, false);
        const std::string expected = std::string("'") + c.code + kLoadTail + c.name + "'.\n";
        EXPECT_EQ(twCountOf(capture.Text(), expected), 1) << capture.Text();
        EXPECT_FALSE(video.IsPlaying()) << c.name;
        EXPECT_TRUE(video.IsFinished()) << c.name;
        video.Update();
        EXPECT_EQ(video.GetTexture(), nullptr) << c.name;
        EXPECT_FALSE(video.SetAsDiffuseTexture()) << c.name;
    }
}

TEST_F(VdpVideoTest, FramesArriveInOrderAtTheirSizeAndTheVideoFinishes)
{
    Encode("clip", 64, 48, 9);
    twLogCapture capture;
    vdpVideo video("clip", false);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_FALSE(video.IsFinished());
    EXPECT_EQ(video.GetTexture(), nullptr);  // nothing before the first frame
    EXPECT_EQ(video.GetPixelBuffer(), nullptr);
    EXPECT_EQ(video.GetWidth(), 64);
    EXPECT_EQ(video.GetHeight(), 48);
    EXPECT_EQ(video.GetRowPitch(), 192);
    const std::vector<int32_t> frames = Frames(video);
    EXPECT_TRUE(video.IsFinished());
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(capture.Text().find("error when trying"), std::string::npos);
}

// The sound track (22.05 kHz, resampled to the mixer's 48 kHz) reaches the main thread with the
// frames, never far ahead or behind the frame shown, and plays through the mixer as the tone.
TEST_F(VdpVideoTest, TheSoundArrivesInStepWithTheFramesAndPlaysThroughTheMixer)
{
    Encode("talk", 64, 48, 15, 25, "wmv2", 22050);  // 0.6 s
    Encode("mute", 64, 48, 5);
    snvTest::MixerRig rig;
    vdpVideo_SetMixer(rig.system);
    {
        vdpVideo silent("mute", false);
        EXPECT_FALSE(silent.HasSound());
        Frames(silent);
        EXPECT_EQ(silent.GetSoundFramesFed(), 0);
    }
    std::vector<float> mixed;
    int32_t worstDrift = 0;
    int32_t shown = 0;
    {
        vdpVideo video("talk", false);
        ASSERT_TRUE(video.HasSound());
        auto last = std::chrono::steady_clock::now();
        // The offline output keeps pace with the wall clock, as a device would.
        auto render = [&] {
            const auto now = std::chrono::steady_clock::now();
            const auto due = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() * 48 / 1000;
            if (due > 0)
            {
                std::vector<float> block(size_t(due) * 2);
                EXPECT_EQ(rig.system->renderOffline(block.data(), uint32_t(due)), snvTest::Result::Ok);
                mixed.insert(mixed.end(), block.begin(), block.end());
                last += std::chrono::microseconds(due * 1000 / 48);
            }
        };
        int32_t lastTime = -1;
        UpdateUntil(video, [&] {
            render();
            if (video.GetFrameTime() != lastTime)
            {
                lastTime = video.GetFrameTime();
                ++shown;
                const int32_t soundMs = int32_t(video.GetSoundFramesFed() * 1000 / vdpVideo_SoundRate);
                worstDrift = std::max(worstDrift, std::abs(soundMs - lastTime));
            }
            return video.IsFinished();
        });
        EXPECT_TRUE(video.IsFinished());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        render();
        // All of it, and at most the encoder's block of silence (2048 frames at 22.05 kHz) beyond.
        EXPECT_GE(video.GetSoundFramesFed(), 6 * vdpVideo_SoundRate / 10);
        EXPECT_LE(video.GetSoundFramesFed(), 6 * vdpVideo_SoundRate / 10 + 2048 * vdpVideo_SoundRate / 22050 + 1);
    }
    vdpVideo_SetMixer(nullptr);
    EXPECT_EQ(shown, 15);
    EXPECT_LE(worstDrift, 150) << "ms between the sound handed over and the frame shown";
    // Within the tone (past the start's silence): 440 Hz, the right channel at half the left.
    ASSERT_GT(mixed.size(), size_t(2 * 48000 * 6 / 10));
    const std::vector<float> left = snvTest::ChannelOf(mixed, 0, 0, 48000 * 6 / 10);
    const std::vector<float> right = snvTest::ChannelOf(mixed, 1, 0, 48000 * 6 / 10);
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 0.05f)
        ++start;
    ASSERT_LT(start + 9600, left.size()) << "no tone in the mix";
    const std::vector<float> heard(left.begin() + long(start), left.begin() + long(start + 9600));
    const std::vector<float> heardRight(right.begin() + long(start), right.begin() + long(start + 9600));
    EXPECT_NEAR(snvTest::MedianCycleFrequency(heard, 48000), 440.0, 5.0);
    EXPECT_GT(snvTest::Rms(heard), 0.1);
    EXPECT_NEAR(snvTest::Rms(heardRight) / snvTest::Rms(heard), 0.5, 0.1);
}

// A mixer taken away while a video talks (it shuts down after) keeps its sound and channel: the
// video plays on silent and, closed, touches neither (the mixer's memory is gone by then).
TEST_F(VdpVideoTest, AVideoWhoseMixerGoesPlaysOnSilentAndLeavesTheMixersSoundAlone)
{
    Encode("going", 64, 48, 15, 25, "wmv2", 22050);
    auto rig = std::make_unique<snvTest::MixerRig>();
    vdpVideo_SetMixer(rig->system);
    {
        vdpVideo video("going", false);
        ASSERT_TRUE(video.HasSound());
        ASSERT_TRUE(UpdateUntil(video, [&] { return video.GetSoundFramesFed() > 0; }));
        int32_t playing = 0;
        EXPECT_EQ(rig->system->getChannelsPlaying(&playing), snvTest::Result::Ok);
        EXPECT_EQ(playing, 1);
        vdpVideo_SetMixer(nullptr);
        rig.reset();
        const int64_t before = video.GetSoundFramesFed();
        Frames(video);
        EXPECT_TRUE(video.IsFinished());
        EXPECT_GT(video.GetSoundFramesFed(), before);
    }
    EXPECT_EQ(vdpVideo_GetMixer(), nullptr);
}

// Drawn over the unit square (y down) as one fan of four white vertices, texture coordinates equal
// to the corners; nothing before the first frame.
TEST_F(VdpVideoTest, TheFrameIsDrawnAsOneUnitSquareFan)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    ASSERT_NE(control.Get(), nullptr);
    pmDrawImmediateVertices_Startup(256);
    pmVertexDeclDictionary_Create();
    pmShaderSymbols_Startup(256);  // the common symbols and the 2-D matrix
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(4);
    pmImmediate2D_Startup();
    Encode("drawn", 32, 32, 3);
    {
        vdpVideo video("drawn", false);
        pmDrawStats_Reset();
        EXPECT_FALSE(video.DrawFullScreen());
        EXPECT_EQ(pmDrawStats_Get().draws, 0u);
        ASSERT_TRUE(UpdateUntil(video, [&] { return video.GetTexture() != nullptr; }));
        EXPECT_TRUE(video.DrawFullScreen());
        EXPECT_EQ(pmDrawStats_Get().draws, 1u);
        EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleFan);
        EXPECT_EQ(pmDrawStats_Get().lastCount, 4u);
        ASSERT_EQ(pmDrawStats_Get().lastStride, 20u);
        const uint8_t* bytes = pmDraw_GetLastVertices();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t v = 0; v < 4; ++v)
        {
            float position[2];
            float uv[2];
            uint32_t colour = 0;
            std::memcpy(position, bytes + 20 * v, 8);
            std::memcpy(&colour, bytes + 20 * v + 8, 4);
            std::memcpy(uv, bytes + 20 * v + 12, 8);
            EXPECT_EQ(position[0], corners[v][0]) << v;
            EXPECT_EQ(position[1], corners[v][1]) << v;
            EXPECT_EQ(uv[0], corners[v][0]) << v;
            EXPECT_EQ(uv[1], corners[v][1]) << v;
            EXPECT_EQ(colour, 0xffffffffu) << v;
        }
        EXPECT_EQ(pmWriteMask_Get(0), 15u);
    }
    pmImmediate2D_Shutdown();
    pmMatrixStack_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    pmVertexDeclDictionary_Destroy();
    pmDrawImmediateVertices_Shutdown();
}

// A row of 641 pixels takes 1924 bytes in the decoded buffer (not 1923): each texture row is the
// matching buffer row, bottom-up, blue, green and red with a 0 after.
TEST_F(VdpVideoTest, AnOddWidthUploadsWithoutShear)
{
    EXPECT_EQ(vdpVideo_RowPitch(641), 1924);
    EXPECT_EQ(vdpVideo_RowPitch(640), 1920);
    EXPECT_EQ(vdpVideo_RowPitch(1), 4);
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr);
    Encode("wide", 641, 16, 2, 25, "ffv1");  // lossless, and of any width
    vdpVideo video("wide", false);
    ASSERT_TRUE(UpdateUntil(video, [&] { return video.GetTexture() != nullptr; }));
    pmTexture* texture = video.GetTexture();
    ASSERT_EQ(pmTexture_GetWidth(texture), 641u);
    ASSERT_EQ(pmTexture_GetHeight(texture), 16u);
    const uint8_t* source = video.GetPixelBuffer();
    uint32_t pitch = 0;
    const uint8_t* pixels = static_cast<const uint8_t*>(pmTexture_LockPixelBuffer(texture, &pitch));
    ASSERT_NE(pixels, nullptr);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < 16; ++y)
    {
        const uint8_t* row = pixels + size_t(y) * pitch;
        const uint8_t* from = source + size_t(15 - y) * 1924;
        for (int32_t x = 0; x < 641; ++x)
        {
            const uint8_t expected[4] = {from[3 * x], from[3 * x + 1], from[3 * x + 2], 0};
            mismatches += std::memcmp(row + 4 * x, expected, 4) != 0;
        }
        if (y >= 8)
        {
            // The pattern's bottom half: red on the left, blue on the right, in every row.
            EXPECT_GT(row[4 * 160 + 2], 150) << y;
            EXPECT_LT(row[4 * 160 + 0], 100) << y;
            EXPECT_GT(row[4 * 480 + 0], 150) << y;
            EXPECT_LT(row[4 * 480 + 2], 100) << y;
        }
    }
    pmTexture_UnlockPixelBuffer(texture);
    EXPECT_EQ(mismatches, 0);
    pmCommonShaderSymbols_Startup();
    EXPECT_TRUE(video.SetAsDiffuseTexture());
    pmCommonShaderSymbols_Shutdown();
}

TEST_F(VdpVideoTest, ALoopingVideoRestartsAndNeverFinishes)
{
    Encode("loop", 32, 32, 3, 50);
    vdpVideo video("loop", true);
    const std::vector<int32_t> frames = Frames(video, 8);
    EXPECT_FALSE(video.IsFinished());
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0, 1}));
}

// Deleting a playing video asks its thread to quit and returns at once, whatever its length.
TEST_F(VdpVideoTest, DeletingAPlayingVideoReturnsPromptly)
{
    Encode("long", 32, 32, 250);
    for (int32_t shownFrames : {0, 3})
    {
        auto* video = new vdpVideo("long", false);
        const uint8_t* last = nullptr;
        int32_t shown = 0;
        UpdateUntil(*video, [&] {
            if (video->GetPixelBuffer() != last)
                last = video->GetPixelBuffer(), ++shown;
            return shown >= shownFrames;
        });
        const auto start = std::chrono::steady_clock::now();
        delete video;
        // Far below the video's length and the quit time-out, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000)) << shownFrames;
    }
    EXPECT_EQ(vdpVideo::GetAbandonedThreadCount(), 0);
    EXPECT_EQ(vdpVideo_GetDecodeThreadCount(), 0);
}

// A decode thread that does not answer within the quit time-out is abandoned with an error; it
// ends on its own later, freeing what it shared.
TEST_F(VdpVideoTest, ADecodeThreadThatDoesNotAnswerIsAbandonedAfterTheTimeOut)
{
    Encode("stuck", 32, 32, 50);
    const uint32_t timeout = vdpVideo_GetQuitTimeout();
    vdpVideo_SetQuitTimeout(50);
    vdpVideo_SetFramePause(2000);
    const int32_t abandoned = vdpVideo::GetAbandonedThreadCount();
    {
        twLogCapture capture;
        auto* video = new vdpVideo("stuck", false);
        ASSERT_TRUE(UpdateUntil(*video, [&] { return video->GetPixelBuffer() != nullptr; }));
        const auto start = std::chrono::steady_clock::now();
        delete video;
        // The quit time-out, well short of the frame's pause.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_NE(capture.Text().find("The decode thread of video 'stuck' did not answer within 50 ms: abandoned.\n"),
                  std::string::npos);
    }
    EXPECT_EQ(vdpVideo::GetAbandonedThreadCount(), abandoned + 1);
    vdpVideo_SetFramePause(0);
    vdpVideo_SetQuitTimeout(timeout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (vdpVideo_GetDecodeThreadCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(vdpVideo_GetDecodeThreadCount(), 0);
}

// A file cut short plays what it has and finishes, with at most one failure logged.
TEST_F(VdpVideoTest, ATruncatedVideoFinishes)
{
    const std::string bytes = Encode("whole", 64, 48, 8);
    for (size_t keep : {bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 10})
    {
        m_files.Write("cut.wmv", bytes.substr(0, keep));
        twLogCapture capture;
        vdpVideo video("cut", false);
        UpdateUntil(video, [&] { return video.IsFinished(); });
        EXPECT_TRUE(video.IsFinished()) << keep;
        EXPECT_LE(twCountOf(capture.Text(), "error when trying to load video 'cut'"), 1) << keep;
    }
}
// Damaged data after a good header (bytes overwritten, a run zeroed, a run repeated): the video
// plays what decodes and finishes, logs at most one failure, and its thread ends with it.
TEST_F(VdpVideoTest, DamagedVideosFinishWithAtMostOneFailure)
{
    const std::string bytes = Encode("sound", 64, 48, 8);
    std::mt19937 random(11);
    std::vector<std::string> damaged;
    for (int32_t i = 0; i < 3; ++i)
    {
        std::string copy = bytes;
        for (int32_t k = 0; k < 24; ++k)
            copy[600 + random() % (copy.size() - 600)] = char(random());
        damaged.push_back(copy);
    }
    std::string zeroed = bytes;
    std::fill(zeroed.begin() + long(zeroed.size() / 3), zeroed.begin() + long(zeroed.size() * 2 / 3), '\0');
    damaged.push_back(zeroed);
    damaged.push_back(bytes.substr(0, bytes.size() / 2) + bytes.substr(bytes.size() / 4));
    const int32_t abandoned = vdpVideo::GetAbandonedThreadCount();
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        m_files.Write("damaged.wmv", damaged[i]);
        twLogCapture capture;
        {
            vdpVideo video("damaged", false);
            EXPECT_TRUE(UpdateUntil(video, [&] { return video.IsFinished(); })) << i;
            EXPECT_LE(twCountOf(capture.Text(), "error when trying to load video 'damaged'"), 1) << i;
        }
    }
    EXPECT_EQ(vdpVideo::GetAbandonedThreadCount(), abandoned);
}
// The front end plays its videos while its WAD is open and a file block is current: the video is
// the loose file below the root, not looked for in the WAD.
TEST_F(VdpVideoTest, AVideoPlaysWhileAWadIsOpen)
{
    Encode("loose", 64, 48, 9);
    pkFile data;
    data.m_name = "gdata/table.bin";
    data.m_data = {1, 2, 3};
    pkBytes wad;
    std::string error;
    ASSERT_TRUE(pkBuildWad({data}, wad, error)) << error;
    m_files.Write("front.wad.w32", std::string(wad.begin(), wad.end()));
    ASSERT_GT(fiOpenWad("front", false), 0u);
    static const char block[] = "gdata";
    fiBeginBlock(block);
    twLogCapture capture;
    {
        vdpVideo video("loose", false);
        EXPECT_TRUE(video.IsPlaying());
        EXPECT_EQ(Frames(video), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_TRUE(video.IsFinished());
    }
    // A video named like a WAD entry but absent from the disc is not found.
    {
        vdpVideo inWad("gdata/table", false);
        EXPECT_FALSE(inWad.IsPlaying());
    }
    EXPECT_EQ(capture.Text().find("within WAD file"), std::string::npos);
    EXPECT_EQ(twCountOf(capture.Text(), "error when trying to load video"), 1);
    fiEndBlock();
    fiCloseWad();
}

// The data build's videos play through to their end at their size, frames in order.
TEST_F(VdpVideoTest, TheDemoVideosPlay)
{
    const struct
    {
        const char* name;
        size_t frames;
        bool sound;
    } cases[] = {{"globe", 50, false}, {"intro", 75, true}};
    for (const auto& c : cases)
    {
        const std::string bytes = twReadFile(twBinaryDir() + "/data/videos/" + c.name + ".wmv");
        ASSERT_FALSE(bytes.empty()) << "the data build's videos/" << c.name << ".wmv";
        m_files.Write(std::string("videos/") + c.name + ".wmv", bytes);
        vdpVideo video((std::string("videos/") + c.name).c_str(), false);
        ASSERT_TRUE(video.IsPlaying()) << c.name;
        EXPECT_EQ(video.HasSound(), c.sound) << c.name;
        EXPECT_EQ(video.GetWidth(), 320);
        EXPECT_EQ(video.GetHeight(), 180);
        const std::vector<int32_t> frames = Frames(video);
        EXPECT_TRUE(video.IsFinished()) << c.name;
        // All the sound (3 s at 48 kHz), with at most the encoder's block of silence beyond.
        if (c.sound)
        {
            EXPECT_GE(video.GetSoundFramesFed(), 3 * vdpVideo_SoundRate);
            EXPECT_LE(video.GetSoundFramesFed(), 3 * vdpVideo_SoundRate + 2048 * vdpVideo_SoundRate / 44100 + 1);
        }
        ASSERT_EQ(frames.size(), c.frames) << c.name;
        // The pattern's grey repeats every nine frames.
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], int32_t(i % 9)) << c.name << " " << i;
    }
}
}  // namespace
