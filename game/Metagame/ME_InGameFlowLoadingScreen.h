#pragma once
// The loading screen of a mission load as far as the load loop needs it: the list of step
// names with the time each took, the picture that changes every 15 seconds, and one presented
// frame per step. The pictures themselves are not drawn yet.

#include <cstdint>
#include <vector>

#include "String/CR_String.h"

class gfxLoadingScreen
{
public:
    static constexpr uint32_t kPictureCount = 3;
    static constexpr float kPictureSeconds = 15.0f;

    explicit gfxLoadingScreen(bool network) : m_network(network) {}

    // Records the start time and reserves room for 10 step names.
    void Start(double now);
    // Called once per step before it runs: the previous entry becomes "<name> <secs> secs".
    void BeginStep(const char* stepName, double now);
    // Advances the picture when 15 seconds have passed since the last change.
    void UpdatePicture(double now);
    // One presented frame.
    void Draw();

    const std::vector<crString>& GetStepNames() const { return m_stepNames; }
    uint32_t GetPicture() const { return m_picture; }
    bool IsNetwork() const { return m_network; }

private:
    std::vector<crString> m_stepNames;
    double m_startTime = 0.0;
    double m_stepStart = 0.0;
    double m_pictureStart = 0.0;
    uint32_t m_picture = 0;
    bool m_network;
};

// The load loop's verdict on one step: a step over 1 second is slow and logged as a warning;
// under the test framework a step over 10, 2 or 1 seconds is a failure of priority 1, 2 or 3.
// True when the step was slow.
bool meInGameFlow_ReportLoadStep(const char* stepName, float seconds, bool testRunning);
// After the loop, under the test framework: the count of slow steps, or the pass.
void meInGameFlow_ReportLoad(int32_t slowSteps);
