// The cutscene script functions: playing and ending cutscenes, the cutscene camera, the time
// scale and plane pre-streaming. Each reaches the mission's cutscene manager; without one a
// function does nothing and answers its default.

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_CutsceneRTUHelper.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Looked up afresh at each use and possibly null, so callers test the result before they call
// through it. No pointer to the manager is kept between script calls.
aiCutsceneManager* Manager() { return aiCutsceneManager::GetInstance(); }

// Turns a script's placement number into the object a camera can be attached to. The answer is
// null both when there is no entity manager and when that manager finds nothing.
const utlPositionable* Positionable(int32_t placement)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->FindPositionableByPlacementId(placement, false) : nullptr;
}

maVector3D Position(const char* text) { return aiScript_ParsePosition(text, maVector3D(0.0f, 0.0f, 0.0f)); }
// Falls back to slot 0 without a manager, so the camera setters that use it still make their call
// and address that slot.
int32_t Slot() { return Manager() != nullptr ? Manager()->cameraSlot : 0; }

// The true answer is unconditional: a script cannot learn from it whether a sequence started. The
// name is the one thing the script chooses; the other play options are fixed here.
bool Trigger(const char* name)
{
    if (aiCutsceneManager* manager = Manager())
        manager->PlaySequence(name, 2, true, false, nullptr, false, false, true, true);
    return true;
}

// Options are reset before the start, so settings left from an earlier cutscene do not carry into
// this one. The script receives the manager's own success result, or false without a manager.
bool Begin()
{
    aiCutsceneManager* manager = Manager();
    if (manager == nullptr)
        return false;
    manager->ResetOptions();
    return manager->BeginCutscene();
}

// The float stays unnamed because its value is ignored, but it is part of the signature that the
// table entry is built from, so removing it would change what scripts must pass.
bool End(float)
{
    aiCutsceneManager* manager = Manager();
    return manager != nullptr && manager->EndCutscene();
}

// The sense is inverted on the way through: on = true asks for the world to be invisible, on =
// false shows it again.
bool BlackOut(bool on)
{
    if (aiCutsceneManager* manager = Manager())
        manager->SetWorldVisible(!on);
    return true;
}

float CurrentTime() { return Manager() != nullptr ? Manager()->GetCurrentTime() : 0.0f; }
float RemainingTime() { return Manager() != nullptr ? Manager()->GetRemainingTime() : 0.0f; }
// Answers -1 rather than 0 without a manager, unlike the two time queries above.
int32_t OwnerEntity() { return Manager() != nullptr ? Manager()->GetOwnerEntityId() : -1; }

// The helper can be missing even when the manager exists, so both are tested before the call.
void DisableEngineSounds()
{
    if (Manager() != nullptr && Manager()->GetHelper() != nullptr)
        Manager()->GetHelper()->DisableEngineSounds();
}

bool SetTimeScale(float scale)
{
    if (aiCutsceneManager* manager = Manager())
        manager->SetTimeScale(scale);
    return true;
}

// Goes through SetTimeScale so that both share the same handling of a missing manager; 1.0 is
// normal speed.
bool ResetTimeScale() { return SetTimeScale(1.0f); }

bool SwitchCamera(float time)
{
    if (aiCutsceneManager* manager = Manager())
        manager->SwitchCamera(time, 6);
    return true;
}

// Does the work of SetCameraPosition and SetCameraTarget in one script call. Both texts are parsed
// as vectors, and both writes go to the slot that is current at the time.
bool SetCamera(const char* position, const char* target)
{
    gfxCamera_SetCutscenePosition(Slot(), Position(position));
    gfxCamera_SetCutsceneLookAt(Slot(), Position(target));
    return true;
}

bool SetCameraPosition(const char* position)
{
    gfxCamera_SetCutscenePosition(Slot(), Position(position));
    return true;
}

bool SetCameraTarget(const char* target)
{
    gfxCamera_SetCutsceneLookAt(Slot(), Position(target));
    return true;
}

// The offset is parsed like a position but is handed over together with the entity. The remaining
// arguments are constants that scripts cannot vary.
bool SetCameraFollow(int32_t placement, const char* offset)
{
    gfxCamera_SetCutscenePositionFromEntity(Slot(), Positionable(placement), Position(offset), false, 0.0f, 0.0f, false);
    return true;
}

bool SetCameraLookAt(int32_t placement, const char* offset)
{
    gfxCamera_SetCutsceneLookAtEntity(Slot(), Positionable(placement), Position(offset));
    return true;
}

void CameraSway(bool on, float a, float b)
{
    if (aiCutsceneManager* manager = Manager())
        manager->SetCameraSway(on, a, b);
}

