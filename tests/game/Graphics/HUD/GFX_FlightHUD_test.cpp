// The flight elements of the HUD over a player view set by hand: the secondary weapon's icon
// table and digits, the weapon temperature's threshold, the speedometer's angle and read-outs, the altitude
// warning's states with its sound and rumbles, the health bar's bands and fades, the target
// read-out, the ace meter's segments and prompt, and the two direction-pad menus.

#include <limits>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_DPadMenus.h"
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_TargetInfo.h"
#include "TW_TestSupport.h"

namespace
{
// One log for the sound and both rumbles, so a test can compare the exact order in which the hooks
// fire, not just whether each one did. SetUp empties it, and tests empty it again before a step
// whose calls they check alone.
std::vector<std::string> s_calls;

// Stands in for the sound hook. A null name is how the element lets go of its sample, so it is
// logged as a release whatever the play flag says.
void RecordSound(const char* name, bool play)
{
    s_calls.push_back(name == nullptr ? std::string("release") : std::string(play ? "play " : "stop ") + name);
}
void RecordLowRumble(bool start) { s_calls.push_back(start ? "low on" : "low off"); }
void RecordCrashRumble(bool start) { s_calls.push_back(start ? "crash on" : "crash off"); }

// One script call as the menu made it. The arguments are copied into a vector because RecordScript
// gets just a pointer and a count, and the checks run after the call has returned.
struct ScriptCall
{
    std::string name;
    std::string signature;
    std::vector<int32_t> arguments;
};
std::vector<ScriptCall> s_scripts;
// The answer RecordScript gives when a caller asks for a result. In the direction-pad menu it
// decides whether opening leads to state 2 (no backup yet) or state 4 (backup owned).
bool s_hasBackup = false;
// Points and cost are read through hooks at the time of the question, so a test may change them
// after SetUp. Points equal to the cost are enough: 100 against 100 passes, 99 does not.
float s_points = 0.0f;
float s_cost = 100.0f;
// One state for each of wingmen 0 to 2; the hook set in SetUp uses the wingman's number directly
// as the index.
int32_t s_wingmanState[3] = {};

// Logs the call, then answers it. The result pointer may be null for calls that want no answer,
// and the return value of true reports that the call itself worked.
bool RecordScript(const char* name, const char* signature, const int32_t* arguments, int32_t count, bool* result)
{
    s_scripts.push_back({name, signature, std::vector<int32_t>(arguments, arguments + count)});
    if (result != nullptr)
        *result = s_hasBackup;
    return true;
}

// Gives each test a fresh HUD manager, a live player in an otherwise default view, and hooks that
// write to the logs above instead of reaching sound, rumble or script code.
class FlightHUD : public ::testing::Test
{
protected:
    // The view and the logs are file-wide or global state, so everything a former test may have
    // changed is put back here before the hooks go in.
    void SetUp() override
    {
        gfxHUDManager::CreateInstance(1);
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
        gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
        view.hasPlayer = true;
        view.active = true;
        // A number unlike the other values in use, so that it can be recognised among the script
        // arguments, as in {0, 7, 2}.
        view.playerId = 7;
        s_calls.clear();
        s_scripts.clear();
        s_hasBackup = false;
        s_points = 0.0f;
        s_cost = 100.0f;
        for (int32_t& state : s_wingmanState)
            state = 0;
        gfxHUDFeedbackHooks hooks;
        hooks.lowAltitudeRumble = &RecordLowRumble;
        hooks.crashRumble = &RecordCrashRumble;
        hooks.callScript = &RecordScript;
        // The lambdas capture nothing and read the file's variables on each call, which is why
        // assigning s_points or s_cost in the middle of a test takes effect at once.
        hooks.resourcePoints = [] { return s_points; };
        hooks.firstBackupCost = [] { return s_cost; };
        hooks.wingmanState = [](int32_t wingman) { return s_wingmanState[wingman]; };
        gfxHUD_SetFeedbackHooks(hooks);
        gfxHUD_SetWarningSoundHook(&RecordSound);
    }
    // The manager goes first, while the recorders are still set, because destroying an altitude
    // warning calls the sound hook. The hooks are cleared afterwards so that no later test fires
    // into these recorders.
    void TearDown() override
    {
        gfxHUDManager::DestroyInstance();
        gfxHUD_SetFeedbackHooks(gfxHUDFeedbackHooks());
        gfxHUD_SetWarningSoundHook(nullptr);
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    }

