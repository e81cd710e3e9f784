/*
 * Turns the devices of one port into a flat list of inputs and refreshes their values on each
 * poll. The constructor takes a port and records which code sits at which position; BuildInputs
 * then creates the inputs in that same order and notes the range each device covers. Poll reads
 * the devices through the shared device source and writes values into those ranges, using the
 * position map to tell what a mouse or joystick input stands for. Pad inputs come last and follow
 * the order of the pad codes. The acquired and enabled switches kept by the device module decide
 * which devices are read.
 */
#include "Input/CTL_DeviceImplementor.h"

#include <algorithm>
#include <cstring>

#include "Input/CTL_Devices.h"
#include "Tracing/CR_Log.h"

namespace
{
// A device that keeps answering that its input was lost is given up for the frame after this
// many attempts.
constexpr int32_t k_maxAcquireAttempts = 8;

ctlDeviceResult AcquireAfterLoss(ctlDeviceSource* source, ctlDeviceKind kind, int32_t index)
{
    // Starting from the lost state makes the loop run at least once. Any other answer, good or
    // bad, ends it at once; eight losses in a row return the loss to the caller.
    ctlDeviceResult result = ctlDeviceResult_InputLost;
    for (int32_t attempt = 0; attempt < k_maxAcquireAttempts && result == ctlDeviceResult_InputLost; ++attempt)
        result = source->Acquire(kind, index);
    return result;
}

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

const char* const k_hatNames[4] = {"Hat Up", "Hat Down", "Hat Left", "Hat Right"};
}  // namespace

void ctlHat_GetDirections(uint32_t hat, float directions[4])
{
    // The test looks at the low 16 bits alone, so 0xFFFF counts as centred just as 0xFFFFFFFF
    // does.
    const bool centred = (hat & 0xFFFFu) == 0xFFFFu;
    // Whole degrees are compared, and diagonals set two directions. A hat of 4500 becomes 45 and
    // gives up and right; 9000 becomes 90 and gives right alone, because up needs less than 90 and
    // down at least 91.
    const uint32_t degrees = hat / 100;
    directions[0] = !centred && (degrees < 90 || degrees > 270) ? 1.0f : 0.0f;
    directions[1] = !centred && degrees >= 91 && degrees <= 269 ? 1.0f : 0.0f;
    directions[2] = !centred && degrees >= 181 && degrees <= 359 ? 1.0f : 0.0f;
    directions[3] = !centred && degrees >= 1 && degrees <= 179 ? 1.0f : 0.0f;
}

ctlControllerImplementor_Devices::ctlControllerImplementor_Devices()
    : ctlControllerImplementor(ctlInputCode_NotFound), m_port(ctl_TakePort())
{
    // Codes are recorded here, before a list exists, so positions can be looked up early. This
    // holds only while BuildInputs meets the objects in the same order. Pad codes are added later,
    // in BuildInputs.
    ForEachObject([this](ctlDeviceKind kind, const ctlDeviceObject& object, int32_t position) {
        if (object.type == ctlObjectType_Hat)
        {
            for (int32_t direction = 0; direction < 4; ++direction)
            {
                RecordCode(ctlInputCode_JoyHatUp + direction, position + direction);
                m_positionMap[position + direction] = ctlInputCode_JoyHatUp + direction;
            }
            return;
        }
        // An object with a negative code gets no map entry but still uses up a position.
        const int32_t code = ctlDeviceObject_FindCode(kind, object.type, object.instance);
        if (code >= 0)
        {
            RecordCode(code, position);
            m_positionMap[position] = code;
        }
    });
    ctlDeviceSource* source = ctl_GetDeviceSource();
    // The pad starts out as connected when the source counts one for this port, so a first read
    // that fails is reported as a loss.
    if (HasPad(source))
        m_padUserIndex = int32_t(m_port);
}

ctlControllerImplementor_Devices::~ctlControllerImplementor_Devices()
{
    ctl_ReleasePort(m_port);
    DeleteInputs();
}

bool ctlControllerImplementor_Devices::HasJoystick(ctlDeviceSource* source) const
{
    return source != nullptr && int32_t(m_port) < source->GetJoystickCount();
}

bool ctlControllerImplementor_Devices::HasPad(ctlDeviceSource* source) const
{
    return source != nullptr && int32_t(m_port) < source->GetPadCount();
}

