/*
 * Reads, replays and writes input recordings, a text format of a header line, lines of step, code
 * and value, and an end line. Parse checks the text and keeps the values in step order; the replay
 * implementor then applies those that are due at each Poll, storing input values and passing
 * pointer and typing events to process-wide hooks. The recorder works the other way: pointer and
 * typing calls write events for the current step, and Record adds the changed input values and
 * moves to the next step. One recorder at most is held for the process, and closing it writes the
 * end line.
 */
#include "Input/CTL_Recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "Input/CTL_Controller.h"
#include "Input/CTL_InputCodes.h"
#include "Tracing/CR_Log.h"

namespace
{
const char k_header[] = "TarnwingInputRecording 1";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Splits a line into at most four fields; false when there are more.
int32_t SplitFields(const char* begin, const char* end, const char* fields[4], size_t lengths[4])
{
    // The result is the number of fields, 0 for a blank line. The fields point into the line and
    // are not terminated, so their lengths must go with them.
    int32_t count = 0;
    const char* p = begin;
    while (p < end)
    {
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p < end && !IsSpace(*p))
            ++p;
        // A fifth field answers 5 before anything is written past the four slots; Parse accepts no
        // such count.
        if (count == 4)
            return 5;
        fields[count] = start;
        lengths[count] = size_t(p - start);
        ++count;
    }
    return count;
}

bool ParseInt(const char* text, size_t length, int32_t* value)
{
    const std::from_chars_result result = std::from_chars(text, text + length, *value);
    // The end pointer must reach the end of the field, so "12x" is refused although from_chars
    // reads 12 from it. Numbers beyond int32_t fail through ec.
    return result.ec == std::errc() && result.ptr == text + length;
}

bool ParseFloat(const char* text, size_t length, float* value)
{
    const std::from_chars_result result = std::from_chars(text, text + length, *value);
    // from_chars also accepts "inf" and "nan", so the finite test is needed. It ignores the
    // locale, so the decimal sign is a point on every machine.
    return result.ec == std::errc() && result.ptr == text + length && std::isfinite(*value);
}

// Parse and RecordEditKey share this test, so the recorder writes no editing key that Parse would
// refuse. The float comparison is exact because such small whole numbers have exact float values.
bool IsEditKey(float value)
{
    return value == float(ctlRecordingEditKey_Left) || value == float(ctlRecordingEditKey_Right) ||
           value == float(ctlRecordingEditKey_Delete);
}

ctlReplayPointerHook s_pointerHook = nullptr;
ctlReplayTypingHook s_typingHook = nullptr;

std::unique_ptr<ctlInputRecorder>& Recorder()
{
    static std::unique_ptr<ctlInputRecorder> s_recorder;
    return s_recorder;
}
}  // namespace

void ctlInputRecording::Clear()
{
    m_values.clear();
    m_endStep = 0;
}