    // Adds an element to the current manager and fills its floats from index 0 upwards; floats
    // past the end of the list are left as the element had them. The tests do not delete the
    // pointer, and it must not be used after DestroyInstance.
    template <class Element>
    Element* Make(const char* name, std::initializer_list<float> floats)
    {
        Element* element = gfxHUDManager::GetInstance()->AddElementOf<Element>(name);
        int32_t index = 0;
        for (float value : floats)
            element->SetFloat(index++, value);
        return element;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Shared ratios and colours

TEST_F(FlightHUD, RangeRatioTakesTheRangeEndWhenEmpty)
{
    // 150 lies 50 into a range 200 wide, hence 0.25. The next two lines have equal ends, where a
    // plain division would be by zero; the ratio is then 1, even for a value far below the range.
    EXPECT_FLOAT_EQ(gfxHUD_RangeRatio(150.0f, 100.0f, 300.0f), 0.25f);
    EXPECT_FLOAT_EQ(gfxHUD_RangeRatio(5.0f, 100.0f, 100.0f), 1.0f);
    EXPECT_FALSE(std::isnan(gfxHUD_RangeRatio(0.0f, 0.0f, 0.0f)));
    // Each byte is blended on its own: halfway from 00 to FF is 127.5, which rounds up to 80 hex,
    // while the low byte is FF in both colours and stays. A ratio that is not a number gives the
    // second colour.
    EXPECT_EQ(gfxHUD_LerpColour(0x000000FFu, 0xFF0000FFu, 0.5f), 0x800000FFu);
    EXPECT_EQ(gfxHUD_LerpColour(0x00000000u, 0xFFFFFFFFu, std::nanf("")), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Secondary weapon

TEST_F(FlightHUD, SecondaryWeaponIconByKind)
{
    // Two negative results must stay apart: -1 is no weapon, which is silent, and -2 is a kind
    // without an icon, which is reported. Kind 6 gives -2 although its neighbours have images, so
    // a plain range check would not do.
    const struct
    {
        int32_t kind;
        int32_t image;
    } cases[] = {{0, -1}, {1, 4}, {2, 4}, {3, 1}, {4, 0}, {5, 2}, {6, -2}, {7, 3}, {8, 4}, {9, 4}, {10, -2}, {42, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(gfxSecondaryWeapon_IconImage(c.kind), c.image) << c.kind;
}

TEST_F(FlightHUD, SecondaryWeaponReportsKindsWithoutAnIcon)
{
    auto* weapon = Make<gfxSecondaryWeapon>("SecondaryWeapon", {});
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasPlayer = true;
    const std::string message =
        "Unknown Secondary Weapon Type on player aircraft. See gfxSecondaryWeapon::RenderSecondaryWeapon(...)";
    // Kinds without an icon report and draw nothing (no device is needed to tell).
    for (int32_t kind : {6, 10, 99})
    {
        // A new capture for each pass, so the message logged for one kind cannot satisfy the check
        // for the next.
        twLogCapture log;
        weapon->SetWeapon(kind, 3);
        weapon->Render();
        EXPECT_NE(log.Text().find(message), std::string::npos) << kind;
    }
    // Kind 0 is no weapon: silent.
    twLogCapture log;
    weapon->SetWeapon(0, 0);
    weapon->Render();
    EXPECT_EQ(log.Text().find("Unknown Secondary"), std::string::npos);
}

TEST_F(FlightHUD, SecondaryWeaponReadsTheViewAndLaysDigitsOut)
{
    auto* weapon = Make<gfxSecondaryWeapon>("SecondaryWeapon", {10.0f, 0.0f, 4.0f, 6.0f, 3.0f});
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasSecondary = true;
    view.secondaryKind = 4;
    view.secondaryAmmo = 12;
    weapon->Update(0.03f);
    EXPECT_EQ(weapon->GetKind(), 4);
    EXPECT_EQ(weapon->GetCount(), 12);
    // Digits come lowest first, so 12 gives 2 at index 0 and 1 at index 1. The lowest digit stands
    // furthest right, and higher ones step to the left of it.
    const std::vector<gfxHUDDigit> digits = weapon->LayoutDigits();
    ASSERT_EQ(digits.size(), 2u);
    const float half = weapon->GetDigitSize().x * 0.5f;
    // "1" at the element x (plus Float 0), "2" shifted right by Float 4 half-widths.
    EXPECT_EQ(digits[1].digit, 1);
    EXPECT_FLOAT_EQ(digits[1].x, 0.1f);
    EXPECT_EQ(digits[0].digit, 2);
    EXPECT_FLOAT_EQ(digits[0].x, 0.1f + 3.0f * half);

    // A count of zero must still yield one digit; a loop that stops when the number reaches zero
    // would show nothing.
    weapon->SetWeapon(4, 0);
    ASSERT_EQ(weapon->LayoutDigits().size(), 1u);
    EXPECT_EQ(weapon->LayoutDigits()[0].digit, 0);

    // An unlimited group (a cannon's): the mark in the lowest digit's place where the definition
    // has its image, else the count's digits; counts below the mark read as digits either way.
    weapon->SetWeapon(2, gfxSecondaryWeapon::kUnlimitedAmmunition);
    // With the mark allowed, the unlimited count becomes a single entry with digit 10, one past
    // the real digits 0 to 9, and takes the x of the lowest digit.
    const std::vector<gfxHUDDigit> marked = weapon->LayoutDigits(true);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].digit, 10);
    EXPECT_FLOAT_EQ(marked[0].x, 0.1f + 3.0f * half);
    EXPECT_EQ(weapon->LayoutDigits(false).size(), 5u);
    // One below the constant is an ordinary count again. It has five digits and ends in 6, so the
    // comparison with the constant must be exact and not a threshold slightly under it.
    weapon->SetWeapon(2, gfxSecondaryWeapon::kUnlimitedAmmunition - 1);
    ASSERT_EQ(weapon->LayoutDigits(true).size(), 5u);
    EXPECT_EQ(weapon->LayoutDigits(true)[0].digit, 6);

    // The view still holds kind 4 and 12 rounds, so the flag alone must clear both values,
    // including those set by hand above.
    view.hasSecondary = false;
    weapon->Update(0.03f);
    EXPECT_EQ(weapon->GetKind(), 0);
    EXPECT_EQ(weapon->GetCount(), 0);
}

TEST_F(FlightHUD, WeaponTempDrawsOnlyAboveItsThreshold)
{
    auto* temp = Make<gfxWeaponTemp>("WeaponTemp", {0.2f, 0.01f, 0.3f});
    // A false first argument gives 0 whatever the heat; otherwise the heat is capped at 1.
    EXPECT_FLOAT_EQ(gfxWeaponTemp::HeatOf(false, 0.9f), 0.0f);
    EXPECT_FLOAT_EQ(gfxWeaponTemp::HeatOf(true, 1.5f), 1.0f);
    // The comparison with Float 2 is strict: a heat of exactly 0.3 draws nothing, and 0.31 does.
    EXPECT_FALSE(temp->Draws(0.3f));
    EXPECT_FALSE(temp->Draws(0.0f));
    EXPECT_TRUE(temp->Draws(0.31f));
}

// ---------------------------------------------------------------------------
// Speedometer

TEST_F(FlightHUD, SpeedometerAngle)
{
    auto* speedometer = Make<gfxSpeedometer>("Speedometer", {50.0f, 50.0f, 100.0f, 300.0f, 30.0f});
    // The view's speed is in metres per second while Floats 2 and 3 are in miles per hour, so the
    // needle code has to convert before it compares.
    const float kmh600 = 600.0f / 3.6f;
    // 372.8 mph is beyond 300: the maximum angle (360 - 30 - 180 = 150) plus the jitter.
    EXPECT_FLOAT_EQ(speedometer->NeedleDegrees(kmh600, 0.0f), 150.0f);
    EXPECT_FLOAT_EQ(speedometer->NeedleDegrees(kmh600, 0.5f), 150.5f);
    // Below the range: the minimum angle.
    EXPECT_FLOAT_EQ(speedometer->NeedleDegrees(0.0f, 0.0f), 30.0f - 180.0f);
    // An empty speed range takes its end (the maximum angle), never NaN.
    speedometer->SetFloat(3, 100.0f);
    EXPECT_FLOAT_EQ(speedometer->NeedleDegrees(kmh600, 0.0f), 150.0f);

    gfxHUD_EditPlayerView().speed = kmh600;
    speedometer->SetFloat(3, 300.0f);
    // Update adds a jitter to the needle, so a single pass would prove little. Each of the 20
    // angles must lie within one degree of 150; the extra 0.001 absorbs the rounding from radians
    // to degrees.
    for (int32_t i = 0; i < 20; ++i)
    {
        speedometer->Update(0.03f);
        const float degrees = speedometer->GetAngle() / 0.017453292f;
        EXPECT_GE(degrees, 149.0f - 1e-3f);
        EXPECT_LE(degrees, 151.0f + 1e-3f);
    }
    EXPECT_EQ(std::string(speedometer->GetFloatLabel(2).c_str()), "Minimum speed displayed (mph)");
    EXPECT_EQ(std::string(speedometer->GetFloatLabel(5).c_str()), "Undefined property");
    EXPECT_FLOAT_EQ(speedometer->GetFloatMax(4), 179.0f);
}

// Needs no fixture, since both functions work from their arguments alone, without a manager or a
// view.
TEST(SpeedometerReadouts, SpeedAndHeightReadInTheViewsUnit)
{
    struct Case
    {
        float value;
        int32_t unit;
        const char* speed;
        const char* height;
    };
    // Results are rounded to the nearest whole: 100 x 3.6 is 360, 100 m/s is 223.7 mph and reads
    // 224, and 0.2 x 3.6 is 0.72 and reads 1. Infinity must be caught before the upper bound is
    // applied, as it reads 0 while 1e12 reads 1000000.
    const Case cases[] = {
        {100.0f, 0, "360 km/h", "100 m"},
        {100.0f, 1, "224 mph", "328 ft"},
        {0.2f, 0, "1 km/h", "0 m"},
        // Below ground, negative or broken values read 0, never a garbage number.
        {-5.0f, 0, "0 km/h", "0 m"},
        {std::numeric_limits<float>::quiet_NaN(), 1, "0 mph", "0 ft"},
        {std::numeric_limits<float>::infinity(), 0, "0 km/h", "0 m"},
        // Absurd values stay bounded.
        {1.0e12f, 0, "1000000 km/h", "1000000 m"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(gfxSpeedometer::SpeedText(c.value, c.unit), c.speed) << c.value;
        EXPECT_EQ(gfxSpeedometer::HeightText(c.value, c.unit), c.height) << c.value;
    }
}

TEST_F(FlightHUD, SpeedometerReadsOutOnlyForALivePlayer)
{
    auto* speedometer = Make<gfxSpeedometer>("Speedometer", {50.0f, 50.0f, 100.0f, 300.0f, 30.0f});
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.hasPlayer = true;
    view.speed = 100.0f;
    view.heightAboveGround = 250.0f;
    view.distanceUnit = 1;
    speedometer->Update(0.03f);
    EXPECT_EQ(speedometer->GetLine(0), "224 mph");
    EXPECT_EQ(speedometer->GetLine(1), "820 ft");
    // The lines were filled by the update before. Death must empty them, not just stop refreshing
    // them, or the last speed and height would stay on screen.
    view.deadOrDying = true;
    speedometer->Update(0.03f);
    EXPECT_EQ(speedometer->GetLine(0), "");
    EXPECT_EQ(speedometer->GetLine(1), "");
}

// ---------------------------------------------------------------------------
// Altitude warning

TEST_F(FlightHUD, AltitudeWarningByHeight)
{
    // Read against a height of 40: a limit of 50 triggers, limits of 30 and 20 do not, and either
    // limit works without the other. Floats 4 and 5, the crash prediction's times, are 0 here so
    // that height alone decides.
    const struct
    {
        float warnAltitude;
        float flashAltitude;
        bool warning;
        bool danger;
    } cases[] = {{50.0f, 0.0f, true, false}, {0.0f, 50.0f, false, true}, {30.0f, 20.0f, false, false}};
    gfxHUD_EditPlayerView().heightAboveGround = 40.0f;
    for (const auto& c : cases)
    {
        auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {0.5f, 2.0f, c.warnAltitude, c.flashAltitude, 0.0f, 0.0f});
        bool warn = false, danger = false, suppressed = false;
        warning->Evaluate(&warn, &danger, &suppressed);
        EXPECT_EQ(warn, c.warning) << c.warnAltitude;
        EXPECT_EQ(danger, c.danger) << c.flashAltitude;
    }
    // Dead, or the control that silences it.
    gfxHUD_EditPlayerView().deadOrDying = true;
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {0.5f, 2.0f, 50.0f, 50.0f});
    // The flags start true so that the check below fails unless Evaluate writes all three, even
    // for a dead player.
    bool warn = true, danger = true, suppressed = true;
    warning->Evaluate(&warn, &danger, &suppressed);
    EXPECT_FALSE(warn || danger || suppressed);
    gfxHUD_EditPlayerView().deadOrDying = false;
    gfxHUD_EditPlayerView().warningSuppression = 1.0f;
    warning->Evaluate(&warn, &danger, &suppressed);
    EXPECT_TRUE(suppressed);
    EXPECT_FALSE(warn || danger);
}

TEST_F(FlightHUD, AltitudeWarningCrashPrediction)
{
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    // At 500 m, with both altitude limits at 0, the height rule cannot fire, so any flag comes
    // from the crash prediction.
    view.heightAboveGround = 500.0f;
    view.position = maVector3D(0.0f, 100.0f, 0.0f);
    // A unit vector whose downward part is 0.6, so 50 m/s of speed gives 30 m/s of descent. The
    // 3.33 s to the ground lies under the warning time of 4 s but over the danger time of 2 s;
    // raising the latter to 3.5 s below sets danger as well.
    view.forward = maVector3D(0.0f, -0.6f, 0.8f);
    view.speed = 50.0f;
    view.groundHeightNear = [](const maVector3D&) { return 0.0f; };
    // 100 m down at 30 m/s of descent: the ground in 3.33 s.
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {0.5f, 2.0f, 0.0f, 0.0f, 4.0f, 2.0f});
    bool warn = false, danger = false, suppressed = false;
    warning->Evaluate(&warn, &danger, &suppressed);
    EXPECT_TRUE(warn);
    EXPECT_FALSE(danger);
    warning->SetFloat(5, 3.5f);
    warning->Evaluate(&warn, &danger, &suppressed);
    EXPECT_TRUE(warn);
    EXPECT_TRUE(danger);
}

TEST_F(FlightHUD, AltitudeWarningStatesSoundAndRumbles)
{
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {1.0f, 2.0f, 50.0f, 20.0f});
    // Warning fades in from 0.
    warning->Step(0.1f, true, false, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kWarning);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"low on"}));
    warning->Step(0.5f, true, false, false);
    EXPECT_NEAR(warning->GetLevel(), 0.5f, 1e-5f);
    // Danger: the sample loops, the low rumble stops, the crash rumble starts.
    s_calls.clear();
    // Danger wins when both flags are set. Its entry step also leaves the flash at the start, so
    // 0.125 s of the 0.25 s half-period then gives 0.5, and another 0.125 s gives the peak.
    warning->Step(0.1f, true, true, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kDanger);
    EXPECT_TRUE(warning->IsSoundPlaying());
    EXPECT_EQ(s_calls, (std::vector<std::string>{"play ", "low off", "crash on"}));
    // The light flashes as a triangle at 2 per second (a half-period of 0.25 s).
    warning->Step(0.125f, true, true, false);
    EXPECT_NEAR(warning->GetLevel(), 0.5f, 1e-5f);
    warning->Step(0.125f, true, true, false);
    EXPECT_NEAR(warning->GetLevel(), 1.0f, 1e-5f);
    // Back to warning at full level.
    s_calls.clear();
    // Coming down from danger there is no fade from 0: the panel is already on screen, and fading
    // it in again would make it blink.
    warning->Step(0.1f, true, false, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kWarning);
    EXPECT_FLOAT_EQ(warning->GetLevel(), 1.0f);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"stop ", "crash off", "low on"}));
    // Neither: leaving, everything stops.
    s_calls.clear();
    // Both rumbles are told to stop although just the low one was running. No sound call is
    // logged, because the sample had already been stopped on leaving danger.
    warning->Step(0.1f, false, false, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kLeaving);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"low off", "crash off"}));
    // While leaving, the level counts up as the panel goes down, so 0.25 s of the 1 s fade leaves
    // a panel weight of 0.75. Code that wants the visible strength should ask GetWeights, not
    // GetLevel.
    warning->Step(0.25f, false, false, false);
    EXPECT_NEAR(warning->GetLevel(), 0.25f, 1e-5f);
    float panel = 0.0f, light = 0.0f;
    warning->GetWeights(&panel, &light);
    EXPECT_NEAR(panel, 0.75f, 1e-5f);
    // Re-entering while fading out keeps the panel where it was.
    warning->Step(0.0f, true, false, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kWarning);
    warning->GetWeights(&panel, &light);
    EXPECT_NEAR(panel, 0.75f, 1e-5f);
    // Out again and fully faded: off.
    warning->Step(0.1f, false, false, false);
    warning->Step(1.0f, false, false, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kOff);
}

