#pragma once
// Devices for the input tests: a device source whose objects, states and answers the test sets.

#include <cstring>
#include <vector>

#include "Input/CTL_DeviceSource.h"

class FakeSource : public ctlDeviceSource
{
public:
    FakeSource()
    {
        keyboardObjects = {{ctlObjectType_Key, 57, 57, "Space"},
                           {ctlObjectType_Key, 141, 141, "Keypad ="}, // no code
                           {ctlObjectType_Key, 200, 200, "Up"}};
        mouseObjects = {{ctlObjectType_XAxis, 0, 0, "X"}, {ctlObjectType_YAxis, 1, 4, "Y"}, {ctlObjectType_ZAxis, 2, 8, "Wheel"}};
        for (int32_t button = 0; button < 8; ++button)
            mouseObjects.push_back({ctlObjectType_Button, 3 + button, 12 + button, "B"});
        std::memset(keys, 0, sizeof(keys));
        std::memset(&mouse, 0, sizeof(mouse));
        std::memset(&joystick, 0, sizeof(joystick));
        std::memset(&pad, 0, sizeof(pad));
        for (uint32_t& hat : joystick.hats)
            hat = ctlHat_Centred;
    }

    bool HasKeyboard() const override { return hasKeyboard; }
    bool HasMouse() const override { return hasMouse; }
    int32_t GetJoystickCount() const override { return joysticks; }
    int32_t GetPadCount() const override { return pads; }
    bool IsJoystickPolled(int32_t) const override { return polled; }
    void GetObjects(ctlDeviceKind kind, int32_t, std::vector<ctlDeviceObject>& objects) const override
    {
        const std::vector<ctlDeviceObject>& source =
            kind == ctlDeviceKind_Keyboard ? keyboardObjects : kind == ctlDeviceKind_Mouse ? mouseObjects : joystickObjects;
        objects.insert(objects.end(), source.begin(), source.end());
    }
    ctlDeviceResult Acquire(ctlDeviceKind kind, int32_t) override
    {
        ++acquires[kind];
        return acquireResult;
    }
    void Unacquire(ctlDeviceKind kind, int32_t) override { ++unacquires[kind]; }
    bool TakeActivationChange() override
    {
        const bool changed = activationChanged;
        activationChanged = false;
        return changed;
    }
    ctlDeviceResult ReadKeyboard(uint8_t state[256]) override
    {
        std::memcpy(state, keys, 256);
        return Next(keyboardResults);
    }
    ctlDeviceResult ReadMouse(ctlMouseState& state) override
    {
        state = mouse;
        return Next(mouseResults);
    }
    ctlDeviceResult PollJoystick(int32_t) override { return Next(pollResults); }
    ctlDeviceResult ReadJoystick(int32_t, ctlJoystickState& state) override
    {
        state = joystick;
        return Next(joystickResults);
    }
    bool ReadPad(int32_t userIndex, ctlPadState& state) override
    {
        padReads.push_back(userIndex);
        state = pad;
        return padConnected;
    }
    int32_t SetPadMotors(int32_t userIndex, uint16_t low, uint16_t high) override
    {
        motors.push_back({userIndex, low, high});
        return Next(motorResults);
    }

    // Takes the first queued answer; Ok once the queue is empty.
    template <class T>
    static T Next(std::vector<T>& queue)
    {
        if (queue.empty())
            return T(0);
        T result = queue.front();
        if (queue.size() > 1 || !sticky)
            queue.erase(queue.begin());
        return result;
    }

    struct MotorCall
    {
        int32_t userIndex;
        uint16_t low;
        uint16_t high;
    };

    static inline bool sticky = false; // the last queued answer repeats forever
    bool hasKeyboard = true;
    bool hasMouse = true;
    int32_t joysticks = 0;
    int32_t pads = 0;
    bool polled = false;
    bool padConnected = true;
    bool activationChanged = false;
    std::vector<ctlDeviceObject> keyboardObjects;
    std::vector<ctlDeviceObject> mouseObjects;
    std::vector<ctlDeviceObject> joystickObjects;
    uint8_t keys[256];
    ctlMouseState mouse;
    ctlJoystickState joystick;
    ctlPadState pad;
    ctlDeviceResult acquireResult = ctlDeviceResult_Ok;
    std::vector<ctlDeviceResult> keyboardResults, mouseResults, pollResults, joystickResults;
    std::vector<int32_t> motorResults;
    std::vector<int32_t> padReads;
    std::vector<MotorCall> motors;
    int32_t acquires[4] = {};
    int32_t unacquires[4] = {};
};
