// The weapon system: specs from "global/weapons", registrations and built arrays, the weapon job
// stage and the main-thread step.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Metagame/State/ME_GameState.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Types.h"
#include "Sound/Records/SO_WeaponType.h"
#include "TW_TestSupport.h"
#include "WS_WeaponTestSupport.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Adds a ready-made gun to the record fixture, whose TearDown destroys the system and then the
// records.
class WeaponSystemTest : public wsWeaponRecordsTest
{
protected:
    // A gun firing 10 shots a second, never hot.
    wsWeaponSpecProxy* AddGun(const char* name)
    {
        wsWeaponSpecProxy* gun = weapons.Add(name, wsWeaponType_MachineGun);
        // Ten shots a second put 0.1 seconds between shots, a value the job test reads back. The
        // ace kill rate is the same, so that switch would not alter the timing.
        gun->RateOfFire = 10.0f;
        gun->AceKillRateOfFire = 10.0f;
        return gun;
    }
};

std::unique_ptr<JobBatch> MakeBatch()
{
    return std::make_unique<JobBatch>("WeaponTestBatch", 0, 0, 128, 1);
}
} // namespace

// The index stored in a spec starts at 1, while GetWeaponSpec counts from 0. Sound objects in the
// same folder use up no number.
TEST_F(WeaponSystemTest, SpecsAreNumberedFromOneInFolderOrderSkippingOtherObjects)
{
    auto* sound = new soWeaponType();
    sound->SetName("GunSound");
    // Placed ahead of the first weapon, so counting it by mistake would shift both indices.
    weapons.AddOther(sound);
    wsWeaponSpecProxy* first = weapons.Add("Browning303", wsWeaponType_MachineGun);
    first->SoundWeaponType = sound;
    first->VisualModel = "a_model_name_well_beyond_thirty_one_characters";
    auto* other = new soWeaponType();
    other->SetName("NotAWeapon");
    weapons.AddOther(other);
    wsWeaponSpecProxy* second = weapons.Add("Flak88", wsWeaponType_Flak);
    second->ExplosionDamageRadius = 10.0f;

    // Starts capturing before the system is made, since the report about the radius is written
    // while the specs load.
    twLogCapture log;
    wsWeaponSystem* system = weapons.CreateSystem();
    ASSERT_EQ(system->GetWeaponSpecCount(), 2);
    const wsWeaponSpec* a = system->GetWeaponSpec(0);
    const wsWeaponSpec* b = system->GetWeaponSpec(1);
    EXPECT_EQ(a->index, 1);
    EXPECT_EQ(b->index, 2);
    EXPECT_STREQ(a->name, "Browning303");
    EXPECT_EQ(a->SoundWeaponType, sound);
    // The spec keeps the first 31 characters of a longer model name.
    EXPECT_EQ(std::string(a->VisualModel), std::string(first->VisualModel.c_str()).substr(0, 31));
    EXPECT_EQ(b->Type, wsWeaponType_Flak);
    EXPECT_EQ(first->spec, a);
    EXPECT_EQ(second->spec, b);
    // A radius without explosive damage is reported and kept.
    EXPECT_NE(log.Text().find("WeaponSpec for Flak88 had an explosion damage radius, but does no explosive damage."),
              std::string::npos);
    EXPECT_EQ(b->ExplosionDamageRadius, 10.0f);

    // Exact names for proxies, parts of names for specs (the empty text finds the first).
    EXPECT_EQ(wsWeaponSystem::FindWeaponSpecProxy("Browning303"), first);
    // The proxy search wants the whole name in the right case, and it passes over the sound object
    // although that lies in the same folder.
    EXPECT_EQ(wsWeaponSystem::FindWeaponSpecProxy("Browning"), nullptr);
    EXPECT_EQ(wsWeaponSystem::FindWeaponSpecProxy("browning303"), nullptr);
    EXPECT_EQ(wsWeaponSystem::FindWeaponSpecProxy("GunSound"), nullptr);
    EXPECT_EQ(system->FindWeaponSpec("Flak"), b);
    EXPECT_EQ(system->FindWeaponSpec(""), a);
    EXPECT_EQ(system->FindWeaponSpec("Nothing"), nullptr);

    // The proxies forget their records with the system.
    weapons.Clear();
}