TEST_F(FlightHUD, AltitudeWarningReleasesItsSoundWithTheHUD)
{
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {1.0f, 2.0f, 50.0f, 20.0f});
    warning->Step(0.1f, true, true, false);
    s_calls.clear();
    // Destroyed in danger, with the sample playing: it must be stopped first and released second.
    // The warning pointer is dead from here on.
    gfxHUDManager::DestroyInstance();
    EXPECT_EQ(s_calls, (std::vector<std::string>{"stop ", "release"}));
    // TearDown destroys the manager again, so the test puts one back.
    gfxHUDManager::CreateInstance(1);
}

TEST_F(FlightHUD, AltitudeWarningZeroRatesStayFinite)
{
    // Floats 0 and 1 are the fade and the flash, and both are zero. The fade must then be complete
    // by the second step, and the flash must not divide its way to NaN in either level or phase.
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {0.0f, 0.0f, 50.0f, 20.0f});
    warning->Step(0.1f, true, false, false);
    warning->Step(0.1f, true, false, false);
    EXPECT_FLOAT_EQ(warning->GetLevel(), 1.0f);
    warning->Step(0.1f, true, true, false);
    warning->Step(0.1f, true, true, false);
    EXPECT_FALSE(std::isnan(warning->GetLevel()));
    EXPECT_FALSE(std::isnan(warning->GetPhase()));
}

