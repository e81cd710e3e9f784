#include "Metagame/ME_HUDSources.h"

#include <cmath>
#include <cstdio>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Player/AI_PlayerWeapons.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Cameras/GFX_Camera.h"
#include "Graphics/HUD/GFX_HUDPlayerView.h"
#include "Maths/MA_Matrix.h"
#include "Metagame/ME_GameState.h"
#include "Metagame/ME_InGameFocusObject.h"
#include "SL_Camera.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The player's current target as the HUD shows it: none for the dying and for landmarks, crowds
// and the types past ships.
void FillTarget(const aiEntity& player, gfxHUDPlayerView* view)
{
    const aiPlayerTargetSelector* targets = aiPlayerTargets_GetLocal();
    const aiEntity* target = targets != nullptr ? targets->GetCurrentTarget() : nullptr;
    if (target == nullptr || target->type > aiEntityType_Ship || target->type == aiEntityType_DyingAircraft ||
        target->type == aiEntityType_LandMark || target->type == aiEntityType_LittlePeopleGroup)
        return;
    view->targetId = target->GetId();
    view->targetType = int32_t(target->type);
    view->targetPosition = target->GetPosition();
    view->targetVelocity = target->GetVelocity();
    std::snprintf(view->targetName, sizeof(view->targetName), "%s", target->GetDisplayName().c_str());
    view->targetOnPlayerTeam = target->team == player.team;
}

float GroundHeightNear(const maVector3D& point)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    return scene != nullptr ? scene->GetGroundHeightNear(point, 300.0f, nullptr) : -1.0e30f;
}

void FillPlayerView(gfxHUDPlayerView* view)
{
    const meGameState* state = meGameState::GetInstance();
    view->network = aiNetwork_IsNetworkGame();
    view->gameMode = state != nullptr ? state->GetGameMode() : 0;
    if (const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
        view->aceKillState = aceKill->state;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (player == nullptr)
        return;
    view->hasPlayer = true;
    view->playerId = player->GetId();
    view->active = player->IsActive();
    view->deadOrDying = player->IsDeadOrDying();
    const maMatrix4x4 world = player->GetWorldMatrix();
    view->position = maMatrix4x4_GetAxis(world, 3);
    view->up = maMatrix4x4_GetAxis(world, 1);
    view->forward = maMatrix4x4_GetAxis(world, 2);
    view->velocity = player->GetVelocity();
    view->speed = std::sqrt(view->velocity.x * view->velocity.x + view->velocity.y * view->velocity.y +
                            view->velocity.z * view->velocity.z);
    view->health = player->GetHealthFraction();
    if (const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(player))
        view->heightAboveGround = aircraft->GetHeightAboveTerrain();
    view->hasPrimary = player->GetPrimaryWeaponGroup() != nullptr;
    if (const wsWeaponGroup* secondary = aiPlayerWeapons_GetSecondaryGroup(*player))
    {
        view->hasSecondary = true;
        view->secondaryKind = aiPlayerWeapons_GetSecondaryKind(*player);
        view->secondaryAmmo = secondary->GetAmmunition();
    }
    view->groundHeightNear = &GroundHeightNear;
    FillTarget(*player, view);
    view->aimPoint = player->GetAimPoint();
    view->cameraPosition = maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 3);
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        view->cameraFieldOfView = camera->GetFieldOfView();
    view->zoomBlend = gfxCamera_GetManipulatorWeight(4) + gfxCamera_GetManipulatorWeight(5);
}

bool CallScript(const char* name, const char* signature, const int32_t* arguments, int32_t count, bool* result)
{
    if (count == 1 && result != nullptr)
        return aiScriptManager_CallFunction(name, signature, arguments[0], result);
    if (count == 3)
        return aiScriptManager_CallFunction(name, signature, arguments[0], arguments[1], arguments[2]);
    return false;
}

int32_t WingmanState(int32_t wingman)
{
    const aiWingmenManager* wingmen = aiWingmenManager::GetInstance();
    return wingmen != nullptr ? wingmen->GetState(wingman) : 2;
}

int32_t GameFocusState()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsPaused() ? 1 : 0;
}
} // namespace

void meHUD_InstallSources()
{
    gfxHUD_SetPlayerViewSource(&FillPlayerView);
    gfxHUDFeedbackHooks hooks;
    hooks.callScript = &CallScript;
    hooks.wingmanState = &WingmanState;
    hooks.gameFocusState = &GameFocusState;
    hooks.lowAltitudeRumble = [](bool start) {
        if (aiPlayerEffectsHandler* effects = aiPlayerEffects_GetHandler())
            effects->AltitudeWarning(start);
    };
    hooks.crashRumble = [](bool start) {
        if (aiPlayerEffectsHandler* effects = aiPlayerEffects_GetHandler())
            effects->AltitudeWarningExtreme(start);
    };
    gfxHUD_SetFeedbackHooks(hooks);
}

void meHUD_RemoveSources()
{
    gfxHUD_SetPlayerViewSource(nullptr);
    gfxHUD_SetFeedbackHooks(gfxHUDFeedbackHooks());
}
