/*
 * Registers the crew definition types with the object database, resolves a definition's model,
 * alpha flag and animations, and gives byte indices to crew type names. The three resolving
 * getters share Inherit, which tries the definition itself and then follows BaseDefinition through
 * FindDefinition until one has a value. The crew type names are a separate table in two file-wide
 * containers that grow and empty together; an index holds only until ClearCrewTypeNames.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"

#include <map>

using gfxSwarmActorCrew::CrewDefinition_Prototype;
using gfxSwarmActorCrew::CrewDefinition_PrototypeTextureReplacement;

DB_REGISTER_ENUM(CrewDefinition_Prototype_UseAlphaState, "undefined", "false", "true")

DB_REGISTRATION_BODY(CrewDefinition_PrototypeTextureReplacement, "CrewDefinition_PrototypeTextureReplacement",
                     dbCreateOf<CrewDefinition_PrototypeTextureReplacement>(),
                     &dbClass_Destroy<CrewDefinition_PrototypeTextureReplacement>, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(OriginalTexture);
    DB_ATTRIBUTE(ReplacementTexture);
}

DB_REGISTRATION_BODY(CrewDefinition_Prototype, "CrewDefinition_Prototype", dbCreateOf<CrewDefinition_Prototype>(),
                     &dbClass_Destroy<CrewDefinition_Prototype>, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(BaseDefinition);
    DB_ATTRIBUTE(NormalModel);
    DB_ATTRIBUTE(NormalUseAlphaModel);
    DB_ATTRIBUTE(Animation_Idle);
    DB_ATTRIBUTE(Animation_IdleInCombat);
    DB_ATTRIBUTE(Animation_Dying);
    DB_ATTRIBUTE(Animation_Dead);
    DB_ATTRIBUTE(Animation_Panic);
    DB_ATTRIBUTE(Animation_LookBehindLeftPre);
    DB_ATTRIBUTE(Animation_LookBehindLeft);
    DB_ATTRIBUTE(Animation_LookBehindLeftPost);
    DB_ATTRIBUTE(Animation_LookBehindRightPre);
    DB_ATTRIBUTE(Animation_LookBehindRight);
    DB_ATTRIBUTE(Animation_LookBehindRightPost);
    DB_ATTRIBUTE(Animation_CodeDriven_LeftRight);
    DB_ATTRIBUTE(Animation_CodeDriven_DownUp);
    DB_ATTRIBUTE(TextureReplacements);
    DB_ATTRIBUTE(HiddenNodes);
}

namespace gfxSwarmActorCrew
{
namespace
{
// Longer chains than this come back to a definition: the names are unique in the folder.
size_t ChainLimit()
{
    dbFolder* folder = GetDefinitionFolder();
    return folder != nullptr ? folder->GetObjectCount() : 0;
}

// Walks the chain from the definition until have() holds; the fallback at its end.
template <class Have, class Take, class Result>
Result Inherit(const CrewDefinition_Prototype* definition, Have have, Take take, Result fallback)
{
    // The count is the most definitions a chain without a loop can visit. With two definitions
    // naming each other and no value set, steps 0 to 2 pass and step 3 reports the loop.
    const size_t limit = ChainLimit();
    const CrewDefinition_Prototype* first = definition;
    for (size_t steps = 0; definition != nullptr; ++steps)
    {
        if (have(*definition))
            return take(*definition);
        if (steps > limit)
        {
            crDebug_FatalError("Crew definition '%s' inherits from itself through its base definitions",
                               first->GetName());
            return fallback;
        }
        const CrewDefinition_Prototype* base = nullptr;
        if (!definition->BaseDefinition.empty())
        {
            base = FindDefinition(definition->BaseDefinition.c_str());
            if (base == nullptr)
            {
                crDebug_FatalError("Could not find base crew definition '%s' for crew definition '%s'",
                                   definition->BaseDefinition.c_str(), definition->GetName());
                return fallback;
            }
        }
        definition = base;
    }
    return fallback;
}
}  // namespace

dbFolder* GetDefinitionFolder()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->FindObject("global/crewdefinitions") : nullptr;
}

const CrewDefinition_Prototype* FindDefinition(const char* name)
{
    dbFolder* folder = GetDefinitionFolder();
    dbNamedObject* object = folder != nullptr && name != nullptr ? folder->FindObject(name) : nullptr;
    // The type is tested before the cast, since the folder's lookup returns a plain dbNamedObject
    // that may be of another class; such an object counts as missing.
    return object != nullptr && object->GetObjectType() != nullptr &&
                   object->GetObjectType()->IsA(CrewDefinition_Prototype::GetStaticObjectType())
               ? static_cast<const CrewDefinition_Prototype*>(object)
               : nullptr;
}

dbObjectType* CrewDefinition_PrototypeTextureReplacement::GetStaticObjectType()
{
    return dbClassTypeCache<CrewDefinition_PrototypeTextureReplacement>::Get();
}

dbObjectType* CrewDefinition_Prototype::GetStaticObjectType()
{
    return dbClassTypeCache<CrewDefinition_Prototype>::Get();
}

const crString& CrewDefinition_Prototype::GetOwnAnimation(int32_t number) const
{
    static const crString s_none;
    // The position in this table is the animation number: 0 is Animation_Idle, 6
    // Animation_LookBehindLeft, 12 Animation_CodeDriven_DownUp. Raising AnimationCount without
    // adding an entry leaves a null pointer here, which the return line would dereference.
    const crString* animations[AnimationCount] = {
        &Animation_Idle, &Animation_IdleInCombat, &Animation_Dying, &Animation_Dead, &Animation_Panic,
        &Animation_LookBehindLeftPre, &Animation_LookBehindLeft, &Animation_LookBehindLeftPost,
        &Animation_LookBehindRightPre, &Animation_LookBehindRight, &Animation_LookBehindRightPost,
        &Animation_CodeDriven_LeftRight, &Animation_CodeDriven_DownUp};
    return number >= 0 && number < AnimationCount ? *animations[number] : s_none;
}

// The text belongs to the definition that supplied it, or is the DefaultModel literal, so a caller
// must not keep the pointer past that definition's life or a change of its NormalModel.
const char* CrewDefinition_Prototype::GetModelName() const
{
    return Inherit(
        this, [](const CrewDefinition_Prototype& d) { return !d.NormalModel.empty(); },
        [](const CrewDefinition_Prototype& d) { return d.NormalModel.c_str(); }, DefaultModel);
}

// Only Undefined passes the question on to the base. A definition set to False over a base set to
// True gives false.
bool CrewDefinition_Prototype::GetUseAlpha() const
{
    return Inherit(
        this,
        [](const CrewDefinition_Prototype& d) {
            return d.NormalUseAlphaModel != CrewDefinition_Prototype_UseAlphaState_Undefined;
        },
        [](const CrewDefinition_Prototype& d) {
            return d.NormalUseAlphaModel == CrewDefinition_Prototype_UseAlphaState_True;
        },
        false);
}

// A number outside 0 to 12 finds an empty name in each definition, so the walk runs to the end of
// the chain and gives DefaultAnimation.
const char* CrewDefinition_Prototype::GetAnimationName(int32_t number) const
{
    return Inherit(
        this, [number](const CrewDefinition_Prototype& d) { return !d.GetOwnAnimation(number).empty(); },
        [number](const CrewDefinition_Prototype& d) { return d.GetOwnAnimation(number).c_str(); }, DefaultAnimation);
}

namespace
{
// std::string compares bytes as unsigned characters, a shorter prefix first.
std::map<std::string, uint8_t> s_crewTypeNames;
// Slot i holds the name with index i; the map above leads back from name to index. Both must
// change together.
std::vector<std::string> s_crewTypeNameOfIndex;
}  // namespace

uint8_t GetCrewTypeIndex(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    const auto found = s_crewTypeNames.find(text);
    if (found != s_crewTypeNames.end())
        return found->second;
    // Indices 0 to 254 can be given out, 255 names in all; the next would equal NoCrewType. A
    // refused name is not stored, so asking for it again logs again.
    if (s_crewTypeNameOfIndex.size() >= NoCrewType)
    {
        crLog_Error("Too many crew types: %s is left out\n", text.c_str());
        return NoCrewType;
    }
    const uint8_t index = uint8_t(s_crewTypeNameOfIndex.size());
    s_crewTypeNames.emplace(text, index);
    s_crewTypeNameOfIndex.push_back(text);
    return index;
}

uint32_t GetCrewTypeCount()
{
    return uint32_t(s_crewTypeNameOfIndex.size());
}

// The pointer can go stale when a new name makes the vector move its strings, so use it before the
// next GetCrewTypeIndex or ClearCrewTypeNames.
const char* GetCrewTypeName(uint8_t index)
{
    return index < s_crewTypeNameOfIndex.size() ? s_crewTypeNameOfIndex[index].c_str() : "";
}

// Sorted by name, not by index: after "b" and then "a" were added, the result is "a" with 1, then
// "b" with 0.
std::vector<std::pair<std::string, uint8_t>> GetCrewTypeNamesInOrder()
{
    return std::vector<std::pair<std::string, uint8_t>>(s_crewTypeNames.begin(), s_crewTypeNames.end());
}

void ClearCrewTypeNames()
{
    s_crewTypeNames.clear();
    // Swapping with an empty vector gives up its storage, which clear() would keep.
    std::vector<std::string>().swap(s_crewTypeNameOfIndex);
}
}  // namespace gfxSwarmActorCrew
