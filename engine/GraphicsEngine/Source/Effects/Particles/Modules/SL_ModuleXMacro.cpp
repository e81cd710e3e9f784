/*
 * Answers questions about particle module classes by class id from two kinds of table: constant
 * ones expanded from the list macro, and a runtime one of factories and routines that
 * slParticleModuleRegistry_SetClass fills. Creation and the spawn and kill dispatch need the
 * runtime table, so a class must be registered before its modules can be made or dispatched here.
 * The emitter checks combine the constant rows with what the emitter reports about the modules it
 * holds. The text functions walk the same rules but name the classes involved instead of stopping
 * at the first one.
 */
#include "Particles/Modules/SL_ModuleXMacro.h"

#include <cstring>

#include "Particles/Modules/SL_ModuleDefinition.h"
#include "Particles/Modules/SL_ParticleModule.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "System/SL_EffectComponentRegistry.h"
#include "Tracing/CR_Log.h"

// Sets the location for the log call that follows it, so the two belong together. As a macro it
// takes __LINE__ from the place of use, not from one shared helper.
#define SL_MODULE_REGISTRY_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/Modules/SL_ModuleXMacro", __LINE__, false)

namespace
{
struct slModuleRegistry_Class
{
    slParticleModuleTypeFactory* factory;
    slParticleModuleSpawnRoutine spawn;
    slParticleModuleKillRoutine kill;
};

// Zero-initialised before any constructor runs, so a class may register from a static initialiser
// elsewhere. An id that was never registered has null in all three members.
slModuleRegistry_Class s_slModuleRegistry_Classes[slParticleModule_ClassCount];

// The list's columns are reordered here to fit slParticleModuleUsageBits: Velocity (id 7) becomes
// {0x3, 0x2, 1, 5}. The id itself is not used, only the position, so the list must stay in id
// order without gaps.
const slParticleModuleUsageBits s_slModuleRegistry_Usage[slParticleModule_ClassCount] = {
#define SL_PARTICLE_MODULE_USAGE(id, name, mask, spawn, update, kill, job, used, changed, excludes, first, second, flag) \
    {used, changed, update, job},
    SL_PARTICLE_MODULE_LIST(SL_PARTICLE_MODULE_USAGE)
#undef SL_PARTICLE_MODULE_USAGE
};

// Built before the program entry, kept to the end.
const crString s_slModuleRegistry_Names[slParticleModule_ClassCount] = {
#define SL_PARTICLE_MODULE_NAME(id, name, ...) crString("slParticleModule" #name),
    SL_PARTICLE_MODULE_LIST(SL_PARTICLE_MODULE_NAME)
#undef SL_PARTICLE_MODULE_NAME
};

// slParticleModuleNameByClassID returns a reference, so its answer for a bad id needs an object
// that outlives the call.
const crString s_slModuleRegistry_Empty;

bool slModuleRegistry_ValidId(int32_t classId)
{
    return classId >= 0 && classId < slParticleModule_ClassCount;
}

// Appends a name to a list text, the label first.
void slModuleRegistry_List(crString& text, bool& listed, const char* label, const char* name)
{
    // The first name replaces whatever the text held with the label; later names only add a comma.
    // The caller's flag therefore also tells whether anything was listed.
    if (!listed)
        text = crString(label);
    else
        text.AppendText(", ");
    text.AppendText(name);
    listed = true;
}
}  // namespace

void slParticleModuleRegistry_SetClass(int32_t classId, slParticleModuleTypeFactory* factory,
                                       slParticleModuleSpawnRoutine spawn, slParticleModuleKillRoutine kill)
{
    // An id out of range is ignored without a message. Registering the same id again replaces all
    // three entries.
    if (!slModuleRegistry_ValidId(classId))
        return;
    s_slModuleRegistry_Classes[classId] = {factory, spawn, kill};
}

slParticleModuleTypeFactory* slParticleModuleRegistry_GetFactory(uint32_t classId)
{
    // The id is unsigned, so a negative id converted by a caller becomes a huge value and fails
    // this single comparison.
    return classId < uint32_t(slParticleModule_ClassCount) ? s_slModuleRegistry_Classes[classId].factory : nullptr;
}

slEffectComponentModule* slCreateParticleModuleByClassID(slEffectComponentPrototype* component, uint32_t classId)
{
    if (classId >= uint32_t(slParticleModule_ClassCount))
    {
        SL_MODULE_REGISTRY_HERE();
        crLog_Error("slCreateParticleModuleByClassID() was given an invalid id (%i)", int32_t(classId));
        return nullptr;
    }
    slParticleModuleTypeFactory* factory = s_slModuleRegistry_Classes[classId].factory;
    // Null has two causes: an invalid id, which is logged above, and a valid class without a
    // factory, which stays silent.
    return factory != nullptr ? factory->Create(component) : nullptr;
}

