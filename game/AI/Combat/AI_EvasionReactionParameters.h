#pragma once
// When and how a pilot reacts to starting to smoke, to losing health too fast and to being
// ace-killed: database records held by value in the pilot's logic properties
// (AI_LogicProperties.h), each with the manoeuvre sequences flown in its reaction. The
// per-pilot reaction state lives with the pilot's evasion state; the damage-rate tracker here is
// the arithmetic it runs.

#include <cstdint>

#include "AI/Mission/AI_MissionActionSequence.h"
#include "Database/DB_NamedObject.h"

class dbObjectType;

class aiSmokeEvasionReactionParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiSmokeEvasionReactionParameters() override {}

    bool DoReact = true;
    aiMissionActionSequenceList Maneuvers;
};

class aiDamageEvasionReactionParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiDamageEvasionReactionParameters() override {}

    // Fraction of full health whose loss within TimeTakenToDamage seconds is tolerated.
    float FractionToDamage = 3.4028235e38f;
    // Seconds; also the accumulated time above the tolerated loss rate after which the reaction
    // starts. 0 or less: no damage reaction.
    float TimeTakenToDamage = 0.0f;
    aiMissionActionSequenceList Maneuvers;
};

class aiAKEvasionReactionParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiAKEvasionReactionParameters() override {}

    // Empty: no ace-kill reaction.
    aiMissionActionSequenceList Maneuvers;
};

class aiEvasionReactionParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiEvasionReactionParameters() override {}

    aiSmokeEvasionReactionParameters SmokeReaction;
    aiDamageEvasionReactionParameters DamageReaction;
    aiAKEvasionReactionParameters AceKillReaction;
};

// Health (0 to 1) of a flight record's damage word: bits 12-18 in percent.
inline float aiEvasionReaction_HealthOfDamageWord(uint32_t damageWord)
{
    return float((damageWord >> 12) & 0x7Fu) / 100.0f;
}

// The damage-rate part of a pilot's evasion state.
struct aiDamageReactionTracker
{
    float m_previousHealth = 1.0f;
    // Loss above the tolerated rate not yet drained.
    float m_excess = 0.0f;
    // Accumulated seconds with an excess; never reset while the excess drains, so separate
    // bursts of damage add up.
    float m_timer = 0.0f;

    // Sets the previous health without judging the change (when the logic starts).
    void Reset(float health);
    // One step of dt seconds at the given health. While no reaction runs and the record's
    // TimeTakenToDamage is above 0 the excess and timer advance; true when the damage reaction
    // starts now (excess and timer then return to 0). The previous health follows every step.
    bool Update(const aiDamageEvasionReactionParameters& parameters, float health, float dt, bool reactionRunning);
};
