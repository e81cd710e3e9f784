#pragma once
// The particle module registry: the one list of the 29 module classes in class-id order, and
// everything generated from it: the class names, the usage records, creation by class id, the
// spawn and kill dispatch, the emitter checks and the texts that explain them.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"

class slEffectComponentModule;
class slEffectComponentPrototype;
class slParticleBasePrototype;
class slParticleEmitterInstance;
class slParticleGroup;
class slParticleModule;
class slParticleModuleTypeFactory;

constexpr uint32_t slModuleBits()
{
    return 0;
}
template <class... Ids>
constexpr uint32_t slModuleBits(int first, Ids... rest)
{
    return (1u << first) | slModuleBits(rest...);
}

// X(id, name, constructor mask, spawn, update, kill, update job, used channels, changed channels,
//   exclusion set, first requirement, second requirement, emitter flag)
#define SL_PARTICLE_MODULE_LIST(X)                                                                                        \
    X(0, Location, 0x1, 1, 0, 0, -1, 0x1, 0x0, slModuleBits(0), -1, -1, 1)                                              \
    X(1, Lifetime, 0x1C0, 1, 1, 0, 4, 0xC0, 0x40, slModuleBits(1), -1, -1, 1)                                           \
    X(2, Size, 0x8, 1, 0, 0, -1, 0x8, 0x0, slModuleBits(2), -1, -1, 1)                                                  \
    X(3, SizeOverTime, 0x148, 0, 1, 0, 13, 0x148, 0x8, slModuleBits(3, 4), -1, -1, 1)                                   \
    X(4, SizeOverVelocity, 0xA, 0, 1, 0, 14, 0xA, 0x8, slModuleBits(3, 4), 7, -1, 1)                                    \
    X(5, Color, 0x4, 1, 0, 0, -1, 0x4, 0x0, slModuleBits(5), -1, -1, 1)                                                 \
    X(6, ColorOverTime, 0x144, 0, 1, 0, 19, 0x144, 0x4, slModuleBits(6), -1, -1, 1)                                     \
    X(7, Velocity, 0x3, 1, 1, 0, 5, 0x3, 0x2, slModuleBits(7), -1, -1, 1)                                               \
    X(8, VelocityOverTime, 0x143, 0, 1, 0, 6, 0x142, 0x2, slModuleBits(8, 27), 1, 7, 1)                                 \
    X(9, Acceleration, 0x2, 0, 1, 0, 7, 0x2, 0x2, slModuleBits(8, 10), 7, -1, 1)                                        \
    X(10, AccelerationOverTime, 0x42, 0, 1, 0, 8, 0x42, 0x2, slModuleBits(8), 7, -1, 1)                                 \
    X(11, Drift, 0x2, 0, 1, 0, 21, 0x2, 0x2, slModuleBits(8, 11), 7, -1, 1)                                             \
    X(12, Rotation, 0x10, 1, 0, 0, -1, 0x10, 0x0, slModuleBits(12, 14, 16, 17), -1, -1, 1)                              \
    X(13, RotationRate, 0x30, 1, 1, 0, 10, 0x30, 0x10, slModuleBits(13, 14, 15, 16, 17), -1, -1, 1)                     \
    X(14, RotationOverTime, 0x150, 0, 1, 0, 9, 0x150, 0x10, slModuleBits(12, 13, 14, 15, 16, 17), -1, -1, 1)            \
    X(15, RotationRateOverTime, 0x170, 0, 1, 0, 12, 0x170, 0x30, slModuleBits(13, 14, 15, 16, 17), -1, -1, 1)           \
    X(16, Rotation3D, 0x200, 1, 0, 0, -1, 0x200, 0x0, slModuleBits(12, 13, 16), -1, -1, 4)                              \
    X(17, RotationRate3D, 0x600, 1, 1, 0, 11, 0x600, 0x200, slModuleBits(12, 13, 14, 15, 17), -1, -1, 4)                \
    X(18, PointAttraction, 0x3, 0, 1, 0, 15, 0x3, 0x2, slModuleBits(8), 7, -1, 1)                                       \
    X(19, PointAttractionOverTime, 0x43, 0, 1, 0, 16, 0x43, 0x2, slModuleBits(8), 7, -1, 1)                             \
    X(20, LineAttraction, 0x3, 0, 1, 0, 17, 0x3, 0x2, slModuleBits(8), 7, -1, 1)                                        \
    X(21, CollisionPlane, 0x3, 0, 1, 0, 22, 0x3, 0x3, slModuleBits(8), 7, -1, 1)                                        \
    X(22, NormalsGen, 0x801, 1, 1, 0, 25, 0x801, 0x800, slModuleBits(22), -1, -1, 1)                                    \
    X(23, AlphaOverTime, 0x144, 0, 1, 0, 18, 0x144, 0x4, slModuleBits(23), -1, -1, 1)                                   \
    X(24, TextureFrameRandom, 0x1000, 1, 0, 0, -1, 0x1000, 0x0, slModuleBits(24, 25), -1, -1, 1)                        \
    X(25, TextureFrameOverTime, 0x1040, 1, 1, 0, 23, 0x1040, 0x1000, slModuleBits(24, 25), -1, -1, 1)                   \
    X(26, SuperEmitter, 0x2041, 1, 1, 1, -1, 0x2041, 0x0, slModuleBits(26), -1, -1, 1)                                  \
    X(27, Gravity, 0x2, 0, 1, 0, 20, 0x2, 0x2, slModuleBits(8, 27), 7, -1, 1)                                           \
    X(28, TileableVolume, 0x1, 0, 1, 0, 24, 0x1, 0x1, slModuleBits(28), -1, -1, 1)

