// Saving the running mission into the checkpoint image and restoring it: on the metagame floor,
// since both reach every part of the mission (the HUD, the statistics, the mission's restart).
#include "Metagame/Simulation/ME_Checkpoint.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_StateHash.h"
#include "Utility/EN_Environment.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Debugging/CR_Debug.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// Null until set; the generic block then has no sound records, so the same choice has to hold when
// an image is saved and when it is restored.
meCheckpointSoundPiece s_soundPiece = nullptr;
}

void meCheckpoint_SetSoundPiece(meCheckpointSoundPiece piece)
{
    s_soundPiece = piece;
}

meCheckpointSoundPiece meCheckpoint_GetSoundPiece()
{
    return s_soundPiece;
}

// The downcast is valid just for a utlSerialSizer, so logSizes may be true only on a sizing pass;
// a saver or a loader must come with false, which gives 0 without touching the serializer.
uint32_t meCheckpoint_SizeSoFar(utlSerializer& serializer, bool logSizes)
{
    return logSizes ? static_cast<utlSerialSizer&>(serializer).GetSize() : 0u;
}

void meCheckpoint_LogPieceSize(bool logSizes, const char* what, uint32_t before, uint32_t after)
{
    if (logSizes)
        crLog_Info("%s size: %d\n", what, int(after - before));
}