bool ctlInputRecording::Parse(const char* text, size_t size, crString* error)
{
    Clear();
    // A failure drops the values read so far, so the recording is left empty and not half filled.
    auto fail = [&](int32_t line, const char* what) {
        Clear();
        if (error != nullptr)
            *error = crString::Printf("line %d: %s", line, what);
        return false;
    };
    if (text == nullptr && size != 0)
        return fail(0, "no text");
    if (size > k_maxBytes)
        return fail(0, "the recording is too large");
    const char* p = text;
    const char* const end = text + size;
    int32_t lineNumber = 0;
    bool headerSeen = false;
    bool endSeen = false;
    int32_t lastStep = -1;
    while (p < end)
    {
        ++lineNumber;
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (lineEnd == nullptr)
            lineEnd = end;
        const char* next = lineEnd < end ? lineEnd + 1 : end;
        // Dropping the carriage return lets files with Windows line ends pass the exact header
        // comparison.
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        if (size_t(lineEnd - p) > k_maxLine)
            return fail(lineNumber, "the line is too long");
        if (std::memchr(p, '\0', size_t(lineEnd - p)) != nullptr)
            return fail(lineNumber, "the line holds a zero byte");
        const char* fields[4];
        size_t lengths[4];
        const int32_t count = SplitFields(p, lineEnd, fields, lengths);
        const char* const line = p;
        p = next;
        // Blank lines and lines with # in the first column may stand anywhere, even before the
        // header or after the end line, but they still have to pass the length and zero-byte
        // checks above.
        if (count == 0 || line[0] == '#')
            continue;
        if (!headerSeen)
        {
            if (size_t(lineEnd - line) != sizeof(k_header) - 1 || std::memcmp(line, k_header, sizeof(k_header) - 1) != 0)
                return fail(lineNumber, "expected \"TarnwingInputRecording 1\"");
            headerSeen = true;
            continue;
        }
        if (endSeen)
            return fail(lineNumber, "text after the end line");
        if (count == 2 && lengths[0] == 3 && std::memcmp(fields[0], "end", 3) == 0)
        {
            int32_t step = 0;
            if (!ParseInt(fields[1], lengths[1], &step) || step < 0)
                return fail(lineNumber, "the end step is not a number from 0 on");
            // lastStep starts at -1, so "end 0" is valid for a recording without values; after a
            // value at step 5 the lowest end is 6.
            if (step <= lastStep)
                return fail(lineNumber, "the end step is not after the last value");
            m_endStep = step;
            endSeen = true;
            continue;
        }
        if (count != 3)
            return fail(lineNumber, "expected <step> <input code> <value>");
        ctlRecordedValue value;
        if (!ParseInt(fields[0], lengths[0], &value.step) || value.step < 0)
            return fail(lineNumber, "the step is not a number from 0 on");
        // Equal steps are allowed, so one step can hold many values. Poll needs this order because
        // it stops at the first value that is not yet due.
        if (value.step < lastStep)
            return fail(lineNumber, "the step goes back");
        if (!ParseInt(fields[1], lengths[1], &value.code) || value.code < 0 || value.code >= ctlRecordingCode_Count)
            return fail(lineNumber, "the input code is not a number from 0 to 166");
        if (!ParseFloat(fields[2], lengths[2], &value.value))
            return fail(lineNumber, "the value is not a finite number");
        // These limits match the clamp in RecordPointerMove; whole numbers are required because
        // StorePointer casts to int32_t.
        if ((value.code == ctlRecordingCode_PointerX || value.code == ctlRecordingCode_PointerY) &&
            (value.value < -32768.0f || value.value > 32767.0f || value.value != std::floor(value.value)))
            return fail(lineNumber, "the pointer position is not a whole number from -32768 to 32767");
        if (value.code >= ctlRecordingCode_PointerButton0 && value.code < ctlRecordingCode_Character &&
            value.value != 0.0f && value.value != 1.0f)
            return fail(lineNumber, "a pointer button is 0 or 1");
        // The largest value, 1114111, is below 2^24, so a float holds each character number
        // exactly.
        if (value.code == ctlRecordingCode_Character &&
            (value.value < 1.0f || value.value > float(0x10FFFF) || value.value != std::floor(value.value)))
            return fail(lineNumber, "a typed character is a whole number from 1 to 1114111");
        if (value.code == ctlRecordingCode_EditKey && !IsEditKey(value.value))
            return fail(lineNumber, "a text-editing key is 37, 39 or 46");
        // Refusing the largest step keeps lastStep + 1 below from overflowing.
        if (value.step == INT32_MAX)
            return fail(lineNumber, "the step is too large");
        lastStep = value.step;
        m_values.push_back(value);
    }
    if (!headerSeen)
        return fail(lineNumber, "expected \"TarnwingInputRecording 1\"");
    // The end line may be missing: the recording then ends one step after its last value, or at
    // step 0 when it has none.
    if (!endSeen)
        m_endStep = lastStep + 1;
    return true;
}