TEST_F(FlightHUD, AltitudeWarningOnTheRunwayNeverEntersDanger)
{
    // The danger flag is still passed as true below; the view's permission turns it into a plain
    // warning, and the looping sample stays off with it.
    gfxHUD_EditPlayerView().dangerAllowed = false;
    auto* warning = Make<gfxAltitudeWarning>("AltitudeWarning", {1.0f, 2.0f, 50.0f, 20.0f});
    warning->Step(0.1f, true, true, false);
    EXPECT_EQ(warning->GetState(), gfxAltitudeWarning::kWarning);
    EXPECT_FALSE(warning->IsSoundPlaying());
}

// ---------------------------------------------------------------------------
// Health bar

TEST_F(FlightHUD, HealthBarBands)
{
    // The width is rounded up to the next twentieth, so 0.01 still shows a sliver of 0.05, while 0
    // shows none. The image goes by the true health: 0.23 is drawn as wide as 0.25 but keeps image
    // 0. Each band includes its lower end.
    const struct
    {
        float health;
        int32_t image;
        float width;
    } cases[] = {{0.23f, 0, 0.25f}, {0.25f, 1, 0.25f}, {0.49f, 1, 0.5f}, {0.5f, 2, 0.5f}, {1.0f, 2, 1.0f}, {0.0f, 0, 0.0f},
                 {0.01f, 0, 0.05f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(gfxPlayerHealthBar::BandImage(c.health), c.image) << c.health;
        EXPECT_FLOAT_EQ(gfxPlayerHealthBar::WidthFraction(c.health), c.width) << c.health;
    }
}

TEST_F(FlightHUD, HealthBarShowsOnChangeAndLowHealthThenHides)
{
    auto* bar = Make<gfxPlayerHealthBar>("PlayerHealthBar", {0.5f, 0.5f, 1.0f, 3.0f});
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kHiding);
    gfxHUD_EditPlayerView().health = 0.8f;
    // The change of health brings the bar in, and this first update already counts: 0.25 s of a
    // 0.5 s fade gives an alpha of 0.5.
    bar->Update(0.25f);
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kShowing);
    EXPECT_FLOAT_EQ(bar->GetAlpha(), 0.5f);
    // Shown for Float 2 seconds at least, then fading over Float 1.
    bar->Update(0.25f);
    bar->Update(0.25f);
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kShowing);
    bar->Update(0.25f);
    bar->Update(0.25f);
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kHiding);
    bar->Update(0.25f);
    bar->Update(0.25f);
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kHidden);
    EXPECT_FLOAT_EQ(bar->GetAlpha(), 0.0f);
    // 23 %: shown as long as it lasts.
    gfxHUD_EditPlayerView().health = 0.23f;
    // Five seconds in all, well past the one second of showing and the fade, so only the low
    // health can be holding the bar up.
    for (int32_t i = 0; i < 20; ++i)
        bar->Update(0.25f);
    EXPECT_EQ(bar->GetState(), gfxPlayerHealthBar::kShowing);
    // Regenerating: the pulse repeats.
    gfxHUD_EditPlayerView().regenerationRate = true;
    gfxHUD_EditPlayerView().regenerationState = 2;
    bar->Update(0.1f);
    EXPECT_GT(bar->GetPulse(), 3.0f);
}

