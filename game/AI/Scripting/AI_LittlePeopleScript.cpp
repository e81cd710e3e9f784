/*
 * Carries out script orders for infantry groups and for pilots leaving their aircraft. An order
 * that takes placement ids looks them up first and goes no further when one names nothing usable.
 * What it finds is then driven by an entity message or by a direct call on the group or the
 * manager. Text arguments pass through one tolerant number parser, and points given as text are
 * turned from the group's frame into the world. No state is kept here between calls; groups and
 * the bail-out mode live with the little people manager.
 */
#include "AI/Scripting/AI_LittlePeopleScript.h"

#include <cerrno>
#include <cstdlib>

#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Damage/AI_Parachute.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Utility/UTL_Random.h"

namespace
{
// Entity message types of the group's orders.
constexpr int32_t k_followWaypointsMessage = 26;
constexpr int32_t k_followPathMessage = 27;
// Pilot banter lines of a bail-out and of a pilot who stays in.
constexpr int32_t k_banterBailedOut = 160;
// Requested both when the chance roll fails and when a dying aircraft's effects state keeps the
// pilot in.
constexpr int32_t k_banterStaysIn = 220;
// A pilot needs this much air under the aircraft to jump; the ground is looked for this far.
constexpr float k_groundMargin = 50.0f;

// A missing manager gives the same null as a failed look-up, so callers need one check for both.
aiLittlePeopleGroupEntity* FindGroup(int32_t placementId)
{
    const aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance();
    return manager != nullptr ? manager->FindGroup(placementId) : nullptr;
}

// Takes the placement id a script knows; callers switch to GetId() for calls that want the
// entity's own id.
aiEntity* LittlePeopleFindEntity(int32_t placementId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
}

// Accepts null, so a look-up result can be passed straight in. A dying aircraft still counts,
// which keeps jumps and bail-outs possible from one already going down.
bool IsAircraft(const aiEntity* entity)
{
    return entity != nullptr &&
           (entity->type == aiEntityType_SimpleAIAircraft || entity->type == aiEntityType_ComplexAIAircraft ||
            entity->type == aiEntityType_PlayerAircraft || entity->type == aiEntityType_DyingAircraft);
}

// "x,y,z" in the group's frame, into the world.
maVector3D GroupPointToWorld(const aiLittlePeopleGroupEntity& group, const char* text)
{
    float local[3];
    // Null or empty text leaves (0, 0, 0), which the transform turns into the origin of the
    // group's frame.
    aiLittlePeople_ParseNumbers(text, local, 3);
    maVector3D world;
    maMatrix4x4_TransformPoint(&world, group.GetWorldMatrix(), maVector3D(local[0], local[1], local[2]));
    return world;
}

// Aircraft of other teams bail out or stay in without a line.
void RequestBanterForAllies(const aiEntity& aircraft, int32_t line)
{
    if (aircraft.team == aiTeam_Allies)
        aiSound_RequestPilotBanter(line, aircraft.GetId());
}

float GroundHeightNear(const maVector3D& point)
{
    // Without a physics scene the ground counts as height 0, so a caller's height above ground
    // becomes the plain world height.
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    return scene != nullptr ? scene->GetGroundHeightNear(point, k_groundMargin, nullptr) : 0.0f;
}
} // namespace

// Splits at commas and keeps positions: "1,,3" with a count of 3 gives 1, 0, 3 and returns 3. The
// return value counts components passed over, readable or not, so it is no measure of how many
// were valid.
int32_t aiLittlePeople_ParseNumbers(const char* text, float* values, int32_t count)
{
    // All slots are cleared before the null check, so callers can use the whole array without
    // looking at the return value. The array must hold count floats.
    for (int32_t i = 0; i < count; ++i)
        values[i] = 0.0f;
    if (text == nullptr)
        return 0;
    int32_t read = 0;
    const char* cursor = text;
    while (read < count && *cursor != '\0')
    {
        char* after = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so a stale value
        // would make a good number read as 0.
        errno = 0;
        const float value = std::strtof(cursor, &after);
        if (after != cursor && errno == 0)
            values[read] = value;
        // An empty or unreadable component counts as 0.
        ++read;
        // Anything between the number and the next comma is dropped: "2m,4" reads as 2 and 4.
        cursor = after != cursor ? after : cursor;
        while (*cursor != '\0' && *cursor != ',')
            ++cursor;
        if (*cursor == ',')
            ++cursor;
        else
            break;
    }
    return read;
}

void LittlePeople_FollowWaypoints(int32_t groupId, int32_t waypoint, int32_t animation, bool followPath, int32_t extra)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    if (group == nullptr)
    {
        dsReportError("script", "_LittlePeople_FollowWaypoints(%d, %d, %d) - Little People Group not found\n", groupId,
                      waypoint, animation);
        return;
    }
    // The waypoint argument travels in the same field for both message types; only the type tells
    // the receiver how to take it.
    aiEntityMessage message = aiEntityMessage::MakeMessage(
        followPath ? k_followPathMessage : k_followWaypointsMessage, waypoint, maVector3D(0.0f, 0.0f, 0.0f), true);
    // Each order gets a new behaviour id, so a repeated order does not carry the id of the one
    // before.
    message.otherId = aiForcedBehaviour_NewId();
    message.value0 = -1.0f;
    message.value1 = 10.0f;
    message.value2 = 50.0f;
    message.integer0 = extra;
    message.integer1 = 0;
    aiMessagingRights_TrySendMessage(group->GetId(), message);
    // The animation is not part of the message. It is written straight into the group's physics,
    // whether or not the message was accepted, and a group without physics drops it.
    if (aiLittlePeopleGroupPhysics* physics = group->GetGroupPhysics())
        physics->m_moveAnimation = animation;
}

