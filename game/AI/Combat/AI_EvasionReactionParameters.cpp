/*
 * Registers the evasion reaction records with the database, attribute by attribute, and implements
 * the tracker that decides when health is being lost too fast. The tracker is stepped with the
 * current health, and Reset supplies the starting health so that the first step sees no false
 * loss.
 */
#include "AI/Combat/AI_EvasionReactionParameters.h"

#include <algorithm>

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiSmokeEvasionReactionParameters, dbNamedObject)
{
    DB_ATTRIBUTE(DoReact);
    DB_ATTRIBUTE(Maneuvers);
}

DB_REGISTER_CLASS(aiDamageEvasionReactionParameters, dbNamedObject)
{
    DB_ATTRIBUTE(FractionToDamage);
    DB_ATTRIBUTE(TimeTakenToDamage);
    DB_ATTRIBUTE(Maneuvers);
}

DB_REGISTER_CLASS(aiAKEvasionReactionParameters, dbNamedObject)
{
    DB_ATTRIBUTE(Maneuvers);
}

DB_REGISTER_CLASS(aiEvasionReactionParameters, dbNamedObject)
{
    DB_ATTRIBUTE(SmokeReaction);
    DB_ATTRIBUTE(DamageReaction);
    DB_ATTRIBUTE(AceKillReaction);
}

dbObjectType* aiSmokeEvasionReactionParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiSmokeEvasionReactionParameters>::Get();
}

dbObjectType* aiDamageEvasionReactionParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiDamageEvasionReactionParameters>::Get();
}

dbObjectType* aiAKEvasionReactionParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiAKEvasionReactionParameters>::Get();
}

dbObjectType* aiEvasionReactionParameters::GetStaticObjectType()
{
    return dbClassTypeCache<aiEvasionReactionParameters>::Get();
}

void aiDamageReactionTracker::Reset(float health)
{
    m_previousHealth = health;
}

bool aiDamageReactionTracker::Update(const aiDamageEvasionReactionParameters& parameters, float health, float dt,
                                     bool reactionRunning)
{
    bool start = false;
    // With FractionToDamage 0.2 and a window of 2 s, 0.1 per second is tolerated. A loss of 0.12
    // in a 0.5 s step leaves an excess of 0.07, which two quiet steps drain while the timer keeps
    // its seconds.
    const float window = parameters.TimeTakenToDamage;
    if (!reactionRunning && window > 0.0f)
    {
        const float toleratedRate = parameters.FractionToDamage / window;
        m_excess = std::max(0.0f, m_previousHealth - health - toleratedRate * dt + m_excess);
        if (m_excess > 0.0f)
            m_timer += dt;
        if (m_timer >= window)
        {
            start = true;
            m_excess = 0.0f;
            m_timer = 0.0f;
        }
    }
    // Followed even during a reaction, so health lost meanwhile is not counted afterwards.
    m_previousHealth = health;
    return start;
}