bool ctlInputRecording::Read(const char* path, crString* error)
{
    Clear();
    auto fail = [&](const char* why) {
        if (error != nullptr)
            *error = crString(why);
        return false;
    };
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return fail("cannot be opened");
    std::vector<char> text;
    char buffer[4096];
    size_t read = 0;
    bool tooLarge = false;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // The size is checked before the insert, so the buffer does not grow past k_maxBytes
        // however long the file is.
        if (text.size() + read > k_maxBytes)
        {
            tooLarge = true;
            break;
        }
        text.insert(text.end(), buffer, buffer + read);
    }
    // fread answers 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before fclose.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge || readError)
        return fail(tooLarge ? "is too large" : "cannot be read");
    return Parse(text.data(), text.size(), error);
}

bool ctlInputRecording::Load(const char* path)
{
    crString error;
    if (Read(path, &error))
        return true;
    crLog_Error("ctlInputRecording::Load - \"%s\" %s\n", path != nullptr ? path : "", error.c_str());
    return false;
}

ctlControllerImplementor_Replay::ctlControllerImplementor_Replay(const char* path)
{
    // The result is not used: a failed load has been logged and leaves the recording empty.
    m_recording.Load(path);
}

ctlControllerImplementor_Replay::ctlControllerImplementor_Replay(const ctlInputRecording& recording)
    : m_recording(recording)
{
}

ctlControllerImplementor_Replay::~ctlControllerImplementor_Replay() {}

ctlReplayPointerHook ctlReplay_SetPointerHook(ctlReplayPointerHook hook)
{
    // The previous hook is returned so that a caller can put it back later. Null turns the calls
    // off.
    const ctlReplayPointerHook previous = s_pointerHook;
    s_pointerHook = hook;
    return previous;
}

ctlReplayTypingHook ctlReplay_SetTypingHook(ctlReplayTypingHook hook)
{
    const ctlReplayTypingHook previous = s_typingHook;
    s_typingHook = hook;
    return previous;
}

// Stores the state without reporting it; SendPointer compares it with what was last sent once the
// step's values are in. The subtractions need the codes of the two axes, and those of the three
// buttons, to be consecutive.
void ctlControllerImplementor_Replay::StorePointer(int32_t code, float value)
{
    if (code < ctlRecordingCode_PointerButton0)
        m_pointer[code - ctlRecordingCode_PointerX] = int32_t(value);
    else
        m_buttons[code - ctlRecordingCode_PointerButton0] = value != 0.0f;
}

void ctlControllerImplementor_Replay::SendPointer()
{
    // An x line and a y line in one step become one move. It goes out before the buttons, so that
    // a press arrives after the pointer has reached its place.
    if (m_pointer[0] != m_sentPointer[0] || m_pointer[1] != m_sentPointer[1])
    {
        m_sentPointer[0] = m_pointer[0];
        m_sentPointer[1] = m_pointer[1];
        if (s_pointerHook != nullptr)
            s_pointerHook(ctlReplayPointer_Move, m_pointer[0], m_pointer[1], 0);
    }
    for (int32_t button = 0; button < 3; ++button)
    {
        if (m_buttons[button] == m_sentButtons[button])
            continue;
        // The sent state is updated even without a hook, so a hook set later does not receive old
        // changes.
        m_sentButtons[button] = m_buttons[button];
        if (s_pointerHook != nullptr)
            s_pointerHook(m_buttons[button] ? ctlReplayPointer_ButtonDown : ctlReplayPointer_ButtonUp, m_pointer[0],
                          m_pointer[1], button);
    }
}

// Lets a new replay continue at the step an earlier one reached. The pointer is kept, not copied,
// so the step must outlive its use here.
void ctlControllerImplementor_Replay::SetSharedStep(int32_t* step)
{
    m_sharedStep = step;
    if (step != nullptr)
        m_step = m_resumeStep = *step;
}

