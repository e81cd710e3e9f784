/*
 * Tests the particle module registry: its usage records and names, the making of modules by class
 * id, the dispatch of spawn and kill, and the texts that say why a module is refused. Modules are
 * made through the factories the fixture registers before each test and shuts down after it, so
 * emitters here hold the plain modules. Most tests fill an emitter with Add, then compare what the
 * emitter lists or what the compatibility functions answer for one more class. The routine
 * counters are global and have to be reset before a test counts with them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Particles/System/SL_ParticleGroup.h"
#include "SL_ModuleTestSupport.h"

namespace
{
// Class ids as plain int32_t, so they fit Add's lists and compare directly with GetClassID(). The
// valid ids run from 0 to 28; tests write 29 and above for ids out of range.
enum : int32_t
{
    Location = 0, Lifetime = 1, SizeOverVelocity = 4, Velocity = 7, VelocityOverTime = 8, Acceleration = 9,
    AccelerationOverTime = 10, Rotation = 12, Rotation3D = 16, PointAttraction = 18, SuperEmitter = 26, Gravity = 27,
};

// Derives straight from the component base and not from a particle emitter, so a module factory
// has to refuse it by its type.
class slTestOtherComponent : public slEffectComponentPrototype
{
public:
    static constexpr const char* kClassName = "slTestOtherComponent";
    const char* GetClassName() const override { return kClassName; }
    void DestroyComponentInstance(slEffectComponentInstance*) override {}
    uint32_t GetSize() const override { return sizeof(*this); }
};

// Returns the reason for a refusal, or an empty text when the class may be added. The text starts
// as "stale", so a check that passes without clearing it fails the comparison of result and text
// here.
std::string Check(const slParticleBasePrototype& emitter, uint32_t id)
{
    crString text("stale");
    const bool passed = slParticleModuleCheckEmitterCompatibility(text, &emitter, id);
    EXPECT_EQ(passed, text.empty()) << id;
    return text.c_str();
}
}  // namespace

TEST(SlModuleRegistry, UsageRecordsAndNames)
{
    // Channel sets are bit masks: 0x142 for class 8 is bits 1, 6 and 8. A JobTypeIndex of -1 means
    // no kernel, which does not imply no update: class 26 has HasUpdate 1 and still -1.
    const struct
    {
        uint32_t id;
        slParticleModuleUsageBits want;
    } cases[] = {
        {28, {0x1, 0x1, 1, 24}},
        {26, {0x2041, 0, 1, -1}},
        {1, {0xC0, 0x40, 1, 4}},
        {8, {0x142, 0x2, 1, 6}},
        {16, {0x200, 0, 0, -1}},
    };
    for (const auto& c : cases)
    {
        const slParticleModuleUsageBits* bits = slParticleModuleUsageBitsByClassID(c.id);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits->UsedChannels, c.want.UsedChannels) << c.id;
        EXPECT_EQ(bits->ChangedChannels, c.want.ChangedChannels) << c.id;
        EXPECT_EQ(bits->HasUpdate, c.want.HasUpdate) << c.id;
        EXPECT_EQ(bits->JobTypeIndex, c.want.JobTypeIndex) << c.id;
        // A second lookup has to give the same record, not an equal copy.
        EXPECT_EQ(slParticleModuleUsageBitsByClassID(c.id), bits);
    }
    // The 22 kernels are all different and each names its row of the job table.
    std::vector<int32_t> kernels;
    // The bound must stay at 29: the lookup gives null for an id past the last class, and the
    // result is dereferenced unchecked.
    for (uint32_t id = 0; id < 29; ++id)
        if (slParticleModuleUsageBitsByClassID(id)->JobTypeIndex >= 0)
            kernels.push_back(slParticleModuleUsageBitsByClassID(id)->JobTypeIndex);
    // Kernels do not follow class order (class 28 has 24, class 1 has 4), so they are sorted
    // first. Matching 4, 5, ... 25 then proves there is neither a gap nor a duplicate, since
    // either would shift the later entries.
    std::sort(kernels.begin(), kernels.end());
    ASSERT_EQ(kernels.size(), 22u);
    for (size_t i = 0; i < kernels.size(); ++i)
        EXPECT_EQ(kernels[i], int32_t(4 + i));
    EXPECT_STREQ(JobType_Get(slParticleModuleUsageBitsByClassID(27)->JobTypeIndex)->name, "ParticleGravityUpdate");

    twLogCapture log;
    // The first id past the end gives null and a log line; the name lookup below answers the same
    // id with an empty string instead.
    EXPECT_EQ(slParticleModuleUsageBitsByClassID(29), nullptr);
    EXPECT_NE(log.Text().find("slParticleModuleUsageBitsByClassID() was given an invalid id (29)"), std::string::npos);

    EXPECT_EQ(slParticleModuleClassIDByName(crString("slParticleModuleGravity")), 27);
    // This lookup is case sensitive and gives -1 for an unknown name. The factory lookup by name
    // in the next test does accept capitals.
    EXPECT_EQ(slParticleModuleClassIDByName(crString("slparticlemodulegravity")), -1);
    EXPECT_EQ(slParticleModuleClassIDByName(crString("")), -1);
    EXPECT_STREQ(slParticleModuleNameByClassID(0).c_str(), "slParticleModuleLocation");
    EXPECT_STREQ(slParticleModuleNameByClassID(28).c_str(), "slParticleModuleTileableVolume");
    EXPECT_STREQ(slParticleModuleNameByClassID(29).c_str(), "");
    // Display names lack the "sl" prefix. The Incompatible and Requires texts use display names,
    // while Is Required By uses class names.
    EXPECT_STREQ(slParticleModuleRows[22].displayName, "ParticleModuleNormalsGen");
}

TEST_F(slTestModuleRegistry, CreatesByClassIdThroughTheLandedFactories)
{
    slParticleEmitterPrototype emitter;
    {
        twLogCapture log;
        // An id out of range is logged and leaves the emitter empty.
        EXPECT_EQ(slCreateParticleModuleByClassID(&emitter, 29), nullptr);
        EXPECT_NE(log.Text().find("slCreateParticleModuleByClassID() was given an invalid id (29)"), std::string::npos);
        EXPECT_EQ(emitter.GetModuleCount(), 0);
    }
    EXPECT_EQ(Add(emitter, {Location, Lifetime, SuperEmitter}), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(emitter.GetModule(0)->GetOwner(), &emitter);
    // Pass lists by the modules' flags, in the order of adding.
    ASSERT_EQ(emitter.GetSpawnModules().size(), 3u);
    // Location has no update, so only Lifetime and SuperEmitter are in this list, and its index 0
    // is the emitter's module 1.
    ASSERT_EQ(emitter.GetUpdateModules().size(), 2u);
    ASSERT_EQ(emitter.GetKillModules().size(), 1u);
    EXPECT_EQ(emitter.GetUpdateModules()[0]->GetClassID(), Lifetime);
    EXPECT_EQ(emitter.GetKillModules()[0]->GetClassID(), SuperEmitter);
    // The pass lists must follow a change of order: after the swap the emitter runs SuperEmitter,
    // Lifetime, Location, and the spawn list has to start with SuperEmitter too.
    EXPECT_TRUE(emitter.SwapModules(0, 2));
    EXPECT_EQ(emitter.GetSpawnModules()[0]->GetClassID(), SuperEmitter);
    EXPECT_EQ(emitter.GetUpdateModules().size(), 2u);

    // A class without a factory is created null and never held.
    slParticleModuleTypeFactoryT<slTestPlainModule<Velocity>>::Shutdown();
    // TearDown runs the shutdown over the whole id range afterwards, so this class is shut down
    // twice.
    EXPECT_EQ(slCreateParticleModuleByClassID(&emitter, Velocity), nullptr);
    EXPECT_FALSE(slParticleModuleEmitterHoldsClass(&emitter, Velocity));
    // The failed creation must not count as a held Velocity, so the requirement is still open.
    EXPECT_EQ(Check(emitter, SizeOverVelocity), "Requires: ParticleModuleVelocity");

    // The factory's other operations.
    auto* factory = slParticleModuleRegistry_GetFactory(SuperEmitter);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetEditorClassName(), "Quorvex.CorvanthDotNet.Solvane.Effects.Modules.ParticleModuleSuperEmitter");
    EXPECT_EQ(slEffectComponentRegistry::FindModuleFactory("SLPARTICLEMODULESUPEREMITTER"), factory);
}

TEST_F(slTestModuleRegistry, DispatchesSpawnAndKillByClassId)
{
    slParticleEmitterPrototype emitter;
    Add(emitter, {Velocity, Gravity, SuperEmitter});
    // GetModule gives the general module type, hence the casts; the indices are the order of
    // adding.
    auto* velocity = static_cast<slParticleModule*>(emitter.GetModule(0));
    auto* gravity = static_cast<slParticleModule*>(emitter.GetModule(1));
    auto* super = static_cast<slParticleModule*>(emitter.GetModule(2));
    slParticleGroup group;
    // The plain routines only count and write no channels, so no particles are allocated in the
    // group.
    group.Init(0x2043, 8);
    const float speed[3] = {};
    // The counters are global and keep what an earlier test in the same process added.
    g_slTestRoutines = {};
    velocity->Spawn(nullptr, &group, 0.1f, 0, 5, maMatrix4x4_Identity, speed);
    super->Kill(nullptr, &group, 0, 2);
    EXPECT_EQ(g_slTestRoutines.spawned, 5);
    EXPECT_EQ(g_slTestRoutines.killed, 2);

    // Has to be in place before the next two calls, which end in the report of an unrecognised
    // module.
    slTestFatalScope fatal;
    twLogCapture log;
    // Gravity has no spawn branch and Velocity no kill branch. The plain classes define both
    // routines, so unchanged counters show that the dispatch goes by class id and not by what the
    // class offers.
    gravity->Spawn(nullptr, &group, 0.1f, 0, 5, maMatrix4x4_Identity, speed);
    velocity->Kill(nullptr, &group, 0, 1);
    EXPECT_NE(log.Text().find("Unrecognised particle module (ID=27)"), std::string::npos);
    EXPECT_NE(log.Text().find("Unrecognised particle module (ID=7)"), std::string::npos);
    EXPECT_EQ(g_slTestRoutines.spawned, 5);
    EXPECT_EQ(g_slTestRoutines.killed, 2);
}

// The compatibility test: the modules added first (each must be taken), then the class asked for.
TEST_F(slTestModuleRegistry, CompatibilityTexts)
{
    // An empty text means accepted. Names come in class order, not in order of adding: Gravity
    // held before Acceleration is still listed after it. Exclusion can be one way: a held
    // Acceleration keeps out AccelerationOverTime, but not the reverse. Id 29 passes this check
    // although it cannot be created.
    const struct
    {
        int32_t dataType;
        std::vector<int32_t> held;
        int32_t asked;
        const char* want;
    } cases[] = {
        {slParticleDataType_Sprite, {}, Location, ""},
        {slParticleDataType_Sprite, {}, SizeOverVelocity, "Requires: ParticleModuleVelocity"},
        {slParticleDataType_Sprite, {}, VelocityOverTime, "Requires: ParticleModuleLifetime, ParticleModuleVelocity"},
        {slParticleDataType_Sprite, {Lifetime}, VelocityOverTime, "Requires: ParticleModuleVelocity"},
        {slParticleDataType_Sprite, {Location}, Rotation3D, "This module is not compatible with this type of particle emitter"},
        {slParticleDataType_Beam, {}, Rotation3D, "This module is not compatible with this type of particle emitter"},
        {slParticleDataType_Model, {}, Rotation3D, ""},
        {slParticleDataType_Model, {Rotation}, Rotation3D, "Incompatible: ParticleModuleRotation"},
        {slParticleDataType_Sprite, {Velocity, Gravity}, VelocityOverTime,
         "Incompatible: ParticleModuleGravity\nRequires: ParticleModuleLifetime"},
        {slParticleDataType_Sprite, {Lifetime, Velocity, Gravity, Acceleration}, VelocityOverTime,
         "Incompatible: ParticleModuleAcceleration, ParticleModuleGravity"},
        {slParticleDataType_Sprite, {Location, Location}, Location, "Incompatible: ParticleModuleLocation"},
        {slParticleDataType_Sprite, {Velocity, Acceleration}, Acceleration, ""},
        {slParticleDataType_Sprite, {Velocity, PointAttraction}, PointAttraction, ""},
        {slParticleDataType_Sprite, {Velocity, Acceleration}, AccelerationOverTime, "Incompatible: ParticleModuleAcceleration"},
        {slParticleDataType_Sprite, {Velocity, AccelerationOverTime}, Acceleration, ""},
        {slParticleDataType_Sprite, {Lifetime, Velocity, VelocityOverTime, AccelerationOverTime, Acceleration},
         Acceleration, ""},
        {slParticleDataType_Sprite, {Velocity}, 29, ""},
    };
    for (const auto& c : cases)
    {
        slParticleEmitterPrototype emitter;
        // The type is set before modules are added because it decides which are accepted:
        // Rotation3D fits the model emitter but not sprites or beams.
        emitter.SetParticleDataType(c.dataType);
        // A refused second Location leaves one: the text names it once.
        for (int32_t id : c.held)
        {
            if (id != Location || !slParticleModuleEmitterHoldsClass(&emitter, Location))
            {
                // Stops the test when a held module is refused, as the row would then be tested on
                // another emitter than it describes.
                ASSERT_GE(Add(emitter, {id})[0], 0) << c.want << " / " << id;
            }
        }
        EXPECT_EQ(Check(emitter, uint32_t(c.asked)), c.want) << c.asked;
        EXPECT_EQ(slParticleModuleCanAddToEmitter(&emitter, uint32_t(c.asked)), std::string(c.want).empty()) << c.want;
    }
}

TEST_F(slTestModuleRegistry, TextsWithoutAnEmitterAndRequiredBy)
{
    // Without an emitter the text names every class that would keep this one out. Location,
    // Rotation3D and VelocityOverTime name themselves, so one emitter takes them once;
    // Acceleration and PointAttraction do not and may be repeated.
    const struct
    {
        int32_t id;
        const char* want;
    } unfiltered[] = {
        {Location, "Incompatible: ParticleModuleLocation"},
        {Rotation3D, "Incompatible: ParticleModuleRotation, ParticleModuleRotationRate, ParticleModuleRotationOverTime, "
                     "ParticleModuleRotationRateOverTime, ParticleModuleRotation3D"},
        {VelocityOverTime, "Incompatible: ParticleModuleVelocityOverTime, ParticleModuleAcceleration, "
                           "ParticleModuleAccelerationOverTime, ParticleModuleDrift, ParticleModulePointAttraction, "
                           "ParticleModulePointAttractionOverTime, ParticleModuleLineAttraction, "
                           "ParticleModuleCollisionPlane, ParticleModuleGravity"},
        {Acceleration, ""},
        {PointAttraction, ""},
        {21, ""},
    };
    for (const auto& c : unfiltered)
    {
        crString text("stale");
        // The result is true when nothing is listed, and the old text has to be replaced in that
        // case as well.
        EXPECT_EQ(slParticleModuleIncompatibleText(text, nullptr, c.id), c.want[0] == '\0') << c.id;
        EXPECT_STREQ(text.c_str(), c.want);
    }

    slParticleEmitterPrototype emitter;
    // The second Acceleration is there to show that the text has an entry per dependent module, in
    // emitter order, and not one per class.
    Add(emitter, {Velocity, Acceleration, SizeOverVelocity, Acceleration});
    crString text("stale");
    EXPECT_FALSE(slParticleModuleRequiredByText(text, &emitter, Velocity));
    EXPECT_STREQ(text.c_str(), "Is Required By: slParticleModuleAcceleration, slParticleModuleSizeOverVelocity, "
                               "slParticleModuleAcceleration");
    // Nothing held depends on Acceleration, so the call succeeds and must clear the text left by
    // the call before.
    EXPECT_TRUE(slParticleModuleRequiredByText(text, &emitter, Acceleration));
    EXPECT_STREQ(text.c_str(), "");
    // With no emitter, or with an id out of range, nothing can depend on the class and the answer
    // is true.
    EXPECT_TRUE(slParticleModuleRequiredByText(text, nullptr, Velocity));
    EXPECT_TRUE(slParticleModuleRequiredByText(text, &emitter, 40));

    // The first argument is the class already held, the second the one it keeps out; swapping them
    // changes the answer for this pair.
    EXPECT_TRUE(slParticleModuleClassExcludes(9, 10));
    EXPECT_FALSE(slParticleModuleClassExcludes(10, 9));
    EXPECT_FALSE(slParticleModuleClassExcludes(29, 0));
    EXPECT_TRUE(slParticleModuleRequires(VelocityOverTime, Lifetime));
    // The value -1 is what the name lookup gives for an unknown name, and it has to be accepted
    // here as "not required".
    EXPECT_FALSE(slParticleModuleRequires(VelocityOverTime, -1));
}

TEST_F(slTestModuleRegistry, AddRefusalAndDeletion)
{
    slParticleEmitterPrototype emitter;
    Add(emitter, {Location});
    {
        twLogCapture log;
        // The second Location is refused because the class excludes itself; the log has to carry
        // the reason and the emitter keeps one module.
        EXPECT_EQ(slCreateParticleModuleByClassID(&emitter, Location), nullptr);
        EXPECT_NE(log.Text().find("slEffectComponentPrototype::AddModule failed. cannot support "
                                  "\"slParticleModuleLocation\": Incompatible: ParticleModuleLocation"),
                  std::string::npos);
        EXPECT_EQ(emitter.GetModuleCount(), 1);
    }

    // A component that is no particle emitter is turned away by the factory.
    slParticleEmitterPrototypeTypeFactoryT<slTestOtherComponent> otherFactory;
    slTestOtherComponent other;
    auto* factory = slParticleModuleRegistry_GetFactory(Location);
    // The factory's text and the one Create logs are worded differently, so each is compared on
    // its own.
    EXPECT_STREQ(factory->GetCompatibilityText(&other), "Doesn't support component type");
    {
        twLogCapture log;
        EXPECT_EQ(factory->Create(&other), nullptr);
        EXPECT_NE(log.Text().find("cannot support \"slParticleModuleLocation\": Module not designed for this type of "
                                  "EffectComponent"),
                  std::string::npos);
    }
    // The lit emitter takes modules like the plain one.
    slParticleEmitterLitPrototype lit;
    EXPECT_NE(factory->Create(&lit), nullptr);

    // Indices are now Location 0, Velocity 1 and Acceleration 2.
    Add(emitter, {Velocity, Acceleration});
    ASSERT_EQ(emitter.GetModuleCount(), 3);
    twLogCapture log;
    // Deleting differs from adding: a broken requirement is only logged as a warning and the
    // module still goes. An emitter can therefore hold Acceleration without the Velocity it
    // requires.
    EXPECT_TRUE(emitter.DeleteModule(1));
    EXPECT_NE(log.Text().find("slEffectComponentPrototype::DeleteModule() exec with warning for "
                              "\"slParticleModuleVelocity\": Is Required By: slParticleModuleAcceleration"),
              std::string::npos);
    EXPECT_EQ(emitter.GetModuleCount(), 2);
    EXPECT_EQ(emitter.GetUpdateModules().size(), 1u);
    EXPECT_EQ(emitter.GetUpdateModules()[0]->GetClassID(), Acceleration);

    // A model emitter turned into sprites keeps its Rotation3D but takes no new one.
    slParticleEmitterPrototype model;
    // Must come before the Add, since an emitter for sprites would refuse Rotation3D.
    model.SetParticleDataType(slParticleDataType_Model);
    Add(model, {Rotation3D});
    model.SetParticleDataType(slParticleDataType_Sprite);
    EXPECT_EQ(model.GetModuleSupportFlags(), uint32_t(slModuleSupport_Any));
    // The held Rotation3D would also exclude a second one, yet only the emitter type is named:
    // that test comes first and ends the check.
    EXPECT_EQ(Check(model, Rotation3D), "This module is not compatible with this type of particle emitter");
    EXPECT_EQ(model.GetModuleCount(), 1);
}

// On emitters grown at random, the can-add test and the compatibility test agree for every class.
TEST_F(slTestModuleRegistry, CanAddAgreesWithTheCompatibilityTest)
{
    // The fixed seed makes a run repeatable with one standard library; the distribution may map
    // the same numbers differently in another.
    std::mt19937 random(120);
    std::uniform_int_distribution<int32_t> pick(0, 28);
    for (int emitterIndex = 0; emitterIndex < 60; ++emitterIndex)
    {
        slParticleEmitterPrototype emitter;
        // Each third emitter is a model, so classes refused for sprites, such as Rotation3D, can
        // be added too.
        emitter.SetParticleDataType(emitterIndex % 3 == 0 ? slParticleDataType_Model : slParticleDataType_Sprite);
        for (int step = 0; step < 12; ++step)
        {
            // Goes two ids past the last class, because both functions have to agree there as
            // well.
            for (uint32_t id = 0; id <= 30; ++id)
            {
                crString text;
                EXPECT_EQ(slParticleModuleCanAddToEmitter(&emitter, id),
                          slParticleModuleCheckEmitterCompatibility(text, &emitter, id))
                    << "class " << id << ": " << text.c_str();
            }
            // Drawn from 0 to 28 only: for 29 the can-add test says yes while creation gives null,
            // and the comparison below would fail.
            const int32_t id = pick(random);
            const int32_t before = emitter.GetModuleCount();
            // Asked before the module is created, since adding it can change the answer: Location
            // is allowed once and refused afterwards.
            const bool allowed = slParticleModuleCanAddToEmitter(&emitter, uint32_t(id));
            twLogCapture quiet;
            slEffectComponentModule* module = slCreateParticleModuleByClassID(&emitter, uint32_t(id));
            EXPECT_EQ(module != nullptr, allowed);
            EXPECT_EQ(emitter.GetModuleCount(), before + (allowed ? 1 : 0));
        }
    }
}