template <class Function>
void ctlControllerImplementor_Devices::ForEachObject(Function function) const
{
    // Positions run on across the devices: with 100 keys and 11 mouse objects, the joystick starts
    // at 111, and a hat at 115 takes 115 to 118, leaving 119 for the next object. Keyboard and
    // mouse take positions on every port, although Poll reads them for port 0 alone.
    ctlDeviceSource* source = ctl_GetDeviceSource();
    if (source == nullptr)
        return;
    int32_t position = 0;
    std::vector<ctlDeviceObject> objects;
    auto walk = [&](ctlDeviceKind kind, int32_t index) {
        objects.clear();
        source->GetObjects(kind, index, objects);
        for (const ctlDeviceObject& object : objects)
        {
            // Only joysticks have hats.
            if (object.type == ctlObjectType_Hat && kind != ctlDeviceKind_Joystick)
                continue;
            function(kind, object, position);
            position += object.type == ctlObjectType_Hat ? 4 : 1;
        }
    };
    if (source->HasKeyboard())
        walk(ctlDeviceKind_Keyboard, 0);
    if (source->HasMouse())
        walk(ctlDeviceKind_Mouse, 0);
    if (HasJoystick(source))
        walk(ctlDeviceKind_Joystick, int32_t(m_port));
}

void ctlControllerImplementor_Devices::BuildInputs()
{
    if (m_inputs == nullptr)
        return;
    // The walk counts from 0, so the list must be empty for a position to equal the index of its
    // input.
    DeleteInputs();
    ctlDeviceSource* source = ctl_GetDeviceSource();
    if (source == nullptr)
        return;
    if (source->HasKeyboard() && m_port == 0)
        source->Acquire(ctlDeviceKind_Keyboard, 0);
    if (source->HasMouse() && m_port == 0 && ctl_IsMouseEnabled())
        source->Acquire(ctlDeviceKind_Mouse, 0);
    if (HasJoystick(source))
        source->Acquire(ctlDeviceKind_Joystick, int32_t(m_port));
    // The counts are added up during the walk, so a rebuild has to start from empty ranges.
    m_keyboard = m_mouse = m_joystick = m_pad = Range();
    ForEachObject([this](ctlDeviceKind kind, const ctlDeviceObject& object, int32_t position) {
        Range& range = kind == ctlDeviceKind_Keyboard ? m_keyboard : kind == ctlDeviceKind_Mouse ? m_mouse : m_joystick;
        // The first object of a device fixes the start of its range. One start and one count are
        // enough because the walk finishes a device before it begins the next.
        if (range.count == 0)
            range.first = position;
        if (object.type == ctlObjectType_Hat)
        {
            // The names follow the order of the four hat codes, and the count grows by four to
            // match the step the walk makes for a hat.
            for (const char* name : k_hatNames)
                m_inputs->push_back(new ctlSingleInput(name, 0));
            range.count += 4;
            return;
        }
        m_inputs->push_back(new ctlSingleInput(object.name.c_str(), object.offset));
        ++range.count;
    });
    if (HasPad(source))
    {
        // Pad inputs follow everything the walk created, so their positions come from the current
        // list size. They are added in code order, which lets PollPad use one row number for both
        // the code and the input.
        m_pad.first = int32_t(m_inputs->size());
        for (int32_t code = ctlInputCode_FirstPad; code <= ctlInputCode_LastPad; ++code)
        {
            const int32_t position = int32_t(m_inputs->size());
            m_inputs->push_back(new ctlSingleInput(ctlPadInput_GetEntry(code)->name, 0));
            RecordCode(code, position);
            m_positionMap[position] = code;
        }
        m_pad.count = ctlInputCode_PadCount;
    }
}

int32_t ctlControllerImplementor_Devices::GetCodeAt(int32_t position) const
{
    auto it = m_positionMap.find(position);
    return it != m_positionMap.end() ? it->second : -1;
}

void ctlControllerImplementor_Devices::SetRange(const Range& range, float value)
{
    if (m_inputs == nullptr)
        return;
    for (int32_t i = 0; i < range.count; ++i)
    {
        // Positions past the end of the list are skipped, so a range that no longer fits the list
        // does no harm.
        const size_t position = size_t(range.first + i);
        if (position < m_inputs->size())
            (*m_inputs)[position]->StoreValue(value);
    }
}

// The result is true even when there is no source or list to read. The activation change is
// reported just once, so port 0 alone asks for it; a query from another port would use it up.
bool ctlControllerImplementor_Devices::Poll(int32_t)
{
    ctlDeviceSource* source = ctl_GetDeviceSource();
    if (source == nullptr || m_inputs == nullptr)
        return true;
    // A change of the window's activation switches the mouse off until the game takes it again.
    if (m_port == 0 && source->TakeActivationChange())
        ctl_SetMouseEnabled(false);
    if (m_port == 0 && ctl_IsKeyboardAcquired() && source->HasKeyboard())
        PollKeyboard(source);
    // The mouse switches are not tested here because PollMouse has work to do when they are off.
    if (m_port == 0 && source->HasMouse())
        PollMouse(source);
    if (HasJoystick(source) && ctl_IsJoysticksAcquired())
        PollJoystick(source);
    if (HasPad(source) && ctl_IsPadsAcquired())
        PollPad(source);
    // With the keyboard released, joystick and pad inputs read as zero too. This must come after
    // the reads above, which would otherwise overwrite the zeros.
    if (!ctl_IsKeyboardAcquired())
    {
        SetRange(m_joystick, 0.0f);
        SetRange(m_pad, 0.0f);
    }
    return true;
}