bool ctlControllerImplementor_Replay::Poll(int32_t)
{
    if (IsFinished())
    {
        for (int32_t code = 0; code < ctlInputCode_Count; ++code)
        {
            if (ctlSingleInput* input = GetInputOfCode(code))
                input->StoreValue(0.0f);
        }
        // The buttons go up with every other input; the pointer stays where it is.
        for (bool& button : m_buttons)
            button = false;
    }
    else
    {
        const std::vector<ctlRecordedValue>& values = m_recording.GetValues();
        // Besides the values of this step this catches up on earlier ones: after resuming at step
        // 50, the first Poll runs through steps 0 to 50, so inputs and pointer end in the state
        // they had there.
        while (m_next < values.size() && values[m_next].step <= m_step)
        {
            const ctlRecordedValue& value = values[m_next];
            if (value.code >= ctlRecordingCode_Character)
            {
                // Typing is an event and not a state, so it is not repeated while catching up:
                // resumed at 50, a character from step 30 is passed over and one from step 50 is
                // sent.
                if (s_typingHook != nullptr && value.step >= m_resumeStep)
                    s_typingHook(value.code, int32_t(value.value));
            }
            else if (value.code >= ctlInputCode_Count)
                StorePointer(value.code, value.value);
            else if (ctlSingleInput* input = GetInputOfCode(value.code))
                input->StoreValue(value.value);
            ++m_next;
        }
    }
    SendPointer();
    if (m_step < INT32_MAX)
        ++m_step;
    // The shared step only moves forward, so a replay that is behind cannot pull it back.
    if (m_sharedStep != nullptr && *m_sharedStep < m_step)
        *m_sharedStep = m_step;
    return true;
}

ctlInputRecorder::ctlInputRecorder() {}

ctlInputRecorder::~ctlInputRecorder()
{
    Close();
}

bool ctlInputRecorder::Open(const char* path)
{
    // A recording still open gets its end line before the state is reset for the new one.
    Close();
    m_file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (m_file == nullptr)
    {
        crLog_Error("ctlInputRecorder::Open - cannot write \"%s\"\n", path != nullptr ? path : "");
        return false;
    }
    m_step = 0;
    // With the last values at 0, an input that rests at 0 writes no line until it first changes.
    std::memset(m_last, 0, sizeof(m_last));
    m_pointer[0] = m_pointer[1] = 0;
    m_buttons[0] = m_buttons[1] = m_buttons[2] = false;
    m_pointerStep = 0;
    m_pendingPointer.clear();
    m_typingEnd = 0;
    std::fprintf(m_file, "%s\n", k_header);
    return true;
}

// Replay reports the pointer state once per step, so a press and release within one step would
// cancel out. Each button edge therefore closes its step for the pointer: a press at step 10 is
// written at 10 and sets m_pointerStep to 11, and a release before the next Record is held for
// step 11.
void ctlInputRecorder::WritePointer(int32_t code, int32_t value)
{
    const int32_t step = std::max(m_step, m_pointerStep);
    if (step == m_step)
        std::fprintf(m_file, "%d %d %d\n", step, code, value);
    else
        m_pendingPointer.push_back({step, code, float(value)});
    // After a button's edge the step is done for the pointer.
    if (code >= ctlRecordingCode_PointerButton0)
        m_pointerStep = step + 1;
}

// Held events are in rising step order, so the loop can stop at the first one that is later than
// upToStep.
void ctlInputRecorder::FlushPointer(int32_t upToStep)
{
    size_t written = 0;
    for (; written < m_pendingPointer.size() && m_pendingPointer[written].step <= upToStep; ++written)
        std::fprintf(m_file, "%d %d %d\n", m_pendingPointer[written].step, m_pendingPointer[written].code,
                     int32_t(m_pendingPointer[written].value));
    m_pendingPointer.erase(m_pendingPointer.begin(), m_pendingPointer.begin() + std::ptrdiff_t(written));
}

