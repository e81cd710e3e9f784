/*
 * Keeps the tuning values of several sound systems in one flat record with public fields, so a
 * reader takes a value straight from the object and no accessor checks it. Numbers, flags and
 * pointers have initializers and the strings start by their own constructor, so a value that is
 * not loaded is still defined. The attribute list in the .cpp file has to name the same fields.
 */
#pragma once
// The game's global sound settings ("Global/Sound/GameSettings"): mix factors, fade lengths,
// the level's event project and tuning numbers of the game's sound managers.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "String/CR_String.h"

namespace SNV
{
// A declaration is enough because the record holds only pointers to it; code that uses the object
// behind them needs the full type.
class SoundProperties;
}

class soGameSettings : public dbNamedObject
{
    DB_DECLARE_CLASS(soGameSettings);

public:
    float m_soDamageComponent_DamagePlaybackDelay = 0.0f;
    float m_soPlaneCommon_TimeBetweenGroundHits = 0.0f;
    float soPlaneCommon_RicochetProbability = 0.0f;
    float soPlaneCommon_MaxPlayerHitAttenuation = 0.0f;
    float soPrimaryWeapon_MaxAttackPlayerAttenuation = 0.0f;
    float soProjectileManager_MaxProjectileVerticalVelocity = 0.0f;
    float soProjectileManager_MaxProjectileDescentFrequencyFraction = 0.0f;
    crString soSoundManager_FmodEffectProject;
    crString soSoundManager_FmodFilterProject;
    float soSoundManager_MaxCameraDopplerVelocity = 0.0f;
    float soPrimaryWeapon_CeaseFireFadeTime = 0.0f;
    // Null until a record is assigned, so a reader must test it before use; the same holds for
    // soFlybyManager_SoundProperties.
    SNV::SoundProperties* soOcean_SoundProperties = nullptr;
    float soFlybyManager_TriggerRadius = 0.0f;
    float soFlybyManager_TriggerDelay = 0.0f;
    SNV::SoundProperties* soFlybyManager_SoundProperties = nullptr;
    bool soPlaneEffectsHandler_CockpitsEnabled = false;
    float m_soSpeechManager_BanterCooldownTime = 0.0f;
    float soSpeechManager_OnSpeechEffectDuckPercent = 0.0f;
    float soSpeechManager_OnSpeechMusicDuckPercent = 0.0f;
    float soSpeechManager_OnSpeechBanterDuckPercent = 0.0f;
    float soSpeechManager_VolumeRampLength = 0.0f;
    float soAceKill_MinimumFrequency = 0.0f;
    float soAceKill_MinimumInTheZoneFrequency = 0.0f;
    // The three mix factors start at 0, so a record without these values does not get a neutral
    // factor of 1.
    float soSoundManager_SpeechFinalVolumeMix = 0.0f;
    float soSoundManager_MusicFinalVolumeMix = 0.0f;
    float soSoundManager_EffectFinalVolumeMix = 0.0f;
    // Both fades start at 1, unlike soSpeechManager_VolumeRampLength, which starts at 0.
    float soSoundManager_FadeInLength = 1.0f;
    float soSoundManager_FadeOutLength = 1.0f;
    crString soEnvironmentEffectsManager_WindEffectPath;
    crString soEnvironmentEffectsManager_RainEffectPath;
    crString soEnvironmentEffectsManager_SnowEffectPath;
    float soAceKill_InAceKillBanterVolume = 0.0f;
    float soAceKill_InAceKillMusicVolume = 0.0f;
    // Starts at 0.5, whereas the banter and music volumes beside it start at 0.
    float soAceKill_InAceKillEffectVolume = 0.5f;
};
