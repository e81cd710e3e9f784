#pragma once
// The loading screen of a mission load: three screens chosen from the "global/ui/LoadScreens"
// records, each streamed from its wad "loadscreens/<file>_<language>.wad.w32" with its movie
// (played on a root stage of the UI player), the common fonts and the "Loadscreens" string
// table; the picture that changes every 15 seconds; the list of step names with the time each
// took, shown over the screen outside retail runs.

#include <cstdint>
#include <vector>

#include "Metagame/State/ME_LoadScreenRecords.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "String/CR_String.h"
#include "Utility/UTL_LinearAllocator.h"
#include "Utility/UTL_Random.h"

class qlnAnimation;
class qlnStage;
struct pmFont;

class gfxLoadingScreen
{
public:
    static constexpr uint32_t kPictureCount = 3;
    static constexpr float kPictureSeconds = 15.0f;
    // The stages' render commands.
    static constexpr uint32_t kCommandBytes = 0x80000;

    explicit gfxLoadingScreen(bool network) : m_network(network) {}
    // Unloads what Begin loaded and logs the whole load's time.
    ~gfxLoadingScreen();
    gfxLoadingScreen(const gfxLoadingScreen&) = delete;
    gfxLoadingScreen& operator=(const gfxLoadingScreen&) = delete;

    // The one screen that has begun and is not destroyed yet, or null.
    static gfxLoadingScreen* GetInstance();

    // Becomes the instance, starts the UI player unless it runs, reads the records, chooses three
    // screens with the generator seeded by seed, streams their wads and loads their movies onto
    // root stages (blocking); the first screen's wad also brings the common fonts and the string
    // table.
    void Begin(uint32_t seed);
    // Reads "global/ui/LoadScreens"; false (with the error logged) when the folder or the record
    // is missing or of another type, and the screen list stays empty.
    bool ReadRecords();
    // The wad path of a screen file: "loadscreens/<file>_<language>.wad.w32".
    static crString GetWadPath(const char* file);
    // Waits for the screen's wad, opens it, loads its movie into the slot and makes its root stage
    // (the widescreen size, stopping on its last frame); false, with "IO Error streaming loading
    // screen <path>" logged, when the stream failed.
    bool LoadScreen(uint32_t slot, const char* file, bool first);
    // The movie loaded for a slot and its stage, or null.
    const qlnAnimation* GetMovie(uint32_t slot) const { return slot < kPictureCount ? m_movies[slot] : nullptr; }
    qlnStage* GetStage(uint32_t slot) const { return slot < kPictureCount ? m_stages[slot] : nullptr; }
    const std::vector<crString>& GetCommonFontNames() const { return m_commonFontNames; }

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
    // One presented frame: the current screen's stage advances (its state value then 0), and
    // unless the window is hidden the screen and the text are drawn.
    void Draw();
    // Advances the current slot's stage one frame and sets its state value to 0.
    void UpdateStage();
    // The current stage's render commands for a width x height viewport, handed to the UI host.
    void DrawStage(float width, float height);
    // Draws the commands DrawStage made in the UI area of the viewport being rendered (nothing
    // without the UI host, a viewport or a stage).
    void RenderStage();
    // Draws the text into the open scene of a width x height viewport: the last 10 phase lines
    // from (64, 64) 20 pixels apart (none in retail runs), or in the demo "Loading game" and its
    // dots at (0.1 w, 0.9 h); nothing without a text font.
    void DrawContents(float width, float height);
    // What the UI host found in the last stage drawn.
    const sgQuillane::CommandWalk& GetLastCommands() const { return m_lastCommands; }

    const std::vector<crString>& GetStepNames() const { return m_stepNames; }
    uint32_t GetPicture() const { return m_slot; }
    bool IsNetwork() const { return m_network; }

private:
    void LoadFonts();
    void UnloadFonts();

    std::vector<crString> m_stepNames;
    double m_startTime = 0.0;
    double m_stepStart = 0.0;
    double m_pictureStart = 0.0;
    bool m_network;
    std::vector<int32_t> m_availability;
    int32_t m_chosen[kPictureCount] = {-1, -1, -1};
    uint32_t m_slot = 0;
    utlRandom m_random{};
    // The screen list's records (borrowed from the database) and the common fonts' copies.
    const dbVector<gfxLoadScreen>* m_screens = nullptr;
    std::vector<gfxFontNameAndPath> m_commonFonts;
    std::vector<crString> m_commonFontNames;
    qlnAnimation* m_movies[kPictureCount] = {nullptr, nullptr, nullptr};
    qlnStage* m_stages[kPictureCount] = {nullptr, nullptr, nullptr};
    utlLinearAllocator m_commands;
    sgQuillane::CommandWalk m_lastCommands;
    bool m_ownsPlayer = false;
    bool m_begun = false;
    bool m_stringTableAdded = false;
};

// The screens' seed: the whole seconds of the clock modulo (local seconds + local minutes + 1).
uint32_t gfxLoadingScreen_Seed(double clockSeconds);

// The load loop's verdict on one step: a step over 1 second is slow and logged as a warning;
// under the test framework a step over 10, 2 or 1 seconds is a failure of priority 1, 2 or 3.
// True when the step was slow.
bool meInGameFlow_ReportLoadStep(const char* stepName, float seconds, bool testRunning);
// After the loop, under the test framework: the count of slow steps, or the pass.
void meInGameFlow_ReportLoad(int32_t slowSteps);
// After a completed load: two empty presented frames, none without a device or while the main
// window is hidden (minimised). The frames drawn.
int32_t meInGameFlow_PresentEmptyFrames();