const slParticleModuleUsageBits* slParticleModuleUsageBitsByClassID(uint32_t classId)
{
    if (classId >= uint32_t(slParticleModule_ClassCount))
    {
        SL_MODULE_REGISTRY_HERE();
        crLog_Error("slParticleModuleUsageBitsByClassID() was given an invalid id (%i)", int32_t(classId));
        return nullptr;
    }
    return &s_slModuleRegistry_Usage[classId];
}

int32_t slParticleModuleClassIDByName(const crString& name)
{
    // Compares the full class name, case included: "slParticleModuleVelocity" gives 7, while
    // "Velocity" gives -1.
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
        if (std::strcmp(s_slModuleRegistry_Names[id].c_str(), name.c_str()) == 0)
            return id;
    return -1;
}

const crString& slParticleModuleNameByClassID(uint32_t classId)
{
    return classId < uint32_t(slParticleModule_ClassCount) ? s_slModuleRegistry_Names[classId] : s_slModuleRegistry_Empty;
}

void slParticleModuleSpawnByClassID(slParticleModule* module, slParticleEmitterInstance* instance,
                                    slParticleGroup* group, float dt, uint32_t first, uint32_t count,
                                    const maMatrix4x4& world, const float* velocity)
{
    const int32_t id = module->GetClassID();
    // Both the list's spawn flag and a registered routine are needed. Gravity has flag 0, so
    // calling this for it ends in the fatal log even if a routine was registered; callers must
    // filter by the flag first.
    if (slModuleRegistry_ValidId(id) && slParticleModuleRows[id].spawn != 0 && s_slModuleRegistry_Classes[id].spawn)
    {
        s_slModuleRegistry_Classes[id].spawn(module, instance, group, dt, first, count, world, velocity);
        return;
    }
    SL_MODULE_REGISTRY_HERE();
    crLog_Fatal("Unrecognised particle module (ID=%d)", id);
}

void slParticleModuleKillByClassID(slParticleModule* module, void* passThrough, slParticleGroup* group, uint32_t first,
                                   uint32_t count)
{
    const int32_t id = module->GetClassID();
    // Same double condition as for spawning. SuperEmitter (id 26) is the only class in the list
    // with the kill flag set.
    if (slModuleRegistry_ValidId(id) && slParticleModuleRows[id].kill != 0 && s_slModuleRegistry_Classes[id].kill)
    {
        s_slModuleRegistry_Classes[id].kill(module, passThrough, group, first, count);
        return;
    }
    SL_MODULE_REGISTRY_HERE();
    crLog_Fatal("Unrecognised particle module (ID=%d)", id);
}

bool slParticleModuleEmitterHoldsClass(const slParticleBasePrototype* emitter, int32_t classId)
{
    if (emitter == nullptr || !slModuleRegistry_ValidId(classId))
        return false;
    // The factory comes from the effect component registry by class name, not from the runtime
    // table here, so className must match the name the factory is registered under.
    const slEffectComponentModuleTypeFactory* factory =
        slEffectComponentRegistry::FindModuleFactory(slParticleModuleRows[classId].className);
    return emitter->CountModulesOfType(factory) > 0;
}

bool slParticleModuleExcludes(int32_t holderClass, int32_t classId, const slParticleBasePrototype* emitter)
{
    if (!slModuleRegistry_ValidId(holderClass) || !slModuleRegistry_ValidId(classId))
        return false;
    // The rule has a direction: the holder's set is tested for the newcomer's bit. Drift (11)
    // lists VelocityOverTime (8), but VelocityOverTime does not list Drift, so only the first
    // keeps the other off. Ids stop at 28, so the shift fits in 32 bits.
    if ((slParticleModuleRows[holderClass].excludes & (1u << classId)) == 0)
        return false;
    return emitter == nullptr || slParticleModuleEmitterHoldsClass(emitter, holderClass);
}

bool slParticleModuleRequires(int32_t classId, int32_t requiredClass)
{
    // A negative requiredClass must be refused here, or -1 would match the empty requirement slots
    // of the row.
    if (!slModuleRegistry_ValidId(classId) || requiredClass < 0)
        return false;
    const slParticleModuleRow& row = slParticleModuleRows[classId];
    return row.required[0] == requiredClass || row.required[1] == requiredClass;
}

bool slParticleModuleRequirementsMet(int32_t classId, const slParticleBasePrototype* emitter)
{
    if (!slModuleRegistry_ValidId(classId))
        return true;
    // In list order: a missing first requirement answers without looking for the second.
    for (int32_t required : slParticleModuleRows[classId].required)
        if (required >= 0 && !slParticleModuleEmitterHoldsClass(emitter, required))
            return false;
    return true;
}

uint32_t slParticleModuleEmitterFlags(int32_t classId)
{
    return slModuleRegistry_ValidId(classId) ? slParticleModuleRows[classId].emitterFlag : 0;
}

