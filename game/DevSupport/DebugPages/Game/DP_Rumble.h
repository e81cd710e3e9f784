#pragma once
// "Rumble": the active controller's playing rumble effects, triggering or ending, with a bar of
// their intensity.

#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class rmbRumbler;

class dpRumble : public twDebugPage
{
public:
    dpRumble();

    void Render() override;

    // "[" then ten places, a "-" for each tenth of the intensity (clamped to 0..1), then "]".
    static std::string Bar(float intensity);
    // The heading, then a line per active effect 23 pixels apart (null rumbler: the heading).
    static std::vector<twDebugTextLine> BuildLines(const rmbRumbler* rumbler);
};
