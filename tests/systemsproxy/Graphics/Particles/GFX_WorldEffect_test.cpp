// World effects one by one: their start waits and loops, one-shots leaving and coming back with a
// reset, the "fulltime" start, random-box offsets, attachment and the checkpoint layout.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/GFX_WorldEffect.h"
#include "SL_EffectPrototype.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"

namespace
{
// Each test works on world effects built from small XML snippets, with one particle manager and
// one named prototype behind them. The fixture owns the effects, so tests hold plain pointers that
// stay valid until TearDown.
class WorldEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prototype.SetName("smoke");
        m_manager = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_manager->CreateEffectSystem();
    }
    void TearDown() override
    {
        // The effects go before the manager, so that none of them is destroyed after the system
        // its instance was played through. The prototype is a plain member and outlives both.
        m_effects.clear();
        m_manager.reset();
        // The lookup is global to the process, so the function one test installs must not stay in
        // place for the next.
        gfxWorldEffect_SetEntityLookup(nullptr);
    }

    // Parses the snippet and builds the effect from the first child of the parsed document. The
    // document is destroyed as soon as the constructor returns, so an effect has to copy what it
    // needs from the XML. The template argument picks a derived effect; the list still owns it
    // through the base type.
    template <class Effect = gfxWorldEffect>
    Effect* Make(const char* xml, slEffectID prototype)
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(xml));
        EXPECT_NE(document, nullptr);
        auto* effect = new Effect(document->GetFirstChild(), prototype);
        document->Destroy();
        delete document;
        m_effects.emplace_back(effect);
        return effect;
    }

    slEffectPrototype m_prototype{nullptr};
    std::unique_ptr<gfxParticleEffectManager> m_manager;
    std::vector<std::unique_ptr<gfxWorldEffect>> m_effects;
};

TEST_F(WorldEffectTest, DefaultsWhenThePlacementSaysNothing)
{
    gfxWorldEffect* effect = Make("<Effect></Effect>", nullptr);
    // -1 stands for no id, here and for the attached placement below.
    EXPECT_EQ(effect->GetPlacementID(), -1);
    EXPECT_TRUE(effect->IsActive());
    EXPECT_FALSE(effect->IsLooping());
    EXPECT_EQ(effect->GetLoopDuration(), 0.0f);
    EXPECT_EQ(effect->GetAttachedPlacementId(), -1);
    // Without an effect it never plays, and stays in the list while active.
    effect->Update(1.0f);
    EXPECT_EQ(effect->GetInstance(), nullptr);
    EXPECT_FALSE(effect->IsDone());
}

TEST_F(WorldEffectTest, ALoopingEffectStartsEveryLoopDurationAfterItsLastStart)
{
    // With updates of 1 s, calls 0 to 4 pass without a start and call 5 makes the first one. The
    // instance is finished during call 6, yet the next start comes at 10 and not 11, because the
    // wait counts from the start and not from the end.
    gfxWorldEffect* effect = Make("<Effect><Looping>true</Looping><LoopDuration>5</LoopDuration></Effect>", &m_prototype);
    std::vector<int32_t> starts;
    for (int32_t second = 0; second < 16; ++second)
    {
        // Sampled before the update, so a start shows as a change from no instance to an instance
        // within one call.
        const bool running = effect->GetInstance() != nullptr;
        effect->Update(1.0f);
        if (!running && effect->GetInstance() != nullptr)
        {
            starts.push_back(second);
            // It plays one second and finishes.
        }
        else if (running)
            effect->OnEffectFinished(effect->GetInstance());
    }
    // The first start also waits the loop duration; each later one 5 s after the last start.
    EXPECT_EQ(starts, (std::vector<int32_t>{5, 10, 15}));
    // Finishing leaves a looping effect active, unlike the one-shot in the next test.
    EXPECT_TRUE(effect->IsActive());
}