void ctlInputRecorder::RecordPointerMove(int32_t x, int32_t y)
{
    if (m_file == nullptr)
        return;
    // Places outside the range that Parse accepts are pulled to its edge, so 40000 is recorded as
    // 32767.
    const int32_t place[2] = {std::clamp(x, -32768, 32767), std::clamp(y, -32768, 32767)};
    for (int32_t axis = 0; axis < 2; ++axis)
        if (place[axis] != m_pointer[axis])
        {
            m_pointer[axis] = place[axis];
            WritePointer(ctlRecordingCode_PointerX + axis, place[axis]);
        }
}

void ctlInputRecorder::RecordPointerButton(int32_t button, bool down, int32_t x, int32_t y)
{
    if (m_file == nullptr || button < 0 || button > 2)
        return;
    // The place is recorded before the button, and also when the button turns out not to have
    // changed.
    RecordPointerMove(x, y);
    if (m_buttons[button] == down)
        return;
    m_buttons[button] = down;
    WritePointer(ctlRecordingCode_PointerButton0 + button, down ? 1 : 0);
}

void ctlInputRecorder::RecordCharacter(uint32_t character)
{
    if (m_file == nullptr || character < 1 || character > 0x10FFFF)
        return;
    std::fprintf(m_file, "%d %d %u\n", m_step, int32_t(ctlRecordingCode_Character), character);
    // The end step must lie after the last value; this covers a character typed after the last
    // Record call, for which m_step alone would be too low.
    m_typingEnd = m_step + 1;
}

void ctlInputRecorder::RecordEditKey(int32_t key)
{
    if (m_file == nullptr || !IsEditKey(float(key)))
        return;
    std::fprintf(m_file, "%d %d %d\n", m_step, int32_t(ctlRecordingCode_EditKey), key);
    m_typingEnd = m_step + 1;
}

// Called once per step. An input whose value equals the last one written gets no line.
void ctlInputRecorder::Record(ctlController& controller)
{
    if (m_file == nullptr)
        return;
    // Events held for this step go out before m_step advances, so that the steps in the file do
    // not go back, which Parse refuses.
    FlushPointer(m_step);
    const ctlInputList& inputs = controller.GetInputs();
    for (int32_t code = 0; code < ctlInputCode_Count; ++code)
    {
        const int32_t position = controller.GetInputPosition(code);
        if (position < 0 || size_t(position) >= inputs.size())
            continue;
        const float value = inputs[size_t(position)]->GetValue();
        // NaN and infinity are left out because Parse refuses them; m_last keeps the last finite
        // value.
        if (value == m_last[code] || !std::isfinite(value))
            continue;
        m_last[code] = value;
        // Nine significant digits are enough to read back exactly the same float.
        std::fprintf(m_file, "%d %d %.9g\n", m_step, code, double(value));
    }
    // The step stops at INT32_MAX - 1, since Parse refuses a value at INT32_MAX.
    if (m_step < INT32_MAX - 1)
        ++m_step;
}

// The null test makes a second call harmless, as when the destructor follows an explicit Close.
void ctlInputRecorder::Close()
{
    if (m_file == nullptr)
        return;
    // Held pointer events keep their steps; the recording ends after the last of them.
    const int32_t end = std::max(m_pendingPointer.empty() ? m_step : std::max(m_step, m_pendingPointer.back().step + 1),
                                 m_typingEnd);
    FlushPointer(INT32_MAX);
    std::fprintf(m_file, "end %d\n", end);
    std::fclose(m_file);
    m_file = nullptr;
}

bool ctl_StartRecording(const char* path)
{
    // The new file is opened before the current recorder is replaced, so a failed start leaves a
    // running recording as it was. On success the assignment destroys the old recorder, which
    // closes its file.
    std::unique_ptr<ctlInputRecorder> recorder(new ctlInputRecorder());
    if (!recorder->Open(path))
        return false;
    Recorder() = std::move(recorder);
    return true;
}

void ctl_StopRecording()
{
    Recorder().reset();
}

ctlInputRecorder* ctl_GetRecorder()
{
    // Null when nothing is being recorded. The pointer is owned here and ends with the next
    // ctl_StopRecording or successful ctl_StartRecording, so it should not be kept.
    return Recorder().get();
}
