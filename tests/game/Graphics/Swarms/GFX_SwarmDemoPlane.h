#pragma once
// A demo plane type of data/swarms/planes/ for the plane tests: its text built into the low and
// high chunks by the plane tool's library and installed in an actor (allowed decals when its
// record in the database has some).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "SW_Plane.h"

struct twDemoPlane
{
    explicit twDemoPlane(const char* name, bool allowDecals = false) : actor(name)
    {
        actor.SetAllowDecals(allowDecals);
        // ctest sets the source folder; run by hand, the program is expected to start in it.
        const char* root = std::getenv("TW_SOURCE_DIR");
        std::ifstream in(std::string(root != nullptr ? root : ".") + "/data/swarms/planes/" + name + ".plane.txt");
        EXPECT_TRUE(in.good()) << "no plane text for " << name << " (set TW_SOURCE_DIR)";
        std::stringstream text;
        text << in.rdbuf();
        swPlane plane;
        std::string error;
        std::vector<uint8_t> low;
        std::vector<uint8_t> high;
        EXPECT_TRUE(swPlane_Parse(text.str(), &plane, &error) && swPlane_BuildLow(plane, {}, &low, &error) &&
                    swPlane_BuildHigh(plane, &high, &error))
            << name << ": " << error;
        EXPECT_TRUE(actor.InstallLowChunk(low.data(), low.size())) << name;
        EXPECT_TRUE(actor.InstallHighChunk(high.data(), high.size())) << name;
    }
    gfxSwarmActorPlane actor;
};