TEST_F(WorldEffectTest, AFinishedOneShotIsDoneAndResetBringsItBack)
{
    gfxWorldEffect* effect = Make("<Effect><Position>1,2,3</Position></Effect>", &m_prototype);
    // No loop duration is given, so the first update already starts the effect.
    effect->Update(0.1f);
    ASSERT_NE(effect->GetInstance(), nullptr);
    EXPECT_FLOAT_EQ(effect->GetInstance()->GetPosition()[2], 3.0f);
    // Moves the effect away from its placement, so the check after Reset can tell a restored
    // position (1) from one merely left alone (7).
    effect->SetPosition(maVector3D(7.0f, 7.0f, 7.0f));
    effect->OnEffectFinished(effect->GetInstance());
    EXPECT_FALSE(effect->IsActive());
    // A one-shot that finishes turns itself inactive, and only then counts as done.
    EXPECT_TRUE(effect->IsDone());
    effect->Reset();
    EXPECT_TRUE(effect->IsActive());
    EXPECT_FALSE(effect->IsDone());
    EXPECT_FLOAT_EQ(effect->GetPosition().x, 1.0f);
    // Inactive: a running instance stops emitting and the clock starts again.
    effect->Update(0.1f);
    effect->SetActive(false);
    effect->Update(0.1f);
    // The inactive update of 0.1 s is not added to the clock, which reads exactly 0.
    EXPECT_EQ(effect->GetElapsed(), 0.0f);
}

TEST_F(WorldEffectTest, StartAtFullTakesTheFulltimeEventElseKeepsTheStartTime)
{
    // The fixture's prototype has no schedule events, so the flag finds nothing to use and the 0.5
    // from the XML stays.
    gfxWorldEffect* plain =
        Make("<Effect><StartAtFull>true</StartAtFull><StartTimeInEffect>0.5</StartTimeInEffect></Effect>", &m_prototype);
    EXPECT_FLOAT_EQ(plain->GetStartTimeInEffect(), 0.5f);
    slEffectPrototype timed(nullptr);
    timed.SetName("fire");
    // The first event has the right text but the wrong type, so 0.25 is passed over. The second
    // matches although its case differs, and gives 1.5. The third matches too but comes later, so
    // 3.0 is not used.
    for (const auto& [type, text, time] : {std::tuple{1, "fulltime", 0.25f}, std::tuple{2, "FullTime", 1.5f},
                                           std::tuple{2, "fulltime", 3.0f}})
    {
        slEffectScheduleEvent& event = timed.GetSchedule().AddEvent();
        event.eventType = type;
        event.eventString = crString(text);
        event.time = time;
    }
    gfxWorldEffect* full =
        Make("<Effect><StartAtFull>true</StartAtFull><StartTimeInEffect>0.5</StartTimeInEffect></Effect>", &timed);
    EXPECT_FLOAT_EQ(full->GetStartTimeInEffect(), 1.5f);
    // Without the flag the same schedule is ignored.
    gfxWorldEffect* notFull = Make("<Effect><StartTimeInEffect>0.5</StartTimeInEffect></Effect>", &timed);
    EXPECT_FLOAT_EQ(notFull->GetStartTimeInEffect(), 0.5f);
}

// Knows a single entity, id 9, standing at x = 100 and moving along z. For another id it returns
// false and leaves both outputs untouched.
bool EntityAt(int32_t placementId, maMatrix4x4* world, maVector3D* velocity)
{
    if (placementId != 9)
        return false;
    *world = maMatrix4x4_Identity;
    // Row 3 of the matrix holds the translation.
    world->m[3][0] = 100.0f;
    *velocity = maVector3D(0.0f, 0.0f, 30.0f);
    return true;
}

