// The effect and particle type records. A record holds only its base's address, so a record may
// be built before its base.
#include "SL_EffectTypeRecords.h"

#include <cstring>

#include "Effects/Particles/Modules/SL_ModuleXMacro.h"

namespace
{
// Declared ahead so that an initialiser can take the address of a record defined further down. The
// extern is needed: without it each of these lines would be a definition.
extern const utlRTTI s_effectComponentInstance;
extern const utlRTTI s_effectComponentPrototype;
extern const utlRTTI s_effectComponentModule;
extern const utlRTTI s_effectSimplePhysicsTransformModule;
extern const utlRTTI s_particleBasePrototype;
extern const utlRTTI s_particleEmitterPrototype;
extern const utlRTTI s_particleBaseInstance;
extern const utlRTTI s_particleEmitterInstance;
extern const utlRTTI s_particleModule;

const utlRTTI s_particleBaseInstance("slParticleBaseInstance", &s_effectComponentInstance);
const utlRTTI s_particleEmitterInstance("slParticleEmitterInstance", &s_particleBaseInstance);
const utlRTTI s_particleEmitterPrototype("slParticleEmitterPrototype", &s_particleBasePrototype);
const utlRTTI s_particleBasePrototype("slParticleBasePrototype", &s_effectComponentPrototype);
const utlRTTI s_particleEmitterLitInstance("slParticleEmitterLitInstance", &s_particleEmitterInstance);
// A record built without a base address is the root of its chain.
const utlRTTI s_effectComponentInstance("slEffectComponentInstance");
const utlRTTI s_effectComponentPrototype("slEffectComponentPrototype");
// An entry named X yields the record s_particleModuleX, called "slParticleModuleX", with
// slParticleModule as its base; the id and the remaining arguments are not used.
#define SL_EFFECT_MODULE_RECORD(id, name, ...) \
    const utlRTTI s_particleModule##name("slParticleModule" #name, &s_particleModule);
SL_PARTICLE_MODULE_LIST(SL_EFFECT_MODULE_RECORD)
#undef SL_EFFECT_MODULE_RECORD
const utlRTTI s_effectSimplePhysicsTransformModule("slEffectComponentSimplePhysicsTransformModule",
                                                   &s_effectComponentModule);
const utlRTTI s_particleModule("slParticleModule", &s_effectComponentModule);
const utlRTTI s_effectTransformModule("slEffectComponentTransformModule", &s_effectSimplePhysicsTransformModule);
const utlRTTI s_effectComponentModule("slEffectComponentModule");
// The chain from here runs through slParticleEmitterPrototype and slParticleBasePrototype to
// slEffectComponentPrototype.
const utlRTTI s_particleEmitterLitPrototype("slParticleEmitterLitPrototype", &s_particleEmitterPrototype);
const utlRTTI s_particleEmitterLitRefPrototype("slParticleEmitterLitRefPrototype", &s_effectComponentPrototype);
const utlRTTI s_particleEmitterLitRefInstance("slParticleEmitterLitRefInstance", &s_effectComponentInstance);

// Filled in list order and indexed directly by class id, so an entry's place in the list has to
// equal its id. Inserting one in the middle would shift the records of all later ids.
const utlRTTI* const s_particleModuleRecords[] = {
#define SL_EFFECT_MODULE_ENTRY(id, name, ...) &s_particleModule##name,
    SL_PARTICLE_MODULE_LIST(SL_EFFECT_MODULE_ENTRY)
#undef SL_EFFECT_MODULE_ENTRY
};

// The records written out by hand. A new one must be added here as well, or
// slEffectTypeRecord_Find will not know its name; the order matters only to the search.
const utlRTTI* const s_effectRecords[] = {
    &s_particleBaseInstance,       &s_particleEmitterInstance,       &s_particleEmitterPrototype,
    &s_particleBasePrototype,      &s_particleEmitterLitInstance,    &s_effectComponentInstance,
    &s_effectComponentPrototype,   &s_effectSimplePhysicsTransformModule, &s_particleModule,
    &s_effectTransformModule,      &s_effectComponentModule,         &s_particleEmitterLitPrototype,
    &s_particleEmitterLitRefPrototype, &s_particleEmitterLitRefInstance,
};
}  // namespace

const utlRTTI* slEffectTypeRecord_Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The comparison is case-sensitive and covers the whole name, unlike the lookup in the
    // component registry.
    for (const utlRTTI* record : s_effectRecords)
        if (std::strcmp(record->GetName(), name) == 0)
            return record;
    // Module names carry the full prefix, so a bare list name such as X finds nothing, while
    // "slParticleModuleX" does.
    for (const utlRTTI* record : s_particleModuleRecords)
        if (std::strcmp(record->GetName(), name) == 0)
            return record;
    return nullptr;
}

const utlRTTI* slParticleModule_GetTypeRecord(int32_t classId)
{
    // The limit follows the list. With 29 entries, id 28 gives the last record, while 29 and -1
    // give null.
    constexpr int32_t count = int32_t(sizeof(s_particleModuleRecords) / sizeof(s_particleModuleRecords[0]));
    return classId >= 0 && classId < count ? s_particleModuleRecords[classId] : nullptr;
}
