// Camera changes of the cutscene manager: a changeCamera record becomes the settings of one of
// the two cutscene camera slots, and the view blends over to that slot.

#include <cmath>
#include "Maths/MA_VectorValue.h"

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Maths/MA_Quaternion.h"
#include "StandardGame/CS_SequenceData.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kCutsceneCameraPi = 3.1415927f;

// Returns null when there is no entity manager. ApplyOrbit and the world-position cases test for
// null and fall back to world coordinates.
const utlPositionable* PositionableOf(int32_t placement)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->FindPositionableByPlacementId(placement, false) : nullptr;
}

using maVectorOps::Add;

maVector3D Scale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}
}  // namespace

// Adapter with untyped arguments: a nonzero cameraFlag asks for random placement, and
// cameraContext is cast unchecked, so it must be null or point to an aiCutsceneOwner. It passes
// reEvaluate as false, so the slot switches unless changes are suppressed.
void aiCutsceneManager::ApplyCameraChange(changeCamera* change, float elapsed, uint8_t cameraFlag, void* cameraContext,
                                          int32_t changeIndex, bool)
{
    if (change != nullptr)
        ChangeCamera(*change, elapsed, cameraFlag != 0, static_cast<aiCutsceneOwner*>(cameraContext), changeIndex,
                     false);
}

void aiCutsceneManager::SwitchCamera(float time, int32_t blendType)
{
    // The flip comes first because everything ChangeCamera sets afterwards goes to cameraSlot,
    // which must by then name the slot being blended to.
    cameraSlot = cameraSlot == 0 ? 1 : 0;
    // The view jumps to the other camera.
    if (const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks(); hooks.notifyCameraCut != nullptr)
        hooks.notifyCameraCut();
    gfxCamera_BlendToCutsceneCamera(cameraSlot == 1, time, blendType);
}

void aiCutsceneManager::SetCameraSway(bool on, float amplitudeA, float amplitudeB)
{
    swayOn = on;
    swayAmplitudeA = amplitudeA;
    swayAmplitudeB = amplitudeB;
}

