#pragma once
// The loading screen of a mission load as far as the load loop needs it: the list of step
// names with the time each took, the picture that changes every 15 seconds, and one presented
// frame per step. The pictures themselves are not drawn yet.

#include <cstdint>
#include <vector>

#include "String/CR_String.h"
#include "Utility/UTL_Random.h"

// Who may see a loading screen.
enum LoadScreenAvailability : int32_t
{
    LoadScreenAvailability_SinglePlayerOnly = 0,
    LoadScreenAvailability_MultiplayerOnly = 1,
    LoadScreenAvailability_Always = 2,
};

class gfxLoadingScreen
{
public:
    static constexpr uint32_t kPictureCount = 3;
    static constexpr float kPictureSeconds = 15.0f;

    explicit gfxLoadingScreen(bool network) : m_network(network) {}

    // The screen list's availabilities; chooses the three screens with the generator seeded by
    // the seed (gfxLoadingScreen_Seed in the game).
    void ChooseScreens(const std::vector<int32_t>& availability, uint32_t seed);
    // A screen not chosen yet that this mode may see, from a random start; when every such screen
    // is chosen already one of them repeats; -1 when none may be seen.
    int32_t PickScreen();
    bool IsAvailable(int32_t index) const;
    // The current slot advances, from 2 back to 0.
    void NextScreen() { m_slot = (m_slot + 1) % kPictureCount; }
    uint32_t GetCurrentSlot() const { return m_slot; }
    // The screen chosen for a slot, -1 for none.
    int32_t GetScreen(uint32_t slot) const { return slot < kPictureCount ? m_chosen[slot] : -1; }
    // The on-screen text: the last 10 phase lines, or in the demo "Loading game" and as many
    // full stops as lines modulo 4.
    std::vector<crString> GetTextLines(bool demo) const;

    // Records the start time and reserves room for 10 step names.
    void Start(double now);
    // Called once per step before it runs: the previous entry becomes "<name> <secs> secs".
    void BeginStep(const char* stepName, double now);
    // Shows the next screen when 15 seconds have passed since the last change.
    void UpdatePicture(double now);
    // One presented frame.
    void Draw();

    const std::vector<crString>& GetStepNames() const { return m_stepNames; }
    uint32_t GetPicture() const { return m_slot; }
    bool IsNetwork() const { return m_network; }

private:
    std::vector<crString> m_stepNames;
    double m_startTime = 0.0;
    double m_stepStart = 0.0;
    double m_pictureStart = 0.0;
    bool m_network;
    std::vector<int32_t> m_availability;
    int32_t m_chosen[kPictureCount] = {-1, -1, -1};
    uint32_t m_slot = 0;
    utlRandom m_random{};
};

// The screens' seed: the whole seconds of the clock modulo (local seconds + local minutes + 1).
uint32_t gfxLoadingScreen_Seed(double clockSeconds);

// The load loop's verdict on one step: a step over 1 second is slow and logged as a warning;
// under the test framework a step over 10, 2 or 1 seconds is a failure of priority 1, 2 or 3.
// True when the step was slow.
bool meInGameFlow_ReportLoadStep(const char* stepName, float seconds, bool testRunning);
// After the loop, under the test framework: the count of slow steps, or the pass.
void meInGameFlow_ReportLoad(int32_t slowSteps);
