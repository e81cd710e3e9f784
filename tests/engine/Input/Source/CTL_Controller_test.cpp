/*
 * Drives ctlController one frame at a time over a fake device and checks the values, poll counts
 * and call order that result. A test writes values and a connection state into the device, Update
 * carries them to the inputs and the installed stage chain, and UpdateStages then runs the stages'
 * own update. Stages append to a shared log in call order, so tests clear it between phases to
 * compare one step at a time. No test deletes a device it has handed to a controller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/CTL_ControllerImplementor.h"
#include "Input/CTL_ControllerStage.h"
#include "Input/CTL_Ctl.h"
#include "Input/CTL_NullDevice.h"

namespace
{
// A device whose values, connection and poll result the test sets.
class FakeDevice : public ctlControllerImplementor
{
public:
    // (code, position) pairs recorded in order; positions beyond the inputs make no input.
    explicit FakeDevice(int32_t inputCount, std::vector<std::pair<int32_t, int32_t>> codes = {})
        : m_count(inputCount), m_codes(std::move(codes)), values(size_t(inputCount), 0.0f)
    {
    }
    // The inputs made in BuildInputs are freed here, and the list is emptied so that the base
    // class destructor, which runs next, finds no dangling pointers.
    ~FakeDevice() override
    {
        for (ctlSingleInput* input : *m_inputs)
            delete input;
        m_inputs->clear();
    }
    // Failed polls are counted too, and they leave the inputs untouched. values is indexed without
    // a check, so a test that replaces the whole vector must give one entry per input.
    bool Poll(int32_t) override
    {
        ++polls;
        if (!pollSucceeds)
            return false;
        for (size_t i = 0; i < m_inputs->size(); ++i)
            (*m_inputs)[i]->StoreValue(values[i]);
        return true;
    }
    int32_t GetConnectionState() override { return state; }
    void BuildInputs() override
    {
        for (int32_t i = 0; i < m_count; ++i)
            m_inputs->push_back(new ctlSingleInput(("input " + std::to_string(i)).c_str(), i));
        for (const auto& [code, position] : m_codes)
            RecordCode(code, position);
    }

    int32_t m_count;
    std::vector<std::pair<int32_t, int32_t>> m_codes;
    std::vector<float> values;
    int32_t state = ctlConnectionState_Connected;
    bool pollSucceeds = true;
    int32_t polls = 0;
};

// A stage that writes every call it receives into a shared log.
class LogStage : public ctlControllerStage
{
public:
    LogStage(std::vector<std::string>* log, const char* name, bool updateResult = false)
        : m_log(log), m_name(name), m_updateResult(updateResult)
    {
    }
    // Logs before handing on to the base class, which puts this stage's entry ahead of those
    // written by receivers behind it.
    bool Refresh(ctlInputList& inputs) override
    {
        m_log->push_back(m_name + ".Refresh");
        return ctlControllerStage::Refresh(inputs);
    }

protected:
    void StageNotify(ctlController*) override { m_log->push_back(m_name + ".Notify"); }
    bool StageUpdate(int32_t, ctlController*) override
    {
        m_log->push_back(m_name + ".Update");
        return m_updateResult;
    }
    void StageDisconnected(ctlController*) override { m_log->push_back(m_name + ".Disconnected"); }
    void StageReconnected(ctlController*) override { m_log->push_back(m_name + ".Reconnected"); }
    void StageAttach(ctlController*) override { m_log->push_back(m_name + ".Attach"); }
    void StageDetach() override { m_log->push_back(m_name + ".Detach"); }

private:
    // Not owned; the vector must outlive the stage, because detaching writes to it too.
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_updateResult;
};

// The last receiver of a chain: answers Update with a set value.
class EndReceiver : public ctlInputReceiver
{
public:
    explicit EndReceiver(bool result) : m_result(result) {}
    bool Update(int32_t, ctlController*) override
    {
        ++updates;
        return m_result;
    }
    void Attach(ctlController* controller) override { attachedTo = controller; }
    void Detach() override { attachedTo = nullptr; }
    bool m_result;
    int32_t updates = 0;
    ctlController* attachedTo = nullptr;
};

// A controller over a fake device with one logging stage installed (the installation's calls
// already cleared from the log).
class StagedController : public ::testing::Test
{
protected:
    // device is declared before controller because members are initialised in declaration order
    // and the controller takes the pointer.
    StagedController() : device(new FakeDevice(1)), controller(device)
    {
        controller.SetStage(&stage);
        log.clear();
    }
    ~StagedController() override { controller.SetStage(nullptr); }

    std::vector<std::string> log;
    LogStage stage{&log, "s"};
    FakeDevice* device;
    ctlController controller;
};

struct ValueStep
{
    float value;
    float change;
    bool pressed;
    bool released;
};

// The change is this frame's value minus the previous one, so 1.0 to 0.25 gives -0.75. Pressed and
// released follow the direction of the change: a held 1.0 reports neither, and 0.25 already counts
// as released although it is not yet zero.
TEST(ctlController, ValueAndChangeFrameByFrame)
{
    FakeDevice* device = new FakeDevice(1);
    ctlController controller(device);
    const ValueStep steps[] = {
        {1.0f, 1.0f, true, false},   // 0 to 1
        {1.0f, 0.0f, false, false},  // held
        {0.25f, -0.75f, false, true},
        {0.0f, -0.25f, false, true},
        {0.0f, 0.0f, false, false},
    };
    for (const ValueStep& step : steps)
    {
        device->values[0] = step.value;
        controller.Update();
        const ctlSingleInput* input = controller.GetInputs()[0];
        EXPECT_FLOAT_EQ(step.value, input->GetValue());
        EXPECT_FLOAT_EQ(step.change, input->GetChange());
        EXPECT_EQ(step.pressed, input->IsPressed());
        EXPECT_EQ(step.released, input->IsReleased());
    }
}

// The device value drops to 0 while the controller is disabled, so an ordinary update would give
// value 0 and change -1. Both stay at 1.0 from the last enabled frame: not even the change is
// recomputed.
TEST_F(StagedController, DisabledLeavesEverythingAlone)
{
    device->values[0] = 1.0f;
    controller.Update();
    log.clear();
    const int32_t polls = device->polls;
    controller.SetEnabled(false);
    EXPECT_FALSE(stage.IsEnabled());
    device->values[0] = 0.0f;
    controller.Update();
    controller.UpdateStages(0);
    EXPECT_FLOAT_EQ(1.0f, controller.GetInputs()[0]->GetValue());
    EXPECT_FLOAT_EQ(1.0f, controller.GetInputs()[0]->GetChange());
    EXPECT_EQ(polls, device->polls);
    EXPECT_TRUE(log.empty());
}

TEST(ctlController, WithoutAStageStillPolls)
{
    FakeDevice* device = new FakeDevice(2);
    ctlController controller(device);
    const int32_t polls = device->polls;
    device->values[1] = 1.0f;
    controller.Update();
    EXPECT_EQ(polls + 1, device->polls);
    EXPECT_FLOAT_EQ(1.0f, controller.GetInputs()[1]->GetChange());
    controller.UpdateStages(0); // nothing to update, nothing breaks
}

// The chain is linked before it is installed, so one SetStage call attaches both stages. In a
// frame, Notify runs through the whole chain before Refresh starts. Stage a answers false to
// Update and b is still called.
TEST(ctlController, FrameOrderOfTheChain)
{
    std::vector<std::string> log;
    LogStage first(&log, "a");
    LogStage second(&log, "b");
    first.SetNext(&second);
    ctlController controller(new FakeDevice(1));
    controller.SetStage(&first);
    // Installing while connected attaches the chain and refreshes it at once.
    EXPECT_EQ((std::vector<std::string>{"a.Attach", "b.Attach", "a.Refresh", "b.Refresh"}), log);
    log.clear();
    controller.Update();
    controller.UpdateStages(0);
    EXPECT_EQ((std::vector<std::string>{"a.Notify", "b.Notify", "a.Refresh", "b.Refresh", "a.Update", "b.Update"}),
              log);
    log.clear();
    EXPECT_EQ(&first, controller.SetStage(nullptr));
    // Detaching runs from the end of the chain back to the first stage.
    EXPECT_EQ((std::vector<std::string>{"b.Detach", "a.Detach"}), log);
    EXPECT_EQ(nullptr, first.GetController());
}

// The frames share one controller, so each row depends on the rows before it: state 2 keeps the
// controller disconnected in the fourth row and connected in the last. A transition call comes
// ahead of Notify, and Refresh is left out while disconnected.
TEST_F(StagedController, DisconnectionAndReconnectionReachTheChainOnceEach)
{
    struct Frame
    {
        int32_t state;
        std::vector<std::string> calls;
        bool connected;
    };
    const Frame frames[] = {
        {ctlConnectionState_Disconnected, {"s.Disconnected", "s.Notify"}, false},
        {ctlConnectionState_Disconnected, {"s.Notify"}, false},
        {7, {"s.Notify"}, false}, // an unknown state changes nothing
        {2, {"s.Notify"}, false},
        {ctlConnectionState_Connected, {"s.Reconnected", "s.Notify", "s.Refresh"}, true},
        {ctlConnectionState_Connected, {"s.Notify", "s.Refresh"}, true},
        {2, {"s.Notify", "s.Refresh"}, true},
    };
    for (const Frame& frame : frames)
    {
        device->state = frame.state;
        controller.Update();
        EXPECT_EQ(frame.calls, log) << "state " << frame.state;
        EXPECT_EQ(frame.connected, controller.IsConnected());
        log.clear();
    }
}

// The pending 1.0 is not picked up because the device is not polled while disconnected, so the
// input keeps 0. UpdateStages is held back as well, hence the empty log.
TEST_F(StagedController, DisconnectedFramesNeitherEndInputsNorUpdateStages)
{
    device->values[0] = 1.0f;
    device->state = ctlConnectionState_Disconnected;
    const int32_t polls = device->polls;
    controller.Update();
    log.clear();
    controller.UpdateStages(0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(polls, device->polls);
    EXPECT_FLOAT_EQ(0.0f, controller.GetInputs()[0]->GetValue());
}

// The device still counts as connected here, but without fresh values the stage gets its Notify
// and no Refresh.
TEST_F(StagedController, AFailedPollNotifiesOnly)
{
    device->pollSucceeds = false;
    controller.Update();
    EXPECT_EQ((std::vector<std::string>{"s.Notify"}), log);
}

// An answer of 160 means the code has no position, and -1 means the position has no code. 160 is
// not a limit on codes, since 200 is recorded and found. Position 2 answers -1 because its
// recording of 113 was dropped. Codes 200 and 5 share position 3, and the reverse lookup gives 5.
TEST(ctlController, CodesAndPositions)
{
    // Code 113 is recorded twice: the first position stays.
    ctlController controller(new FakeDevice(4, {{113, 1}, {113, 2}, {67, 0}, {200, 3}, {5, 3}}));
    struct Case
    {
        int32_t code;
        int32_t position;
    };
    const Case positions[] = {{113, 1}, {67, 0}, {200, 3}, {5, 3}, {0, 160}, {159, 160}, {-1, 160}};
    for (const Case& c : positions)
        EXPECT_EQ(c.position, controller.GetInputPosition(c.code)) << c.code;
    const Case codes[] = {{67, 0}, {113, 1}, {-1, 2}, {5, 3}, {-1, 4}, {-1, -1}};
    for (const Case& c : codes)
        EXPECT_EQ(c.code, controller.GetInputCode(c.position)) << c.position;
}

// Reattach sends Attach again without a Detach before it, even to a disabled stage, whereas the
// refresh depends on the stage being enabled.
TEST_F(StagedController, ReattachRefreshesOnlyAnEnabledStage)
{
    controller.Reattach();
    EXPECT_EQ((std::vector<std::string>{"s.Attach", "s.Refresh"}), log);
    log.clear();
    stage.SetEnabled(false);
    controller.Reattach();
    EXPECT_EQ((std::vector<std::string>{"s.Attach"}), log);
}

TEST(ctlController, SetStageWhileDisconnectedDoesNotRefresh)
{
    std::vector<std::string> log;
    LogStage stage(&log, "s");
    FakeDevice* device = new FakeDevice(1);
    // Set before the controller is built, since the connection is already known right after
    // construction, with no Update in between.
    device->state = ctlConnectionState_Disconnected;
    ctlController controller(device);
    EXPECT_FALSE(controller.IsConnected());
    controller.SetStage(&stage);
    EXPECT_EQ((std::vector<std::string>{"s.Attach"}), log);
    controller.SetStage(nullptr);
}

// Runs all four pairings of answers. With stage true and end false the chain answers false; once
// the end is unlinked, the same stage answers true. The controller is just an argument here, with
// no stage installed.
TEST(ctlControllerStage, UpdateAnswersTheLastReceiver)
{
    std::vector<std::string> log;
    ctlController controller(new FakeDevice(1));
    const bool results[] = {false, true};
    for (bool stageResult : results)
    {
        for (bool endResult : results)
        {
            LogStage stage(&log, "s", stageResult);
            EndReceiver end(endResult);
            stage.SetNext(&end);
            EXPECT_EQ(endResult, stage.Update(0, &controller));
            EXPECT_EQ(1, end.updates);
            stage.SetNext(nullptr);
            EXPECT_EQ(stageResult, stage.Update(0, &controller));
        }
    }
}

// SetNext returns the receiver it replaces. The replaced receiver keeps its controller pointer,
// and the final SetStage(nullptr) no longer reaches it, so a caller that needs it to let go of the
// controller must detach it separately.
TEST(ctlControllerStage, SetNextAttachesBehindAnAttachedStage)
{
    std::vector<std::string> log;
    LogStage stage(&log, "s");
    EndReceiver first(false);
    EndReceiver second(false);
    EXPECT_EQ(nullptr, stage.SetNext(&first));
    EXPECT_EQ(nullptr, first.attachedTo); // the stage is not attached yet
    ctlController controller(new FakeDevice(1));
    controller.SetStage(&stage);
    EXPECT_EQ(&controller, first.attachedTo);
    EXPECT_EQ(&first, stage.SetNext(&second));
    EXPECT_EQ(&controller, second.attachedTo);
    EXPECT_EQ(&controller, first.attachedTo); // the previous next receiver is not detached
    controller.SetStage(nullptr);
    EXPECT_EQ(nullptr, second.attachedTo);
}

TEST(ctlInputReceiver, InputMapsCombineTheControllerInputs)
{
    // The target sums its sources; positions beyond the input list are skipped.
    class SumInput : public ctlSingleInput
    {
    public:
        // Starts each refresh from zero; without this the sum would grow from frame to frame.
        void OnBeginUpdate() override { m_value = 0.0f; }
        void SetValue(float value, float, int32_t position) override
        {
            m_value += value;
            positions.push_back(position);
        }
        std::vector<int32_t> positions;
    };
    EndReceiver receiver(false);
    SumInput* target = new SumInput();
    ctlInputReceiver::MapEntry entry;
    entry.inputs.push_back(target);
    // Sources 0 and 2 feed target 0, giving 0.5 + 0.25 = 0.75, and source 9 is skipped since the
    // device has three inputs. SetValue gets the index within this source list, so controller
    // input 2 arrives as position 1.
    entry.items.push_back({{0, 2, 9}, 0});
    entry.items.push_back({{1}, 5}); // no such target
    receiver.AddInputMap(entry);

    FakeDevice* device = new FakeDevice(3);
    ctlController controller(device);
    device->values = {0.5f, 1.0f, 0.25f};
    controller.Update();
    EXPECT_FALSE(receiver.Refresh(controller.GetInputs()));
    EXPECT_FLOAT_EQ(0.75f, target->GetValue());
    EXPECT_FLOAT_EQ(0.75f, target->GetChange());
    EXPECT_EQ((std::vector<int32_t>{0, 1}), target->positions);
}

// Several updates run first to show that the values do not drift from zero.
TEST(ctlNullDevice, ConnectedWithOneUnchangingInputPerCode)
{
    ctlController controller(new ctlControllerImplementor_Null());
    EXPECT_TRUE(controller.IsConnected());
    ASSERT_EQ(160u, controller.GetInputs().size());
    for (int32_t frame = 0; frame < 3; ++frame)
        controller.Update();
    for (int32_t code = 0; code < 160; ++code)
    {
        EXPECT_EQ(code, controller.GetInputPosition(code));
        EXPECT_EQ(code, controller.GetInputCode(code));
        EXPECT_FLOAT_EQ(0.0f, controller.GetInputs()[size_t(code)]->GetValue());
        EXPECT_FLOAT_EQ(0.0f, controller.GetInputs()[size_t(code)]->GetChange());
    }
    EXPECT_TRUE(controller.GetInputs()[67]->GetName() == "key_space");
}

// The factory is global, so it is reset at the end for the tests that follow. Passing null brings
// back the null device.
TEST(ctlController, DefaultImplementorIsTheInstalledFactory)
{
    ctl_SetImplementorFactory(nullptr);
    {
        ctlController controller;
        EXPECT_NE(nullptr, dynamic_cast<ctlControllerImplementor_Null*>(controller.GetImplementor()));
    }
    // Static, so that the lambda can write to it without a capture.
    static FakeDevice* made = nullptr;
    ctl_SetImplementorFactory([]() -> ctlControllerImplementor* { return made = new FakeDevice(2); });
    {
        ctlController controller;
        EXPECT_EQ(made, controller.GetImplementor());
        EXPECT_EQ(2u, controller.GetInputs().size());
    }
    ctl_SetImplementorFactory(nullptr);
}

// EXPECT_DEATH runs its statement in a child process, so the first instance survives in this
// process and has to be destroyed here.
TEST(ctlDeathTest, RootMadeTwiceIsFatal)
{
    ctl::CreateInstance();
    EXPECT_DEATH(ctl::CreateInstance(), "Singleton initialised twice");
    ctl::DestroyInstance();
}
}  // namespace
