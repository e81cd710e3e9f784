/*
 * Checks that a player's key bindings travel from the live input through a saved profile and back.
 * Saving exports the bindings of the running input manager into the profile; loading fills the
 * profile and marks its configuration as changed; applying it then rebuilds the signal manager and
 * clears the mark. A load that fails must leave both the profile and the running input as they
 * were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Input/CTL_Controller.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "UTL_Serializer.h"

namespace
{
ctlInputSignals FireOnSpace()
{
    ctlInputSignals signals;
    ctlInputConfigSignal fire("Fire", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
    fire.AddSource(crString("key_space"));
    signals.Append(fire);
    return signals;
}

// Sizes first, then writes into a buffer of that size. Saving also changes the profile, as it
// takes in the current bindings on the way, hence the non-const reference.
std::vector<uint8_t> Save(mePlayerProfile& profile)
{
    utlSerialSizer sizer;
    EXPECT_TRUE(profile.SerialiseInputSignals(sizer));
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(profile.SerialiseInputSignals(saver));
    return bytes;
}

// The signal names are global state, so they are cleared on both sides of a test. The manager
// exists from SetUp to TearDown, and pointers into it must not be kept longer.
class meProfileInputSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctlSignalName_Clear();
        twInputManager::CreateInstance()->ApplyInputSignals(FireOnSpace());
    }
    void TearDown() override
    {
        twInputManager::DestroyInstance();
        ctlSignalName_Clear();
    }
};

// The player's rebinding is exported when the profile is saved, and a profile read from that save
// rebuilds the game's input with it.
TEST_F(meProfileInputSignalsTest, RebindingSurvivesSaveAndLoad)
{
    ctlSignalManager* signals = twInputManager::GetInstance()->GetSignalManager(0);
    ctlLogicalSignal* fire = signals->FindSignal(crString("Fire"));
    ASSERT_NE(fire, nullptr);
    // Rebinds the live signal directly; the profile learns of it when it is saved.
    fire->ClearSources();
    fire->AddSource(signals->ResolveSource(crString("key_enter")), crString("key_enter"));

    mePlayerProfileManager saving(0);
    const std::vector<uint8_t> bytes = Save(*saving.GetProfile());
    // Nothing was put into this profile by hand, so the one signal must have come from the export.
    ASSERT_EQ(saving.GetProfile()->GetInputSignals().Signals.size(), 1u);

    mePlayerProfileManager loading(0);
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(loading.GetProfile()->SerialiseInputSignals(loader));
    EXPECT_TRUE(loading.GetProfile()->IsInputConfigChanged());
    EXPECT_TRUE(loading.GetProfile()->GetInputSignals() == saving.GetProfile()->GetInputSignals());
    loading.ApplyInputConfig();
    EXPECT_FALSE(loading.GetProfile()->IsInputConfigChanged());
    // Looked up again, because applying the configuration rebuilds the input and the earlier
    // pointers may no longer be valid.
    const ctlLogicalSignal* rebuilt = twInputManager::GetInstance()->GetSignalManager(0)->FindSignal(crString("Fire"));
    ASSERT_NE(rebuilt, nullptr);
    // One source and not two: the saved binding replaces the space key instead of being added to
    // it.
    ASSERT_EQ(rebuilt->GetSourceCount(), 1);
    EXPECT_STREQ(rebuilt->GetSourceName(0).c_str(), "key_enter");
}

TEST_F(meProfileInputSignalsTest, ABadSaveKeepsTheBindings)
{
    mePlayerProfileManager saving(0);
    std::vector<uint8_t> bytes = Save(*saving.GetProfile());
    // Cuts the end off a good save, so the load fails after part of it has been read.
    bytes.resize(bytes.size() - 3);
    mePlayerProfileManager loading(0);
    // Gives the profile known bindings, so that a partly read configuration left behind would
    // show.
    loading.GetProfile()->GetInputSignals() = FireOnSpace();
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(loading.GetProfile()->SerialiseInputSignals(loader));
    EXPECT_FALSE(loading.GetProfile()->IsInputConfigChanged());
    EXPECT_TRUE(loading.GetProfile()->GetInputSignals() == FireOnSpace());
    ctlSignalManager* before = twInputManager::GetInstance()->GetSignalManager(0);
    loading.ApplyInputConfig();
    // The same pointer shows that applying an unchanged configuration rebuilds nothing.
    EXPECT_EQ(twInputManager::GetInstance()->GetSignalManager(0), before);
}
}  // namespace