TEST_F(WorldEffectTest, RandomBoxOffsetsRepeatAndStayOutsideTheExclusion)
{
    gfxWorldEffect_SetEntityLookup(&EntityAt);
    const char* xml = "<EffectRandom><ModelAttachedId>9</ModelAttachedId><Looping>true</Looping>"
                      "<InnerExclusionArea>2,0,2</InnerExclusionArea><RandomRange>10,0,10</RandomRange></EffectRandom>";
    // Two effects built from the same XML have to draw the same six offsets, so the sequence may
    // not depend on what an earlier effect has drawn.
    std::vector<std::vector<maVector3D>> runs(2);
    for (auto& offsets : runs)
    {
        auto* effect = Make<gfxWorldRandomBoxEffect>(xml, &m_prototype);
        for (int32_t start = 0; start < 6; ++start)
        {
            effect->Update(0.1f);
            ASSERT_NE(effect->GetInstance(), nullptr);
            const maVector3D offset = effect->GetModelOffset();
            // The exclusion gives the lower bound and the range the upper one, so x and z fall
            // between 2 and 10. Both are 0 for y, which therefore stays exactly 0.
            EXPECT_GE(offset.x, 2.0f);
            EXPECT_LE(offset.x, 10.0f);
            EXPECT_GE(offset.z, 2.0f);
            EXPECT_LE(offset.z, 10.0f);
            EXPECT_EQ(offset.y, 0.0f);
            // Attached: the entity's matrix moved by the offset.
            EXPECT_FLOAT_EQ(effect->GetInstance()->GetPosition()[0], 100.0f + offset.x);
            offsets.push_back(offset);
            // The instance must end before the next update can start another one with a new
            // offset.
            effect->OnEffectFinished(effect->GetInstance());
        }
    }
    for (size_t i = 0; i < runs[0].size(); ++i)
    {
        EXPECT_EQ(runs[0][i].x, runs[1][i].x) << i;
        EXPECT_EQ(runs[0][i].z, runs[1][i].z) << i;
    }
    // A constant offset would pass the checks above, so two successive draws must differ.
    EXPECT_NE(runs[0][0].x, runs[0][1].x);
}

TEST_F(WorldEffectTest, AnUnattachedRandomBoxEffectPlaysAtItsPosition)
{
    // With no attached id the random range of 10 has no effect on where the instance plays: it
    // stays at 5 and 7.
    auto* effect = Make<gfxWorldRandomBoxEffect>("<EffectRandom><Position>5,6,7</Position><RandomRange>10,0,10</RandomRange>"
                                                 "</EffectRandom>",
                                                 &m_prototype);
    effect->Update(0.1f);
    ASSERT_NE(effect->GetInstance(), nullptr);
    EXPECT_FLOAT_EQ(effect->GetInstance()->GetPosition()[0], 5.0f);
    EXPECT_FLOAT_EQ(effect->GetInstance()->GetPosition()[2], 7.0f);
}

TEST_F(WorldEffectTest, TheCheckpointRecordInItsOrder)
{
    // The fields get different values where possible, so two swapped fields show up. Without a
    // prototype the update below starts nothing and only moves the clock to 0.25.
    gfxWorldEffect* effect =
        Make("<Effect><Active>true</Active><Looping>true</Looping><Position>1,2,3</Position><ModelOffset>4,5,6</ModelOffset>"
             "<Scale>2,2,2</Scale><LoopDuration>7</LoopDuration>"
             "<StartTimeInEffect>0.5</StartTimeInEffect></Effect>",
             nullptr);
    effect->Update(0.25f);
    // The same Serialise runs twice: first to count the bytes, then to write into a buffer of just
    // that size.
    utlSerialSizer sizer;
    effect->Serialise(sizer);
    // The terms follow the record's order and add up to 67 bytes; a running sum gives the offsets
    // read below, for example 1 + 1 + 12 = 14 for the elapsed time.
    ASSERT_EQ(sizer.GetSize(), 1u + 1u + 12u + 4u + 12u + 16u + 12u + 1u + 4u + 4u);
    std::vector<uint8_t> image(sizer.GetSize());
    utlSerialSaver saver(image.data(), uint32_t(image.size()));
    effect->Serialise(saver);
    // Copies the bytes out because the one-byte flags leave the floats at unaligned offsets such
    // as 2 and 59.
    auto floatAt = [&](size_t offset) {
        float value;
        std::memcpy(&value, image.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(image[0], 1u);          // active
    EXPECT_EQ(image[1], 1u);          // looping
    EXPECT_EQ(floatAt(2), 1.0f);      // position
    EXPECT_EQ(floatAt(14), 0.25f);    // elapsed
    EXPECT_EQ(floatAt(18), 4.0f);     // model offset
    // The quaternion is stored with w first, and an effect without an orientation in its XML has
    // the identity.
    EXPECT_EQ(floatAt(30), 1.0f);     // orientation w
    EXPECT_EQ(floatAt(46), 2.0f);     // scale
    EXPECT_EQ(image[58], 0u);         // start at full
    EXPECT_EQ(floatAt(59), 7.0f);     // loop duration
    EXPECT_EQ(floatAt(63), 0.5f);     // start time
}
} // namespace