// This setter and the five below bypass the cutscene manager and take no slot, so they act whether
// or not a manager exists.
void SetFov(float degrees) { gfxCutsceneCamera_SetFieldOfView(degrees); }
void SetClipPlanes(float nearPlane, float farPlane) { gfxCamera_SetClipPlanes(nearPlane, farPlane); }
void ShakeRangePos(float a, float b, float c, float d) { gfxCutsceneCamera_SetShakeRangePosition(a, b, c, d); }
void ShakeRangeTarget(float a, float b, float c, float d) { gfxCutsceneCamera_SetShakeRangeTarget(a, b, c, d); }
void ShakeFreqRange(float a, float b) { gfxCutsceneCamera_SetShakeFrequencyRange(a, b); }
void ShakeDuration(float seconds) { gfxCutsceneCamera_SetShakeDuration(seconds); }
// Points written "x, y, z; x, y, z; ...", at most 64 of them.
std::vector<maVector3D> SplinePoints(const char* text)
{
    std::vector<maVector3D> points;
    // The cursor becomes null after the last piece, which ends the loop; empty or null text gives
    // no points at all.
    for (const char* cursor = text; cursor != nullptr && cursor[0] != '\0' && points.size() < 64;)
    {
        const char* end = std::strchr(cursor, ';');
        const std::string part(cursor, end != nullptr ? size_t(end - cursor) : std::strlen(cursor));
        // Blank pieces are skipped, so a trailing separator adds no point: "1,2,3; 4,5,6; " splits
        // into three pieces and yields two points.
        if (part.find_first_not_of(" \t") != std::string::npos)
            points.push_back(Position(part.c_str()));
        cursor = end != nullptr ? end + 1 : nullptr;
    }
    return points;
}
// The two lists may differ in length, as each count is passed separately. The arrays are locals,
// so the pointers handed over are valid just until this function returns.
bool StartSplineCamera(const char* eyePoints, const char* targetPoints, float duration)
{
    const std::vector<maVector3D> eye = SplinePoints(eyePoints);
    const std::vector<maVector3D> target = SplinePoints(targetPoints);
    gfxCamera_StartSplineCamera(eye.data(), int32_t(eye.size()), target.data(), int32_t(target.size()), duration);
    return true;
}
bool StopSplineCamera()
{
    gfxCamera_StopSplineCamera();
    return true;
}
void DetachCameraFromRoll(bool detach) { gfxCamera_SetDetachFromRoll(detach); }

// Reads row 3 of the camera transform, the translation; the two functions below read row 2 for
// forward and row 1 for up.
maVector3D CameraPosition() { return maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 3); }
maVector3D CameraForward() { return maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 2); }
maVector3D CameraUp() { return maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 1); }

void PreStreamByName(const char* name)
{
    if (aiCutsceneManager* manager = Manager())
        manager->PreStreamPlaneByName(name);
}

void PreStreamByEntityId(int32_t entity)
{
    if (aiCutsceneManager* manager = Manager())
        manager->PreStreamPlaneByEntityId(entity);
}

void PreStreamBySwarmId(int32_t row)
{
    if (aiCutsceneManager* manager = Manager())
        manager->PreStreamPlaneBySwarmId(row);
}

constexpr aiScriptFamily F = aiScriptFamily_Cutscene;
// Binds script-visible names to the functions above. Scripts look for the exact string, leading
// underscore and spelling included, so renaming a C++ function is harmless while editing a string
// breaks the scripts that use it.
constexpr aiScriptFunctionEntry kCutsceneFamily[] = {
    aiScriptEntry<&Trigger>("Cutscene_Trigger", F),
    aiScriptEntry<&Begin>("_Cutscene_Begin", F),
    aiScriptEntry<&BlackOut>("_Cutscene_BlackOut", F),
    aiScriptEntry<&End>("_Cutscene_End", F),
    aiScriptEntry<&SwitchCamera>("Cutscene_SwitchCamera", F),
    aiScriptEntry<&SetCamera>("_Cutscene_SetCamera", F),
    aiScriptEntry<&SetCameraPosition>("_Cutscene_SetCameraPosition", F),
    aiScriptEntry<&SetCameraTarget>("_Cutscene_SetCameraTarget", F),
    aiScriptEntry<&SetCameraFollow>("_Cutscene_SetCameraFollow", F),
    aiScriptEntry<&SetCameraLookAt>("_Cutscene_SetCameraLookAt", F),
    aiScriptEntry<&SetFov>("_Cutscene_SetFOV", F),
    aiScriptEntry<&StartSplineCamera>("_Cutscene_StartSplineCamera", F),
    aiScriptEntry<&StopSplineCamera>("_Cutscene_StopSplineCamera", F),
    aiScriptEntry<&SetClipPlanes>("Cutscene_SetClipPlanes", F),
    aiScriptEntry<&DisableEngineSounds>("Cutscene_DisableEngineSounds", F),
    aiScriptEntry<&SetTimeScale>("Cutscene_SetTimeScale", F),
    aiScriptEntry<&ResetTimeScale>("Cutscene_ResetTimeScale", F),
    aiScriptEntry<&CurrentTime>("Cutscene_GetCurrentTime", F),
    aiScriptEntry<&RemainingTime>("Cutscene_GetRemainingTime", F),
    aiScriptEntry<&OwnerEntity>("Cutscene_GetOwnerEntityID", F),
    aiScriptEntry<&ShakeRangePos>("Cutscene_ShakeRangePos", F),
    aiScriptEntry<&ShakeRangeTarget>("Cutscene_ShakeRangeTarget", F),
    aiScriptEntry<&ShakeFreqRange>("Cutscene_ShakeFreqRange", F),
    aiScriptEntry<&ShakeDuration>("Cutscene_ShakeDuration", F),
    aiScriptEntry<&CameraSway>("Cutscene_CameraSway", F),
    aiScriptEntry<&DetachCameraFromRoll>("DetatchCameraFromRoll", F),
    aiScriptEntry<&CameraPosition>("GetCameraPosition", F),
    aiScriptEntry<&CameraForward>("GetCameraForward", F),
    aiScriptEntry<&CameraUp>("GetCameraUp", F),
    aiScriptEntry<&PreStreamByName>("PreStreamPlaneByName", F),
    aiScriptEntry<&PreStreamByEntityId>("PreStreamPlaneByEntityId", F),
    aiScriptEntry<&PreStreamBySwarmId>("PreStreamPlaneBySwarmId", F),
};
} // namespace

// The span views an array with static storage, so it stays valid after the return, and its length
// follows the table when entries are added.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetCutsceneFamily() { return kCutsceneFamily; }