// Fills the current slot in two independent halves, where the camera stands and what it looks at,
// each chosen by its own cameraType. The time since the change began, t, matters only to orbits
// and spirals.
void aiCutsceneManager::ChangeCamera(const changeCamera& change, float t, bool randomPlacement, aiCutsceneOwner* owner,
                                     int32_t counter, bool reEvaluate)
{
    // With reEvaluate set or changes suppressed, the settings below overwrite the slot in use
    // without a cut or blend.
    if (!reEvaluate && !cameraChangesSuppressed)
        SwitchCamera(change.transtionTime, change.transitionType);

    // An override replaces both placements of the record: with entityOverride 42, eIDs 7 and 9
    // both become 42. The value -1 means no override.
    const int32_t positionPlacement = entityOverride != -1 ? entityOverride : change.position.eID;
    const int32_t targetPlacement = entityOverride != -1 ? entityOverride : change.target.eID;

    maVector3D p(0.0f, 0.0f, 0.0f);
    maVector3D s(0.0f, 0.0f, 0.0f);
    bool holdHeight = false;
    if (randomPlacement && owner != nullptr)
    {
        utlRandom random;
        // SetCameraRandomPlacement seeds with the same whole number, so the seed changes once a
        // second: calls at 12.2 and 12.9 both use 12.
        utlRandom_Seed(&random, uint32_t(int32_t(elapsedTime)));
        if (utlRandom_UIntUpTo(&random, 1) > 0)
            gfxCutsceneCamera_SetFieldOfViewOverTime(10.0f, 50.0f, 1.0f, cameraTransitionType_EaseInOut);
        else
            gfxCutsceneCamera_SetFieldOfViewOverTime(50.0f, 15.0f, 1.0f, cameraTransitionType_EaseInOut);
        SetCameraRandomPlacement(*owner, counter, &p, &s);
        holdHeight = true;
    }

    const cameraDetails& position = change.position;
    const maVector3D& v = position.vector;
    switch (position.cameraType)
    {
    case csCameraType_Entity:
        gfxCamera_SetCutscenePositionFromEntity(cameraSlot, PositionableOf(positionPlacement), maVector3D(0.0f, 0.0f, 0.0f),
                                            swayOn, swayAmplitudeA, swayAmplitudeB, holdHeight);
        break;
    case csCameraType_EntityOffset:
        gfxCamera_SetCutscenePositionFromEntity(cameraSlot, PositionableOf(positionPlacement), Add(v, p), swayOn,
                                            swayAmplitudeA, swayAmplitudeB, holdHeight);
        break;
    case csCameraType_Chunk:
    case csCameraType_ChunkOffset:
        // The type without offset passes a zero vector, so a vector left in the record has no
        // effect.
        ApplyChunk(position.chunk, positionPlacement,
                   position.cameraType == csCameraType_Chunk ? maVector3D(0.0f, 0.0f, 0.0f) : v,
                   aiCutsceneCameraRole_Position);
        break;
    case csCameraType_Locator:
    case csCameraType_LocatorOffset:
        ApplyLocator(position.locator, positionPlacement,
                     position.cameraType == csCameraType_Locator ? maVector3D(0.0f, 0.0f, 0.0f) : v,
                     aiCutsceneCameraRole_Position);
        break;
    case csCameraType_Vector:
        gfxCamera_SetCutscenePosition(cameraSlot, v);
        break;
    case csCameraType_WorldPosition:
        // The vector is given in the entity's own axes and rotated into the world before the
        // entity's position is added, so the offset turns with the entity. With no entity found it
        // is used as a world position.
        if (const utlPositionable* placed = PositionableOf(positionPlacement))
        {
            maVector3D rotated;
            maQuaternion_RotateVector(&rotated, placed->GetOrientation(), Add(v, p));
            gfxCamera_SetCutscenePosition(cameraSlot, Add(rotated, placed->GetPosition()));
        }
        else
            gfxCamera_SetCutscenePosition(cameraSlot, Add(v, p));
        break;
    case csCameraType_Orbit:
    case csCameraType_Spiral:
        ApplyOrbit(position, t, positionPlacement, aiCutsceneCameraRole_Position,
                   position.cameraType == csCameraType_Spiral);
        break;
    default:
        break;
    }

    const cameraDetails& target = change.target;
    const maVector3D& w = target.vector;
    switch (target.cameraType)
    {
    case csCameraType_Entity:
        gfxCamera_SetCutsceneLookAtEntity(cameraSlot, PositionableOf(targetPlacement), maVector3D(0.0f, 0.0f, 0.0f));
        break;
    // The only target case that adds the random offset s.
    case csCameraType_EntityOffset:
        gfxCamera_SetCutsceneLookAtEntity(cameraSlot, PositionableOf(targetPlacement), Add(w, s));
        break;
    case csCameraType_Chunk:
    case csCameraType_ChunkOffset:
        ApplyChunk(target.chunk, targetPlacement,
                   target.cameraType == csCameraType_Chunk ? maVector3D(0.0f, 0.0f, 0.0f) : w,
                   aiCutsceneCameraRole_Target);
        break;
    case csCameraType_Locator:
    case csCameraType_LocatorOffset:
        ApplyLocator(target.locator, targetPlacement,
                     target.cameraType == csCameraType_Locator ? maVector3D(0.0f, 0.0f, 0.0f) : w,
                     aiCutsceneCameraRole_Target);
        break;
    case csCameraType_Vector:
        gfxCamera_SetCutsceneLookAt(cameraSlot, w);
        break;
    case csCameraType_WorldPosition:
    {
        // The position's placement, and the vector is not rotated.
        const utlPositionable* placed = PositionableOf(positionPlacement);
        gfxCamera_SetCutsceneLookAt(cameraSlot, placed != nullptr ? Add(placed->GetPosition(), w) : w);
        break;
    }
    case csCameraType_Orbit:
    case csCameraType_Spiral:
        ApplyOrbit(target, t, targetPlacement, aiCutsceneCameraRole_Target, target.cameraType == csCameraType_Spiral);
        break;
    default:
        break;
    }
}

void aiCutsceneManager::SetCameraRandomPlacement(const aiCutsceneOwner& owner, int32_t counter,
                                                 maVector3D* positionOffset, maVector3D* targetOffset)
{
    utlRandom random;
    utlRandom_Seed(&random, uint32_t(int32_t(elapsedTime)));
    // The side is drawn on the first change and kept in randomSide, so changes with a higher
    // counter stay on the same side.
    if (counter == 0)
        randomSide = utlRandom_UIntUpTo(&random, 1) > 0;
    const maVector3D& o = owner.offset;
    // The draw of 10 to 20 plus 15 makes d 25 to 35; in z the same kind of draw plus 70 gives 80
    // to 90.
    const float d = utlRandomRange(&random, 10.0f, 20.0f) + 15.0f;
    // The sign puts the camera on the opposite side of the mirrored target offset: o.x = -1 with d
    // = 30 gives camera x -29 and target x 1.
    const float xOffset = o.x > -0.25f ? -d : d;
    const float r = utlRandomRange(&random, 10.0f, 20.0f);
    const float yOffset = randomSide ? r : -r;
    const float zOffset = utlRandomRange(&random, 10.0f, 20.0f) + 70.0f;
    *positionOffset = maVector3D(-(xOffset + o.x), yOffset + o.y, zOffset + o.z);
    *targetOffset = maVector3D(-o.x, o.y, o.z);
}

