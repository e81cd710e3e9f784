/*
 * Builds a plane chunk in memory, fills in node names for the coarser levels and records log
 * messages, so that swarm tests can run without a model file. MakePlane returns the whole chunk by
 * value, and its node numbers come from the Node enum, which tests can use as indices too.
 * InstallModelNodes works on level objects that already exist, so level 0 must hold its names and
 * parents before the call. LogCollector stands apart from both and gathers messages from its
 * construction to its destruction.
 */
#pragma once
// A small test plane written as a low chunk: the same 15 nodes on every level (names
// "L<level>_..."), wing-tip glass, a propeller engine, a turret, gear hidden by sub-model 0.

#include <cstring>
#include <string>
#include <vector>

#include "SW_LowChunk.h"
#include "Tracing/CR_Log.h"

namespace planetest
{
// The values index the name table and the per-node arrays in MakePlane, so a new node goes before
// NodeCount and needs a name at the same position.
enum Node : uint16_t
{
    Body, Rudder1, Rudder2, LWing, LWingTipGlass, RWing, RWingTipGlass, ThirdWingTipGlass, Engine, Blade,
    Turret, Gear, GearDoor, Armour, Canopy, NodeCount
};

// Only the translation, elements 12 to 14, is written; the rest of the matrix stays as swLocator
// initialises it.
inline swLocator Locator(uint16_t node, uint32_t kind, float x, float y, float z)
{
    swLocator locator;
    locator.node = node;
    locator.kind = kind;
    locator.matrix[12] = x;
    locator.matrix[13] = y;
    locator.matrix[14] = z;
    return locator;
}

inline swLowChunk MakePlane()
{
    static const char* const names[NodeCount] = {"Body",  "Rudder1", "Rudder2", "LWing", "LWingTipGlass",
                                                 "RWing", "RWingTipGlass", "ExtraWingTipGlass", "Engine",
                                                 "Blade", "Turret", "Gear", "GearDoor", "Armour", "CanopyGlass"};
    swLowChunk chunk;
    for (int32_t l = 0; l < 5; ++l)
    {
        swLevel& level = chunk.levels[l];
        for (uint16_t n = 0; n < NodeCount; ++n)
        {
            level.names.push_back("L" + std::to_string(l) + "_" + names[n]);
            uint16_t parent = Body;
            if (n == Body)
                parent = 0xFFFF;
            else if (n == LWingTipGlass)
                parent = LWing;
            else if (n == RWingTipGlass)
                parent = RWing;
            else if (n == Blade)
                parent = Engine;
            else if (n == GearDoor)
                parent = Gear;
            // Nodes without a case above hang directly from Body, the third wing-tip glass among
            // them; 0xFFFF marks the root.
            level.parents.push_back(parent);
            float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            if (n == Turret)
            {
                bind[13] = 2.0f;
                bind[14] = -3.0f;
            }
            // Sixteen floats a node, in node order: Turret is node 10, so its matrix starts at 160
            // and its height of 2 is at 173.
            level.bindPose.insert(level.bindPose.end(), bind, bind + 16);
            uint32_t flags = 1;
            if (n == Engine)
                flags |= 8;
            if (n == Armour)
                flags |= 4;
            if (n == LWing || n == RWing)
                flags |= 0x200;
            // Engine ends up with 9, Armour with 5, both wings with 0x201 and the others with 1.
            level.flags.push_back(flags);
        }
        level.tableACount = 1;
        level.blades = {Blade};
        level.propellerLocators = {Engine};
        level.spinners = {Engine};
        level.turretPairs = {Turret, Turret};
        level.hidden[0] = {Gear};
        level.groupsG1 = {{Engine}, {LWing, LWingTipGlass}};
        level.highlight = {LWing, RWing};
    }
    chunk.levels[1].wingTip = false;
    chunk.boundingData.assign(size_t(NodeCount) * 6, 0.0f);
    chunk.locators = {Locator(LWing, 100, -3, 0, 0), Locator(RWing, 100, 3, 0, 0),  Locator(Body, 104, 0, 0, 0),
                      Locator(Body, 401, 0, 0, 0),  Locator(Body, 999, 0, 0, 0),  Locator(Engine, 500, 0, 0, 2),
                      Locator(Body, 600, 0, 1, 0),  Locator(Body, 601, 0, 2, -0.5f), Locator(Body, 601, 0, 2, -2.5f),
                      Locator(Body, 501, 0, -1, 0)};
    chunk.sphere[0] = 0.0f;
    chunk.sphere[3] = 6.0f;
    return chunk;
}

// Levels 2 to 4 take names and parents from their models: give them level 0's, renamed.
template <typename LOD>
void InstallModelNodes(LOD* lods)
{
    for (int32_t l = 2; l < 5; ++l)
    {
        std::vector<std::string> names = lods[0].nodeNames;
        // Overwrites the single level digit, so "L0_Body" becomes "L2_Body"; names must keep that
        // digit at index 1.
        for (std::string& name : names)
            name[1] = char('0' + l);
        lods[l].parents = lods[0].parents;
        lods[l].SetNodeNames(names);
    }
}

// Collects the log's messages while it lives.
class LogCollector
{
public:
    LogCollector()
    {
        // The hook is a plain function without an object, so this pointer leads it to the
        // collector; a second live collector would take over the messages, and its end would
        // unhook both.
        s_current = this;
        crLog_SetForwardHook(&Collect);
    }
    ~LogCollector()
    {
        crLog_SetForwardHook(nullptr);
        s_current = nullptr;
    }
    // Counts messages that contain the text, so two occurrences in one message count once.
    int32_t Count(const char* text) const
    {
        int32_t count = 0;
        for (const std::string& message : messages)
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> messages;

private:
    static void Collect(int32_t, const char* message, const char*, int32_t)
    {
        if (s_current != nullptr)
            s_current->messages.emplace_back(message);
    }
    static inline LogCollector* s_current = nullptr;
};
}  // namespace planetest