// ---------------------------------------------------------------------------
// Target information

TEST_F(FlightHUD, TargetDistanceText)
{
    // The unit texts come from the string table, so the checks do not depend on what it holds.
    const std::string feet = coLocalisedStrings_GetString("FEET_ABBREVIATION").c_str();
    const std::string metres = coLocalisedStrings_GetString("METER_ABBREVIATION").c_str();
    // Distances are cut, not rounded as the speedometer's figures are: 3280.84 feet reads 3280,
    // and 1000.9 metres reads 1000.
    EXPECT_EQ(gfxTargetInfo::DistanceText(1000.0f, 1), "3280" + feet);
    EXPECT_EQ(gfxTargetInfo::DistanceText(1000.9f, 0), "1000" + metres);
}

TEST_F(FlightHUD, TargetInfoPulsesAndFades)
{
    auto* info = Make<gfxTargetInfo>("TargetInfo", {0.5f, 1.0f, 0.4f, 2.0f, 0.5f, 0.2f, 0.03f});
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.targetId = 3;
    view.targetPosition = maVector3D(0.0f, 0.0f, 300.0f);
    std::snprintf(view.targetName, sizeof(view.targetName), "%s", "Bomber");
    // An update of no duration picks up the target without advancing its clocks, so the pulse is
    // seen at its peak: Float 4 plus Float 5, 0.5 + 0.2. Half of the 0.5 s pulse later, half of
    // the extra 0.2 is left.
    info->Update(0.0f);
    EXPECT_EQ(info->GetTarget(), 3);
    EXPECT_EQ(info->GetLine(1), "Bomber");
    EXPECT_EQ(info->GetLine(0).substr(0, 3), "300");
    EXPECT_FLOAT_EQ(info->GetTextScale(), 0.7f);
    info->Update(0.25f);
    EXPECT_NEAR(info->GetTextScale(), 0.6f, 1e-5f);
    // Held: fading to Float 2 after Float 1 seconds over Float 3.
    info->Update(1.75f);
    EXPECT_NEAR(info->GetAlphaFactor(), 1.0f + (0.4f - 1.0f) * 0.5f, 1e-5f);
    // Switching targets restarts the pulse and the fade.
    view.targetId = 4;
    info->Update(0.0f);
    EXPECT_FLOAT_EQ(info->GetAlphaFactor(), 1.0f);
    EXPECT_FLOAT_EQ(info->GetTextScale(), 0.7f);
    // Lost: on screen for Float 1 + Float 3 seconds, fading to 0.
    view.targetId = -1;
    // The same clock as for a held target, but fading to 0: one second held and one of two fading
    // gives 0.5. The next second completes the three, and the read-out goes.
    info->Update(2.0f);
    EXPECT_TRUE(info->IsShown());
    EXPECT_NEAR(info->GetAlphaFactor(), 0.5f, 1e-5f);
    info->Update(1.0f);
    EXPECT_FALSE(info->IsShown());
}

