// The pilot banter records (voice-over sets and settings): the global database holds them, so
// they go with the database types into the game and the database tool.
#include "Sound/Records/SO_PilotBanterTypes.h"

DB_REGISTER_CLASS(soPilotBanterVoiceOverSpeech, dbNamedObject)
{
    DB_ATTRIBUTE(SoundID);
}

DB_REGISTER_CLASS(soPilotBanterVoiceOver, dbNamedObject)
{
    // The lines are held by value and so belong to this voice-over, unlike the pointer lists of
    // soPilotBanterSettings.
    DB_ATTRIBUTE(Speech);
}

DB_REGISTER_CLASS(soPilotBanterVoiceOvers, dbNamedObject)
{
    // The order is that of soPilotBanterCategory. A new category needs a place in the enum, the
    // class, this list and the table in GetCategory.
    DB_ATTRIBUTE(AmUnderAttack);
    DB_ATTRIBUTE(AmUnderAttack_Response);
    DB_ATTRIBUTE(ShotDownAmBailingOut);
    DB_ATTRIBUTE(AmDying);
    DB_ATTRIBUTE(KillEnemy);
    DB_ATTRIBUTE(KillEnemy_Response);
    DB_ATTRIBUTE(KillGroundEnemy);
    DB_ATTRIBUTE(PlayerKillEnemy);
    DB_ATTRIBUTE(PlayerKillGroundEnemy);
    DB_ATTRIBUTE(PlayerTurnaround);
    DB_ATTRIBUTE(PlayerTurnaroundCeiling);
    DB_ATTRIBUTE(PlayerTorpedoLaunched);
    DB_ATTRIBUTE(PlayerTorpedoMissfired);
    DB_ATTRIBUTE(PlayerTorpedoTooHigh);
    DB_ATTRIBUTE(PlayerTorpedoTooLow);
    DB_ATTRIBUTE(PlayerTorpedoTooFast);
    DB_ATTRIBUTE(PlayerTorpedoTooSlow);
}

DB_REGISTER_CLASS(soPilotBanterSettings, dbNamedObject)
{
    // Both nation lists hold pointers to voice-over sets, so one set can stand in both lists.
    DB_ATTRIBUTE(GenericAmerican);
    DB_ATTRIBUTE(GenericBritish);
    DB_ATTRIBUTE(MinDelayBetweenSpeechAndBanter);
    DB_ATTRIBUTE(ProbabilityOfBailOuts);
    DB_ATTRIBUTE(ProbabilityOfResponse);
    DB_ATTRIBUTE(FindResponseRadius);
    DB_ATTRIBUTE(AllyVORatio);
    DB_ATTRIBUTE(EnemyVORatio);
}

// Gives callers a settings object even without a database record. Its values are the member
// initializers, such as 2000 for FindResponseRadius, and each call returns the same const object.
const soPilotBanterSettings& soPilotBanter_DefaultSettings()
{
    // Built at the first call, once even if several threads arrive together, so it does not depend
    // on the start-up order of globals in other files.
    static const soPilotBanterSettings c_defaultPilotBanterSettings;
    return c_defaultPilotBanterSettings;
}

soPilotBanterVoiceOver* soPilotBanterVoiceOvers::GetCategory(int32_t category)
{
    // The cast to const selects the other overload; without it this method would call itself
    // endlessly. Dropping const from the result is sound because it points into this object, which
    // is non-const here.
    return const_cast<soPilotBanterVoiceOver*>(static_cast<const soPilotBanterVoiceOvers*>(this)->GetCategory(category));
}

const soPilotBanterVoiceOver* soPilotBanterVoiceOvers::GetCategory(int32_t category) const
{
    // Indexed by the enum value, so the order must match soPilotBanterCategory. An entry too many
    // would not compile, but one left out would shift those after it and leave a null at the end.
    const soPilotBanterVoiceOver* const categories[soPilotBanter_CategoryCount] = {
        &AmUnderAttack,         &AmUnderAttack_Response, &ShotDownAmBailingOut,  &AmDying,
        &KillEnemy,             &KillEnemy_Response,     &KillGroundEnemy,       &PlayerKillEnemy,
        &PlayerKillGroundEnemy, &PlayerTurnaround,       &PlayerTurnaroundCeiling, &PlayerTorpedoLaunched,
        &PlayerTorpedoMissfired, &PlayerTorpedoTooHigh,  &PlayerTorpedoTooLow,   &PlayerTorpedoTooFast,
        &PlayerTorpedoTooSlow,
    };
    // The range is tested before the table is read: 4 gives KillEnemy, 16 gives
    // PlayerTorpedoTooSlow, and -1 or 17 gives null. The pointer leads into this set, so it is
    // valid only as long as the set lives.
    return category >= 0 && category < soPilotBanter_CategoryCount ? categories[category] : nullptr;
}
