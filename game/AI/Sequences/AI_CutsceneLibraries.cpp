// The sequence libraries every level loads into the cutscene manager (ace-kill shots, animated
// landmarks, plane death sequences) and the pre-streaming of planes that a cutscene shows.

#include <string>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_LandMarkSequenceList.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/DB_BinaryFile.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_MissionFile.h"
#include "Metagame/State/ME_GameState.h"
#include "StandardGame/CS_SequenceData.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
// The two file names are for streaming requests, the two shorter names for fiOpenWad; each pair
// must keep naming the same wad.
constexpr const char* kAceKillWadFile = "cutscenes/ace_kill.wad.w32";
constexpr const char* kLandmarkWadFile = "cutscenes/animated_landmarks.wad.w32";
constexpr const char* kAceKillWad = "cutscenes/ace_kill";
constexpr const char* kLandmarkWad = "cutscenes/animated_landmarks";
constexpr const char* kDeathSequencesFile = "deathsequences/planes.db.w32";
// Development only: the designers' XML source of the death sequences.
constexpr const char* kDeathSequencesSource = "../../Design/Source/database/cutscenes/DeathSequences";

// The collision prototype of a plane type: "global/collision/planes/<type>/CollisionModel".
const cnCollisionModelPrototype* PlanePrototype(const gfxPlaneType& type)
{
    std::string path = "global/collision/planes/" + type.name + "/CollisionModel";
    dbNamedObject* object = dbObjectManager::Instance()->FindObjectByPath(path.c_str());
    // The path lookup returns a general named object, so its type is checked before the cast;
    // anything else counts as no prototype.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(cnCollisionModelPrototype::GetStaticObjectType()))
        return nullptr;
    return static_cast<const cnCollisionModelPrototype*>(object);
}

// Every collision prototype below a folder.
void CollectPrototypes(dbFolder* folder, std::vector<cnCollisionModelPrototype*>& out)
{
    // Covers a missing top folder too, since ResolvePlaneDeathCutscenes passes its FindSubFolder
    // result on without a test.
    if (folder == nullptr)
        return;
    for (auto it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbNamedObject* object = *it;
        if (object != nullptr && object->GetObjectType() != nullptr &&
            object->GetObjectType()->IsA(cnCollisionModelPrototype::GetStaticObjectType()))
            out.push_back(static_cast<cnCollisionModelPrototype*>(object));
    }
    for (dbFolder* sub : folder->GetSubFolders())
        CollectPrototypes(sub, out);
}

// Status 0 means the request is still open; LoadLevelSequences treats a negative one as failed.
bool AnyPending(int32_t a, int32_t b)
{
    return a == 0 || b == 0;
}
}  // namespace

void aiCutsceneManager::CacheWads(int32_t memoryPool)
{
    // A wad outside the table of contents (loose data) is read whole here, as the mission wads are.
    coMemoryPools::PushPool(memoryPool);
    // The requests run between push and pop so that their memory comes from the given pool.
    // LoadLevelSequences reads their status later and releases them.
    meMissionFile_Request(kAceKillWadFile);
    meMissionFile_Request(kLandmarkWadFile);
    coMemoryPools::PopPool(memoryPool);
}

// Meant to be called until it returns false: true means a wad is still pending, false means
// finished or failed. A failure is handled only once neither is pending, so statuses -1 and 0
// still give true, and both wads are released together.
bool aiCutsceneManager::LoadLevelSequences(int32_t memoryPool)
{
    const int32_t aceKill = meMissionFile_GetStatus(kAceKillWadFile);
    const int32_t landmarks = meMissionFile_GetStatus(kLandmarkWadFile);
    if (AnyPending(aceKill, landmarks))
        return true;
    if (aceKill < 0 || landmarks < 0)
    {
        crLog_Error("IO Error streaming cutscene manager wads");
        meMissionFile_Release(kAceKillWadFile);
        meMissionFile_Release(kLandmarkWadFile);
        return false;
    }

    // Created only once the wads are in. Without an input manager or signal manager the set stays
    // unconnected and loading goes on.
    m_skipHandler = std::make_unique<ctlInputConnectionSet>();
    if (twInputManager* input = twInputManager::GetInstance())
        if (ctlSignalManager* signals = input->GetSignalManager(0))
            m_skipHandler->Connect(*signals, "SkipSequence", this,
                                   ctlInputMethodOf<aiCutsceneManager, &aiCutsceneManager::OnSkipInput>, 0);

    LoadAceKillSequences(kAceKillWad, memoryPool);
    LoadLandmarkSequences(kLandmarkWad, memoryPool);
    // The loaders above open the wads by name, so the release has to follow them.
    meMissionFile_Release(kAceKillWadFile);
    meMissionFile_Release(kLandmarkWadFile);
    ResolvePlaneDeathCutscenes();
    PreloadSequences();
    PrepareSequences();
    return false;
}