constexpr int32_t slParticleModule_ClassCount = 29;

// One row of the list.
struct slParticleModuleRow
{
    const char* className;    // "slParticleModuleVelocity": also its type factory's name
    const char* displayName;  // "ParticleModuleVelocity": what the compatibility texts print
    uint32_t channelMask;
    uint8_t spawn, update, kill;
    int32_t updateJob;
    uint32_t usedChannels;
    uint32_t changedChannels;
    uint32_t excludes;  // the class ids a module of this class keeps off its emitter
    int32_t required[2];  // -1: none
    uint32_t emitterFlag;
};

inline constexpr slParticleModuleRow slParticleModuleRows[slParticleModule_ClassCount] = {
#define SL_PARTICLE_MODULE_ROW(id, name, mask, spawn, update, kill, job, used, changed, excludes, first, second, flag) \
    {"slParticleModule" #name, "ParticleModule" #name, mask, spawn, update, kill, job, used, changed, excludes,       \
     {first, second}, flag},
    SL_PARTICLE_MODULE_LIST(SL_PARTICLE_MODULE_ROW)
#undef SL_PARTICLE_MODULE_ROW
};

struct slParticleModuleUsageBits
{
    uint32_t UsedChannels;
    uint32_t ChangedChannels;
    uint8_t HasUpdate;
    int32_t JobTypeIndex;
};

typedef void (*slParticleModuleSpawnRoutine)(slParticleModule* module, slParticleEmitterInstance* instance,
                                             slParticleGroup* group, float dt, uint32_t first, uint32_t count,
                                             const maMatrix4x4& world, const float* velocity);
typedef void (*slParticleModuleKillRoutine)(slParticleModule* module, void* passThrough, slParticleGroup* group,
                                            uint32_t first, uint32_t count);

// What a landed class brings: its factory and its own routines. A class without an entry has no
// factory: creation by its id gives null and no emitter ever holds it.
void slParticleModuleRegistry_SetClass(int32_t classId, slParticleModuleTypeFactory* factory,
                                       slParticleModuleSpawnRoutine spawn, slParticleModuleKillRoutine kill);
slParticleModuleTypeFactory* slParticleModuleRegistry_GetFactory(uint32_t classId);

slEffectComponentModule* slCreateParticleModuleByClassID(slEffectComponentPrototype* component, uint32_t classId);
const slParticleModuleUsageBits* slParticleModuleUsageBitsByClassID(uint32_t classId);
int32_t slParticleModuleClassIDByName(const crString& name);
const crString& slParticleModuleNameByClassID(uint32_t classId);
void slParticleModuleSpawnByClassID(slParticleModule* module, slParticleEmitterInstance* instance,
                                    slParticleGroup* group, float dt, uint32_t first, uint32_t count,
                                    const maMatrix4x4& world, const float* velocity);
void slParticleModuleKillByClassID(slParticleModule* module, void* passThrough, slParticleGroup* group, uint32_t first,
                                   uint32_t count);

// The checks, by class id. The emitter is needed by all but Excludes, which without one asks the
// rule alone.
bool slParticleModuleExcludes(int32_t holderClass, int32_t classId, const slParticleBasePrototype* emitter);
bool slParticleModuleRequires(int32_t classId, int32_t requiredClass);
bool slParticleModuleRequirementsMet(int32_t classId, const slParticleBasePrototype* emitter);
uint32_t slParticleModuleEmitterFlags(int32_t classId);
bool slParticleModuleEmitterHoldsClass(const slParticleBasePrototype* emitter, int32_t classId);
bool slParticleModuleEmitterSupportsClass(const slParticleBasePrototype* emitter, uint32_t classId);
bool slParticleModuleClassExcludes(uint32_t a, uint32_t b);
bool slParticleModuleCanAddToEmitter(const slParticleBasePrototype* emitter, uint32_t classId);
// Empty text and true when the module may join; otherwise the reason.
bool slParticleModuleCheckEmitterCompatibility(crString& text, const slParticleBasePrototype* emitter, uint32_t classId);

// Each empties the text, lists, and answers true when it listed nothing.
bool slParticleModuleIncompatibleText(crString& text, const slParticleBasePrototype* emitter, int32_t classId);
bool slParticleModuleRequiresText(crString& text, const slParticleBasePrototype* emitter, int32_t classId);
bool slParticleModuleRequiredByText(crString& text, const slParticleBasePrototype* emitter, int32_t classId);
