#pragma once
// Crew definitions ("global/crewdefinitions/"): what a crew type looks like and which thirteen
// animations it plays, each unset value inherited from the BaseDefinition chain, with the
// defaults "english_p01", "fighter_idle" and no alpha model at its end.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class dbFolder;

enum CrewDefinition_Prototype_UseAlphaState : int32_t
{
    CrewDefinition_Prototype_UseAlphaState_Undefined = 0,
    CrewDefinition_Prototype_UseAlphaState_False = 1,
    CrewDefinition_Prototype_UseAlphaState_True = 2,
};

namespace gfxSwarmActorCrew
{
constexpr int32_t AnimationCount = 13;
constexpr const char* DefaultModel = "english_p01";
constexpr const char* DefaultAnimation = "fighter_idle";

class CrewDefinition_PrototypeTextureReplacement : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~CrewDefinition_PrototypeTextureReplacement() override {}

    crString OriginalTexture;
    crString ReplacementTexture;
};

class CrewDefinition_Prototype : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~CrewDefinition_Prototype() override {}

    // The model, the alpha flag and animation number (0-12) with inheritance. A base that names
    // no definition, or a chain that comes back to a definition, is a fatal error naming both.
    const char* GetModelName() const;
    bool GetUseAlpha() const;
    const char* GetAnimationName(int32_t number) const;
    // The animation attribute's own value (empty when unset); empty past 12.
    const crString& GetOwnAnimation(int32_t number) const;

    crString BaseDefinition;
    crString NormalModel;
    CrewDefinition_Prototype_UseAlphaState NormalUseAlphaModel = CrewDefinition_Prototype_UseAlphaState_Undefined;
    crString Animation_Idle;
    crString Animation_IdleInCombat;
    crString Animation_Dying;
    crString Animation_Dead;
    crString Animation_Panic;
    crString Animation_LookBehindLeftPre;
    crString Animation_LookBehindLeft;
    crString Animation_LookBehindLeftPost;
    crString Animation_LookBehindRightPre;
    crString Animation_LookBehindRight;
    crString Animation_LookBehindRightPost;
    crString Animation_CodeDriven_LeftRight;
    crString Animation_CodeDriven_DownUp;
    dbVector<CrewDefinition_PrototypeTextureReplacement> TextureReplacements;
    dbVector<crString> HiddenNodes;
};

// The crew type names: a name's index, or the next index (the count so far) for a new name. The
// indices fit a byte: a name past the 255th is refused with an error and gets
// NoCrewType, which draws nothing.
constexpr uint8_t NoCrewType = 0xFF;
uint8_t GetCrewTypeIndex(const char* name);
uint32_t GetCrewTypeCount();
// The name of an index; empty out of range.
const char* GetCrewTypeName(uint8_t index);
// The names with their indices in byte-wise order of the names (the load order).
std::vector<std::pair<std::string, uint8_t>> GetCrewTypeNamesInOrder();
// Forgets every name: the next name gets index 0.
void ClearCrewTypeNames();

// "global/crewdefinitions/" (null without it).
dbFolder* GetDefinitionFolder();
// The definition of that name, null when missing.
const CrewDefinition_Prototype* FindDefinition(const char* name);
}  // namespace gfxSwarmActorCrew