// Looks for one shot per plane type and target type, named from both: a type bomber with a target
// called Tail would look for bomber_Tail.db.w32. Types without a collision prototype are skipped.
void aiCutsceneManager::LoadAceKillSequences(const char* wadName, int32_t memoryPool)
{
    // The wad stays open for the whole search, and the loops skip with continue so that fiCloseWad
    // is reached.
    fiOpenWad(wadName, false);
    if (const gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance())
    {
        for (int32_t index : registry->GetSlots())
        {
            const gfxPlaneType* type = registry->GetPlaneType(index);
            const cnCollisionModelPrototype* prototype = type != nullptr ? PlanePrototype(*type) : nullptr;
            if (prototype == nullptr)
                continue;
            for (int32_t i = 0; i < prototype->GetHitLocationTemplateCount(); ++i)
            {
                const cnHitLocationTemplate* hitTemplate = prototype->GetHitLocationTemplate(i);
                if (hitTemplate == nullptr)
                    continue;
                const int32_t kind = hitTemplate->AKZTargetType;
                // Both ends are exclusive, which keeps None and out-of-range values away from the
                // name lookup.
                if (kind <= cnAKZTargetType_None || kind >= cnAKZTargetType_Count)
                    continue;
                const std::string name = type->name + "_" + cnAKZTargetType_GetName(kind);
                const std::string file = name + ".db.w32";
                // A pairing may have no file; it is then passed over without a message.
                if (fiFileExists(file.c_str()))
                    LoadSequence(name.c_str(), file.c_str(), "Ace_Kill", memoryPool);
            }
        }
    }
    // The general sequence is loaded without a file check and with pool -1 instead of the
    // caller's.
    LoadSequence("AceKill", "AceKill.db.w32", "Ace_Kill", -1);
    fiCloseWad();
}

// The running mission names its landmark sequences. With no game state, mission spec or folder
// nothing is loaded, yet the wad is still closed again.
void aiCutsceneManager::LoadLandmarkSequences(const char* wadName, int32_t memoryPool)
{
    fiOpenWad(wadName, false);
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    dbFolder* folder = spec != nullptr ? spec->GetAnimatedLandmarkFolder() : nullptr;
    if (folder != nullptr)
    {
        for (auto it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        {
            dbNamedObject* object = *it;
            // An exact type match, where PlanePrototype accepts derived types; it also makes the
            // cast below valid.
            if (object == nullptr || object->GetObjectType() != aiLandMarkSequenceList::GetStaticObjectType())
                continue;
            for (const crString& name : static_cast<aiLandMarkSequenceList*>(object)->sequenceNames)
            {
                const std::string file = std::string(name.c_str()) + ".db.w32";
                if (fiFileExists(file.c_str()))
                    LoadSequence(name.c_str(), file.c_str(), "Animated_Landmarks", memoryPool);
            }
        }
    }
    fiCloseWad();
}

void aiCutsceneManager::LoadPlaneDeathSequences()
{
    // With this option the constructor has already gone to the designers' source through
    // LoadDeathSequencesFromSource. Retail builds ignore the option in both places, so they load
    // the built file.
    if (enEnvironment_HasOption("editDeaths") && !enEnvironment_IsRetail())
        return;
    if (!dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), "cutscenes/DeathSequences/",
                               kDeathSequencesFile, 3, -1))
    {
        crLog_Fatal("Failed to load plane death sequences");
        return;
    }
    RegisterDeathSequences();
}

