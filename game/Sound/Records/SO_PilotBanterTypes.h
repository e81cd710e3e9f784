#pragma once
// The pilot banter's records: voice-over sets of seventeen categories of lines and the banter
// settings. The global database holds them, so they go with the database types into the game and
// the database tool.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class soPilotBanterVoiceOverSpeech : public dbNamedObject
{
    DB_DECLARE_CLASS(soPilotBanterVoiceOverSpeech);

public:
    crString SoundID;
};

class soPilotBanterVoiceOver : public dbNamedObject
{
    DB_DECLARE_CLASS(soPilotBanterVoiceOver);

public:
    dbVector<soPilotBanterVoiceOverSpeech> Speech;
};

// The categories, in the order of the set's fields.
enum soPilotBanterCategory : int32_t
{
    soPilotBanter_AmUnderAttack = 0,
    soPilotBanter_AmUnderAttack_Response,
    soPilotBanter_ShotDownAmBailingOut,
    soPilotBanter_AmDying,
    soPilotBanter_KillEnemy,
    soPilotBanter_KillEnemy_Response,
    soPilotBanter_KillGroundEnemy,
    soPilotBanter_PlayerKillEnemy,
    soPilotBanter_PlayerKillGroundEnemy,
    soPilotBanter_PlayerTurnaround,
    soPilotBanter_PlayerTurnaroundCeiling,
    soPilotBanter_PlayerTorpedoLaunched,
    soPilotBanter_PlayerTorpedoMissfired,
    soPilotBanter_PlayerTorpedoTooHigh,
    soPilotBanter_PlayerTorpedoTooLow,
    soPilotBanter_PlayerTorpedoTooFast,
    soPilotBanter_PlayerTorpedoTooSlow,
    soPilotBanter_CategoryCount,
};

class soPilotBanterVoiceOvers : public dbNamedObject
{
    DB_DECLARE_CLASS(soPilotBanterVoiceOvers);

public:
    // The category's voice-over; null outside 0..16.
    soPilotBanterVoiceOver* GetCategory(int32_t category);
    const soPilotBanterVoiceOver* GetCategory(int32_t category) const;

    soPilotBanterVoiceOver AmUnderAttack;
    soPilotBanterVoiceOver AmUnderAttack_Response;
    soPilotBanterVoiceOver ShotDownAmBailingOut;
    soPilotBanterVoiceOver AmDying;
    soPilotBanterVoiceOver KillEnemy;
    soPilotBanterVoiceOver KillEnemy_Response;
    soPilotBanterVoiceOver KillGroundEnemy;
    soPilotBanterVoiceOver PlayerKillEnemy;
    soPilotBanterVoiceOver PlayerKillGroundEnemy;
    soPilotBanterVoiceOver PlayerTurnaround;
    soPilotBanterVoiceOver PlayerTurnaroundCeiling;
    soPilotBanterVoiceOver PlayerTorpedoLaunched;
    soPilotBanterVoiceOver PlayerTorpedoMissfired;
    soPilotBanterVoiceOver PlayerTorpedoTooHigh;
    soPilotBanterVoiceOver PlayerTorpedoTooLow;
    soPilotBanterVoiceOver PlayerTorpedoTooFast;
    soPilotBanterVoiceOver PlayerTorpedoTooSlow;
};

class soPilotBanterSettings : public dbNamedObject
{
    DB_DECLARE_CLASS(soPilotBanterSettings);

public:
    dbVector<soPilotBanterVoiceOvers*> GenericAmerican;
    dbVector<soPilotBanterVoiceOvers*> GenericBritish;
    float MinDelayBetweenSpeechAndBanter = 1.0f;
    float ProbabilityOfBailOuts = 0.5f;
    float ProbabilityOfResponse = 1.0f;
    float FindResponseRadius = 2000.0f;
    float AllyVORatio = 0.7f;
    float EnemyVORatio = 0.5f;
};

// The program-wide defaults, used when the database has no settings.
const soPilotBanterSettings& soPilotBanter_DefaultSettings();
