#pragma once
// ctlDeviceSource: the platform operations the device implementor reads through. A source
// presents the keyboard, the mouse, the joysticks (game controllers without a pad mapping)
// and the pads in the layouts the reading rules use: a 256-byte key array indexed by key code
// (set-1 scan code, 128 added for extended keys), a mouse state of three deltas and eight
// buttons, a joystick state of axes in -100..100, sliders, hats in hundredths of a degree and
// button bytes, and the pad record.

#include <cstdint>
#include <string>
#include <vector>

#include "Input/CTL_InputCodes.h"

enum ctlDeviceResult : int32_t
{
    ctlDeviceResult_Ok = 0,
    ctlDeviceResult_NoData,      // a success that brings no new state
    ctlDeviceResult_InputLost,   // the device was taken away; acquiring again may help
    ctlDeviceResult_NotAcquired,
    ctlDeviceResult_Unplugged,
    ctlDeviceResult_NotReady,
    ctlDeviceResult_Failed
};

// Answers of ctlDeviceSource::SetPadMotors besides 0 (done).
constexpr int32_t ctlPadMotors_Busy = 170;

// A hat value that means centred.
constexpr uint32_t ctlHat_Centred = 0xFFFFFFFFu;

struct ctlDeviceObject
{
    ctlObjectType type;
    int32_t instance;
    int32_t offset; // the key code for keys, the byte offset of the value in its state otherwise
    std::string name;
};

struct ctlMouseState
{
    int32_t x;
    int32_t y;
    int32_t z;
    uint8_t buttons[8];
};

struct ctlJoystickState
{
    int32_t x, y, z;
    int32_t rx, ry, rz;
    int32_t sliders[2];
    uint32_t hats[4];
    uint8_t buttons[128];
};

class ctlDeviceSource
{
public:
    virtual ~ctlDeviceSource() {}

    virtual bool HasKeyboard() const = 0;
    virtual bool HasMouse() const = 0;
    virtual int32_t GetJoystickCount() const = 0;
    virtual int32_t GetPadCount() const = 0;
    // True for a joystick that must be asked to poll before its state is read.
    virtual bool IsJoystickPolled(int32_t) const { return false; }
    // The objects of a device (the keyboard, the mouse or joystick index), in a fixed order.
    virtual void GetObjects(ctlDeviceKind kind, int32_t index, std::vector<ctlDeviceObject>& objects) const = 0;

    // Acquiring covers pads too (kind None addresses the pad of the index).
    virtual ctlDeviceResult Acquire(ctlDeviceKind kind, int32_t index) = 0;
    virtual void Unacquire(ctlDeviceKind kind, int32_t index) = 0;
    // The mouse is opened exclusively (captured, relative) or not.
    virtual void SetMouseExclusive(bool) {}
    // True once after the game window was activated or deactivated.
    virtual bool TakeActivationChange() { return false; }

    virtual ctlDeviceResult ReadKeyboard(uint8_t keys[256]) = 0;
    virtual ctlDeviceResult ReadMouse(ctlMouseState& state) = 0;
    virtual ctlDeviceResult PollJoystick(int32_t index) = 0;
    virtual ctlDeviceResult ReadJoystick(int32_t index, ctlJoystickState& state) = 0;
    // The pad of the user index; false when it is not connected.
    virtual bool ReadPad(int32_t userIndex, ctlPadState& state) = 0;
    // Sets the two motor speeds of a pad: 0 when done, ctlPadMotors_Busy, or another error.
    virtual int32_t SetPadMotors(int32_t userIndex, uint16_t low, uint16_t high) = 0;
};
