/*
 * Exercises anchors that stand still, follow another entity at an offset, or run a proximity
 * effect. The fixture puts the effect's parameter record and a one-name prototype lookup in place;
 * a test then adds entities, calls Build, activates them and steps time with Frame. Frame reaches
 * only the anchors the manager lists as active, so activation decides whether an anchor moves or
 * its effect runs there. Chance is drawn from seeded generators, which keeps the firing tests
 * repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "AI/Mission/AI_Anchor.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI/World/AI_EntityTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Scene/Effects/GFX_ProximityEffect.h"
#include "SL_EffectPrototype.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

namespace
{
// The prototype is static, so each call for "birds" gives the same address and a test can compare
// pointers. Other names give nullptr.
slEffectPrototype* BirdsPrototype(const char* name, bool)
{
    static slEffectPrototype s_birds(nullptr);
    return std::strcmp(name, "birds") == 0 ? &s_birds : nullptr;
}

class AnchorTest : public EntityManagerTest
{
protected:
    // The birds' record and the level's "birds" effect.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        m_params = new gfxProximityEffectParams();
        m_params->SetName("proximityBirds");
        m_params->TestInterval = 1.0f;
        m_params->TriggerDistance = 500.0f;
        m_params->TriggerProbability = 0.5f;
        m_params->TriggerCooldown = 30.0f;
        // The record has to be in the folder before Build: the effect a birds anchor then has
        // carries these values, such as the cooldown of 30.
        Folder()->AddObject(m_params, false);
        gfxLevelEffectIdsSource source;
        source.lookup = &BirdsPrototype;
        gfxEffects_LoadLevelEffectIds(source);
    }
    void TearDown() override
    {
        gfxEffects_UnloadLevelEffectIds();
        // The record is taken out before it is deleted, so the folder never keeps a dangling
        // pointer. If the folder no longer holds it, the pointer is left alone.
        if (Folder()->ContainsObject(m_params))
        {
            Folder()->RemoveObject(m_params);
            delete m_params;
        }
        EntityManagerTest::TearDown();
    }
    static dbFolder* Folder() { return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/effects"); }

    gfxProximityEffectParams* m_params = nullptr;

    // Call it before Build. Both ids are the index the anchor is about to take in m_entities, so
    // they are read before the push. relativeTo is a placement ID, with -1 for none. m_entities
    // owns the anchor; the returned pointer stays good when the vector grows, because the object
    // itself is on the heap.
    aiAnchor* AddAnchor(const maVector3D& at, int32_t relativeTo, aiAnchor::ProximityEffect effect)
    {
        auto anchor = std::make_unique<aiAnchor>();
        anchor->type = aiEntityType_Anchor;
        anchor->entityID = uint32_t(m_entities.size());
        anchor->m_placementID = int32_t(m_entities.size());
        anchor->SetStatus(aiPlacementStatus_Inactive);
        anchor->position = at;
        anchor->RelativeToEntityID = relativeTo;
        anchor->ProximityEffectType = effect;
        m_entities.push_back(std::move(anchor));
        return static_cast<aiAnchor*>(m_entities.back().get());
    }
    bool Listed(const aiAnchor* anchor) const
    {
        const auto& list = m_manager->GetActiveAnchors();
        return std::find(list.begin(), list.end(), anchor) != list.end();
    }
    void Frame(float timeStep)
    {
        // The list is fetched again on each pass, so the index is checked against its present size
        // even if an Update changes it.
        for (size_t i = 0; i < m_manager->GetActiveAnchors().size(); ++i)
            static_cast<aiAnchor*>(m_manager->GetActiveAnchors()[i])->Update(timeStep);
    }
};

maVector3D V(float x, float y, float z)
{
    return maVector3D(x, y, z);
}

void ExpectAt(const aiEntity* entity, const maVector3D& at)
{
    const maVector3D p = entity->GetPosition();
    EXPECT_FLOAT_EQ(p.x, at.x);
    EXPECT_FLOAT_EQ(p.y, at.y);
    EXPECT_FLOAT_EQ(p.z, at.z);
}
} // namespace

TEST_F(AnchorTest, ATypeOfItsOwnWithTheDefaults)
{
    const aiAnchor anchor;
    EXPECT_EQ(anchor.RelativeToEntityID, -1);
    EXPECT_EQ(anchor.ProximityEffectType, aiAnchor::ProximityEffect_None);
    EXPECT_FALSE(anchor.m_targetable);
    EXPECT_TRUE(anchor.m_offscreenMarker);
    EXPECT_EQ(anchor.GetProximityEffect(), nullptr);
    EXPECT_EQ(anchor.GetRelativeEntity(), nullptr);
    dbObjectType* type = aiAnchor::GetStaticObjectType();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetTypeName(), "aiAnchor");
    EXPECT_STREQ(type->GetBaseTypeName(), "aiEntity");
}

TEST_F(AnchorTest, AStillAnchorNeverJoinsTheUpdateList)
{
    aiAnchor* anchor = AddAnchor(V(5, 6, 7), -1, aiAnchor::ProximityEffect_None);
    Build();
    ASSERT_TRUE(m_manager->ActivateEntity(anchor->GetId()));
    EXPECT_FALSE(Listed(anchor));
    // Called directly, since Frame would not reach an anchor that is not listed.
    anchor->Update(1.0f);
    ExpectAt(anchor, V(5, 6, 7));
}

TEST_F(AnchorTest, FollowsItsEntityAtTheOffsetOfActivation)
{
    aiEntity* truck = Add({aiEntityType_SimpleVehicle, 100.0f, true, V(100, 0, 50)});
    // The offset is anchor minus truck: (90,10,50) - (100,0,50) = (-10,10,0). The second anchor
    // has a zero offset and the third names placement 77, which no entity here has.
    aiAnchor* anchor = AddAnchor(V(90, 10, 50), truck->m_placementID, aiAnchor::ProximityEffect_None);
    aiAnchor* onTop = AddAnchor(V(100, 0, 50), truck->m_placementID, aiAnchor::ProximityEffect_None);
    aiAnchor* lost = AddAnchor(V(1, 2, 3), 77, aiAnchor::ProximityEffect_None);
    Build();
    // The casts give the braced list a single element type, aiEntity*, which the loop needs to
    // deduce it.
    for (aiEntity* entity : {truck, static_cast<aiEntity*>(anchor), static_cast<aiEntity*>(onTop),
                             static_cast<aiEntity*>(lost)})
        m_manager->ActivateEntity(entity->GetId());
    EXPECT_TRUE(Listed(anchor));
    EXPECT_EQ(anchor->GetRelativeEntity(), truck);
    ExpectAt(onTop, V(100, 0, 50));
    EXPECT_FALSE(Listed(lost));
    EXPECT_EQ(lost->GetRelativeEntity(), nullptr);

    truck->SetPosition(V(300, 20, -40), true);
    Frame(0.1f);
    // The truck's new position plus the offset: 300 - 10, 20 + 10, -40 + 0.
    ExpectAt(anchor, V(290, 30, -40));
    ExpectAt(onTop, V(300, 20, -40));
    ExpectAt(lost, V(1, 2, 3));

    // Deactivated it stays; reactivated it takes the offset anew from where both are now.
    m_manager->DeactivateEntity(anchor->GetId());
    EXPECT_FALSE(Listed(anchor));
    truck->SetPosition(V(0, 0, 0), true);
    Frame(0.1f);
    ExpectAt(anchor, V(290, 30, -40));
    m_manager->ActivateEntity(anchor->GetId());
    truck->SetPosition(V(10, 0, 0), true);
    Frame(0.1f);
    // At reactivation the truck stood at the origin, so the new offset is (290,30,-40) and the
    // truck's step to x = 10 gives 300. The first offset would have given (0,10,0).
    ExpectAt(anchor, V(300, 30, -40));
}

TEST_F(AnchorTest, BirdsStartByChanceNearThePlayerOnly)
{
    aiEntity* player = Add({aiEntityType_SimpleAIAircraft, 100.0f, true, V(0, 0, 0)});
    // 1000 from the player, twice the trigger distance of 500. Moving the player to z = 800 later
    // brings that down to 200.
    aiAnchor* anchor = AddAnchor(V(0, 0, 1000), -1, aiAnchor::ProximityEffect_Birds);
    Build();
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    m_manager->ActivateEntity(player->GetId());
    ASSERT_NE(anchor->GetProximityEffect(), nullptr);
    m_manager->ActivateEntity(anchor->GetId());
    EXPECT_TRUE(Listed(anchor));

    utlRandom generator;
    utlRandom_Seed(&generator, 1234);
    // The current generator is now a local of this test, so the previous one must be put back
    // before the test returns.
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    const gfxProximityEffect& birds = *anchor->GetProximityEffect();
    EXPECT_EQ(birds.GetEffect(), BirdsPrototype("birds", false));
    EXPECT_FLOAT_EQ(birds.GetParams().TriggerCooldown, 30.0f);
    // Far away: tests run, nothing fires, nothing is drawn.
    const utlRandom before = generator;
    // 50 seconds at a test interval of one second. The byte comparison afterwards shows that a
    // player out of range costs no random draw, which would shift the sequence for other users of
    // the generator.
    for (int i = 0; i < 100; ++i)
        Frame(0.5f);
    EXPECT_EQ(birds.GetFireCount(), 0);
    EXPECT_EQ(std::memcmp(&before, &generator, sizeof(generator)), 0);
    // Near: fires with the trigger probability, then cools down.
    player->SetPosition(V(0, 0, 800), true);
    // Stops at the first start. The bound of 2000 frames only keeps a failure from looping
    // forever.
    for (int i = 0; i < 2000 && birds.GetFireCount() == 0; ++i)
        Frame(0.5f);
    EXPECT_EQ(birds.GetFireCount(), 1);
    EXPECT_EQ(birds.GetState(), gfxProximityEffectState_CoolingDown);
    const float cooldown = birds.GetParams().TriggerCooldown;
    // Runs t from 0.5 to 29.5, which is 59 frames or 29.5 seconds, and so ends one frame short of
    // the 30-second cooldown. Steps of 0.5 add up exactly in a float.
    for (float t = 0.5f; t < cooldown; t += 0.5f)
        Frame(0.5f);
    EXPECT_EQ(birds.GetFireCount(), 1);
    utlRandom_SetCurrent(previous);

    // The anchor gives up its effect here, so the reference birds must not be used from this point
    // on.
    anchor->DestroyComponents();
    EXPECT_EQ(anchor->GetProximityEffect(), nullptr);
}

TEST_F(AnchorTest, TheSameSeedStartsTheSameBirds)
{
    // Two runs from one seed start at the same frames.
    int32_t firstStarts[2] = {};
    // Each run has its own parameters, generator and effect, so nothing but the seed links the
    // two. The effect is updated directly, without an anchor.
    for (int run = 0; run < 2; ++run)
    {
        gfxProximityEffectParams params;
        params.TestInterval = 1.0f;
        params.TriggerDistance = 500.0f;
        params.TriggerProbability = 0.3f;
        params.TriggerCooldown = 2.0f;
        utlRandom generator;
        utlRandom_Seed(&generator, 99);
        gfxProximityEffect birds(&params, BirdsPrototype("birds", false), &generator);
        const maVector3D player = V(0, 0, 10);
        int frame = 0;
        for (; frame < 500 && birds.GetFireCount() < 2; ++frame)
            birds.Update(0.25f, V(0, 0, 0), &player, &generator);
        // The number of frames up to the second start, so the 2-second cooldown between the starts
        // is part of what is compared.
        firstStarts[run] = frame;
    }
    EXPECT_EQ(firstStarts[0], firstStarts[1]);
    // Two runs that never fired twice would both stop at 500 and compare equal; this rules that
    // out.
    EXPECT_LT(firstStarts[0], 500);
}

TEST_F(AnchorTest, FlagsAndEffectStateGoThroughCheckpoints)
{
    aiEntity* truck = Add({aiEntityType_SimpleVehicle, 100.0f, true, V(0, 0, 0)});
    aiAnchor* anchor = AddAnchor(V(0, 0, 10), truck->m_placementID, aiAnchor::ProximityEffect_Birds);
    Build();
    ASSERT_NE(anchor->GetProximityEffect(), nullptr);
    m_manager->ActivateEntity(truck->GetId());
    m_manager->ActivateEntity(anchor->GetId());
    anchor->m_targetable = true;
    anchor->m_offscreenMarker = false;
    utlRandom generator;
    utlRandom_Seed(&generator, 5);
    const maVector3D player = V(0, 0, 10);
    // Gives the effect some elapsed time, so that the saved timer comes from a running effect.
    anchor->GetProximityEffect()->Update(0.7f, V(0, 0, 10), &player, &generator);

    utlSerialSizer sizer;
    anchor->SerialiseState(sizer);
    // One byte for each of the two flags and eight for the effect, ten in all.
    EXPECT_EQ(sizer.GetSize(), 1u + 1u + 4u + 4u);
    std::vector<uint8_t> image(sizer.GetSize());
    utlSerialSaver saver(image.data(), uint32_t(image.size()));
    // Sizing, saving and loading all go through SerialiseState, so the buffer measured by the
    // first pass fits the second.
    anchor->SerialiseState(saver);
    const float timer = anchor->GetProximityEffect()->GetTimer();

    // Flags, timer and activation are all changed before loading, so the checks below cannot pass
    // on values left over from the save.
    anchor->m_targetable = false;
    anchor->m_offscreenMarker = true;
    anchor->GetProximityEffect()->Update(0.1f, V(0, 0, 10), nullptr, &generator);
    m_manager->DeactivateEntity(anchor->GetId());
    // The truck moves while the anchor is saved; the restored anchor takes its offset anew.
    truck->SetPosition(V(50, 0, 0), true);
    utlSerialLoader loader(image.data(), uint32_t(image.size()));
    anchor->SerialiseState(loader);
    EXPECT_TRUE(anchor->m_targetable);
    EXPECT_FALSE(anchor->m_offscreenMarker);
    EXPECT_EQ(anchor->GetProximityEffect()->GetTimer(), timer);
    // Deactivation took the anchor off the list; loading puts it back.
    EXPECT_TRUE(Listed(anchor));
    // The manager's restore hands every entity its own restore step.
    m_manager->OnCheckpointRestored();
    truck->SetPosition(V(60, 0, 0), true);
    Frame(0.0f);
    // With the truck at x = 50 and the anchor at (0,0,10) the new offset is (-50,0,10), so a truck
    // at 60 puts the anchor at x = 10. The offset from before the save would give 60. A zero time
    // step is enough, as following does not depend on elapsed time.
    ExpectAt(anchor, V(10, 0, 10));

    // Without an effect only the two flags are saved.
    aiAnchor plain;
    utlSerialSizer small;
    plain.SerialiseState(small);
    EXPECT_EQ(small.GetSize(), 2u);
}

TEST_F(AnchorTest, AnUnknownEffectKindIsFatal)
{
    AddAnchor(V(0, 0, 0), -1, aiAnchor::ProximityEffect(7));
    // The statement runs in a child process, so the fatal exit does not end the test program. The
    // brackets are escaped because the message is matched as a regular expression.
    EXPECT_DEATH(Build(), "aiAnchor proximityEffectType \\[7\\] not supported");
}
