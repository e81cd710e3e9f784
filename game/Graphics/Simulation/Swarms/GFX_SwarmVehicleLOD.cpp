// Vehicle chunk checks and the vehicle levels of detail.
#include "Graphics/Simulation/Swarms/GFX_SwarmVehicleLOD.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "PM_Model.h"
#include "PM_ModelRenderStates.h"
#include "Tracing/CR_Log.h"

namespace
{
bool Has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

maMatrix4x4 Rotation(float angle, const maVector3D& axis)
{
    maMatrix4x4 rotation;
    maMatrix4x4_FromRotationAboutAxis(&rotation, maRotationAboutAxis{angle, axis});
    return rotation;
}

constexpr float k_defaultThresholds[2] = {0.09f, 0.035f};
constexpr float k_cullFraction = 0.01f;

// The distance at which a sphere of this radius fills about the given fraction of the view angle,
// in radians. With radius 10 and a field of view of 1.0, 0.09 gives about 222, 0.035 about 571 and
// the cull fraction 0.01 about 2000: a smaller fraction lies further away.
float SwitchDistance(float fraction, float scaledRadius, float fieldOfView)
{
    return scaledRadius / std::tan(fieldOfView * fraction * 0.5f);
}
}  // namespace

bool gfxVehicleChunk_Check(const uint8_t* data, size_t size, gfxVehicleChunkLayout* layout, std::string* error)
{
    *layout = gfxVehicleChunkLayout();
    if (data == nullptr || size < gfxVehicleChunk_HeaderBytes)
    {
        if (error != nullptr)
            *error = "the chunk is shorter than its header";
        return false;
    }
    static const char* const names[gfxVehicleChunkBlock_Count] = {"the level 0 model", "the level 1 model",
                                                                   "the level 2 model", "the wreck model",
                                                                   "the collision data", "the texture pack"};
    for (int32_t b = 0; b < gfxVehicleChunkBlock_Count; ++b)
    {
        gfxShipChunkBlock& block = layout->blocks[b];
        // The header is a run of 8-byte entries, offset then size. They are copied out bytewise,
        // so the data needs no alignment.
        std::memcpy(&block.offset, data + size_t(b) * 8, 4);
        std::memcpy(&block.size, data + size_t(b) * 8 + 4, 4);
        // The sum is taken in 64 bits because in 32 it could wrap: offset 0xFFFFFFF0 with size
        // 0x20 would come to 0x10 and pass. An entry of size 0 is an absent block and its offset
        // is not checked, so readers of the layout must look at the size first.
        if (block.size != 0 && (block.offset < gfxVehicleChunk_HeaderBytes || uint64_t(block.offset) + block.size > size))
        {
            if (error != nullptr)
                *error = std::string(names[b]) + " lies outside the chunk";
            *layout = gfxVehicleChunkLayout();
            return false;
        }
    }
    return true;
}

// Builds a flat list in which each two entries are a turret and its barrel, relying on a turret's
// node coming before its barrel's. Turret 4, barrel 5 and barrel 6 give 4, 5, 6, 6: a barrel with
// no turret waiting is paired with itself.
gfxSwarmVehicleTurretNodes gfxSwarmVehicle_ClassifyTurretNodes(const std::vector<std::string>& names)
{
    gfxSwarmVehicleTurretNodes nodes;
    bool turretWaiting = false;
    // The bound keeps a real index from being equal to the "no node" marker.
    for (size_t j = 0; j < names.size() && j < gfxSwarmLOD_NoNode; ++j)
    {
        const std::string& name = names[j];
        const uint16_t node = uint16_t(j);
        // Tested first, because such a name would also match the plain turret case at the end.
        if (Has(name, "TurretLoc"))
            nodes.locators.push_back(node);
        else if ((Has(name, "TurretBarrel") && Has(name, "Loc")) || Has(name, "BarrellLoc"))
        {
            if (!turretWaiting)
                nodes.pairs.push_back(node);
            nodes.pairs.push_back(node);
            turretWaiting = false;
        }
        else if (Has(name, "Turret") && !Has(name, "Barrel"))
        {
            nodes.pairs.push_back(node);
            turretWaiting = true;
        }
    }
    return nodes;
}

int32_t gfxSwarmVehicle_PointListOfType(uint32_t type)
{
    if (type == 100)
        return 0;
    if (type == 101)
        return 1;
    if (type >= 300 && type <= 304)
        return gfxSwarmVehicle_WeaponPointList;
    if (type == 401)
        return 9;
    // No list: Load leaves locators of such types out.
    return -1;
}

int32_t gfxSwarmVehicle_LODDistances(const std::vector<float>& thresholds, float scaledRadius, float fieldOfView,
                                     float distancesSquared[2])
{
    const float* fractions = thresholds.empty() ? k_defaultThresholds : thresholds.data();
    // At most two thresholds are used, as the output holds two. With a single one only the first
    // distance is written, so callers must go by the returned count.
    const int32_t count = thresholds.empty() ? 2 : std::min<int32_t>(int32_t(thresholds.size()), 2);
    for (int32_t k = 0; k < count; ++k)
    {
        const float d = SwitchDistance(fractions[k], scaledRadius, fieldOfView);
        distancesSquared[k] = d * d;
    }
    return count;
}

float gfxSwarmVehicle_CullDistanceSquared(float scaledRadius, float fieldOfView)
{
    const float d = SwitchDistance(k_cullFraction, scaledRadius, fieldOfView);
    return d * d;
}

