#pragma once
// "Squads": each living squad's active members at their formation places (an arrow down to a
// line to the place), a line per squad with its count and whether they share a priority, and a
// label at its leader.

#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class dpSquads : public twDebugPage
{
public:
    struct Label
    {
        maVector3D point;
        std::string text;
    };
    // What one render draws.
    struct Frame
    {
        std::vector<twDebugTextLine> lines;
        twDebugLineBatch batch;
        std::vector<Label> labels;
    };

    dpSquads();

    void Render() override;

    // Nothing without the squad manager.
    static Frame Build();
};