void aiCutsceneManager::LoadDeathSequencesFromSource()
{
    // Designers only: a retail build never reads the source.
    if (enEnvironment_IsRetail())
        return;
    char block[256] = {};
    const char* current = fiGetCurrentBlock();
    // The block name is copied before the block ends, so that reopening it does not depend on the
    // returned pointer. An empty copy means there is nothing to reopen.
    crCStr_Copy(block, current != nullptr ? current : "", sizeof(block));
    if (current != nullptr)
        fiEndBlock();
    // A failed read is only logged; registration still runs on whatever the folder holds.
    if (!dbXmlObjectReader_ReadFileInto(dbTypeManager::Instance(), m_deathFolder, kDeathSequencesSource))
        crLog_Info("Failed to load death sequences from source %s", kDeathSequencesSource);
    if (block[0] != '\0')
        fiBeginBlock(block);
    RegisterDeathSequences();
}

// Expects two folder levels, a group and then a folder holding an object of its own name, as in
// group/crash/crash.
void aiCutsceneManager::RegisterDeathSequences()
{
    if (m_deathFolder == nullptr)
        return;
    for (dbFolder* group : m_deathFolder->GetSubFolders())
    {
        for (dbFolder* folder : group->GetSubFolders())
        {
            const char* name = folder->GetName();
            sequenceData* sequence = sequenceData_FromObject(folder->FindObject(name));
            // Names already known are skipped, so running this again adds nothing twice.
            if (sequence == nullptr || HasSequence(name))
                continue;
            AddSequence(sequence, name);
            aiDeathCutscene_Add(name);
        }
    }
}

void aiCutsceneManager::ResolvePlaneDeathCutscenes()
{
    // The prototypes are gathered first, so resolving them cannot disturb the folder walk.
    std::vector<cnCollisionModelPrototype*> prototypes;
    CollectPrototypes(dbObjectManager::Instance()->GetRootFolder()->FindSubFolder("global"), prototypes);
    for (cnCollisionModelPrototype* prototype : prototypes)
        prototype->ResolveDeathCutscenes();
}

// ---- Pre-streaming ----

void aiCutsceneManager::PreStreamPlaneBySwarmId(int32_t planeType)
{
    // Variant 0 is also what PreStreamPlaneByEntityId sends when no skin applies.
    if (aiCutsceneManager_GetHooks().preStreamPlane != nullptr)
        aiCutsceneManager_GetHooks().preStreamPlane(planeType, 0);
}

void aiCutsceneManager::PreStreamPlaneByName(const char* name)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // A missing manager, a null name and an unknown name all end below zero and share the error
    // path; 0 is a valid id.
    const int32_t id = entities != nullptr && name != nullptr ? entities->FindEntityIdByName(name, 0) : -1;
    if (id < 0)
    {
        dsReportError("script",
                      "PreStreamPlaneByName was called with with an entity name that doesn't exist (name: %s)",
                      name != nullptr ? name : "");
        crLog_Error("PreStreamPlaneByName was called with with an entity name that doesn't exist (name: %s)",
                    name != nullptr ? name : "");
        return;
    }
    PreStreamPlaneByEntityId(id);
}

void aiCutsceneManager::PreStreamPlaneByEntityId(int32_t entityId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
    if (entity == nullptr)
        return;
    const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    const int32_t planeType = int32_t(entity->swarmActorID);
    const crString& skin = entity->modelSkin;
    int32_t variant = 0;
    // An empty skin has no last character to read and leaves variant 0.
    if (!skin.empty())
    {
        const char last = skin[skin.size() - 1];
        if (last == 'a' || last == 'A' || last == 'b' || last == 'B')
        {
            // The wanted value becomes the variant only if requestSkin accepts it: a skin ending
            // in b asks for 2, but after a refusal or with the hook unset the plane is streamed
            // with 0.
            const int32_t wanted = (last == 'a' || last == 'A') ? 1 : 2;
            if (hooks.requestSkin != nullptr && hooks.requestSkin(planeType, wanted))
                variant = wanted;
        }
        else
            crLog_Warning("Plane model skin %s is not a valid value - should end in ''a'' or ''b''", skin.c_str());
    }
    if (hooks.preStreamPlane != nullptr)
        hooks.preStreamPlane(planeType, variant);
}