void ctlControllerImplementor_Devices::PollKeyboard(ctlDeviceSource* source)
{
    uint8_t keys[256];
    ctlDeviceResult result = source->ReadKeyboard(keys);
    if (result != ctlDeviceResult_Ok)
    {
        // Any failed read leads to one round of acquiring and one more read. If that fails as
        // well, the inputs keep the values of the last good poll.
        if (AcquireAfterLoss(source, ctlDeviceKind_Keyboard, 0) != ctlDeviceResult_Ok)
            return;
        if (source->ReadKeyboard(keys) != ctlDeviceResult_Ok)
            return;
    }
    for (int32_t i = 0; i < m_keyboard.count; ++i)
    {
        ctlSingleInput* input = (*m_inputs)[size_t(m_keyboard.first + i)];
        // The mask keeps the index inside the 256 keys. The offset is the key code, so an input
        // with offset 157 reads keys[157], and any nonzero byte counts as pressed.
        input->StoreValue(keys[input->GetDeviceOffset() & 0xFF] != 0 ? 1.0f : 0.0f);
    }
}

void ctlControllerImplementor_Devices::PollMouse(ctlDeviceSource* source)
{
    if (!ctl_IsMouseEnabled() || !ctl_IsMouseAcquired())
    {
        // Zeroing the range keeps a button that was down when the mouse was switched off from
        // staying pressed.
        SetRange(m_mouse, 0.0f);
        source->Unacquire(ctlDeviceKind_Mouse, 0);
        return;
    }
    ctlMouseState state;
    std::memset(&state, 0, sizeof(state));
    if (source->ReadMouse(state) != ctlDeviceResult_Ok)
    {
        if (AcquireAfterLoss(source, ctlDeviceKind_Mouse, 0) != ctlDeviceResult_Ok)
            return;
        if (source->ReadMouse(state) != ctlDeviceResult_Ok)
            return;
    }
    for (int32_t i = 0; i < m_mouse.count; ++i)
    {
        const int32_t position = m_mouse.first + i;
        const int32_t code = GetCodeAt(position);
        float value = 0.0f;
        // Movement is negated, and 100 counts make full deflection: x = 25 gives -0.25, while x =
        // -250 gives 2.5 and is clamped to 1. The wheel delta is passed on unscaled. An input
        // whose code matches no branch keeps its value.
        if (code == ctlInputCode_MouseX)
            value = Clamp(-float(state.x) / 100.0f, -1.0f, 1.0f);
        else if (code == ctlInputCode_MouseY)
            value = Clamp(-float(state.y) / 100.0f, -1.0f, 1.0f);
        else if (code == ctlInputCode_MouseWheel)
            value = float(state.z);
        else if (code >= ctlInputCode_MouseButton1 && code <= ctlInputCode_MouseButton8)
            value = state.buttons[code - ctlInputCode_MouseButton1] != 0 ? 1.0f : 0.0f;
        else
            continue;
        (*m_inputs)[size_t(position)]->StoreValue(value);
    }
}