void LittlePeople_Scatter(int32_t groupId, const char* first, const char* second)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    if (group == nullptr)
    {
        // Null text is replaced because printing a null pointer through %s is undefined.
        dsReportError("script", "_LittlePeople_Scatter(%d, %s, %s) - Little People Group not found\n", groupId,
                      first != nullptr ? first : "", second != nullptr ? second : "");
        return;
    }
    group->Scatter({GroupPointToWorld(*group, first), GroupPointToWorld(*group, second)});
}

void LittlePeople_ParachuteFromAircraft(int32_t groupId, int32_t aircraftId, float interval)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    aiEntity* aircraft = LittlePeopleFindEntity(aircraftId);
    if (group == nullptr || !IsAircraft(aircraft))
    {
        dsReportError("script",
                      "LittlePeople_ParachuteFromAircraft(%d, %d, %.2f) - Little People Group, or jumping aircraft not "
                      "found\n",
                      groupId, aircraftId, double(interval));
        return;
    }
    // An aircraft that does not release jumpers is no error: the order ends without a report.
    if (aiLittlePeople_AircraftReleasesJumpers(aircraft))
        group->StartJump(aircraft->GetId(), interval, false);
}

void LittlePeople_FormUp(int32_t groupId, int32_t waypoint, int32_t run, int32_t formationType, const char* parameters)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    if (group == nullptr)
    {
        dsReportError("script", "LittlePeople_FormUp(%d, %d, %d, %d, %s) - Little People Group not found\n", groupId,
                      waypoint, run, formationType, parameters != nullptr ? parameters : "");
        return;
    }
    float values[4];
    // Fills all four values even for null or short text, so MoveIntoFormation gets a complete
    // array.
    aiLittlePeople_ParseNumbers(parameters, values, 4);
    group->MoveIntoFormation(waypoint, run, formationType, values);
}

void LittlePeople_FireAtEntity(int32_t groupId, int32_t targetId, float interval)
{
    // The target may be any kind of entity here; there is no aircraft test as in the parachute
    // order.
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    aiEntity* target = LittlePeopleFindEntity(targetId);
    if (group == nullptr || target == nullptr)
    {
        dsReportError("script",
                      "LittlePeople_FireAtEntity(%d, %d, %.2f) - Little People Group or target entity not found\n",
                      groupId, targetId, double(interval));
        return;
    }
    group->FireAt(target, interval);
}

void LittlePeople_DieInBattle(int32_t groupId, float mean, float spread)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    if (group == nullptr)
    {
        dsReportError("script", "LittlePeople_DieInBattle(%d, %.2f, %.2f) - Little People Group not found\n", groupId,
                      double(mean), double(spread));
        return;
    }
    group->SetCasualtyRate(mean, spread);
}

void LittlePeople_Explode(int32_t groupId, float x, float y, float z, float radius)
{
    aiLittlePeopleGroupEntity* group = FindGroup(groupId);
    if (group == nullptr)
    {
        dsReportError("script", "LittlePeople_Explode(%d) - Little people group not found\n", groupId);
        return;
    }
    // The centre is used as world coordinates, without the conversion LittlePeople_Scatter makes.
    // It also serves as both scatter points.
    const maVector3D centre(x, y, z);
    group->KillPeopleInSphere({centre, radius});
    group->Scatter({centre, centre});
}

void LittlePeople_PilotBailout(int32_t aircraftId, float chance)
{
    aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance();
    // A missing manager counts as mode 0. The return below therefore also guarantees that manager
    // is not null at BailOutFrom.
    const int32_t mode = manager != nullptr ? manager->GetPilotBailoutMode() : 0;
    if (mode == 0)
        return;
    aiEntity* aircraft = LittlePeopleFindEntity(aircraftId);
    if (!IsAircraft(aircraft))
    {
        dsReportError("script", "LittlePeople_PilotBailout(%d) - Aircraft to bail from not found\n", aircraftId);
        return;
    }
    // The player's own aircraft is left alone, without a report or a banter line.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities != nullptr && aircraft->GetId() == entities->GetPlayerEntityId())
        return;
    // Comes before the roll, so bit 0 of the effects state keeps the pilot of a dying aircraft in
    // even in mode 2.
    if (aircraft->IsDying())
        if (const gfxPlaneEffectsHandler* effects = gfxPlaneEffects_GetHandler(aircraft->GetId()))
            if ((effects->GetStateWord() & 1u) != 0)
            {
                RequestBanterForAllies(*aircraft, k_banterStaysIn);
                return;
            }
    // Mode 2 jumps whatever the chance; the short circuit means no random number is drawn then.
    // Any other non-zero mode rolls.
    if (mode == 2 || utlRandom_Float(utlRandom_GetCurrent()) < chance)
    {
        // The test uses height above ground: at 300 over ground at 250 the pilot has 50. A pilot
        // who is too low neither jumps nor speaks.
        const maVector3D p = aircraft->GetPosition();
        if (p.y - GroundHeightNear(p) < aiParachute_PilotMinimumHeight)
            return;
        manager->BailOutFrom(aircraft);
        RequestBanterForAllies(*aircraft, k_banterBailedOut);
        return;
    }
    RequestBanterForAllies(*aircraft, k_banterStaysIn);
}

void LittlePeople_SetPilotBailoutMode(int32_t mode)
{
    // The mode is passed on unchecked, and without a manager the request is lost.
    if (aiLittlePeopleManager* manager = aiLittlePeopleManager::GetInstance())
        manager->SetPilotBailoutMode(mode);
}
