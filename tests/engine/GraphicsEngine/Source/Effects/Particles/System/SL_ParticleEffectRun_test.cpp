/*
 * Runs whole effects through the effect system and checks that particle state does not depend on
 * how the work is scheduled. A runner creates instances of one or more effects, moves them along a
 * fixed path for a fixed number of frames, then flattens the live particles and boxes into a byte
 * vector, and the tests compare those vectors between scheduling modes. The last test instead
 * follows one instance to its end and checks that its memory comes back. Teardown order matters:
 * instances are released, the system goes before the prototypes it runs, and only then are the
 * services shut down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Job/JOB_Manager.h"
#include "Particles/Modules/Motion/SL_ParticleModuleAcceleration.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotation.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRate3D.h"
#include "Particles/Modules/Look/SL_ParticleModuleRotationRateOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"
#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "Particles/Modules/Look/SL_ParticleModuleColorOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleDrift.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocityOverTime.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "Particles/Modules/Look/SL_ParticleModuleNormalsGen.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/Modules/Look/SL_ParticleModuleSizeOverTime.h"
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "PM_TestSupport.h"
#include "SL_Effects.h"
#include "SL_EmitterTestSupport.h"
#include "Particles/System/SL_PrototypeFile.h"
#include "Particles/System/SL_PrototypeLibrary.h"

namespace
{
// An effect of three emitters: a boxed sprite spray with every built module, a trail and an
// ellipsoid burst; moving, three more: sparks in a local cone with acceleration, jitter and
// gravity, a radial puff slowing over its age with a curved acceleration and damping, wrapped in
// a box, and debris drawn to a point and a wire and bouncing on a floor; and spinning, turning
// and swinging sprites that fade, and two texture sheets (5 x 3 cells: the kernel's rounded
// edges are the update's), tumbling models, and falling sparks whose normals follow their
// velocities.
std::unique_ptr<slEffectPrototype> slTest_RunEffect(bool moving = false)
{
    auto effect = std::make_unique<slEffectPrototype>(nullptr);
    effect->SetName("run");
    // Hands the emitter to the effect and schedules it from time 0 for `lifetime` seconds with no
    // flags. The raw pointer stays valid after the release because the effect holds the same
    // object, so the modules can still be set through it. Call order is component order, and the
    // finishing test relies on that by reading the spray as component 0.
    auto add = [&](std::unique_ptr<slParticleEmitterPrototype> emitter, float lifetime) {
        slParticleEmitterPrototype* raw = emitter.release();
        effect->AddComponent(raw);
        slEffectScheduleItem& item = effect->GetSchedule().AddItem();
        item = {raw, 0.0f, lifetime, 0};
        return raw;
    };
    // At 90 a second and lifetimes of at most 0.9 s, about 81 sprays can be alive at once (90 x
    // 0.9), so the capacity of 300 does not limit the count.
    slParticleEmitterPrototype* spray =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 300, {0, 1, 2, 3, 5, 6}, 90.0f, -1.0f), 1.5f);
    auto* location = slTest_Module<slParticleModuleLocation>(*spray);
    location->SetVolumeType(slParticleModuleLocation::Box);
    location->SetSize(maVector3D(4.0f, 2.0f, 1.0f));
    auto* lifetime = slTest_Module<slParticleModuleLifetime>(*spray);
    lifetime->SetLifetimeMin(0.2f);
    lifetime->SetLifetimeMax(0.9f);
    auto* size = slTest_Module<slParticleModuleSize>(*spray);
    size->SetSwizzle(slParticleSizeSwizzle_XYZ);
    size->SetSizeMin(maVector3D(0.5f, 1.0f, 1.5f));
    size->SetSizeMax(maVector3D(2.0f, 3.0f, 4.0f));
    slTest_Module<slParticleModuleSizeOverTime>(*spray)->SetSizeOverTimeMax(slEvaluator<maVector3D>::MakeDefaultColorCurve());
    slTest_Module<slParticleModuleColorOverTime>(*spray)->SetColorOverTimeMax(slEvaluator<maVector3D>::MakeDefaultSizeCurve());

    // For a trail the number after the module list is the distance between points, not a rate. Its
    // 2 s schedule is the longest in the still effect and so sets how long that effect lasts.
    slParticleEmitterPrototype* trail = add(slTest_MakeEmitter(slParticleDataType_Trail, 40, {0, 1}, 0.3f, -1.0f), 2.0f);
    slTest_Module<slParticleModuleLifetime>(*trail)->SetLifetimeMin(0.7f);

    // Without a rate the emitter is a burst: it fills its capacity, here 120, in one go and then
    // only ages.
    slParticleEmitterPrototype* burst = add(slTest_MakeEmitter(slParticleDataType_Sprite, 120, {0, 1, 5}), 1.0f);
    slTest_Module<slParticleModuleLocation>(*burst)->SetVolumeType(slParticleModuleLocation::Ellipsoid);
    slTest_Module<slParticleModuleLocation>(*burst)->SetSize(maVector3D(3.0f, 3.0f, 3.0f));
    // The still effect ends here with three components. The emitters below exist only in the
    // moving one, so the two variants give different state.
    if (!moving)
        return effect;

    slParticleEmitterPrototype* sparks =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 200, {0, 1, 7, 9, 11, 27}, 120.0f, -1.0f), 1.5f);
    slTest_Module<slParticleModuleLifetime>(*sparks)->SetLifetimeMin(0.3f);
    auto* cone = slTest_Module<slParticleModuleVelocity>(*sparks);
    cone->SetVelocityVolume(slParticleModuleVelocity::Cone);
    cone->SetVelocityMin(maVector3D(4.0f, 0.0f, 0.0f));
    cone->SetVelocityMax(maVector3D(9.0f, 0.0f, 0.0f));
    cone->SetVelocityDirection(maVector4D(1.0f, 1.0f, 0.0f, 40.0f));
    auto* thrust = slTest_Module<slParticleModuleAcceleration>(*sparks);
    thrust->SetCoordinateSpace(0);
    thrust->SetAcceleration(maVector3D(2.0f, 0.0f, 1.0f));
    slTest_Module<slParticleModuleDrift>(*sparks)->SetDriftRate(0.75f);

    slParticleEmitterPrototype* puff =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 150, {0, 1, 7, 8, 10, 11, 28}, 80.0f, -1.0f), 1.2f);
    slTest_Module<slParticleModuleLocation>(*puff)->SetVolumeType(slParticleModuleLocation::Ellipsoid);
    slTest_Module<slParticleModuleLocation>(*puff)->SetSize(maVector3D(2.0f, 2.0f, 2.0f));
    auto* radial = slTest_Module<slParticleModuleVelocity>(*puff);
    radial->SetVelocityVolume(slParticleModuleVelocity::Radial);
    radial->SetVelocityMin(maVector3D(1.0f, 0.0f, 0.0f));
    radial->SetVelocityMax(maVector3D(3.0f, 0.0f, 0.0f));
    // AddPoint takes the value first and the age second: the factor is 3 at birth and 0.5 at the
    // end of life. Swapping the arguments would still compile, as both are floats.
    slEvaluator<float> slowing = slEvaluator<float>::Unset();
    slowing.SetMethod(slEvaluatorMethod_Keys);
    slowing.AddPoint(3.0f, 0.0f);
    slowing.AddPoint(0.5f, 1.0f);
    slTest_Module<slParticleModuleVelocityOverTime>(*puff)->SetVelocityOverTimeMax(slowing);
    slTest_Module<slParticleModuleDrift>(*puff)->SetDriftRate(-1.5f);
    slTest_Module<slParticleModuleTileableVolume>(*puff)->SetVolumeDimensions(maVector3D(3.0f, 2.0f, 4.0f));

    slParticleEmitterPrototype* debris =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 120, {0, 1, 7, 18, 19, 20, 21, 27}, 60.0f, -1.0f), 1.4f);
    auto* above = slTest_Module<slParticleModuleLocation>(*debris);
    above->SetVolumeType(slParticleModuleLocation::Box);
    above->SetCenter(maVector3D(0.0f, 2.0f, 0.0f));
    above->SetSize(maVector3D(2.0f, 1.0f, 2.0f));
    slTest_Module<slParticleModuleVelocity>(*debris)->SetVelocityVolume(slParticleModuleVelocity::Sphere);
    slTest_Module<slParticleModulePointAttraction>(*debris)->SetPoint(maVector3D(1.0f, 1.0f, 0.0f));
    slTest_Module<slParticleModuleLineAttraction>(*debris)->SetStrength(3.0f);
    slTest_Module<slParticleModuleCollisionPlane>(*debris)->SetBounciness(0.6f);
    slParticleEmitterPrototype* spin =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 100, {0, 1, 12, 13, 23}, 50.0f, -1.0f), 1.3f);
    slTest_Module<slParticleModuleRotation>(*spin)->SetRotationMax(3.0f);
    slTest_Module<slParticleModuleRotationRate>(*spin)->SetRotationRateMin(-2.0f);
    slTest_Module<slParticleModuleRotationRate>(*spin)->SetRotationRateMax(5.0f);
    slTest_Module<slParticleModuleAlphaOverTime>(*spin)->SetAlphaOverTimeMax(slEvaluator<float>::Constant(0.8f));
    slParticleEmitterPrototype* turn =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 100, {0, 1, 12, 15}, 50.0f, -1.0f), 1.3f);
    // Value first, age second again: 0.5 at birth rising to 6 at the end. The same curve feeds two
    // modules, as a turning rate for `turn` and as the angle itself for `swing`.
    slEvaluator<float> faster = slEvaluator<float>::Unset();
    faster.SetMethod(slEvaluatorMethod_Keys);
    faster.AddPoint(0.5f, 0.0f);
    faster.AddPoint(6.0f, 1.0f);
    slTest_Module<slParticleModuleRotationRateOverTime>(*turn)->SetRotationRateOverTimeMax(faster);
    slParticleEmitterPrototype* swing =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 100, {0, 1, 14, 23}, 50.0f, -1.0f), 1.3f);
    slTest_Module<slParticleModuleRotationOverTime>(*swing)->SetRotationOverTimeMax(faster);
    slParticleEmitterPrototype* cards = add(slTest_MakeEmitter(slParticleDataType_Sprite, 60, {0, 1, 24}, 30.0f, -1.0f), 1.0f);
    // Five columns by three rows make 15 cells. Neither 1/5 nor 1/3 is exact in binary floating
    // point, so the cell edges are rounded values.
    slTest_Module<slParticleModuleTextureFrameRandom>(*cards)->SetTextureColumns(5);
    slTest_Module<slParticleModuleTextureFrameRandom>(*cards)->SetTextureRows(3);
    slParticleEmitterPrototype* sheet = add(slTest_MakeEmitter(slParticleDataType_Sprite, 60, {0, 1, 25}, 30.0f, -1.0f), 1.0f);
    slTest_Module<slParticleModuleTextureFrameOverTime>(*sheet)->SetTextureColumns(5);
    slTest_Module<slParticleModuleTextureFrameOverTime>(*sheet)->SetTextureRows(3);
    slParticleEmitterPrototype* tumble =
        add(slTest_MakeEmitter(slParticleDataType_Model, 60, {0, 1, 16, 17}, 30.0f, -1.0f), 1.0f);
    slTest_Module<slParticleModuleRotationRate3D>(*tumble)->SetRotationRate3DMin(maEulerAngles{-1.0f, -2.0f, -3.0f});
    slTest_Module<slParticleModuleRotationRate3D>(*tumble)->SetRotationRate3DMax(maEulerAngles{4.0f, 5.0f, 6.0f});
    slParticleEmitterPrototype* facing =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 60, {0, 1, 7, 22, 27}, 30.0f, -1.0f), 1.0f);
    slTest_Module<slParticleModuleVelocity>(*facing)->SetVelocityVolume(slParticleModuleVelocity::Sphere);
    slTest_Module<slParticleModuleNormalsGen>(*facing)->SetMethod(slParticleNormalsMethod_Velocity);
    slParticleEmitterPrototype* shells =
        add(slTest_MakeEmitter(slParticleDataType_Sprite, 6, {0, 1, 7, 27, 26}, 6.0f, -1.0f), 1.2f);
    // Shells live 0.4 to 0.7 s, so in a 40-frame run (1.33 s) the early ones die while later ones
    // are still flying, and the captured state includes sub-emitters at different stages.
    slTest_Module<slParticleModuleLifetime>(*shells)->SetLifetimeMin(0.4f);
    slTest_Module<slParticleModuleLifetime>(*shells)->SetLifetimeMax(0.7f);
    slTest_Module<slParticleModuleVelocity>(*shells)->SetVelocityVolume(slParticleModuleVelocity::Sphere);
    // The stars: no schedule item, only the shells' sub-emitters run them.
    slParticleEmitterPrototype* stars =
        slTest_MakeEmitter(slParticleDataType_Sprite, 24, {0, 1, 7, 11, 23}, 40.0f, -1.0f).release();
    // Stars live at most 0.35 s, less than the shortest shell life of 0.4 s, so a shell can see
    // several generations of its stars.
    slTest_Module<slParticleModuleLifetime>(*stars)->SetLifetimeMin(0.2f);
    slTest_Module<slParticleModuleLifetime>(*stars)->SetLifetimeMax(0.35f);
    slTest_Module<slParticleModuleVelocity>(*stars)->SetVelocityVolume(slParticleModuleVelocity::Sphere);
    slTest_Module<slParticleModuleDrift>(*stars)->SetDriftRate(0.5f);
    effect->AddComponent(stars);
    // The index is right only because the stars were the last component added: they are the
    // fifteenth, so it is 14. A component added between these two statements would make the shells
    // launch that one instead.
    slTest_Module<slParticleModuleSuperEmitter>(*shells)->SetEmitterIndex(effect->GetComponentCount() - 1);
    // Each number is the length of the id list given to that emitter above, and both must change
    // together. Without the check a refused module would go unnoticed, since every mode would
    // leave it out alike and the bytes would still match. ADD_FAILURE is used because a fatal
    // assertion cannot return from a function with a result.
    for (auto [emitter, modules] : {std::pair{shells, 5}, std::pair{stars, 5}, std::pair{sparks, 6}, std::pair{puff, 7}, std::pair{debris, 8}, std::pair{spin, 5},
                                    std::pair{turn, 4}, std::pair{swing, 4}, std::pair{cards, 3}, std::pair{sheet, 3},
                                    std::pair{tumble, 4}, std::pair{facing, 5}})
        if (emitter->GetModuleCount() != modules)
            ADD_FAILURE() << "an emitter refused a module";
    return effect;
}

// How the module jobs of a run are carried out. The byte comparison expects all four to agree,
// with MainThread as the reference. Only the two worker modes create a job manager, and only
// MainThread goes without the job controller.
enum class slTestRunMode
{
    MainThread,  // no job controller: every module runs in the post-update
    Inline,      // module jobs run on the main thread at the kick
    OneWorker,
    FourWorkers,
};

// The emitter's particles (the sub-emitter channel as whether each entry is set), its box, then
// the same of each sub-emitter in turn.
void slTest_AppendState(std::vector<uint8_t>& state, const slParticleEmitterInstance& emitter)
{
    const slParticleGroup& group = emitter.GetGroup();
    // Only the low byte of the count is kept, so 300 is stored as 44. A count that differs by 256
    // still shows, because the channel bytes that follow then have another length.
    state.push_back(uint8_t(group.GetCount()));
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        // A negative offset marks a channel this group was not created with, so it adds nothing to
        // the state.
        if (group.GetOffset(bit) < 0)
            continue;
        // Each channel is one contiguous array, so the address of element 0 and the live count
        // cover it. Elements past the count are left out, as they hold no live particle.
        const auto* bytes = static_cast<const uint8_t*>(group.GetElement(bit, 0));
        // Channel 13 holds pointers. Their addresses differ from run to run even when the
        // simulation is identical, so only set or null is recorded.
        if (bit == 13)
        {
            const auto* entries = reinterpret_cast<void* const*>(bytes);
            for (uint32_t i = 0; i < group.GetCount(); ++i)
                state.push_back(entries[i] != nullptr ? 1 : 0);
            continue;
        }
        state.insert(state.end(), bytes, bytes + group.GetCount() * slParticleChannel_ElementSize(bit));
    }
    // The box is six floats, the minimum corner first and then the maximum.
    const float* box = emitter.GetBoundingBox();
    state.insert(state.end(), reinterpret_cast<const uint8_t*>(box), reinterpret_cast<const uint8_t*>(box + 6));
    // The number of sub-emitters goes in before their contents, so a missing one shows up even if
    // it held no particles.
    state.push_back(uint8_t(emitter.GetSubEmitters().size()));
    for (const slEffectComponentInstance* sub : emitter.GetSubEmitters())
    {
        state.push_back(uint8_t(sub->GetState()));
        // The recursion goes as deep as the sub-emitters nest. The cast is unchecked and relies on
        // every sub-emitter being a particle emitter.
        slTest_AppendState(state, *static_cast<const slParticleEmitterInstance*>(sub));
    }
}

// Every live particle's bytes, emitter by emitter, after the frames.
std::vector<uint8_t> slTest_Run(slTestRunMode mode, int frames, bool moving = false, size_t* subEmitters = nullptr)
{
    // A scope guard for the job manager singleton: the deleter ignores its argument and destroys
    // the one instance. In the modes without workers the pointer stays null and unique_ptr does
    // not call the deleter. Declared first, it is destroyed last, after the factories and
    // everything that may still use jobs.
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    if (mode == slTestRunMode::OneWorker || mode == slTestRunMode::FourWorkers)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = mode == slTestRunMode::OneWorker ? 1 : 4;
        manager.reset(jobManager::CreateInstance(settings));
        manager->Start();
    }
    // The argument is the number of instances a pool can hold. The moving effect schedules 14
    // emitters, so twelve instances ask for 168 before the shells add their stars.
    slTestEmitterFactories factories(256);
    // The controller is started before any instance exists and shut down after the inner block has
    // destroyed the system, so no instance lives without it.
    if (mode != slTestRunMode::MainThread)
        slParticleModuleJobController::Startup(756, 756);
    std::vector<uint8_t> state;
    {
        // Declared before the system, so the prototypes are destroyed after it and outlive every
        // instance made from them.
        auto effect = slTest_RunEffect(moving);
        slEffectSystem system(slEffectSystemSettings{8u << 20, 15, 64, 64});
        std::vector<slEffectInstance*> instances;
        for (int i = 0; i < 12; ++i)
            instances.push_back(system.CreateInstance(effect.get(), nullptr));
        for (int frame = 0; frame < frames; ++frame)
        {
            for (size_t i = 0; i < instances.size(); ++i)
            {
                // The steps agree with the velocity below: 0.5 a frame at 30 frames a second is 15
                // units a second, and 0.25 is 7.5. Everything depends on the indices alone, so
                // each mode sees exactly the same motion. It is set before the frame so that the
                // frame already uses it.
                instances[i]->SetPosition(float(i) * 10.0f + float(frame) * 0.5f, float(frame) * 0.25f, 0.0f);
                instances[i]->SetVelocity(maVector3D(15.0f, 7.5f, 0.0f));
            }
            slTest_Frame(system, 1.0f / 30.0f);
        }
        // Instances and slots are visited in a fixed order, so equal simulations give equal
        // vectors. The dynamic_cast skips empty slots as well as components that are not particle
        // emitters.
        for (slEffectInstance* instance : instances)
            for (uint32_t s = 0; s < instance->GetSlotCount(); ++s)
                if (const auto* emitter = dynamic_cast<const slParticleEmitterInstance*>(instance->GetComponent(s)))
                {
                    slTest_AppendState(state, *emitter);
                    // Adds to the caller's value instead of setting it, so the caller must start
                    // from zero.
                    if (subEmitters != nullptr)
                        *subEmitters += emitter->GetSubEmitters().size();
                }
        // Released only after the state has been read, since the capture looks into the live
        // groups.
        for (slEffectInstance* instance : instances)
            system.ReleaseInstance(instance);
    }
    if (mode != slTestRunMode::MainThread)
        slParticleModuleJobController::Shutdown();
    return state;
}

// kernels_all.sla (one effect per kernel class) read through the real factories, one instance of
// each effect run for the frames through the particle system's job batch on that many workers
// (0: no job system, the batch runs at the kick): every emitter's bytes.
std::vector<uint8_t> slTest_RunKernelsAll(uint32_t workers, int frames, int32_t* effects = nullptr)
{
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    if (workers > 0)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        manager.reset(jobManager::CreateInstance(settings));
        manager->Start();
    }
    // Provides the effect file under the path the library is asked for below, so it has to be
    // written before the load.
    pmTestFiles files;
    files.Write("effects/kernels_all.sla", pmTestFiles::SourceData("wads/mdata/effects/kernels_all.sla"));
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    std::vector<uint8_t> state;
    {
        slPrototypeLibrary library;
        slPrototypeFile* file = library.LoadFile("effects\\kernels_all.sla", true);
        if (file == nullptr)
        {
            // This early return skips the shutdown at the end of the function, so it makes its
            // own. The caller gets an empty vector, which then fails its size check.
            ADD_FAILURE() << "kernels_all.sla did not load";
            slParticleRender::Shutdown();
            return state;
        }
        // The count comes from the file itself, which lets the test notice an effect that was
        // dropped while loading.
        if (effects != nullptr)
            *effects = file->GetEffectCount();
        slEffectSystem system(slEffectSystemSettings{64u << 20, 15, 64, 64});
        std::vector<slEffectInstance*> instances;
        // One instance for each effect, in file order, so an instance's place in the state is the
        // same in every run.
        for (int32_t e = 0; e < file->GetEffectCount(); ++e)
            instances.push_back(system.CreateInstance(file->GetEffect(e), nullptr));
        for (int frame = 0; frame < frames; ++frame)
        {
            for (size_t i = 0; i < instances.size(); ++i)
            {
                // Instances stand 20 units apart and drift slowly. As the position comes from the
                // indices and not from a running sum, no rounding error builds up between frames.
                instances[i]->SetPosition(float(i) * 20.0f + float(frame) * 0.1f, 1.0f, float(frame) * 0.05f);
                instances[i]->SetVelocity(maVector3D(3.0f, 1.5f, 0.0f));
            }
            slTest_Frame(system, 1.0f / 30.0f);
        }
        for (slEffectInstance* instance : instances)
            for (uint32_t s = 0; s < instance->GetSlotCount(); ++s)
                if (const auto* emitter = dynamic_cast<const slParticleEmitterInstance*>(instance->GetComponent(s)))
                    slTest_AppendState(state, *emitter);
        for (slEffectInstance* instance : instances)
            system.ReleaseInstance(instance);
    }
    // Comes after the block, when the system, the instances and the library are already gone.
    slParticleRender::Shutdown();
    return state;
}
}  // namespace

// Every kernel class, thousands of particles each, 200 frames: byte-equal channels and boxes
// on 1, 2, 4 and 8 workers and with the batch run at the kick.
TEST(SlParticleEffectRun, EveryKernelGivesTheSameBytesOnAnyWorkerCount)
{
    int32_t effects = 0;
    const std::vector<uint8_t> reference = slTest_RunKernelsAll(0, 200, &effects);
    EXPECT_EQ(effects, 22);
    // Guards the comparisons below: two runs that produced no particles would be equal too. Being
    // fatal, it also spares the four long runs when the reference is no good.
    ASSERT_GT(reference.size(), 200000u);
    for (uint32_t workers : {1u, 2u, 4u, 8u})
        EXPECT_TRUE(slTest_RunKernelsAll(workers, 200) == reference) << workers << " workers";
}

// The runs are compared with each other and not with stored values, so a change that alters all
// modes alike passes. Forty frames of 1/30 s are 1.33 s, past the burst's 1 s schedule but inside
// the spray's 1.5 s, so both ended and emitting components are captured.
TEST(SlParticleEffectRun, ParticleStateIsTheSameWithJobsOrWithoutAndForAnyWorkerCount)
{
    const std::vector<uint8_t> reference = slTest_Run(slTestRunMode::MainThread, 40);
    ASSERT_GT(reference.size(), 10000u);
    EXPECT_EQ(slTest_Run(slTestRunMode::Inline, 40), reference);
    EXPECT_EQ(slTest_Run(slTestRunMode::OneWorker, 40), reference);
    EXPECT_EQ(slTest_Run(slTestRunMode::FourWorkers, 40), reference);
}

// Repeats the comparison with the moving effect, whose modules read and write velocities and whose
// shells create sub-emitters during the run.
TEST(SlParticleEffectRun, MovingParticlesAreTheSameWithJobsOrWithoutAndForAnyWorkerCount)
{
    size_t subEmitters = 0;
    const std::vector<uint8_t> reference = slTest_Run(slTestRunMode::MainThread, 40, true, &subEmitters);
    ASSERT_GT(reference.size(), 20000u);
    // With twelve effect instances, more than 12 means that at least one of them has several
    // sub-emitters alive at the end.
    EXPECT_GT(subEmitters, 12u);
    // The same mode without the extra emitters must give other bytes, which shows that the flag
    // reaches the builder and the capture sees the added emitters.
    EXPECT_NE(reference, slTest_Run(slTestRunMode::MainThread, 40, false));
    EXPECT_EQ(slTest_Run(slTestRunMode::Inline, 40, true), reference);
    EXPECT_EQ(slTest_Run(slTestRunMode::OneWorker, 40, true), reference);
    EXPECT_EQ(slTest_Run(slTestRunMode::FourWorkers, 40, true), reference);
}

TEST(SlParticleEffectRun, EmittersSpawnAgeAndFinishInsideTheEffectSystem)
{
    slTestEmitterFactories factories;
    // No job manager is created here, so the module jobs run on this thread, as in the Inline
    // mode.
    slParticleModuleJobController::Startup(756, 756);
    {
        auto effect = slTest_RunEffect();
        slEffectSystem system(slEffectSystemSettings{6u << 20, 4, 8, 8});
        slTestHandler handler;
        slEffectInstance* instance = system.CreateInstance(effect.get(), &handler);
        int frames = 0;
        uint32_t most = 0;
        // The limit of 300 frames is 10 s, so an effect that never finishes fails the expectation
        // below instead of hanging the test.
        while (!instance->IsFinished() && frames < 300)
        {
            slTest_Frame(system, 1.0f / 30.0f);
            ++frames;
            // Component 0 is the spray because it was added first. The cast gives null if the slot
            // no longer holds a component, and the frame is then skipped.
            if (const auto* spray = dynamic_cast<const slParticleEmitterInstance*>(instance->GetComponent(0)))
            {
                most = std::max(most, spray->GetGroup().GetCount());
                // The box holds every particle with half a unit to spare.
                const float* box = spray->GetBoundingBox();
                // Only the lower x side is tested. A particle at x = 3 needs box[0] to be at most
                // 2.5001, the last digit being room for rounding.
                for (uint32_t i = 0; i < spray->GetGroup().GetCount(); ++i)
                    EXPECT_GE(slTest_Channel(spray, 0, i)[0], box[0] + 0.5f - 1e-4f);
            }
        }
        EXPECT_TRUE(instance->IsFinished());
        // The spray averages roughly 50 live particles if lifetimes are spread evenly (90 x 0.55
        // s), so a peak above 40 shows it really spawned and aged.
        EXPECT_GT(most, 40u);
        // The last particles die within the longest lifetime after the 2 s schedule.
        EXPECT_GE(frames, 60);
        // 95 frames are 3.17 s, which leaves a little over a second after the schedule for the
        // last particles to die.
        EXPECT_LE(frames, 95);
        // Exactly one event: the handler must not hear of the same end twice.
        EXPECT_EQ(handler.Count("finished"), 1);
        // Released, the instance gives every particle block back to the heap.
        system.ReleaseInstance(instance);
        // One more frame runs before the count, so blocks that are given back during a frame are
        // included.
        slTest_Frame(system, 1.0f / 30.0f);
        for (int32_t b = 0; b < slParticleHeap::kBucketCount; ++b)
            EXPECT_EQ(system.GetHeap().GetBucket(b).allocationCount, 0u) << b;
    }
    slParticleModuleJobController::Shutdown();
    // Checked after the system is destroyed, when every pool cell must be free again.
    EXPECT_EQ(factories.plain.GetPool().GetUsedCount(), 0);
}