// One routine sizes, saves and loads the generic block, so the three passes walk the same pieces
// in the same order. Nothing written here marks where a piece starts or whether it was left out: a
// manager, sound piece or city present at the save but absent at the restore shifts what lies
// behind it, and the restore's check of the used bytes is there to notice. Returns false when a
// piece reported failure.
bool meCheckpoint_SerialiseGeneric(utlSerializer& serializer, bool logSizes)
{
    auto measure = [logSizes](const char* what, uint32_t before, uint32_t after) {
        meCheckpoint_LogPieceSize(logSizes, what, before, after);
    };
    auto size = [&serializer, logSizes]() { return meCheckpoint_SizeSoFar(serializer, logSizes); };
    uint32_t before = size();
    bool ok = gfxHUD_SerialiseCheckpoint(serializer);
    measure("Objective elements", before, size());
    if (aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
    {
        before = size();
        // The call stands before && ok so that it runs even after an earlier failure; the later
        // pieces would otherwise start at the wrong place.
        ok = aceKill->SerialiseCheckpoint(serializer) && ok;
        measure("aiAceKillZoneManager", before, size());
    }
    // The sound's records (the same bytes whatever the sound setting), set by the sound floor.
    if (s_soundPiece != nullptr)
        ok = s_soundPiece(serializer, logSizes) && ok;
    // The city's placement damage, while the level has a city.
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (gfxCityScape* city = environment->GetCityScape())
        {
            before = size();
            city->SerialiseDamage(serializer);
            measure("gfxCityScape", before, size());
        }
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
    {
        before = size();
        // The sizing pass has to take the save branch too, for its count to match what the saver
        // writes.
        if (serializer.IsLoading())
            ok = statistics->RestoreCheckpoint(serializer) && ok;
        else
            statistics->SaveCheckpoint(serializer);
        measure("Session Statistics", before, size());
    }
    return ok;
}

namespace
{
// Exact-fill test of a saver over a block of its measured size.
void CheckFilled(const utlSerialSaver& saver, uint32_t size, const char* what)
{
    // A failed saver or a single spare byte is fatal. std::min keeps the unsigned difference from
    // wrapping when more than size bytes were counted: size 100 and used 120 reports 0.
    if (saver.HasFailed() || saver.GetUsed() != size)
        crDebug_FatalError("KaBoom! - Checkpoint %ssave didn't go quite as planned. FreeSpace() = %d "
                           "HasOverflowed() = %d",
                           what, int(size - std::min(size, saver.GetUsed())), saver.HasFailed() ? 1 : 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Save and restore

bool meCheckpoint::Save(const char* luaText, size_t luaLength)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // Checked before Reset, so a refused save leaves the former image as it was.
    if (player != nullptr && player->IsDeadOrDying())
    {
        dsReportError("me", "Checkpoint triggered, but player is dead! ignoring checkpoint");
        return false;
    }
    Reset();
    // These three are what ValidateHeader compares at the restore.
    m_version = meCheckpoint_Version;
    m_fingerprint = GetRunningFingerprint();
    m_entityCount = GetRunningEntityCount();

    // The entity records.
    crLog_Info("aiEntitySaveData size: %d\n", int(sizeof(meCheckpointEntityRecord) * m_entityCount));
    // One record for each id, empty ids included, so a record's index is its entity's id. The
    // pointer below is used again in the component loop after further Take calls, so the image
    // must not move while a save runs.
    m_recordsOffset = OffsetOf(Take(uint32_t(sizeof(meCheckpointEntityRecord)) * m_entityCount));
    auto* records = reinterpret_cast<meCheckpointEntityRecord*>(m_image + m_recordsOffset);
    for (uint32_t id = 0; id < m_entityCount; ++id)
    {
        const aiEntity* entity = entities->GetEntity(int32_t(id));
        meCheckpointEntityRecord& record = records[id];
        record = meCheckpointEntityRecord{};
        record.id = id;
        if (entity == nullptr)
        {
            // UINT32_MAX marks an id without an entity; Restore demands that the same ids are
            // empty.
            record.type = UINT32_MAX;
            continue;
        }
        // currentType goes to type and is given back on restore, while the entity's type goes to
        // words[0], by which Restore recognises the entity.
        record.type = uint32_t(entity->currentType);
        record.flags = entity->m_stateFlags;
        record.health = entity->currentHealth;
        record.words[0] = uint32_t(entity->type);
        record.words[1] = uint32_t(entity->m_prototype);
        record.words[2] = entity->IsActive() ? 1u : 0u;
    }

    // The component tables (their sizer logs their size).
    if (entities != nullptr)
    {
        // Measured first, then written into a block of exactly that size; Restore measures the
        // running mission's tables the same way and refuses the image when the two sizes differ.
        utlSerialSizer sizer;
        entities->SerialiseComponentTables(sizer);
        uint8_t* block = Take(sizer.GetSize());
        utlSerialSaver saver(block, sizer.GetSize());
        entities->SerialiseComponentTables(saver);
        if (saver.HasFailed() || saver.GetUsed() != sizer.GetSize())
            crDebug_FatalError("KaBoom! - Checkpoint Component save didn't go quite as planned. FreeSpace() = %d "
                               "HasOverflowed() = %d",
                               int(sizer.GetSize() - std::min(sizer.GetSize(), saver.GetUsed())),
                               saver.HasFailed() ? 1 : 0);
        m_blockOffset[meCheckpointBlock_ComponentTables] = OffsetOf(block);
        m_blockSize[meCheckpointBlock_ComponentTables] = sizer.GetSize();
    }

    // Each entity's components.
    uint32_t componentTotal = 0;
    for (uint32_t id = 0; id < m_entityCount; ++id)
    {
        aiEntity* entity = entities->GetEntity(int32_t(id));
        if (entity == nullptr)
            continue;
        meCheckpointEntityRecord& record = records[id];
        // No sizer here: GetCheckpointSize has to name exactly the bytes that
        // SerialiseForCheckpoint writes, or CheckFilled raises its fatal error. The size and
        // offset go into the entity's record, by which Restore finds the data.
        record.componentSize = entity->GetCheckpointSize();
        uint8_t* block = Take(record.componentSize);
        record.componentOffset = OffsetOf(block);
        utlSerialSaver saver(block, record.componentSize);
        entity->SerialiseForCheckpoint(saver);
        CheckFilled(saver, record.componentSize, "Component ");
        componentTotal += record.componentSize;
    }
    crLog_Info("aiComponentsForType size: %d\n", int(componentTotal));

    // The generic block.
    {
        utlSerialSizer sizer;
        meCheckpoint_SerialiseGeneric(sizer, true);
        crLog_Info("Total Generic Checkpoint Size: %d\n", int(sizer.GetSize()));
        uint8_t* block = Take(sizer.GetSize());
        utlSerialSaver saver(block, sizer.GetSize());
        meCheckpoint_SerialiseGeneric(saver, false);
        CheckFilled(saver, sizer.GetSize(), "Generic ");
        m_blockOffset[meCheckpointBlock_Generic] = OffsetOf(block);
        m_blockSize[meCheckpointBlock_Generic] = sizer.GetSize();
    }
    crLog_Info("Invoke size: %d\n", 0);

    // The mission.
    if (aiMission* mission = aiMission::GetInstance())
    {
        utlSerialSizer sizer;
        mission->Serialise(sizer);
        crLog_Info("aiMission size: %d\n", int(sizer.GetSize()));
        uint8_t* block = Take(sizer.GetSize());
        utlSerialSaver saver(block, sizer.GetSize());
        mission->Serialise(saver);
        CheckFilled(saver, sizer.GetSize(), "");
        m_blockOffset[meCheckpointBlock_Mission] = OffsetOf(block);
        m_blockSize[meCheckpointBlock_Mission] = sizer.GetSize();
    }

    // The scripts' text.
    const uint32_t length = uint32_t(std::min<size_t>(luaLength, meCheckpoint_ImageSize));
    AddScriptSize(length);
    char* script = GetScriptBlock();
    // With no text luaText is not read, so it may be null.
    if (length > 0)
        std::memcpy(script, luaText, length);

    crLog_Info("Total Checkpoint Size: %d / %d (%.2f)\n", int(m_used), int(meCheckpoint_ImageSize),
               100.0 * double(m_used) / double(meCheckpoint_ImageSize));
    // "traceStateHash": the entities as saved, to set beside those restored.
    if (enEnvironment_HasOption("traceStateHash") && entities != nullptr)
        crLog_Info("Checkpoint saved: entities %016llx\n", static_cast<unsigned long long>(aiStateHash_Compute(*entities)));
    // Shown after the image is complete, so what this message changes in the HUD is not in the
    // saved block.
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        if (gfxMessager* tape = hud->FindElementOf<gfxMessager>("TapeTextMessager"))
        {
            const std::string text = std::string("\\c1") + coLocalisedStrings_GetString("COM_Checkpoint_Reached").c_str();
            tape->AddMessage(text.c_str(), 2.5f, 0.5f, 0.14f, 0.6f);
        }
    return true;
}

// Stops at the first mismatch and logs it, changing nothing. The equal entity count is also what
// lets Restore walk the saved records and the running entities with one id.
bool meCheckpoint::ValidateHeader(uint32_t fingerprint, uint32_t entityCount) const
{
    if (m_version != meCheckpoint_Version)
    {
        crLog_Error("Checkpoint version mismatch\n");
        return false;
    }
    if (m_fingerprint != fingerprint)
    {
        crLog_Error("Checkpoint was saved using different level/misison data\n");
        return false;
    }
    if (m_entityCount != entityCount)
    {
        crLog_Error("Checkpoint contains a differing number of entities\n\n");
        return false;
    }
    return true;
}

// Runs in two halves. Up to the restart a mismatch returns false with the running mission left as
// it was; from there on the mission has been replaced, so data that does not fit is a fatal error
// or a logged skip instead. The order after the restart is words and health, component tables,
// components, generic block, then mission and scripts.
bool meCheckpoint::Restore()
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr || !ValidateHeader(GetRunningFingerprint(), GetRunningEntityCount()))
        return false;
    // Everything that can refuse is checked before the mission is touched.
    for (uint32_t id = 0; id < m_entityCount; ++id)
    {
        const meCheckpointEntityRecord& record = *GetRecord(id);
        const aiEntity* entity = entities->GetEntity(int32_t(id));
        // An id must be empty on both sides or on neither. An entity must also have its saved
        // type, and record.type must lie below aiEntityType_Count because it is cast to the enum
        // further down.
        if ((entity == nullptr) != (record.type == UINT32_MAX) ||
            (entity != nullptr && (record.words[0] != uint32_t(entity->type) || record.type >= aiEntityType_Count)))
        {
            crLog_Error("Checkpoint refused: entity %u is not the one saved\n", id);
            return false;
        }
    }
    // This pass takes nothing from the image; it measures the running tables. A saved 4096 bytes
    // against 4100 here is refused, since the loader could not come out even.
    utlSerialSizer tables;
    entities->SerialiseComponentTables(tables);
    if (tables.GetSize() != m_blockSize[meCheckpointBlock_ComponentTables])
    {
        crLog_Error("Checkpoint refused: its component tables hold %u bytes, this mission's %u\n",
                    m_blockSize[meCheckpointBlock_ComponentTables], tables.GetSize());
        return false;
    }
    aiMission* mission = aiMission::GetInstance();
    if (mission != nullptr)
    {
        utlSerialSizer sizer;
        mission->Serialise(sizer);
        if (sizer.GetSize() != m_blockSize[meCheckpointBlock_Mission])
        {
            crLog_Error("Checkpoint restore refused: the mission record holds %u bytes, this mission's %u\n",
                        m_blockSize[meCheckpointBlock_Mission], sizer.GetSize());
            return false;
        }
    }

    meGameState* state = meGameState::GetInstance();
    // Without a game state nothing is restarted and the image is laid over the running entities.
    if (state != nullptr)
    {
        // Set before RestartMission, so it is in place when the restart begins; it goes back to 0
        // at the end of Restore.
        state->SetRestartPhase(1);
        crLog_Info("meCheckpoint::Restore, restart mission\n");
        state->RestartMission(0);
        // The restart made the entity manager and the mission again.
        entities = aiEntityManager::GetInstance();
        mission = aiMission::GetInstance();
        if (entities == nullptr)
            crDebug_FatalError("meCheckpoint::Restore() - the restart left no entity manager");
    }

    // The entities' own words and health.
    const meDifficulty* difficulty = state != nullptr ? state->GetDifficultyRecord() : nullptr;
    const int32_t playerId = entities->GetPlayerEntityId();
    for (uint32_t id = 0; id < m_entityCount; ++id)
    {
        const meCheckpointEntityRecord& record = *GetRecord(id);
        aiEntity* entity = entities->GetEntity(int32_t(id));
        if (entity == nullptr)
            continue;
        entity->currentType = aiEntityType(record.type);
        entity->m_stateFlags = record.flags;
        entity->m_prototype = aiEntityId(record.words[1]);
        float health = record.health;
        if (int32_t(id) == playerId)
        {
            const uint32_t gates = difficulty != nullptr ? difficulty->GateAddCheckpointHealthRefill : 0;
            const float maximum = entity->GetMaxHealth();
            if (maximum == 0.0f)
                crDebug_FatalError("The player entity's max health is 0, this will cause a divide by zero");
            // Each gate guarantees a quarter of the maximum. With a maximum of 200 and 2 gates the
            // floor is 100: a saved 60 becomes 100, a saved 150 stays. Without a difficulty record
            // gates is 0 and so is the floor.
            health = std::max(record.health, float(gates) * 0.25f * maximum);
            crLog_Info("=== Checkpoint: Restoring players health [eID=%d] ===\n", int(id));
            crLog_Info(" Health at checkpoint save: %f\n", double(record.health));
            crLog_Info(" Health max for player: %f\n", double(maximum));
            crLog_Info(" Min gates for the current difficulty: %d\n", int(gates));
            crLog_Info(" Final health given: %f\n", double(health));
            crLog_Info("==================================================\n");
        }
        entity->currentHealth = health;
    }

    // The component tables, then each entity's components.
    {
        // The loader must succeed and also end exactly at the block's end; bytes left over mean
        // that saving and loading disagree about the layout.
        utlSerialLoader loader(GetBlock(meCheckpointBlock_ComponentTables), m_blockSize[meCheckpointBlock_ComponentTables]);
        if (!entities->SerialiseComponentTables(loader) ||
            loader.GetUsed() != m_blockSize[meCheckpointBlock_ComponentTables])
            crDebug_FatalError("meCheckpoint::Restore() Stage 1.5 restored less data than was saved in the buffer.");
    }
    for (uint32_t id = 0; id < m_entityCount; ++id)
    {
        const meCheckpointEntityRecord& record = *GetRecord(id);
        aiEntity* entity = entities->GetEntity(int32_t(id));
        if (entity == nullptr || record.componentSize == 0)
            continue;
        // On a mismatch this entity alone is passed over: it keeps the components it has, beside
        // its saved words and health. Each record holds its own offset, so the following entities
        // still load from the right place.
        if (entity->GetCheckpointSize() != record.componentSize)
        {
            crLog_Error("Incorrect component size when restoring entity [type:%d eid:%d pid:%d dead:%d deadordying:%d "
                        "active:%d ]\n",
                        int(entity->currentType), int(id), int(entity->m_prototype),
                        (entity->m_stateFlags & aiEntityFlag_Dead) != 0 ? 1 : 0, entity->IsDeadOrDying() ? 1 : 0,
                        entity->IsActive() ? 1 : 0);
            continue;
        }
        utlSerialLoader loader(GetComponentData(record), record.componentSize);
        entity->SerialiseForCheckpoint(loader);
        if (loader.HasFailed() || loader.GetUsed() != record.componentSize)
            crDebug_FatalError("meCheckpoint::Restore() Stage 2 restored less data than was saved in the buffer.");
    }

    // The generic block, then the manager's pass over the restored entities.
    {
        // A piece that was saved but is missing now, such as the statistics, leaves bytes unread
        // and ends in this error.
        utlSerialLoader loader(GetBlock(meCheckpointBlock_Generic), m_blockSize[meCheckpointBlock_Generic]);
        if (!meCheckpoint_SerialiseGeneric(loader, false) || loader.GetUsed() != m_blockSize[meCheckpointBlock_Generic])
            crDebug_FatalError("meCheckpoint::Restore() Stage 3 restored less data than was saved in the buffer.");
    }
    entities->OnCheckpointRestored();
    gfxCamera_SetLevelStart();

    // The mission and the scripts' variables.
    if (mission != nullptr)
    {
        // Holds until the end of this block, so it also covers the script restore below.
        const coMemoryPoolScope pool(coMemoryPoolType_Mission);
        const char* script = reinterpret_cast<const char*>(GetBlock(meCheckpointBlock_Script));
        // strnlen stops at the first zero byte or at the block's size, so the text needs no
        // terminator. With an empty block script is not read at all.
        const size_t scriptLength = m_blockSize[meCheckpointBlock_Script] != 0
                                        ? strnlen(script, m_blockSize[meCheckpointBlock_Script])
                                        : 0;
        // A refusal is logged and the restore goes on: the entities are already replaced, and the
        // result is still true.
        if (!aiScriptManager_RestoreCheckpoint(*mission, GetBlock(meCheckpointBlock_Mission),
                                               m_blockSize[meCheckpointBlock_Mission], script, scriptLength))
            crLog_Error("meCheckpoint::Restore() - the scripts refused their state\n");
    }

    if (enEnvironment_HasOption("traceStateHash"))
        crLog_Info("Checkpoint restored: entities %016llx\n", static_cast<unsigned long long>(aiStateHash_Compute(*entities)));
    if (state != nullptr)
    {
        state->SetRestartPhase(0);
        state->SetRestartRequest(0);
    }
    if (const twInputManager* input = twInputManager::GetInstance())
        input->ClearPendingInput();
    return true;
}