// ---------------------------------------------------------------------------
// Ace meter and prompt

TEST_F(FlightHUD, AceMeterSegments)
{
    float left = 0.0f, right = 0.0f;
    // Two gaps of 0.01 separate three segments, leaving 0.98 to share, or 0.32667 each. There is
    // no gap after the last one, so it ends exactly at 1.
    gfxAceMeter::SegmentSpan(0, 3, &left, &right);
    EXPECT_NEAR(right - left, 0.32667f, 1e-5f);
    float left1 = 0.0f, right1 = 0.0f;
    gfxAceMeter::SegmentSpan(1, 3, &left1, &right1);
    EXPECT_NEAR(left1 - right, 0.01f, 1e-6f);
    gfxAceMeter::SegmentSpan(2, 3, &left, &right);
    EXPECT_NEAR(right, 1.0f, 1e-5f);

    auto* meter = Make<gfxAceMeter>("AceMeter", {});
    meter->Configure(true, 3);
    // The flag picks between the two held colours, and the count fills slots from index 0; with
    // one token, slot 1 is already empty.
    meter->SetTokens(3, true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(meter->SegmentColour(i), gfxAceMeter::kHeldColour);
    meter->SetTokens(1, false);
    EXPECT_EQ(meter->SegmentColour(0), gfxAceMeter::kHeldPlainColour);
    EXPECT_EQ(meter->SegmentColour(1), gfxAceMeter::kEmptyColour);

    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.network = true;
    view.aceTokensEnabled = true;
    view.aceTokenSlots = 4;
    // Init takes its settings from the view and replaces what Configure set, so three segments
    // become four. With tokens disabled it reports 0 segments, although the view still asks for
    // four slots.
    meter->Init();
    EXPECT_TRUE(meter->IsMeterEnabled());
    EXPECT_EQ(meter->GetSegments(), 4);
    view.aceTokensEnabled = false;
    meter->Init();
    EXPECT_FALSE(meter->IsMeterEnabled());
    EXPECT_EQ(meter->GetSegments(), 0);
}

TEST_F(FlightHUD, AceKillPromptLastsOneRender)
{
    auto* prompt = Make<gfxAceKillTextDisplay>("AceKillTextDisplay", {200.0f, 1.0f, 0.5f, 0.7f});
    prompt->SetText("Hold to lock");
    EXPECT_EQ(prompt->GetShow(), 2);
    prompt->Update(0.03f);
    EXPECT_EQ(prompt->GetAlpha(), 200);
    // Rendering uses the prompt up, so whoever wants it to stay must set the text again for every
    // frame.
    prompt->Render();
    EXPECT_EQ(prompt->GetShow(), 0);
    prompt->SetText("Hold to lock");
    prompt->SetText("");
    EXPECT_EQ(prompt->GetShow(), 0);
    // Ace-kill state 2 hides it.
    prompt->SetText("Release");
    gfxHUD_EditPlayerView().aceKillState = 2;
    prompt->Update(0.03f);
    EXPECT_EQ(prompt->GetShow(), 0);
}

// ---------------------------------------------------------------------------
// Wingman orders

TEST_F(FlightHUD, WingmenFadeCycle)
{
    auto* wingmen = Make<gfxWingmen>("Wingmen", {0.1f, 0.5f, 1.0f, 0.5f});
    EXPECT_EQ(wingmen->GetSelection(), gfxWingmen::kNoSelection);
    wingmen->Open(2);
    EXPECT_EQ(wingmen->GetState(), gfxWingmen::kFadingIn);
    EXPECT_EQ(wingmen->GetSelection(), 2);
    // Float 1 is the time to fade in, Float 2 the time shown and Float 3 the time to fade out:
    // 0.25 s of 0.5 s is half the alpha in both fades.
    wingmen->Update(0.25f);
    EXPECT_FLOAT_EQ(wingmen->GetAlphaFactor(), 0.5f);
    wingmen->Update(0.25f);
    EXPECT_EQ(wingmen->GetState(), gfxWingmen::kShown);
    wingmen->Update(1.0f);
    EXPECT_EQ(wingmen->GetState(), gfxWingmen::kFadingOut);
    wingmen->Update(0.25f);
    EXPECT_FLOAT_EQ(wingmen->GetAlphaFactor(), 0.5f);
    wingmen->Update(0.25f);
    EXPECT_EQ(wingmen->GetState(), gfxWingmen::kHidden);
    // Zero times: no NaN, the phases end at once.
    wingmen->SetFloat(1, 0.0f);
    wingmen->SetFloat(3, 0.0f);
    wingmen->Open(0);
    // Even an update of no duration must end a fade of zero length. It stops at kShown because
    // Float 2 is still one second.
    wingmen->Update(0.0f);
    EXPECT_FALSE(std::isnan(wingmen->GetAlphaFactor()));
    EXPECT_EQ(wingmen->GetState(), gfxWingmen::kShown);
}

TEST_F(FlightHUD, WingmanSlotLook)
{
    auto* wingmen = Make<gfxWingmen>("Wingmen", {});
    s_wingmanState[2] = 2;
    // The outputs start at -1, a value none of the checks expects, so an output left unwritten
    // shows up.
    int32_t image = -1, colour = -1;
    wingmen->SlotLook(0, false, &image, &colour);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(colour, 1);
    wingmen->SlotLook(1, false, &image, &colour);
    EXPECT_EQ(image, 0);
    wingmen->SlotLook(0, true, &image, &colour);
    EXPECT_EQ(image, 0);
    wingmen->SlotLook(3, false, &image, &colour);
    EXPECT_EQ(colour, 0);
    EXPECT_STREQ(gfxWingmen::Label(3), "Engage/\nForm Up");
    EXPECT_STREQ(gfxWingmen::Label(7), "Call for\nBackup");
}

// ---------------------------------------------------------------------------
// Direction-pad menu

TEST_F(FlightHUD, CanRequestBackup)
{
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    // Mode 2 refuses whatever the points; mode 5 lets the price decide.
    view.gameMode = 2;
    s_points = 1000.0f;
    EXPECT_FALSE(gfxHUDDPadMenu::CanRequestBackup());
    view.gameMode = 5;
    s_points = 100.0f;
    EXPECT_TRUE(gfxHUDDPadMenu::CanRequestBackup());
    s_points = 99.0f;
    EXPECT_FALSE(gfxHUDDPadMenu::CanRequestBackup());
    view.gameMode = 6;
    s_points = 100.0f;
    // A negative cost means there is nothing to buy. Without a check of its own it would pass,
    // since 100 points are more than -1.
    s_cost = -1.0f;
    EXPECT_FALSE(gfxHUDDPadMenu::CanRequestBackup());
    s_cost = 100.0f;
    view.hasPlayer = false;
    EXPECT_FALSE(gfxHUDDPadMenu::CanRequestBackup());
}

TEST_F(FlightHUD, DPadMenuStateTable)
{
    // Mode 5 and 500 points against a cost of 100 make sure that backup can be requested, so the
    // table tests the menu's steps and not that rule.
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    view.gameMode = 5;
    view.targetId = 11;
    s_points = 500.0f;
    const struct
    {
        // State 1 is idle, 2 is the choice of backup and 6 is an order given. In state 2, presses
        // 0, 2 and 3 select choices 3, 1 and 2, and press 1 does nothing; from state 3 it goes
        // back and clears the choice.
        int32_t start;
        int32_t choice;
        bool hasBackup;
        int32_t press;
        int32_t state;
        int32_t choiceAfter;
        const char* script;
        // The bridge script takes an event, the player and one detail: the choice for event 0, the
        // target for event 2, and -1 for event 1, which has none.
        std::vector<int32_t> arguments;
    } cases[] = {
        {1, 0, false, 3, 2, 0, "conquest_DoesPlayerHaveBackup", {7}},
        {1, 0, true, 3, 4, 0, "conquest_DoesPlayerHaveBackup", {7}},
        {1, 0, false, 0, 1, 0, nullptr, {}},
        {2, 0, false, 0, 3, 3, nullptr, {}},
        {2, 0, false, 2, 3, 1, nullptr, {}},
        {2, 0, false, 3, 3, 2, nullptr, {}},
        {2, 0, false, 1, 2, 0, nullptr, {}},
        {3, 2, false, 1, 2, 0, nullptr, {}},
        {3, 2, false, 3, 8, 2, "conquest_BackupEvent_Bridge", {0, 7, 2}},
        {4, 0, false, 1, 5, 0, nullptr, {}},
        {4, 0, false, 3, 6, 0, "conquest_BackupEvent_Bridge", {2, 7, 11}},
        {5, 0, false, 1, 4, 0, nullptr, {}},
        {5, 0, false, 3, 7, 0, "conquest_BackupEvent_Bridge", {1, 7, -1}},
        {6, 0, false, 3, 6, 0, nullptr, {}},
        {8, 2, false, 1, 8, 2, nullptr, {}},
    };
    auto* menu = Make<gfxHUDDPadMenu>("DPadMenu", {0.1f, 0.1f, 4.0f, 1.0f, 0.5f, 0.5f});
    for (const auto& c : cases)
    {
        // Walk to the start state from idle.
        menu->Reset();
        // States 4, 5 and 6 can be reached only if the script says the player has backup, so the
        // answer must be set before the first press of the walk.
        s_hasBackup = c.start == 4 || c.start == 5 || c.start == 6;
        if (c.start != 1)
        {
            menu->OnDirection(3);
            // Undoes the mapping from press to choice: choice 2 comes from press 3, choice 1 from
            // press 2 and choice 3 from press 0.
            if (c.start == 3)
                menu->OnDirection(c.choice == 2 ? 3 : c.choice == 1 ? 2 : 0);
            if (c.start == 5)
                menu->OnDirection(1);
            if (c.start == 6)
                menu->OnDirection(3);
            // Three presses of 3 in all: open, select choice 2, confirm. This is why the case that
            // starts in state 8 lists choice 2.
            if (c.start == 8)
            {
                menu->OnDirection(3);
                menu->OnDirection(3);
            }
        }
        // Stops here if the walk went wrong, so that a failure below can be put down to the press
        // under test.
        ASSERT_EQ(menu->GetState(), c.start) << c.start << " " << c.press;
        // The walk may have needed another answer and has logged its own script calls. Both are
        // reset so that just the next press is measured.
        s_hasBackup = c.hasBackup;
        s_scripts.clear();
        menu->OnDirection(c.press);
        EXPECT_EQ(menu->GetState(), c.state) << c.start << " " << c.press;
        EXPECT_EQ(menu->GetChoice(), c.choiceAfter) << c.start << " " << c.press;
        if (c.script == nullptr)
        {
            EXPECT_TRUE(s_scripts.empty()) << c.start << " " << c.press;
            continue;
        }
        ASSERT_EQ(s_scripts.size(), 1u) << c.start << " " << c.press;
        EXPECT_EQ(s_scripts[0].name, c.script);
        // The prefix "conquest_" is nine characters long, so index 9 is the first letter that
        // differs. D marks the question, with one integer in and a boolean out; the other script
        // takes three integers.
        EXPECT_EQ(s_scripts[0].signature, std::string(c.script[9] == 'D' ? "i>b" : "iii"));
        EXPECT_EQ(s_scripts[0].arguments, c.arguments);
    }
}

TEST_F(FlightHUD, DPadMenuTimesOut)
{
    auto* menu = Make<gfxHUDDPadMenu>("DPadMenu", {0.1f, 0.1f, 4.0f, 1.0f, 0.5f, 0.5f});
    gfxHUD_EditPlayerView().gameMode = 5;
    s_points = 500.0f;
    menu->OnDirection(3);
    ASSERT_EQ(menu->GetState(), gfxHUDDPadMenu::kChooseBackup);
    // Four seconds of display (Float 2), then half a second of a one-second fade. The next 0.6 s
    // passes the end at five seconds and the menu returns to idle.
    menu->Update(4.5f);
    EXPECT_NEAR(menu->GetAlphaFactor(), 0.5f, 1e-5f);
    menu->Update(0.6f);
    EXPECT_EQ(menu->GetState(), gfxHUDDPadMenu::kIdle);
    // After an order only the display time counts.
    s_hasBackup = true;
    // With backup owned, the first press opens state 4 and the second gives the order. The order
    // then leaves after about one second, without the four seconds an open menu gets.
    menu->OnDirection(3);
    menu->OnDirection(3);
    ASSERT_EQ(menu->GetState(), gfxHUDDPadMenu::kOrdered);
    menu->Update(0.9f);
    EXPECT_EQ(menu->GetState(), gfxHUDDPadMenu::kOrdered);
    menu->Update(0.2f);
    EXPECT_EQ(menu->GetState(), gfxHUDDPadMenu::kIdle);
    // Disabled: presses do nothing.
    menu->SetEnabled(false);
    menu->OnDirection(3);
    EXPECT_EQ(menu->GetState(), gfxHUDDPadMenu::kIdle);
}