// Places a point on a circle in the placement's x-z plane, with the angle in radians from its z
// axis. At 0.25 rotations per second, t = 1 and starting angle 0, turn is pi/2; clockwise makes
// the angle -pi/2, which is one radius along the negative x axis.
void aiCutsceneManager::ApplyOrbit(const cameraDetails& details, float t, int32_t placement, aiCutsceneCameraRole role,
                                   bool spiral)
{
    const utlPositionable* placed = PositionableOf(placement);
    // Without an entity the circle lies around the world origin with unrotated axes.
    const maVector3D centre = placed != nullptr ? placed->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    const maQuaternion orientation = placed != nullptr ? placed->GetOrientation() : maQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    const float turn = 2.0f * kCutsceneCameraPi * details.rotationsPerSecond * t;
    const float angle = details.clockwise != 0 ? details.startingAngle - turn : details.startingAngle + turn;
    // A spiral with distance 10 and a rate of 2 has radius 16 after 3 seconds; a plain orbit
    // ignores the rate.
    const float radius = spiral ? details.rateOfSpiralPerSecond * t + details.distance : details.distance;
    maVector3D xAxis;
    maVector3D zAxis;
    maQuaternion_GetXAxis(&xAxis, orientation);
    maQuaternion_GetZAxis(&zAxis, orientation);
    // The record's vector is added after the axes are applied, so it shifts the circle in world
    // directions and does not turn with the entity.
    const maVector3D point =
        Add(Add(Add(centre, Scale(xAxis, radius * std::sin(angle))), Scale(zAxis, radius * std::cos(angle))),
            details.vector);
    if (role == aiCutsceneCameraRole_Position)
        gfxCamera_SetCutscenePosition(cameraSlot, point);
    else
        gfxCamera_SetCutsceneLookAt(cameraSlot, point);
}

// Follows one chunk of a plane when it can be found, otherwise the placement itself.
void aiCutsceneManager::ApplyChunk(int32_t chunk, int32_t placement, const maVector3D& offset,
                                   aiCutsceneCameraRole role)
{
    const utlPositionable* followed = PositionableOf(placement);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->FindEntityByPlacementId(placement) : nullptr;
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    // The range test must come before the slot lookup, because chunk comes from the record and
    // indexes the array directly.
    if (entity != nullptr && chunks != nullptr && chunk >= 0 && chunk < cnPlaneChunk_ChunkCount)
    {
        const cnPlaneChunkSlot* slots = chunks->GetEntityChunkSlots(entity->GetId());
        if (slots != nullptr && slots[chunk].chunk != nullptr)
            followed = slots[chunk].chunk;
    }
    if (role == aiCutsceneCameraRole_Position)
        gfxCamera_SetCutscenePositionFromEntity(cameraSlot, followed, offset, swayOn, swayAmplitudeA, swayAmplitudeB, false);
    else
        gfxCamera_SetCutsceneLookAtEntity(cameraSlot, followed, offset);
}

// Position and target have a locator object each, so a change that uses both does not overwrite
// one with the other. The locator number is ignored.
void aiCutsceneManager::ApplyLocator(int32_t, int32_t placement, const maVector3D& offset, aiCutsceneCameraRole role)
{
    // Plane models carry no locator tables yet: every locator misses, and the camera follows
    // the placement itself.
    aiLocatorPositionable& locator = role == aiCutsceneCameraRole_Position ? positionLocator : targetLocator;
    locator.group = -1;
    const utlPositionable* followed = PositionableOf(placement);
    if (role == aiCutsceneCameraRole_Position)
        gfxCamera_SetCutscenePositionFromEntity(cameraSlot, followed, offset, swayOn, swayAmplitudeA, swayAmplitudeB, false);
    else
        gfxCamera_SetCutsceneLookAtEntity(cameraSlot, followed, offset);
}
