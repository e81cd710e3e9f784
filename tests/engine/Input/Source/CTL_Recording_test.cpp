#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_Devices.h"
#include "Input/CTL_Recording.h"
#include "TW_TestSupport.h"

namespace
{
ctlInputRecording Parse(const std::string& text)
{
    ctlInputRecording recording;
    crString error;
    EXPECT_TRUE(recording.Parse(text.data(), text.size(), &error)) << error.c_str();
    return recording;
}

struct BadCase
{
    const char* text;
    const char* error;
};

TEST(ctlInputRecording, MalformedTextIsRejectedWithTheLine)
{
    const std::string longLine = "TarnwingInputRecording 1\n0 1 " + std::string(300, '1') + "\n";
    const BadCase cases[] = {
        {"", "line 0: expected \"TarnwingInputRecording 1\""},
        {"TarnwingInputRecording 2\n", "line 1: expected \"TarnwingInputRecording 1\""},
        {"0 1 1\n", "line 1: expected"},
        {"TarnwingInputRecording 1\n0 1\n", "line 2: expected <step> <input code> <value>"},
        {"TarnwingInputRecording 1\n0 1 1 1\n", "line 2: expected <step>"},
        {"TarnwingInputRecording 1\n0 1 1 1 1 1\n", "line 2: expected <step>"},
        {"TarnwingInputRecording 1\n-1 1 1\n", "line 2: the step is not a number from 0 on"},
        {"TarnwingInputRecording 1\nx 1 1\n", "line 2: the step is not"},
        {"TarnwingInputRecording 1\n99999999999 1 1\n", "line 2: the step is not"},
        {"TarnwingInputRecording 1\n2147483647 1 1\n", "line 2: the step is too large"},
        {"TarnwingInputRecording 1\n5 1 1\n4 1 0\n", "line 3: the step goes back"},
        {"TarnwingInputRecording 1\n0 167 1\n", "line 2: the input code is not a number from 0 to 166"},
        {"TarnwingInputRecording 1\n0 165 0\n", "line 2: a typed character is a whole number from 1 to 1114111"},
        {"TarnwingInputRecording 1\n0 165 65.5\n", "line 2: a typed character"},
        {"TarnwingInputRecording 1\n0 165 1114112\n", "line 2: a typed character"},
        {"TarnwingInputRecording 1\n0 165 -65\n", "line 2: a typed character"},
        {"TarnwingInputRecording 1\n0 166 38\n", "line 2: a text-editing key is 37, 39 or 46"},
        {"TarnwingInputRecording 1\n0 166 37.5\n", "line 2: a text-editing key"},
        {"TarnwingInputRecording 1\n0 160 1.5\n", "line 2: the pointer position is not a whole number"},
        {"TarnwingInputRecording 1\n0 161 32768\n", "line 2: the pointer position"},
        {"TarnwingInputRecording 1\n0 160 -32769\n", "line 2: the pointer position"},
        {"TarnwingInputRecording 1\n0 162 2\n", "line 2: a pointer button is 0 or 1"},
        {"TarnwingInputRecording 1\n0 164 -1\n", "line 2: a pointer button is 0 or 1"},
        {"TarnwingInputRecording 1\n0 -1 1\n", "line 2: the input code"},
        {"TarnwingInputRecording 1\n0 1x 1\n", "line 2: the input code"},
        {"TarnwingInputRecording 1\n0 1 nan\n", "line 2: the value is not a finite number"},
        {"TarnwingInputRecording 1\n0 1 inf\n", "line 2: the value is not a finite number"},
        {"TarnwingInputRecording 1\n0 1 1e99\n", "line 2: the value is not a finite number"},
        {"TarnwingInputRecording 1\n0 1 0.5x\n", "line 2: the value"},
        {"TarnwingInputRecording 1\n4 1 1\nend 4\n", "line 3: the end step is not after the last value"},
        {"TarnwingInputRecording 1\nend -3\n", "line 2: the end step is not a number from 0 on"},
        {"TarnwingInputRecording 1\nend 3\n0 1 1\n", "line 3: text after the end line"},
        {longLine.c_str(), "line 2: the line is too long"},
    };
    for (const BadCase& c : cases)
    {
        ctlInputRecording recording;
        crString error;
        EXPECT_FALSE(recording.Parse(c.text, std::strlen(c.text), &error)) << c.text;
        EXPECT_EQ(0u, std::string(error.c_str()).find(c.error)) << c.text << " -> " << error.c_str();
        EXPECT_TRUE(recording.GetValues().empty());
        EXPECT_EQ(0, recording.GetEndStep());
    }
    const char withZero[] = "TarnwingInputRecording 1\n0 1\0 1\n";
    ctlInputRecording recording;
    crString error;
    EXPECT_FALSE(recording.Parse(withZero, sizeof(withZero) - 1, &error));
    EXPECT_STREQ("line 2: the line holds a zero byte", error.c_str());
}

TEST(ctlInputRecording, ReadsValuesCommentsAndTheEnd)
{
    const ctlInputRecording recording =
        Parse("# made by hand\r\nTarnwingInputRecording 1\r\n\n0 67 1\n  0\t3   -0.25  \n# a comment\n2 67 0\nend 9\n");
    ASSERT_EQ(3u, recording.GetValues().size());
    EXPECT_EQ(67, recording.GetValues()[0].code);
    EXPECT_EQ(3, recording.GetValues()[1].code);
    EXPECT_FLOAT_EQ(-0.25f, recording.GetValues()[1].value);
    EXPECT_EQ(2, recording.GetValues()[2].step);
    EXPECT_EQ(9, recording.GetEndStep());
    // Without an end line the recording ends one step after its last value.
    EXPECT_EQ(6, Parse("TarnwingInputRecording 1\n5 0 1").GetEndStep());
    EXPECT_EQ(0, Parse("TarnwingInputRecording 1\n").GetEndStep());
}

// The values of four inputs over the polls of a replay.
std::vector<std::vector<float>> Replay(const ctlInputRecording& recording, int32_t polls)
{
    ctlController controller(new ctlControllerImplementor_Replay(recording));
    std::vector<std::vector<float>> frames;
    frames.push_back({});
    const int32_t codes[4] = {0, 67, 102, 150};
    for (int32_t code : codes)
        frames.back().push_back(controller.GetInputs()[size_t(controller.GetInputPosition(code))]->GetValue());
    for (int32_t poll = 1; poll < polls; ++poll)
    {
        controller.Update();
        frames.push_back({});
        for (int32_t code : codes)
            frames.back().push_back(controller.GetInputs()[size_t(controller.GetInputPosition(code))]->GetValue());
    }
    return frames;
}

TEST(ctlReplayDevice, ValuesByStepEndingWithEveryInputZero)
{
    // The controller's constructor polls once: that is step 0.
    const ctlInputRecording recording =
        Parse("TarnwingInputRecording 1\n0 67 1\n1 102 -0.5\n1 150 1\n3 67 0\n3 0 1\nend 5\n");
    const std::vector<std::vector<float>> expected = {
        {0, 1, 0, 0}, {0, 1, -0.5f, 1}, {0, 1, -0.5f, 1}, {1, 0, -0.5f, 1}, {1, 0, -0.5f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0},
    };
    EXPECT_EQ(expected, Replay(recording, 7));
    // The same values every run.
    EXPECT_EQ(Replay(recording, 7), Replay(recording, 7));
}

// The pointer events a replay sends, one text per event.
std::vector<std::string>& PointerEvents()
{
    static std::vector<std::string> events;
    return events;
}

void RecordPointer(int32_t event, int32_t x, int32_t y, int32_t button)
{
    const char* const kinds[3] = {"move", "down", "up"};
    PointerEvents().push_back(std::string(kinds[event]) + " " + std::to_string(x) + " " + std::to_string(y) +
                              (event == ctlReplayPointer_Move ? "" : " " + std::to_string(button)));
}

TEST(ctlReplayDevice, PointerCodesReplayAsMovesAndButtonsInStepOrder)
{
    const ctlInputRecording recording = Parse("TarnwingInputRecording 1\n"
                                              "0 160 120\n0 161 -40\n0 67 1\n"  // a move with a key
                                              "2 162 1\n"                       // left down at (120, -40)
                                              "3 160 300\n3 161 200\n3 164 1\n" // moved, then right down
                                              "4 162 0\n4 162 0\n"              // left up once
                                              "5 160 300\n"                      // no move
                                              "end 7\n");
    PointerEvents().clear();
    const ctlReplayPointerHook previous = ctlReplay_SetPointerHook(&RecordPointer);
    {
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        for (int32_t poll = 1; poll < 9; ++poll)
            controller.Update();
        // The keys replay as before.
        EXPECT_EQ(0.0f, controller.GetInputs()[size_t(controller.GetInputPosition(67))]->GetValue());
    }
    const std::vector<std::string> expected = {"move 120 -40", "down 120 -40 0", "move 300 200", "down 300 200 2",
                                               "up 300 200 0", "up 300 200 2"};  // the end lets the right go
    EXPECT_EQ(expected, PointerEvents());

    // A replay that starts on from step 4 of a shared clock sends where the pointer is by then.
    PointerEvents().clear();
    int32_t shared = 4;
    auto* device = new ctlControllerImplementor_Replay(recording);
    device->SetSharedStep(&shared);
    {
        ctlController controller(device);
    }
    EXPECT_EQ((std::vector<std::string>{"move 300 200", "down 300 200 2"}), PointerEvents());

    // Without a hook the pointer codes do nothing.
    ctlReplay_SetPointerHook(nullptr);
    PointerEvents().clear();
    {
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        controller.Update();
    }
    EXPECT_TRUE(PointerEvents().empty());
    ctlReplay_SetPointerHook(previous);
}

// The typing a replay sends, one text per key.
std::vector<std::string>& TypedKeys()
{
    static std::vector<std::string> keys;
    return keys;
}

void RecordTyping(int32_t code, int32_t value)
{
    TypedKeys().push_back((code == ctlRecordingCode_Character ? "char " : "key ") + std::to_string(value));
}

// Typing codes are events: each line goes out once, in line order, at its step; none sets an
// input, and a replay going on from a shared clock sends none of the typing before it.
TEST(ctlReplayDevice, TypingCodesReplayOnceEachInLineOrder)
{
    const ctlInputRecording recording = Parse("TarnwingInputRecording 1\n"
                                              "1 165 65\n1 165 233\n1 166 37\n"  // A, e acute, left
                                              "3 165 8\n3 166 46\n3 165 1114111\n"
                                              "4 166 39\n"
                                              "end 6\n");
    TypedKeys().clear();
    const ctlReplayTypingHook previous = ctlReplay_SetTypingHook(&RecordTyping);
    {
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        for (int32_t poll = 1; poll < 3; ++poll)
            controller.Update();
        EXPECT_EQ((std::vector<std::string>{"char 65", "char 233", "key 37"}), TypedKeys());
        for (int32_t poll = 3; poll < 9; ++poll)
            controller.Update();
        for (const ctlSingleInput* input : controller.GetInputs())
            EXPECT_FLOAT_EQ(0.0f, input->GetValue());
    }
    const std::vector<std::string> expected = {"char 65", "char 233", "key 37", "char 8",
                                               "key 46",  "char 1114111", "key 39"};
    EXPECT_EQ(expected, TypedKeys());

    TypedKeys().clear();
    int32_t shared = 3;
    auto* device = new ctlControllerImplementor_Replay(recording);
    device->SetSharedStep(&shared);
    {
        ctlController controller(device);
        controller.Update();
    }
    EXPECT_EQ((std::vector<std::string>{"char 8", "key 46", "char 1114111", "key 39"}), TypedKeys());

    ctlReplay_SetTypingHook(nullptr);
    TypedKeys().clear();
    {
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        for (int32_t poll = 0; poll < 5; ++poll)
            controller.Update();
    }
    EXPECT_TRUE(TypedKeys().empty());
    ctlReplay_SetTypingHook(previous);
}

TEST(ctlReplayDevice, AnUnreadableFileReplaysNothing)
{
    twLogCapture log;
    ctlController controller(new ctlControllerImplementor_Replay("/nonexistent/recording.txt"));
    controller.Update();
    for (const ctlSingleInput* input : controller.GetInputs())
        EXPECT_FLOAT_EQ(0.0f, input->GetValue());
    EXPECT_EQ(1, twCountOf(log.Text(), "\"/nonexistent/recording.txt\" cannot be opened"));
}

TEST(ctlInputRecorder, RecordsChangesAndReplaysThem)
{
    twScopedTempDir directory;
    const ctlInputRecording source =
        Parse("TarnwingInputRecording 1\n0 67 1\n1 102 -0.123456789\n2 67 0\n2 159 0.75\nend 4\n");
    ASSERT_TRUE(ctl_StartRecording("recorded.txt"));
    const std::vector<std::vector<float>> played = Replay(source, 6);
    ctl_StopRecording();
    const std::string text = twReadFile("recorded.txt");
    EXPECT_EQ("TarnwingInputRecording 1\n0 67 1\n1 102 -0.123456791\n2 67 0\n2 159 0.75\n4 102 0\n4 159 0\nend 6\n", text);
    // Replaying what was recorded gives what was played.
    ctlInputRecording loaded;
    ASSERT_TRUE(loaded.Load("recorded.txt"));
    EXPECT_EQ(played, Replay(loaded, 6));
}

// Pointer events between polls: written at the coming step when they change something, an event
// after a button's edge held for the step after it (a click between two polls replays as a press
// then a release), positions clamped; the recording reads back and replays the same events.
TEST(ctlInputRecorder, PointerEventsAreRecordedSoThatTheyReplayInOrder)
{
    twScopedTempDir directory;
    ASSERT_TRUE(ctl_StartRecording("recorded.txt"));
    ctlInputRecorder* recorder = ctl_GetRecorder();
    ctlController controller(new ctlControllerImplementor_Replay(Parse("TarnwingInputRecording 1\nend 20\n")));
    // Between polls: what the window's messages brought.
    const std::vector<std::function<void()>> betweenPolls[] = {
        {},
        {[&] { recorder->RecordPointerMove(10, 20); }, [&] { recorder->RecordPointerButton(0, true, 10, 20); },
         [&] { recorder->RecordPointerMove(30, 40); }, [&] { recorder->RecordPointerButton(0, false, 30, 40); }},
        {},
        {[&] { recorder->RecordPointerMove(30, 40); },  // no change
         [&] { recorder->RecordPointerButton(2, true, 30, 40); }, [&] { recorder->RecordPointerButton(2, false, 30, 40); },
         [&] { recorder->RecordPointerButton(2, true, 30, 40); }, [&] { recorder->RecordPointerButton(2, true, 30, 40); }},
    };
    for (const auto& events : betweenPolls)
    {
        for (const auto& event : events)
            event();
        controller.Update();
    }
    recorder->RecordPointerMove(70000, -70000);
    ctl_StopRecording();
    EXPECT_EQ("TarnwingInputRecording 1\n"
              "2 160 10\n2 161 20\n2 162 1\n"  // the controller polled once when it was made
              "3 160 30\n3 161 40\n3 162 0\n"
              "4 164 1\n5 164 0\n6 164 1\n"
              "7 160 32767\n7 161 -32768\n"
              "end 8\n",
              twReadFile("recorded.txt"));

    ctlInputRecording loaded;
    ASSERT_TRUE(loaded.Load("recorded.txt"));
    PointerEvents().clear();
    const ctlReplayPointerHook previous = ctlReplay_SetPointerHook(&RecordPointer);
    {
        ctlController replay(new ctlControllerImplementor_Replay(loaded));
        for (int32_t poll = 0; poll < 10; ++poll)
            replay.Update();
    }
    ctlReplay_SetPointerHook(previous);
    const std::vector<std::string> expected = {"move 10 20",    "down 10 20 0", "move 30 40",          "up 30 40 0",
                                               "down 30 40 2",  "up 30 40 2",   "down 30 40 2",        "move 32767 -32768",
                                               "up 32767 -32768 2"};  // the end lets the right go
    EXPECT_EQ(expected, PointerEvents());
}

// Keys typed between polls are written at the coming step in the order typed, keys that edit no
// text and characters outside the code points left out; the end comes after the last of them,
// and the recording replays the same typing.
TEST(ctlInputRecorder, TypingIsRecordedSoThatItReplaysInOrder)
{
    twScopedTempDir directory;
    ASSERT_TRUE(ctl_StartRecording("recorded.txt"));
    ctlInputRecorder* recorder = ctl_GetRecorder();
    {
        ctlController controller(new ctlControllerImplementor_Replay(Parse("TarnwingInputRecording 1\nend 20\n")));
        recorder->RecordCharacter('a');
        recorder->RecordCharacter(0);
        recorder->RecordCharacter(0x110000);
        recorder->RecordEditKey(ctlRecordingEditKey_Left);
        recorder->RecordEditKey(0x2C);  // print screen
        controller.Update();
        recorder->RecordCharacter(8);
        recorder->RecordEditKey(ctlRecordingEditKey_Delete);
    }
    ctl_StopRecording();
    EXPECT_EQ("TarnwingInputRecording 1\n1 165 97\n1 166 37\n2 165 8\n2 166 46\nend 3\n", twReadFile("recorded.txt"));

    ctlInputRecording loaded;
    ASSERT_TRUE(loaded.Load("recorded.txt"));
    TypedKeys().clear();
    const ctlReplayTypingHook previous = ctlReplay_SetTypingHook(&RecordTyping);
    {
        ctlController replay(new ctlControllerImplementor_Replay(loaded));
        for (int32_t poll = 0; poll < 4; ++poll)
            replay.Update();
    }
    ctlReplay_SetTypingHook(previous);
    EXPECT_EQ((std::vector<std::string>{"char 97", "key 37", "char 8", "key 46"}), TypedKeys());
}

TEST(ctlInputRecorder, OnlyControllerIndexZeroIsRecorded)
{
    twScopedTempDir directory;
    ASSERT_TRUE(ctl_StartRecording("recorded.txt"));
    ctlController controller(new ctlControllerImplementor_Replay(Parse("TarnwingInputRecording 1\n1 5 1\n")));
    controller.SetControllerIndex(1);
    controller.Update();
    ctl_StopRecording();
    EXPECT_EQ("TarnwingInputRecording 1\nend 1\n", twReadFile("recorded.txt"));
    twLogCapture log;
    EXPECT_FALSE(ctl_StartRecording("/nonexistent/folder/recorded.txt"));
    EXPECT_EQ(nullptr, ctl_GetRecorder());
}

TEST(ctlDevices, ReplayOptionMakesReplayControllers)
{
    twScopedTempDir directory;
    {
        std::FILE* file = std::fopen("replay.txt", "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("TarnwingInputRecording 1\n0 67 1\n", file);
        std::fclose(file);
    }
    twScopedEnvironment environment({"tests", "-inputReplay", directory.Path() + "/replay.txt"});
    ctl_InitialiseDevices();
    {
        ctlController controller;
        EXPECT_NE(nullptr, dynamic_cast<ctlControllerImplementor_Replay*>(controller.GetImplementor()));
        EXPECT_FLOAT_EQ(1.0f, controller.GetInputs()[67]->GetValue());
    }
    ctl_ShutdownDevices();
}

// The input rebuilt mid-run makes a new controller: the replay goes on where it was (a key held
// then stays held, a later press comes at its own step) instead of starting over.
TEST(ctlDevices, AControllerMadeAgainGoesOnWithTheReplay)
{
    twScopedTempDir directory;
    {
        std::FILE* file = std::fopen("replay.txt", "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("TarnwingInputRecording 1\n1 67 1\n4 68 1\n6 67 0\nend 10\n", file);
        std::fclose(file);
    }
    twScopedEnvironment environment({"tests", "-inputReplay", directory.Path() + "/replay.txt"});
    ctl_InitialiseDevices();
    std::vector<std::vector<float>> seen;
    const auto note = [&](ctlController& controller) {
        seen.push_back({controller.GetInputs()[67]->GetValue(), controller.GetInputs()[68]->GetValue()});
    };
    {
        ctlController first;
        for (int i = 0; i < 2; ++i)
            first.Update();
        note(first);
    }
    {
        ctlController second;
        note(second);
        for (int i = 0; i < 2; ++i)
            second.Update();
        note(second);
        for (int i = 0; i < 2; ++i)
            second.Update();
        note(second);
    }
    ctl_ShutdownDevices();
    const std::vector<std::vector<float>> expected = {{1, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(expected, seen);
}
}  // namespace

namespace
{
// Whether a player can answer: a replay or a device source gives player input; a run with
// neither (no window, no replay) gets the null device, which nobody works.
TEST(ctlDevices, PlayerInputComesWithAReplayOrADeviceSourceOnly)
{
    twScopedTempDir directory;
    {
        std::FILE* file = std::fopen("replay.txt", "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("TarnwingInputRecording 1\nend 10\n", file);
        std::fclose(file);
    }
    {
        twScopedEnvironment environment({"tests"});
        ctl_InitialiseDevices();
        EXPECT_FALSE(ctl_HasPlayerInput());
        ctl_ShutdownDevices();
    }
    {
        twScopedEnvironment environment({"tests", "-inputReplay", directory.Path() + "/replay.txt"});
        ctl_InitialiseDevices();
        EXPECT_TRUE(ctl_HasPlayerInput());
        ctl_ShutdownDevices();
        EXPECT_FALSE(ctl_HasPlayerInput());
    }
}
}  // namespace

// The replay's step counts the polls over every controller made from it (each polls once as it
// is made, then once an update); -1 without a replay.
TEST(ctlDevices, TheReplayStepCountsThePollsAndIsMinusOneWithoutAReplay)
{
    twScopedTempDir directory;
    {
        std::FILE* file = std::fopen("replay.txt", "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("TarnwingInputRecording 1\n1 67 1\nend 10\n", file);
        std::fclose(file);
    }
    {
        twScopedEnvironment environment({"tests"});
        ctl_InitialiseDevices();
        EXPECT_EQ(ctl_GetReplayStep(), -1);
        ctl_ShutdownDevices();
    }
    twScopedEnvironment environment({"tests", "-inputReplay", directory.Path() + "/replay.txt"});
    ctl_InitialiseDevices();
    EXPECT_EQ(ctl_GetReplayStep(), 0);
    {
        ctlController first;
        for (int i = 0; i < 3; ++i)
            first.Update();
    }
    EXPECT_EQ(ctl_GetReplayStep(), 4);
    {
        ctlController second;
        for (int i = 0; i < 2; ++i)
            second.Update();
    }
    EXPECT_EQ(ctl_GetReplayStep(), 7);
    ctl_ShutdownDevices();
    EXPECT_EQ(ctl_GetReplayStep(), -1);
}