void ctlControllerImplementor_Devices::PollJoystick(ctlDeviceSource* source)
{
    const int32_t index = int32_t(m_port);
    const bool polled = source->IsJoystickPolled(index);
    ctlJoystickState state;
    std::memset(&state, 0, sizeof(state));
    ctlDeviceResult result = ctlDeviceResult_Ok;
    if (polled)
    {
        result = source->PollJoystick(index);
        // No new state means the inputs already hold the current values.
        if (result == ctlDeviceResult_NoData)
            return;
    }
    if (result == ctlDeviceResult_Ok)
        result = source->ReadJoystick(index, state);
    if (result != ctlDeviceResult_Ok)
    {
        // Acquiring again is tried just for a device that was lost or not acquired; other failures
        // leave the inputs as they are.
        if (result != ctlDeviceResult_NotAcquired && result != ctlDeviceResult_InputLost)
            return;
        if (AcquireAfterLoss(source, ctlDeviceKind_Joystick, index) != ctlDeviceResult_Ok)
            return;
        // A polled joystick has to be polled again after it is acquired, before its state can be
        // read.
        if (polled && source->PollJoystick(index) != ctlDeviceResult_Ok)
            return;
        // Clears whatever the failed read may have left in the state.
        std::memset(&state, 0, sizeof(state));
        if (source->ReadJoystick(index, state) != ctlDeviceResult_Ok)
            return;
    }
    float hat[4];
    ctlHat_GetDirections(state.hats[0], hat);
    // The order must match the codes from JoyX to JoyZRotation, since the distance from JoyX is
    // the index. An axis value of 50 becomes 0.5.
    const int32_t axes[6] = {state.x, state.y, state.z, state.rx, state.ry, state.rz};
    for (int32_t i = 0; i < m_joystick.count; ++i)
    {
        const int32_t position = m_joystick.first + i;
        const int32_t code = GetCodeAt(position);
        float value = 0.0f;
        if (code >= ctlInputCode_JoyX && code <= ctlInputCode_JoyZRotation)
            value = float(axes[code - ctlInputCode_JoyX]) * 0.01f;
        else if (code == ctlInputCode_JoySlider)
            value = float(state.sliders[0]) * 0.01f;
        else if (code >= ctlInputCode_JoyButton1 && code <= ctlInputCode_JoyButton16)
            value = state.buttons[code - ctlInputCode_JoyButton1] != 0 ? 1.0f : 0.0f;
        else if (code >= ctlInputCode_JoyHatUp && code <= ctlInputCode_JoyHatRight)
            value = hat[code - ctlInputCode_JoyHatUp];
        else
            continue;
        (*m_inputs)[size_t(position)]->StoreValue(value);
    }
}

void ctlControllerImplementor_Devices::PollPad(ctlDeviceSource* source)
{
    ctlPadState state;
    std::memset(&state, 0, sizeof(state));
    // The user index doubles as the connection state, so a loss or a return is logged once, at the
    // change, and not on each frame. While it is k_noPad, the port's own number is tried on every
    // poll.
    if (m_padUserIndex == k_noPad)
    {
        if (!source->ReadPad(int32_t(m_port), state))
        {
            SetRange(m_pad, 0.0f);
            return;
        }
        m_padUserIndex = int32_t(m_port);
        crLog_Info("Regained connection to XInput device in port %d\n", m_padUserIndex);
    }
    else if (!source->ReadPad(m_padUserIndex, state))
    {
        crLog_Info("Lost connection to XInput device in port %d\n", m_padUserIndex);
        m_padUserIndex = k_noPad;
        SetRange(m_pad, 0.0f);
        return;
    }
    for (int32_t row = 0; row < m_pad.count; ++row)
    {
        const ctlPadInputEntry* entry = ctlPadInput_GetEntry(ctlInputCode_FirstPad + row);
        (*m_inputs)[size_t(m_pad.first + row)]->StoreValue(ctlPadInput_Read(*entry, state));
    }
}

int32_t ctlControllerImplementor_Devices::GetConnectionState()
{
    // Port 0 counts as connected whatever its joystick does, since it also has the keyboard and
    // mouse.
    if (m_port == 0)
        return ctlConnectionState_Connected;
    ctlDeviceSource* source = ctl_GetDeviceSource();
    if (!HasJoystick(source))
        return ctlConnectionState_Disconnected;
    if (source->PollJoystick(int32_t(m_port)) == ctlDeviceResult_Ok)
        return ctlConnectionState_Connected;
    // When the poll fails, acquiring tells why: just an unplugged answer counts as disconnected,
    // so a joystick that is merely lost or not ready still counts as connected.
    return source->Acquire(ctlDeviceKind_Joystick, int32_t(m_port)) == ctlDeviceResult_Unplugged
               ? ctlConnectionState_Disconnected
               : ctlConnectionState_Connected;
}

void ctlControllerImplementor_Devices::SetPadMotors(uint16_t low, uint16_t high)
{
    ctlDeviceSource* source = ctl_GetDeviceSource();
    // The range test also rejects k_noPad, which is 4, so a lost pad is not addressed.
    if (source == nullptr || GetConnectionState() != ctlConnectionState_Connected || m_padUserIndex < 0 ||
        m_padUserIndex > 3)
        return;
    // A pad that keeps answering busy is left for this frame after a bounded number of tries.
    constexpr int32_t k_maxBusyAttempts = 8;
    // Starting as busy makes the loop run at least once. Running out of tries while busy is not
    // logged.
    int32_t result = ctlPadMotors_Busy;
    for (int32_t attempt = 0; attempt < k_maxBusyAttempts && result == ctlPadMotors_Busy; ++attempt)
        result = source->SetPadMotors(m_padUserIndex, low, high);
    if (result != 0 && result != ctlPadMotors_Busy)
        crLog_Info("Failed to set rumbler state ( error = %i [%08x] )\n", result, uint32_t(result));
}
