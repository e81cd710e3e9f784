/*
 * Runs the device-backed implementor over a scripted source of keyboard, mouse, joystick and pad
 * data and checks what arrives in the controller's inputs. A test describes the attached devices
 * in the source, then calls Start, which builds the inputs from them, so devices must be added
 * before it. After that it changes the source's state, calls Update and reads values by code or
 * position. The mouse and keyboard switches and the source's sticky flag outlive a test, so they
 * are put back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_DeviceImplementor.h"
#include "Input/CTL_Devices.h"
#include "Input/CTL_NullDevice.h"
#include "CTL_TestDevices.h"
#include "TW_TestSupport.h"

namespace
{
class DevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeSource::sticky = false;
        source = new FakeSource();
    }
    void TearDown() override
    {
        // The controller goes first, while the devices its implementor reads are still up.
        delete controller;
        ctl_ShutdownDevices();
    }
    // Starts the devices with the source and makes a controller over them.
    ctlController& Start()
    {
        // The devices come first because a default-made controller takes its implementor from
        // whatever is installed at that moment. The mouse is switched on since its inputs read
        // zero otherwise.
        ctl_InitialiseDevicesWith(source);
        ctl_SetMouseEnabled(true);
        controller = new ctlController();
        implementor = dynamic_cast<ctlControllerImplementor_Devices*>(controller->GetImplementor());
        // EXPECT rather than ASSERT, because gtest's fatal ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_NE(nullptr, implementor);
        return *controller;
    }
    // The code must have an input: a code without one answers position 160, which is past the end
    // of the input lists built here.
    float Value(int32_t code) { return controller->GetInputs()[size_t(controller->GetInputPosition(code))]->GetValue(); }
    void AddJoystick()
    {
        source->joysticks = 1;
        source->joystickObjects = {{ctlObjectType_XAxis, 0, 0, "X"},       {ctlObjectType_YAxis, 1, 4, "Y"},
                                   {ctlObjectType_XAxis, 7, 8, "Second X"}, {ctlObjectType_Slider, 0, 24, "Slider"},
                                   {ctlObjectType_Hat, 0, 32, "Hat"},       {ctlObjectType_Hat, 1, 36, "Hat 2"},
                                   {ctlObjectType_Button, 0, 48, "Trigger"}, {ctlObjectType_Button, 20, 68, "Button 21"}};
    }

    twScopedEnvironment environment{{"tests"}};
    FakeSource* source = nullptr;
    ctlController* controller = nullptr;
    ctlControllerImplementor_Devices* implementor = nullptr;
};

TEST_F(DevicesTest, InputsAndCodesFollowTheObjects)
{
    AddJoystick();
    source->pads = 1;
    ctlController& c = Start();
    // 3 keys, 11 mouse objects, 6 joystick objects and 2 hats of 4, 20 pad inputs.
    ASSERT_EQ(3u + 11u + 6u + 8u + 20u, c.GetInputs().size());
    EXPECT_EQ(0, implementor->GetKeyboardRange().first);
    EXPECT_EQ(3, implementor->GetKeyboardRange().count);
    EXPECT_EQ(3, implementor->GetMouseRange().first);
    EXPECT_EQ(11, implementor->GetMouseRange().count);
    EXPECT_EQ(14, implementor->GetJoystickRange().first);
    EXPECT_EQ(14, implementor->GetJoystickRange().count);
    EXPECT_EQ(28, implementor->GetPadRange().first);
    EXPECT_EQ(20, implementor->GetPadRange().count);

    struct Case
    {
        int32_t code;
        int32_t position;
    };
    // Joystick positions follow the object list from 14: X, Y, second X and slider take 14 to 17,
    // the hats 18 to 21 and 22 to 25, the two buttons 26 and 27. Pad codes run in step with
    // positions, so 159 is 28 + 19 = 47.
    const Case cases[] = {
        {67, 0},   // space
        {0, 2},    // key code 200 is the up arrow
        {102, 3},  {104, 5}, {105, 6}, {112, 13},
        {113, 14}, // the second X axis matches too; the first position stays
        {114, 15}, {119, 17},
        {136, 18}, {139, 21}, // the first hat's four inputs
        {120, 26}, {121, 160}, // button instance 20 has no code
        {140, 28}, {159, 47},
        {1, 160},  // no such key on this keyboard
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.position, c.GetInputPosition(k.code)) << "code " << k.code;
    EXPECT_EQ(-1, c.GetInputCode(1)); // keypad equals has an input but no code
    // The second X axis and the second hat are read by code (the position map) but the code map
    // keeps the first positions only.
    EXPECT_EQ(113, implementor->GetCodeAt(16));
    EXPECT_EQ(136, implementor->GetCodeAt(22));
    EXPECT_EQ(-1, c.GetInputCode(16));
    EXPECT_EQ(-1, c.GetInputCode(22));
    EXPECT_TRUE(c.GetInputs()[1]->GetName() == "Keypad =");
    EXPECT_EQ(141, c.GetInputs()[1]->GetDeviceOffset());
    // A hat's four inputs come in the order up, down, left, right, so position 25 is the second
    // hat's start, 22, plus 3.
    EXPECT_TRUE(c.GetInputs()[18]->GetName() == "Hat Up");
    EXPECT_TRUE(c.GetInputs()[25]->GetName() == "Hat Right");
    EXPECT_TRUE(c.GetInputs()[28]->GetName() == "Button_Up");
}

// The source's key array is indexed by device key code, not by input code: key 200 is read as code
// 0. Key 141 has no code, so its input is reached by position.
TEST_F(DevicesTest, KeyboardReadsEveryKeyByItsKeyCode)
{
    ctlController& c = Start();
    source->keys[200] = 0x80;
    source->keys[141] = 0x80;
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(0));
    EXPECT_FLOAT_EQ(0.0f, Value(67));
    EXPECT_FLOAT_EQ(1.0f, c.GetInputs()[1]->GetValue()); // read even without a code
}

// One lost answer leads to one acquire and a second read within the same Update, so the key press
// is not delayed by a frame.
TEST_F(DevicesTest, KeyboardLostIsAcquiredAgainAndReadAgain)
{
    ctlController& c = Start();
    const int32_t acquires = source->acquires[ctlDeviceKind_Keyboard];
    source->keys[57] = 0x80;
    source->keyboardResults = {ctlDeviceResult_InputLost, ctlDeviceResult_Ok};
    c.Update();
    EXPECT_EQ(acquires + 1, source->acquires[ctlDeviceKind_Keyboard]);
    EXPECT_FLOAT_EQ(1.0f, Value(67));
}

// Both the read and the acquire keep answering lost, which without a limit would never end; the
// frame gives up after 8 acquires. The key is down in the source, so a 0 shows that nothing was
// read.
TEST_F(DevicesTest, AcquireThatKeepsAnsweringLostIsBounded)
{
    ctlController& c = Start();
    c.Update();
    const int32_t acquires = source->acquires[ctlDeviceKind_Keyboard];
    source->keys[57] = 0x80;
    FakeSource::sticky = true;
    source->keyboardResults = {ctlDeviceResult_InputLost};
    source->acquireResult = ctlDeviceResult_InputLost;
    c.Update();
    EXPECT_EQ(acquires + 8, source->acquires[ctlDeviceKind_Keyboard]);
    EXPECT_FLOAT_EQ(0.0f, Value(67)); // the keyboard is skipped this frame
}

struct MouseCase
{
    int32_t x, y, z;
    uint8_t button;
    float mouseX, mouseY, wheel;
};

TEST_F(DevicesTest, MouseValues)
{
    ctlController& c = Start();
    // Movement is divided by 100, negated and clamped to the range -1 to 1: 50 gives -0.5, -30
    // gives 0.3, and -250 would give 2.5 but stops at 1.0. The last row has no movement and reads
    // zero, so movement does not add up over frames.
    const MouseCase cases[] = {
        {50, -30, 120, 0, -0.5f, 0.3f, 120.0f},  // right is negative, up positive, wheel raw
        {100, -100, -240, 0, -1.0f, 1.0f, -240.0f},
        {-250, 400, 0, 0, 1.0f, -1.0f, 0.0f},    // saturates
        {0, 0, 0, 0x80, 0.0f, 0.0f, 0.0f},
    };
    for (const MouseCase& m : cases)
    {
        source->mouse.x = m.x;
        source->mouse.y = m.y;
        source->mouse.z = m.z;
        source->mouse.buttons[0] = m.button;
        c.Update();
        EXPECT_FLOAT_EQ(m.mouseX, Value(102));
        EXPECT_FLOAT_EQ(m.mouseY, Value(103));
        EXPECT_FLOAT_EQ(m.wheel, Value(104));
        EXPECT_FLOAT_EQ(m.button != 0 ? 1.0f : 0.0f, Value(105));
    }
}

TEST_F(DevicesTest, MouseNotInUseIsZeroAndUnacquired)
{
    ctlController& c = Start();
    source->mouse.x = -100;
    source->mouse.buttons[1] = 0x80;
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(102));
    EXPECT_FLOAT_EQ(1.0f, Value(106));
    // Counted from before the switch: switching off releases the device once, and each of the two
    // updates once more. The inputs are cleared although the source still reports movement and a
    // button.
    const int32_t unacquires = source->unacquires[ctlDeviceKind_Mouse];
    ctl_SetMouseEnabled(false);
    c.Update();
    c.Update();
    EXPECT_FLOAT_EQ(0.0f, Value(102));
    EXPECT_FLOAT_EQ(0.0f, Value(106));
    EXPECT_EQ(unacquires + 3, source->unacquires[ctlDeviceKind_Mouse]); // when switched off, then every frame
}

// The button stays down in the source, so each 0 comes from the switch and not from the data. The
// test does not lower activationChanged itself, yet the mouse works again once enabled, so a
// change is acted on once.
TEST_F(DevicesTest, WindowActivationChangeSwitchesTheMouseOff)
{
    ctlController& c = Start();
    source->mouse.buttons[0] = 0x80;
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(105));
    source->activationChanged = true;
    c.Update();
    EXPECT_FALSE(ctl_IsMouseEnabled());
    EXPECT_FLOAT_EQ(0.0f, Value(105));
    c.Update();
    EXPECT_FLOAT_EQ(0.0f, Value(105));
    // Until the game switches it on again.
    ctl_SetMouseEnabled(true);
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(105));
}

struct HatCase
{
    uint32_t hat;
    float up, down, left, right;
};

TEST(ctlHat, Directions)
{
    // Hat angles are hundredths of a degree clockwise from up, so 4500 is up and right. 9099 still
    // counts as plain right while 9100 adds down. There is no such margin below a direction: 35999
    // is up and left, not up.
    const HatCase cases[] = {
        {ctlHat_Centred, 0, 0, 0, 0}, {0xFFFF, 0, 0, 0, 0}, {0, 1, 0, 0, 0},     {4500, 1, 0, 0, 1},
        {9000, 0, 0, 0, 1},           {13500, 0, 1, 0, 1},  {18000, 0, 1, 0, 0}, {22500, 0, 1, 1, 0},
        {27000, 0, 0, 1, 0},          {31500, 1, 0, 1, 0},  {9099, 0, 0, 0, 1},  {9100, 0, 1, 0, 1},
        {35999, 1, 0, 1, 0},
    };
    for (const HatCase& h : cases)
    {
        float directions[4];
        ctlHat_GetDirections(h.hat, directions);
        EXPECT_EQ(h.up, directions[0]) << h.hat;
        EXPECT_EQ(h.down, directions[1]) << h.hat;
        EXPECT_EQ(h.left, directions[2]) << h.hat;
        EXPECT_EQ(h.right, directions[3]) << h.hat;
    }
}

// Axes and sliders are divided by 100 and, unlike mouse movement, keep their sign. Both sets of
// hat inputs follow hat 0, so the second repeats up and right although hat 1 points down.
TEST_F(DevicesTest, JoystickValues)
{
    AddJoystick();
    ctlController& c = Start();
    source->joystick.x = -100;
    source->joystick.y = 50;
    source->joystick.sliders[0] = 25;
    source->joystick.buttons[0] = 0x80;
    source->joystick.hats[0] = 4500; // up and right
    source->joystick.hats[1] = 18000; // the second hat is not read
    c.Update();
    EXPECT_FLOAT_EQ(-1.0f, Value(113));
    EXPECT_FLOAT_EQ(-1.0f, c.GetInputs()[16]->GetValue()); // the second X axis reads X
    EXPECT_FLOAT_EQ(0.5f, Value(114));
    EXPECT_FLOAT_EQ(0.25f, Value(119));
    EXPECT_FLOAT_EQ(1.0f, Value(120));
    const float hatInputs[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(hatInputs[i], c.GetInputs()[size_t(18 + i)]->GetValue()) << i;
}

struct JoystickFailureCase
{
    bool polled;
    std::vector<ctlDeviceResult> polls;
    std::vector<ctlDeviceResult> reads;
    bool read;
};

// Not acquired and input lost lead to a second read; not ready and unplugged end the attempt. For
// a polled device, a poll that does not recover means no read. A failed frame keeps the previous
// value: in the third row x is 0.5 but the input stays at -0.5.
TEST_F(DevicesTest, JoystickFailures)
{
    AddJoystick();
    ctlController& c = Start();
    const JoystickFailureCase cases[] = {
        {false, {}, {ctlDeviceResult_NotAcquired, ctlDeviceResult_Ok}, true},
        {false, {}, {ctlDeviceResult_InputLost, ctlDeviceResult_Ok}, true},
        {false, {}, {ctlDeviceResult_NotAcquired, ctlDeviceResult_NotReady}, false},
        {false, {}, {ctlDeviceResult_NotReady}, false},
        {false, {}, {ctlDeviceResult_Unplugged}, false},
        {true, {ctlDeviceResult_NoData}, {}, false},
        {true, {ctlDeviceResult_InputLost, ctlDeviceResult_Ok}, {ctlDeviceResult_Ok}, true},
        {true, {ctlDeviceResult_InputLost, ctlDeviceResult_NotReady}, {}, false},
        {true, {ctlDeviceResult_Ok}, {ctlDeviceResult_Ok}, true},
    };
    float x = 0.0f;
    for (const JoystickFailureCase& f : cases)
    {
        x = x == 0.5f ? -0.5f : 0.5f;
        const float before = Value(113);
        source->joystick.x = int32_t(x * 100.0f);
        source->polled = f.polled;
        source->pollResults = f.polls;
        source->joystickResults = f.reads;
        c.Update();
        EXPECT_FLOAT_EQ(f.read ? x : before, Value(113));
    }
}

TEST_F(DevicesTest, PadLossAndRegainLogOnceEach)
{
    source->pads = 1;
    ctlController& c = Start();
    EXPECT_EQ(0, implementor->GetPadUserIndex());
    twLogCapture log;
    source->pad.buttons = ctlPadButton_A;
    source->pad.thumbLX = 32767;
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(150));
    EXPECT_FLOAT_EQ(1.0f, Value(156));

    struct Frame
    {
        bool connected;
        int32_t userIndex;
        float a;
    };
    // A user index of 4 stands for no pad. The button stays down in the source, so A reads 1 again
    // once the pad is back. The rows hold two losses and one return; repeated lost frames add no
    // log lines.
    const Frame frames[] = {{false, 4, 0.0f}, {false, 4, 0.0f}, {false, 4, 0.0f},
                            {true, 0, 1.0f},  {true, 0, 1.0f},  {false, 4, 0.0f}};
    for (const Frame& frame : frames)
    {
        source->padConnected = frame.connected;
        c.Update();
        EXPECT_EQ(frame.userIndex, implementor->GetPadUserIndex());
        EXPECT_FLOAT_EQ(frame.a, Value(150));
    }
    const std::string text = log.Text();
    EXPECT_EQ(2, twCountOf(text, "Lost connection to XInput device in port 0\n")) << text;
    EXPECT_EQ(1, twCountOf(text, "Regained connection to XInput device in port 0\n")) << text;
    // While lost the port's own user index is tried every frame.
    for (int32_t userIndex : source->padReads)
        EXPECT_EQ(0, userIndex);
}

// Switching the keyboard off affects the devices differently: joystick and pad inputs go to zero,
// while the keyboard keeps its last value, so the space key still reads 1 after its release in the
// source.
TEST_F(DevicesTest, KeyboardSwitchedOffZeroesJoystickAndPad)
{
    AddJoystick();
    source->pads = 1;
    ctlController& c = Start();
    source->joystick.buttons[0] = 0x80;
    source->pad.buttons = ctlPadButton_B;
    source->keys[57] = 0x80;
    c.Update();
    EXPECT_FLOAT_EQ(1.0f, Value(120));
    EXPECT_FLOAT_EQ(1.0f, Value(151));
    ctl_SetKeyboardAcquired(false);
    source->keys[57] = 0;
    c.Update();
    EXPECT_FLOAT_EQ(0.0f, Value(120));
    EXPECT_FLOAT_EQ(0.0f, Value(151));
    EXPECT_FLOAT_EQ(1.0f, Value(67)); // the keyboard is not read
    ctl_SetKeyboardAcquired(true);
}

// A new controller gets the lowest free port: with 0 still held and 1 and 2 given back, the next
// one gets 1. The source has one joystick, so port 1 is left with the 3 keys and 11 mouse objects.
TEST_F(DevicesTest, PortsAreHandedOutAndGivenBack)
{
    AddJoystick();
    ctlController& first = Start();
    ctlController* second = new ctlController();
    ctlController* third = new ctlController();
    auto port = [](ctlController* c) { return static_cast<ctlControllerImplementor_Devices*>(c->GetImplementor())->GetPort(); };
    EXPECT_EQ(0u, port(&first));
    EXPECT_EQ(1u, port(second));
    EXPECT_EQ(2u, port(third));
    // Port 1 has no joystick of its own: it is disconnected and has only keyboard and mouse inputs.
    EXPECT_FALSE(second->IsConnected());
    EXPECT_EQ(ctlConnectionState_Disconnected, second->GetImplementor()->GetConnectionState());
    EXPECT_EQ(14u, second->GetInputs().size());
    delete second;
    delete third;
    ctlController* again = new ctlController();
    EXPECT_EQ(1u, port(again));
    delete again;
}

TEST_F(DevicesTest, PadMotorsRetryBusyABoundedNumberOfTimes)
{
    source->pads = 1;
    Start();
    struct Case
    {
        std::vector<int32_t> answers;
        size_t calls;
        int32_t logged;
    };
    // Busy is retried up to 8 calls in total and then dropped without a message. Another error,
    // such as 5, is logged on its first call and not retried.
    const Case cases[] = {
        {{0}, 1, 0},
        {{ctlPadMotors_Busy, ctlPadMotors_Busy, 0}, 3, 0},
        {{ctlPadMotors_Busy}, 8, 0}, // busy forever: given up for the frame
        {{5}, 1, 1},
    };
    for (const Case& k : cases)
    {
        twLogCapture log;
        FakeSource::sticky = true;
        source->motorResults = k.answers;
        source->motors.clear();
        implementor->SetPadMotors(32767, 65535);
        EXPECT_EQ(k.calls, source->motors.size());
        EXPECT_EQ(k.logged, twCountOf(log.Text(), "Failed to set rumbler state ( error = 5 [00000005] )"));
        ASSERT_FALSE(source->motors.empty());
        EXPECT_EQ(0, source->motors[0].userIndex);
        EXPECT_EQ(32767, source->motors[0].low);
        EXPECT_EQ(65535, source->motors[0].high);
    }
    // A lost pad gets nothing.
    source->motors.clear();
    source->motorResults.clear();
    source->padConnected = false;
    // The loss is noticed during Update, so that has to run before the motors are set.
    controller->Update();
    implementor->SetPadMotors(1, 1);
    EXPECT_TRUE(source->motors.empty());
}

// A maker that returns null leaves the devices without a source, and controllers then get the null
// device. The inner scope ends the controller before the shutdown, and the maker is reset for
// later tests.
TEST(ctlDevices, NullDeviceWithoutASourceOrReplayOption)
{
    twScopedEnvironment environment({"tests"});
    ctl_SetDeviceSourceMaker([]() -> ctlDeviceSource* { return nullptr; });
    ctl_InitialiseDevices();
    {
        ctlController controller;
        EXPECT_NE(nullptr, dynamic_cast<ctlControllerImplementor_Null*>(controller.GetImplementor()));
    }
    ctl_ShutdownDevices();
    ctl_SetDeviceSourceMaker(nullptr);
}
}  // namespace