TEST_F(WeaponSystemTest, RegistrationIndicesAreArrayIndicesAndAPointWithoutSpecIsInert)
{
    wsWeaponSpecProxy* gun = AddGun("MG");
    wsWeaponSystem* system = weapons.CreateSystem();
    wsWeaponGroupProperties group = wsTestGroup({gun, nullptr});
    // Indices are handed out at registration, before Initialise builds anything, and each kind
    // counts by itself: two gun groups get 0 and 1, while the bomb launcher and the flak weapon
    // both get 0.
    EXPECT_EQ(system->AddMachineGunGroup(&group, -1, 0), 0);
    EXPECT_EQ(system->AddMachineGunGroup(&group, -1, 1), 1);
    EXPECT_EQ(system->AddBombLauncher(&group, -1, 1), 0);
    EXPECT_EQ(system->AddFlakWeapon(nullptr, -1, 1), 0);
    // Builds the groups and guns from the registrations; the counts and getters below depend on
    // it.
    system->Initialise();
    ASSERT_EQ(system->GetMachineGunGroupCount(), 2);
    // Each group made one gun per point, in order.
    ASSERT_EQ(system->GetMachineGunWeaponCount(), 4);
    // Out of range gives null here, unlike GetWeaponPoint of the group properties, which is fatal.
    EXPECT_EQ(system->GetMachineGunGroup(-1), nullptr);
    EXPECT_EQ(system->GetMachineGunGroup(2), nullptr);
    // The role is the last argument of the registration, 1 for the second group.
    EXPECT_EQ(system->GetMachineGunGroup(1)->GetRole(), 1);
    // Guns 0 and 1 belong to the first group and 2 and 3 to the second, so odd indices are the
    // points without a record.
    EXPECT_EQ(system->GetMachineGunWeapon(0)->GetBase().spec, gun->spec);
    EXPECT_EQ(system->GetMachineGunWeapon(1)->GetBase().spec, nullptr);
    // Reads -1 even though the helper gave this point fire point 0.
    EXPECT_EQ(system->GetMachineGunWeapon(0)->GetBase().firePointIndex, -1);

    // The gun without a record starts and steps, but never shoots.
    wsMachineGunWeapon* inert = system->GetMachineGunWeapon(1);
    inert->StartFiring(0.0f);
    // Twenty steps make 5 seconds, in which a gun at ten shots a second would long have fired.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(inert->Step(0.25f, 0));
    EXPECT_EQ(inert->GetRateOfFire(), 0.0f);

    system->Clear();
    EXPECT_EQ(system->GetMachineGunGroupCount(), 0);
    EXPECT_EQ(system->GetMachineGunWeaponCount(), 0);
    // Clear also drops the registrations, so numbering begins at 0 again.
    EXPECT_EQ(system->AddMachineGunGroup(&group, -1, 0), 0);
}

TEST_F(WeaponSystemTest, MachineGunsAreSteppedInJobsOfAtMost32)
{
    struct Case
    {
        int32_t guns;
        std::vector<uint32_t> jobs;
    };
    // Full jobs come first and the remainder last: 65 guns give 32, 32 and 1, starting at guns 0,
    // 32 and 64.
    const Case cases[] = {{0, {}}, {1, {1}}, {32, {32}}, {33, {32, 1}}, {65, {32, 32, 1}}};
    wsWeaponSpecProxy* gun = AddGun("MG");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.guns);
        // Replaces the system of the previous pass, so registrations do not pile up from case to
        // case.
        wsWeaponSystem* system = weapons.CreateSystem();
        wsWeaponGroupProperties group;
        // Takes the single point of a fresh group each time, so all guns end up in one group and
        // share fire point 0.
        for (int32_t i = 0; i < c.guns; ++i)
            group.AddWeaponPoint(wsTestGroup({gun}).GetWeaponPoint(0));
        if (c.guns > 0)
            system->AddMachineGunGroup(&group, -1, 0);
        // Must run before AddJobs, because the jobs hold pointers into the gun array built here.
        system->Initialise();
        std::unique_ptr<JobBatch> batch = MakeBatch();
        // Lists are counted from here, so the check does not depend on what a new batch already
        // contains.
        const uint32_t listsBefore = batch->GetListCount();
        system->AddJobs(*batch);
        // One list of weapon jobs (room for exactly their number), then the completion event.
        ASSERT_EQ(batch->GetListCount(), listsBefore + 2);
        const JobList* list = batch->GetList(listsBefore);
        EXPECT_EQ(list->GetCapacity(), uint32_t(c.jobs.size()));
        ASSERT_EQ(list->GetCount(), uint32_t(c.jobs.size()));
        for (uint32_t j = 0; j < list->GetCount(); ++j)
        {
            const Job* job = list->GetJob(j);
            EXPECT_STREQ(job->GetName(), "WS_MachineGunJob");
            EXPECT_EQ(job->GetWord(wsMachineGunJob_CountWord), c.jobs[j]);
            // A job names its first gun and a count, which works because the guns lie next to each
            // other: job 2 starts at gun 64.
            EXPECT_EQ(job->GetPointer(wsMachineGunJob_WeaponsWord), system->GetMachineGunWeapon(int32_t(j * 32)));
            // The job holds the address of the switch, not its value, so a change made after
            // AddJobs still reaches it.
            EXPECT_EQ(job->GetPointer(wsMachineGunJob_CheatWord), &system->noOverheatCheat);
        }
        // Every frame the event is set by the batch and waited for by the update, weapons or none.
        for (int frame = 0; frame < 3; ++frame)
        {
            // A frame keeps this order: prepare, run the batch, then update. Three frames show
            // that the completion event can be used again.
            system->PrepareJobs(0.25f);
            JobBatch_RunInline(*batch);
            system->Update(0.25f);
        }
    }
}

