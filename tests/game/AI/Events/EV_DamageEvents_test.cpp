/*
 * Pins the memory layout, defaults and helper functions of the damage and death event records.
 * Layout tests fill a record with distinct values, copy its bytes into an array of 32-bit words
 * and compare by index, so a field that moves or changes size shows up as a mismatch. The death
 * record embeds a whole damage record, so a change to the damage layout also shifts the words
 * behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "AI/Events/EV_DamageEvents.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// The record's 32-bit words in memory order.
template <class T>
void Words(const T& record, uint32_t* words)
{
    // Copies sizeof(T) bytes, so the caller's array must be at least that large: 27 words for the
    // damage record, 32 for the death record.
    std::memcpy(words, &record, sizeof(T));
}

// Comparing bits keeps the float checks exact and tells 0.0f from -0.0f, which compare equal as
// floats.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void ExpectPairsEmptyFrom(const evEvent_DamageEffect& damage, int32_t first)
{
    for (int32_t i = first; i < evDamage_PairCount; ++i)
    {
        EXPECT_EQ(damage.m_hitLocations[i], -1) << "pair " << i;
        EXPECT_EQ(damage.m_hitLocationDamages[i], 0.0f) << "pair " << i;
    }
}
}  // namespace

TEST(evEvent_DamageEffect, WordLayoutOfTheLongForm)
{
    const evEvent_DamageEffect damage(3, 7, 42.5f, 9.0f, maVector3D(0.1f, 0.2f, 0.3f), maVector3D(0.0f, -1.0f, 0.0f),
                                      5, evDamageFlag_AceKill | evDamageFlag_ProjectileAceKill,
                                      wsWeaponType_Cannon);
    // Words 3 to 8 hold the two vectors, 9 to 16 the eight hit locations and 17 to 24 their
    // damages: locations and damages are two separate arrays, not interleaved pairs.
    uint32_t w[27];
    Words(damage, w);
    EXPECT_EQ(int32_t(w[0]), 3);
    EXPECT_EQ(int32_t(w[1]), 7);
    EXPECT_EQ(w[2], FloatBits(42.5f));
    EXPECT_EQ(w[3], FloatBits(0.1f));
    EXPECT_EQ(w[5], FloatBits(0.3f));
    EXPECT_EQ(w[7], FloatBits(-1.0f));
    EXPECT_EQ(int32_t(w[9]), 5);           // first hit location
    EXPECT_EQ(int32_t(w[10]), -1);         // second, empty
    EXPECT_EQ(w[17], FloatBits(9.0f));     // first damage
    EXPECT_EQ(w[18], FloatBits(0.0f));
    EXPECT_EQ(w[25], 0x101u);
    EXPECT_EQ(int32_t(w[26]), 2);
    ExpectPairsEmptyFrom(damage, 1);
}

TEST(evEvent_DamageEffect, ShortFormAndClear)
{
    evEvent_DamageEffect damage(4, 8, 100.0f);
    EXPECT_EQ(damage.m_source, 4);
    EXPECT_EQ(damage.m_target, 8);
    EXPECT_EQ(damage.m_amount, 100.0f);
    EXPECT_EQ(damage.m_flags, 0u);
    EXPECT_EQ(damage.m_weaponType, 0);
    EXPECT_EQ(damage.m_direction.y, 0.0f);
    ExpectPairsEmptyFrom(damage, 0);
    EXPECT_EQ(damage.CountDamagedPairs(), 0);

    damage.m_hitLocations[3] = 2;
    damage.m_hitLocationDamages[3] = 1.0f;
    damage.m_hitLocationDamages[5] = -4.0f;  // not above 0: skipped by consumers
    damage.m_flags = evDamageFlags_WaterImpact;
    EXPECT_EQ(damage.CountDamagedPairs(), 1);
    EXPECT_TRUE(damage.IsCollision());
    EXPECT_FALSE(damage.IsEntityContact());

    damage.Clear();
    const evEvent_DamageEffect cleared;
    // The byte comparison also covers fields that have no check of their own here.
    EXPECT_EQ(std::memcmp(&damage, &cleared, sizeof(damage)), 0);
    EXPECT_EQ(damage.m_source, -1);
    EXPECT_EQ(damage.m_target, -1);
    ExpectPairsEmptyFrom(damage, 0);

    damage.m_flags = evDamageFlags_EntityContact;
    EXPECT_TRUE(damage.IsEntityContact());
}

TEST(evEvent_EntityDying, DefaultsAndWordLayout)
{
    const evEvent_EntityDying none;
    EXPECT_EQ(none.m_target, -1);
    EXPECT_EQ(none.m_targetTeam, 0);
    EXPECT_EQ(none.m_deathTypeIndex, 0);
    EXPECT_EQ(none.m_fatalDamage.m_source, -1);
    EXPECT_EQ(none.m_experience, -1);
    EXPECT_EQ(none.m_time, 0.0f);

    const evEvent_DamageEffect fatal(2, 9, 30.0f);
    evEvent_EntityDying dying(9, 2, -3, fatal, 4);
    dying.m_time = 12.5f;
    // The embedded damage record fills words 3 to 29, which puts experience at 30 and time at 31.
    uint32_t w[32];
    Words(dying, w);
    EXPECT_EQ(int32_t(w[0]), 9);
    EXPECT_EQ(int32_t(w[1]), 2);
    EXPECT_EQ(int32_t(w[2]), -3);
    EXPECT_EQ(int32_t(w[3]), 2);           // the fatal damage's source
    EXPECT_EQ(int32_t(w[4]), 9);
    EXPECT_EQ(w[5], FloatBits(30.0f));
    EXPECT_EQ(int32_t(w[30]), 4);
    EXPECT_EQ(w[31], FloatBits(12.5f));
}

TEST(evEvent_EntityDying, ReceivedRecordsLoseExperienceAndSpecialDeaths)
{
    const struct
    {
        int32_t deathType;
        int32_t expected;
    } cases[] = {{-3, 0}, {-1, 0}, {0, 0}, {1, 1}, {6, 6}};
    for (const auto& c : cases)
    {
        evEvent_EntityDying dying(4, 1, c.deathType, evEvent_DamageEffect(), 3);
        dying.m_time = 2.0f;
        // Negative death types become 0 while 0 and above are kept. The experience of 3 is
        // replaced by -1, and the time set beforehand must survive.
        evEvent_EntityDying_PrepareReceived(dying);
        EXPECT_EQ(dying.m_deathTypeIndex, c.expected) << c.deathType;
        EXPECT_EQ(dying.m_experience, -1);
        EXPECT_EQ(dying.m_time, 2.0f);
    }
}