bool slParticleModuleEmitterSupportsClass(const slParticleBasePrototype* emitter, uint32_t classId)
{
    if (classId >= uint32_t(slParticleModule_ClassCount))
        return true;
    // One shared bit is enough. Rotation3D and RotationRate3D carry flag 4 and all other classes
    // flag 1, so an emitter has to offer bit 4 to take those two.
    return emitter != nullptr && (emitter->GetModuleSupportFlags() & slParticleModuleRows[classId].emitterFlag) != 0;
}

bool slParticleModuleClassExcludes(uint32_t a, uint32_t b)
{
    // The limit on b only keeps the shift defined; ids 29 to 31 pass it and find no bit set. No
    // emitter is consulted.
    if (a >= uint32_t(slParticleModule_ClassCount) || b >= 32)
        return false;
    return (slParticleModuleRows[a].excludes & (1u << b)) != 0;
}

bool slParticleModuleCanAddToEmitter(const slParticleBasePrototype* emitter, uint32_t classId)
{
    // This goes first because it also turns away a null emitter for every valid class. Past it,
    // slParticleModuleExcludes would take null as a question about the rule alone.
    if (!slParticleModuleEmitterSupportsClass(emitter, classId))
        return false;
    if (classId >= uint32_t(slParticleModule_ClassCount))
        return true;
    // The loop includes classId itself, which is how a second copy is refused for classes that
    // list their own id.
    for (int32_t holder = 0; holder < slParticleModule_ClassCount; ++holder)
        if (slParticleModuleExcludes(holder, int32_t(classId), emitter))
            return false;
    return slParticleModuleRequirementsMet(int32_t(classId), emitter);
}

bool slParticleModuleCheckEmitterCompatibility(crString& text, const slParticleBasePrototype* emitter, uint32_t classId)
{
    text = crString();
    if (!slParticleModuleEmitterSupportsClass(emitter, classId))
    {
        text = crString("This module is not compatible with this type of particle emitter");
        return false;
    }
    if (classId >= uint32_t(slParticleModule_ClassCount))
        return true;
    // Two separate strings are needed because each text function empties the one it is given. Both
    // run even after a refusal, so the user sees all reasons at once.
    crString incompatible;
    crString missing;
    const bool noneExcluded = slParticleModuleIncompatibleText(incompatible, emitter, int32_t(classId));
    const bool noneMissing = slParticleModuleRequiresText(missing, emitter, int32_t(classId));
    text.Append(incompatible);
    if (!noneMissing)
    {
        // The line break appears only between two lists. Adding VelocityOverTime to an emitter
        // that holds just Gravity gives "Incompatible: ParticleModuleGravity", then on the next
        // line "Requires: ParticleModuleLifetime, ParticleModuleVelocity".
        if (!noneExcluded)
            text.AppendChar('\n');
        text.Append(missing);
    }
    return noneExcluded && noneMissing;
}

bool slParticleModuleIncompatibleText(crString& text, const slParticleBasePrototype* emitter, int32_t classId)
{
    text = crString();
    bool listed = false;
    // With a null emitter this lists every class whose rule bars classId, held or not. An invalid
    // classId matches no holder and leaves the text empty.
    for (int32_t holder = 0; holder < slParticleModule_ClassCount; ++holder)
        if (slParticleModuleExcludes(holder, classId, emitter))
            slModuleRegistry_List(text, listed, "Incompatible: ", slParticleModuleRows[holder].displayName);
    return !listed;
}

bool slParticleModuleRequiresText(crString& text, const slParticleBasePrototype* emitter, int32_t classId)
{
    text = crString();
    if (!slModuleRegistry_ValidId(classId))
        return true;
    bool listed = false;
    // Unlike slParticleModuleRequirementsMet, this goes on after the first missing class so that
    // both can be named.
    for (int32_t required : slParticleModuleRows[classId].required)
        if (required >= 0 && !slParticleModuleEmitterHoldsClass(emitter, required))
            slModuleRegistry_List(text, listed, "Requires: ", slParticleModuleRows[required].displayName);
    return !listed;
}

bool slParticleModuleRequiredByText(crString& text, const slParticleBasePrototype* emitter, int32_t classId)
{
    text = crString();
    if (emitter == nullptr)
        return true;
    bool listed = false;
    for (int32_t i = 0; i < emitter->GetModuleCount(); ++i)
    {
        // Modules that are not particle modules have no class id to check, so the cast filters
        // them out.
        const auto* module = dynamic_cast<const slParticleModule*>(emitter->GetModule(i));
        if (module == nullptr || !slParticleModuleRequires(module->GetClassID(), classId))
            continue;
        const slEffectComponentModuleTypeFactory* factory = module->GetTypeFactory();
        // Names are added per module, so two modules of one class appear twice. Indexing the rows
        // is in range because slParticleModuleRequires has already answered false for invalid ids.
        slModuleRegistry_List(text, listed, "Is Required By: ",
                              factory != nullptr ? factory->GetName() : slParticleModuleRows[module->GetClassID()].className);
    }
    return !listed;
}