TEST_F(WeaponSystemTest, JobsStepActiveGunsAndTheUpdateFiresWhatTheyReport)
{
    wsWeaponSpecProxy* gun = AddGun("MG");
    wsWeaponSystem* system = weapons.CreateSystem();
    wsWeaponGroupProperties group = wsTestGroup({gun, gun});
    system->AddMachineGunGroup(&group, -1, 0);
    system->Initialise();
    std::unique_ptr<JobBatch> batch = MakeBatch();
    system->AddJobs(*batch);
    // The carrier does not exist: the refresh leaves every byte at 0, so nothing is stepped.
    system->Update(0.0f);
    EXPECT_EQ(system->IsMachineGunGroupActive(0), 0);
    // Started but not active: a gun needs both before a job steps it.
    system->GetMachineGunWeapon(0)->StartFiring(0.0f);
    system->PrepareJobs(0.0f);
    JobBatch_RunInline(*batch);
    system->Update(0.0f);
    // The timer still holds the full interval of 1 / 10 second, as the run did not touch it.
    EXPECT_EQ(system->GetMachineGunWeapon(0)->GetShotTimer(), 0.1f);

    // Marked active, the kernel steps the gun with the world time step (none registered: 0).
    system->SetMachineGunWeaponActive(0, 1);
    const uint8_t* switches[3] = {&system->noOverheatCheat, &system->noOverheatModifier, &system->aceKillFire};
    // The kernel takes its constants as raw words. The time step goes into word 2 as the bits of a
    // float, copied with memcpy because a pointer cast would break the aliasing rules.
    uint32_t constants[4] = {};
    const float step = 0.25f;
    std::memcpy(&constants[2], &step, sizeof(step));
    uint8_t active[2] = {1, 0};
    // Filled with 7 so that the 0 expected for the inactive gun has to be written by the kernel.
    uint8_t fired[2] = {7, 7};
    // The step of 0.25 seconds is longer than the 0.1 between shots, so the active gun reports a
    // shot.
    wsMachineGun_StepRun(constants, switches, active, system->GetMachineGunWeapon(0), fired, 2);
    EXPECT_EQ(fired[0], 1);
    EXPECT_EQ(fired[1], 0);
    // The switches were passed by address, so setting the field is enough for the next run to see
    // it and mark the gun.
    system->noOverheatModifier = 1;
    wsMachineGun_StepRun(constants, switches, active, system->GetMachineGunWeapon(0), fired, 2);
    EXPECT_NE(system->GetMachineGunWeapon(0)->GetFlags() & wsMachineGun_NoOverheatModifier, 0u);
}

namespace
{
// Both lists are at file level because the hooks are plain function pointers, which cannot carry a
// reference to a test's locals.
std::vector<const wsWeaponSpec*> s_registered;
std::vector<const wsWeaponSpec*> s_unregistered;
void RecordRegister(const wsWeaponSpec* spec)
{
    s_registered.push_back(spec);
}
void RecordUnregister(const wsWeaponSpec* spec)
{
    s_unregistered.push_back(spec);
}
} // namespace

TEST_F(WeaponSystemTest, SpecsGoToTheSoundWhileTheGameHasSoundAndLeaveWithTheSystem)
{
    // A copy of the whole hook table, put back at the end so that later tests do not call the
    // recorders.
    const aiSoundHooks saved = aiSound_GetHooks();
    aiSound_GetHooks().registerWeaponSpecSounds = &RecordRegister;
    aiSound_GetHooks().unregisterWeaponSpecSounds = &RecordUnregister;
    AddGun("Browning303");
    AddGun("Hispano20");
    // Without a game state, with sound, with "disablesound".
    const int32_t states[] = {-1, 1, 0};
    for (int32_t state : states)
    {
        // Emptied at the start of each pass, so a list holds the calls of one system.
        s_registered.clear();
        s_unregistered.clear();
        if (state >= 0)
            meGameState::CreateInstance()->SetSoundEnabled(state == 1);
        wsWeaponSystem* system = weapons.CreateSystem();
        ASSERT_EQ(system->GetWeaponSpecCount(), 2);
        if (state == 1)
        {
            ASSERT_EQ(s_registered.size(), 2u);
            EXPECT_EQ(s_registered[0], system->GetWeaponSpec(0));
            EXPECT_EQ(s_registered[1], system->GetWeaponSpec(1));
        }
        else
            EXPECT_TRUE(s_registered.empty()) << state;
        // The addresses are taken while the system lives; after DestroyInstance they are compared
        // but not followed.
        const std::vector<const wsWeaponSpec*> specs = {system->GetWeaponSpec(0), system->GetWeaponSpec(1)};
        wsWeaponSystem::DestroyInstance();
        // The sound side releases only what its level holds.
        EXPECT_EQ(s_unregistered, specs) << state;
        if (state >= 0)
            meGameState::DestroyInstance();
    }
    aiSound_GetHooks() = saved;
}
