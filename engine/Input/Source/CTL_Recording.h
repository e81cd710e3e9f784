#pragma once
// Input recordings: text files of input values by simulation step, written from a controller
// and replayed by the replay device.
//
//     TarnwingInputRecording 1
//     <step> <input code> <value>      the value the input takes from that step on
//     end <step>                        from this step every input is 0
//
// Steps are controller polls counted from 0 and never go back; codes are 0..159 (the
// controller's inputs), the pointer codes 160..164 and the typing codes 165 and 166; values are
// finite. Blank lines and lines starting with '#' are skipped. Without an "end" line the
// recording ends one step after its last value. Recordings without pointer or typing codes read
// as they always did.
//
// A typing code is an event, not a held value: each line is one key typed at that step, in the
// order of the lines (several at one step allowed): 165 a character (its code point, 1 to
// 0x10FFFF; 8 is backspace), 166 a text-editing key (37 left, 39 right, 46 delete).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Input/CTL_NullDevice.h"
#include "String/CR_String.h"

class ctlController;

// The pointer (the mouse over the window): its x and y in window pixels (whole numbers from
// -32768 to 32767) and the left, middle and right buttons (0 up, 1 down).
enum : int32_t
{
    ctlRecordingCode_PointerX = 160,
    ctlRecordingCode_PointerY = 161,
    ctlRecordingCode_PointerButton0 = 162,  // left; 163 middle, 164 right
    ctlRecordingCode_Character = 165,
    ctlRecordingCode_EditKey = 166,
    ctlRecordingCode_Count = 167,
};
// The text-editing keys of code 166, as the window's virtual keys.
enum : int32_t
{
    ctlRecordingEditKey_Left = 0x25,
    ctlRecordingEditKey_Right = 0x27,
    ctlRecordingEditKey_Delete = 0x2E,
};
// What a replay's pointer does, in step order: a move to (x, y), or a button (0..2) going down or
// up at the pointer's place.
enum ctlReplayPointerEvent : int32_t
{
    ctlReplayPointer_Move = 0,
    ctlReplayPointer_ButtonDown = 1,
    ctlReplayPointer_ButtonUp = 2,
};
typedef void (*ctlReplayPointerHook)(int32_t event, int32_t x, int32_t y, int32_t button);
// The receiver of replayed pointer events (the game hands them to its window messages); without
// one the pointer codes replay nothing. Returns the previous hook.
ctlReplayPointerHook ctlReplay_SetPointerHook(ctlReplayPointerHook hook);

// The receiver of replayed typing (the game hands it to its window messages): the code (165 or
// 166) and the character or key. Without one the typing codes replay nothing. Returns the previous
// hook.
typedef void (*ctlReplayTypingHook)(int32_t code, int32_t value);
ctlReplayTypingHook ctlReplay_SetTypingHook(ctlReplayTypingHook hook);

struct ctlRecordedValue
{
    int32_t step;
    int32_t code;
    float value;
};

class ctlInputRecording
{
public:
    // The largest recording read (bytes) and the longest line.
    static constexpr size_t k_maxBytes = 64u << 20;
    static constexpr size_t k_maxLine = 256;

    // Reads a recording from text; on failure the recording is left empty and the error
    // names the line and what is wrong with it.
    bool Parse(const char* text, size_t size, crString* error);
    // Reads a file; false when it cannot be read or is malformed, the error saying why.
    bool Read(const char* path, crString* error);
    // The same, logging the error.
    bool Load(const char* path);

    const std::vector<ctlRecordedValue>& GetValues() const { return m_values; }
    int32_t GetEndStep() const { return m_endStep; }
    void Clear();

private:
    std::vector<ctlRecordedValue> m_values;
    int32_t m_endStep = 0;
};

// The replay device: the null device's inputs (one per code), set from a recording one step per
// poll; every input is 0 from the recording's end on.
class ctlControllerImplementor_Replay : public ctlControllerImplementor_Null
{
public:
    // Loads the recording from a file (an unreadable one replays nothing).
    explicit ctlControllerImplementor_Replay(const char* path);
    explicit ctlControllerImplementor_Replay(const ctlInputRecording& recording);
    ~ctlControllerImplementor_Replay() override;

    bool Poll(int32_t value) override;
    // A replay that goes on from the step a shared clock holds (the device module's, so that a
    // controller made again, as when the input is rebuilt, does not start the recording over)
    // and keeps the clock at its own step. The first poll applies every value up to that step.
    void SetSharedStep(int32_t* step);

    int32_t GetStep() const { return m_step; }
    bool IsFinished() const { return m_step >= m_recording.GetEndStep(); }

private:
    // A pointer code's value; the events go out once the step's values are all in.
    void StorePointer(int32_t code, float value);
    void SendPointer();

    ctlInputRecording m_recording;
    size_t m_next = 0;
    int32_t m_step = 0;
    int32_t* m_sharedStep = nullptr;
    // Typing before this step went out through the replay the shared clock went on from.
    int32_t m_resumeStep = 0;
    int32_t m_pointer[2] = {0, 0};
    int32_t m_sentPointer[2] = {0, 0};
    bool m_buttons[3] = {false, false, false};
    bool m_sentButtons[3] = {false, false, false};
};

// Writes the inputs of a controller, one step per call of Record, as a recording; a recording
// holds pointer codes only when pointer events were recorded.
class ctlInputRecorder
{
public:
    ctlInputRecorder();
    ~ctlInputRecorder();

    bool Open(const char* path);
    // Writes the values of every coded input that changed since the last step.
    void Record(ctlController& controller);
    // The pointer's events between two steps (the window's mouse messages), written as the
    // pointer codes of the coming step when they change something. A replay applies a step's
    // move before its buttons and one edge per button, so an event after a button's edge goes
    // to the step after it: a click between two polls replays as a press and a release.
    void RecordPointerMove(int32_t x, int32_t y);
    void RecordPointerButton(int32_t button, bool down, int32_t x, int32_t y);
    // A key typed between two steps (the window's character and key messages), written at the
    // coming step; keys other than the text-editing ones and characters outside 1..0x10FFFF are
    // not written.
    void RecordCharacter(uint32_t character);
    void RecordEditKey(int32_t key);
    // Writes the end line and closes the file.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    int32_t GetStep() const { return m_step; }

private:
    ctlInputRecorder(const ctlInputRecorder&) = delete;
    ctlInputRecorder& operator=(const ctlInputRecorder&) = delete;

    void WritePointer(int32_t code, int32_t value);
    void FlushPointer(int32_t upToStep);

    std::FILE* m_file = nullptr;
    int32_t m_step = 0;
    float m_last[160] = {};
    // The pointer as last written, the first step the next pointer event may take, and the
    // events held for later steps.
    int32_t m_pointer[2] = {0, 0};
    bool m_buttons[3] = {false, false, false};
    int32_t m_pointerStep = 0;
    std::vector<ctlRecordedValue> m_pendingPointer;
    // The step after the last typing written (the end line comes no earlier).
    int32_t m_typingEnd = 0;
};

// The process's recorder: controllers of index 0 record every successful poll while it runs.
bool ctl_StartRecording(const char* path);
void ctl_StopRecording();
ctlInputRecorder* ctl_GetRecorder();