// A forced level is returned as it is, without a check against the count. Otherwise squared
// distances of 100 and 400 send 250 to level 1 and 900 to level 2, the one past the last switch; a
// distance equal to a switch stays on the nearer level.
int32_t gfxSwarmVehicle_ChooseLOD(float distanceSquared, const float distancesSquared[2], int32_t count, int32_t forcedLod)
{
    if (forcedLod != -1)
        return forcedLod;
    for (int32_t k = 0; k < count; ++k)
        if (distanceSquared <= distancesSquared[k])
            return k;
    return count;
}

float gfxSwarmVehicle_DamageValue(float damage)
{
    // Falls from 3 when undamaged through 2 at half damage to 1 at full damage, and stays there.
    return damage >= 1.0f ? 1.0f : 1.0f + 2.0f * (1.0f - damage);
}

// Holds back the step to full damage while the timer runs. With 0.05 left and steps of 0.02, two
// calls return the current value (0.03, then 0.01 left) and the third returns d. Without a timer d
// is taken at once.
float gfxSwarmVehicle_NextDamage(float current, float d, float* wreckTimer, float timeStep)
{
    if (wreckTimer == nullptr)
        return d;
    if (d >= 1.0f && current < 1.0f && *wreckTimer > 0.0f)
    {
        // The timer counts down by the step; the wreck shows once it has run out.
        if (*wreckTimer > timeStep)
        {
            *wreckTimer -= timeStep;
            return current;
        }
        *wreckTimer = 0.0f;
    }
    return d;
}

void gfxSwarmVehicleLOD::Load(const char* vehicleName, pmModel* source, int32_t number)
{
    const char* vehicle = vehicleName != nullptr ? vehicleName : "";
    levelNumber = number;
    if (source == nullptr)
        return;
    // Must come before the rest, which works on the node names and locators of the taken model.
    TakeModel(source);
    if (const pmModelStream* states = pmModel_GetStreamOfType(source, pmModelStreamType_RenderStates))
        for (uint32_t i = 0; i < pmModelRenderStateStream_GetStreamNodexDataCount(states); ++i)
            if (const pmModelRenderState* state = pmModelRenderStateStream_GetNodexDataByIndex(states, i))
                if (strncasecmp(state->m_shaderName, "diffusenormalspecular", pmModelRenderState_NameSize) != 0)
                    crLog_Error("Vehicle %s is using bad shader %.64s ( lod %i )\n", vehicle, state->m_shaderName, number);
    const gfxSwarmVehicleTurretNodes turretNodes = gfxSwarmVehicle_ClassifyTurretNodes(nodeNames);
    turretLocators = turretNodes.locators;
    turretPairs = turretNodes.pairs;
    for (auto& list : points)
        list.clear();
    // Points are collected from level 0 alone; on the other levels the lists stay empty.
    if (number == 0)
        for (size_t i = 0; i < locators.size(); ++i)
        {
            const int32_t list = gfxSwarmVehicle_PointListOfType(locators[i].type);
            if (list < 0 || locators[i].node >= nodeNames.size())
                continue;
            int32_t item = 0;
            // Counts the locators of the same node directly before this one, so nodes 3, 3, 7 give
            // items 0, 1, 0. This needs a node's locators to stand next to each other.
            for (size_t j = i; j > 0 && locators[j - 1].node == locators[i].node; --j)
                ++item;
            points[list].push_back({locators[i].node, item});
        }
    if (turretPairs.size() % 2 != 0)
    {
        crLog_Warning("There was a problem with the node information for <%s>:\n", vehicle);
        gfxSwarmLOD_DumpNodes(*this);
        crLog_Fatal("There was a problem with the node information for <%s>:\n", vehicle);
        // If the fatal message returns, dropping the unpaired last node keeps the list in whole
        // pairs.
        turretPairs.pop_back();
    }
    const size_t pairs = turretPairs.size() / 2;
    if (number == 0 && pairs > size_t(gfxSwarmVehicle_MaxTurretPairs))
        crLog_Error("Vehicle %s has %d turret pairs; only the first %d are posed\n", vehicle, int32_t(pairs),
                    gfxSwarmVehicle_MaxTurretPairs);
}

// Poses from the bind matrices into the target, so calling it again does not add up. The angles
// need a {elevation, heading} row for each pair posed, up to gfxSwarmVehicle_MaxTurretPairs.
void gfxSwarmVehicleLOD::ApplyTurretAngles(const float (*angles)[2], std::vector<maMatrix4x4>& target) const
{
    const size_t pairs = std::min(turretPairs.size() / 2, size_t(gfxSwarmVehicle_MaxTurretPairs));
    for (size_t k = 0; k < pairs; ++k)
    {
        const uint16_t turret = turretPairs[2 * k];
        const uint16_t barrel = turretPairs[2 * k + 1];
        if (turret == gfxSwarmLOD_NoNode || barrel == gfxSwarmLOD_NoNode || turret >= target.size() ||
            barrel >= target.size() || turret >= bindMatrices.size() || barrel >= bindMatrices.size())
            continue;
        const maMatrix4x4 elevation = Rotation(angles[k][0], maVector3D(1.0f, 0.0f, 0.0f));
        const maMatrix4x4 heading = Rotation(angles[k][1], maVector3D(0.0f, 1.0f, 0.0f));
        // Row vectors: a point turns in the node's own frame, then takes its bind matrix.
        if (turret == barrel)
        {
            maMatrix4x4 both;
            maMatrix4x4_Multiply(&both, elevation, heading);
            maMatrix4x4_Multiply(&target[turret], bindMatrices[turret], both);
        }
        else
        {
            maMatrix4x4_Multiply(&target[turret], bindMatrices[turret], heading);
            maMatrix4x4_Multiply(&target[barrel], bindMatrices[barrel], elevation);
        }
    }
}
