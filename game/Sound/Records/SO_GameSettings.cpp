/*
 * Describes the sound settings record to the database by listing its fields as attributes, in the
 * order in which the class declares them. The header only forward-declares SNV::SoundProperties,
 * so the full type is included here, ahead of the two attributes that point to it. No values are
 * set here; the starting values come from the class.
 */
#include "Sound/Records/SO_GameSettings.h"

#include "Sound/SNV_SoundProperties.h"

// The list is written by hand, so a field added to the class needs its own line here too.
DB_REGISTER_CLASS(soGameSettings, dbNamedObject)
{
    // The attribute is given by the member's own name, so the m_ prefix that three of the fields
    // carry has to appear here exactly as in the class.
    DB_ATTRIBUTE(m_soDamageComponent_DamagePlaybackDelay);
    DB_ATTRIBUTE(m_soPlaneCommon_TimeBetweenGroundHits);
    DB_ATTRIBUTE(soPlaneCommon_RicochetProbability);
    DB_ATTRIBUTE(soPlaneCommon_MaxPlayerHitAttenuation);
    DB_ATTRIBUTE(soPrimaryWeapon_MaxAttackPlayerAttenuation);
    DB_ATTRIBUTE(soProjectileManager_MaxProjectileVerticalVelocity);
    DB_ATTRIBUTE(soProjectileManager_MaxProjectileDescentFrequencyFraction);
    DB_ATTRIBUTE(soSoundManager_FmodEffectProject);
    DB_ATTRIBUTE(soSoundManager_FmodFilterProject);
    DB_ATTRIBUTE(soSoundManager_MaxCameraDopplerVelocity);
    DB_ATTRIBUTE(soPrimaryWeapon_CeaseFireFadeTime);
    DB_ATTRIBUTE(soOcean_SoundProperties);
    DB_ATTRIBUTE(soFlybyManager_TriggerRadius);
    DB_ATTRIBUTE(soFlybyManager_TriggerDelay);
    DB_ATTRIBUTE(soFlybyManager_SoundProperties);
    DB_ATTRIBUTE(soPlaneEffectsHandler_CockpitsEnabled);
    DB_ATTRIBUTE(m_soSpeechManager_BanterCooldownTime);
    DB_ATTRIBUTE(soSpeechManager_OnSpeechEffectDuckPercent);
    DB_ATTRIBUTE(soSpeechManager_OnSpeechMusicDuckPercent);
    DB_ATTRIBUTE(soSpeechManager_OnSpeechBanterDuckPercent);
    DB_ATTRIBUTE(soSpeechManager_VolumeRampLength);
    DB_ATTRIBUTE(soAceKill_MinimumFrequency);
    DB_ATTRIBUTE(soAceKill_MinimumInTheZoneFrequency);
    DB_ATTRIBUTE(soSoundManager_SpeechFinalVolumeMix);
    DB_ATTRIBUTE(soSoundManager_MusicFinalVolumeMix);
    DB_ATTRIBUTE(soSoundManager_EffectFinalVolumeMix);
    DB_ATTRIBUTE(soSoundManager_FadeInLength);
    DB_ATTRIBUTE(soSoundManager_FadeOutLength);
    DB_ATTRIBUTE(soEnvironmentEffectsManager_WindEffectPath);
    DB_ATTRIBUTE(soEnvironmentEffectsManager_RainEffectPath);
    DB_ATTRIBUTE(soEnvironmentEffectsManager_SnowEffectPath);
    DB_ATTRIBUTE(soAceKill_InAceKillBanterVolume);
    DB_ATTRIBUTE(soAceKill_InAceKillMusicVolume);
    DB_ATTRIBUTE(soAceKill_InAceKillEffectVolume);
}
