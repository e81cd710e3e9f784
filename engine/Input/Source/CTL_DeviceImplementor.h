#pragma once
// ctlControllerImplementor_Devices: the implementor that turns the devices of one port into a
// controller's inputs and reads them once a frame, through the process's device source.
// Keyboard and mouse belong to port 0; each port also reads one joystick and one pad.

#include <map>

#include "Input/CTL_ControllerImplementor.h"
#include "Input/CTL_DeviceSource.h"

class ctlControllerImplementor_Devices : public ctlControllerImplementor
{
public:
    // The pad user index while the port's pad is not connected.
    static constexpr int32_t k_noPad = 4;

    struct Range
    {
        int32_t first = 0;
        int32_t count = 0;
    };

    ctlControllerImplementor_Devices();
    ~ctlControllerImplementor_Devices() override;

    bool Poll(int32_t value) override;
    int32_t GetConnectionState() override;
    void BuildInputs() override;

    uint32_t GetPort() const { return m_port; }
    int32_t GetPadUserIndex() const { return m_padUserIndex; }
    const Range& GetKeyboardRange() const { return m_keyboard; }
    const Range& GetMouseRange() const { return m_mouse; }
    const Range& GetJoystickRange() const { return m_joystick; }
    const Range& GetPadRange() const { return m_pad; }
    // The code of the input at a position, or -1.
    int32_t GetCodeAt(int32_t position) const;
    // Sends the two motor speeds to the port's pad (nothing while it is not connected).
    void SetPadMotors(uint16_t low, uint16_t high);

private:
    // Calls the function with (device kind, object, position) for every input the port's
    // keyboard, mouse and joystick give, in input order; a hat gives four positions.
    template <class Function>
    void ForEachObject(Function function) const;

    void PollKeyboard(ctlDeviceSource* source);
    void PollMouse(ctlDeviceSource* source);
    void PollJoystick(ctlDeviceSource* source);
    void PollPad(ctlDeviceSource* source);
    void SetRange(const Range& range, float value);
    bool HasJoystick(ctlDeviceSource* source) const;
    bool HasPad(ctlDeviceSource* source) const;

    uint32_t m_port;
    Range m_keyboard;
    Range m_mouse;
    Range m_joystick;
    Range m_pad;
    std::map<int32_t, int32_t> m_positionMap; // position -> code
    int32_t m_padUserIndex = k_noPad;
};

// The four hat inputs from a hat value in hundredths of a degree (ctlHat_Centred when
// centred): up, down, left, right.
void ctlHat_GetDirections(uint32_t hat, float directions[4]);
