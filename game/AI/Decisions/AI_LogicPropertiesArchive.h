#pragma once
// The archive of pilot logic properties: every aiLogicProperties record of
// "global/ai/logicproperties" and of its direct sub-folders (the folder's own records first),
// loaded once after the core database, checked, with missing fall-back logics filled in, and
// handed out by index for the whole run. It also publishes the global pursuit constants as
// large dataflow constant 65 from mission start to mission end. And the network game
// variables, made with the game data as well.
//
// During a mission the records are read-only: aiLogicPropertiesArchive_GetProperties may be
// called from the AI jobs and the main thread without locking.

#include <cstdint>
#include <vector>

#include "AI/Decisions/AI_LogicProperties.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"

class dbFolder;
class dfStore;

// The head every entity logic record starts with.
struct aiLogicHead
{
    // Archive index of the entity's logic properties; 0xFFFFFFFF for none.
    uint32_t propertiesIndex;
    int32_t entityId;
};

constexpr uint32_t aiLogicProperties_NoIndex = 0xFFFFFFFFu;

class aiLogicPropertiesArchive : public crSingleton<aiLogicPropertiesArchive>
{
public:
    // Loads the records from the object manager's tree. A missing folder, a record with a bad
    // sequence list or without any fall-back are fatal log messages; loading goes on.
    aiLogicPropertiesArchive();
    ~aiLogicPropertiesArchive() override;

    // Appends the aiLogicProperties objects lying directly in the folder, checking each; other
    // objects are skipped with a (repeat-limited) warning. True when any record had an error.
    bool LoadFolder(dbFolder* folder);

    // The index of the first record whose object name equals name exactly (case-sensitive), or
    // aiLogicProperties_NoIndex.
    uint32_t FindIndexByName(const char* name) const;
    uint32_t FindIndexOfRecord(const aiLogicProperties* record) const;

    uint32_t GetEntryCount() const { return uint32_t(m_records.size()); }
    // Null out of range.
    aiLogicProperties* GetEntry(uint32_t index) const;

    // Mission start: publishes "global/ai/logicpropertiesglobal" as constant 65 (72 zero bytes
    // of its own, after a fatal message, when the record is missing).
    void LoadGlobalLogicProperties();
    // Mission end: withdraws constant 65 and frees the holder (nothing when there is none).
    void ReleaseGlobalLogicProperties();
    bool IsGlobalPublished() const { return m_globalHolder != nullptr; }

private:
    std::vector<aiLogicProperties*, memPoolSTLAllocator<aiLogicProperties*>> m_records;
    dfStore* m_globalHolder = nullptr;
};

// The logic properties of an entity's logic record. An index that names no record is a fatal
// error (naming the entity when its id names one) and gives null.
const aiLogicProperties* aiLogicPropertiesArchive_GetProperties(const aiLogicHead& logic);
const aiLogicProperties* aiLogicPropertiesArchive_GetProperties(uint32_t propertiesIndex, int32_t entityId);

// The pursuit constants of a level from constant 65 (jobs and main thread while a mission runs).
const aiXPLogicProperties& aiLogicProperties_GetPursuitConstants(int32_t level);

