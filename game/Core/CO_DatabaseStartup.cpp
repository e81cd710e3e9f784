/*
 * Fills the game's object tree from a fixed table of database files, then builds the string tables
 * on top of it. Startup loads the system file first, then the two core files, then the string
 * tables, and runs every step even when an earlier one failed. The type registry and the object
 * manager are process-wide singletons that the steps share, so shutdown takes them apart in the
 * reverse direction: string tables, loaded objects, then the object manager.
 */
#include "Core/CO_DatabaseStartup.h"

#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "Localisation/CR_StringTable.h"
#include "Tracing/CR_Log.h"

namespace
{
struct coDatabaseFile
{
    const char* path;   // the folder the file is loaded into
    const char* file;
};

// The loaders pick entries by index: coDatabase_LoadSystem takes 0, coDatabase_LoadCore takes 1
// and 2. Reordering the table changes what each of them loads.
const coDatabaseFile k_databaseFiles[] = {
    {"/system", "startup/database/system.db.w32"},
    {"/volatile", "gdata/database/volatile.db.w32"},
    {"/global", "gdata/database/global.db.w32"},
};

// Adds to the caller's totals, so both must start at 0. The top folder itself is not counted: if
// it reports 3 objects and its two sub-folders report 2 and 0, the result is 2 folders and 5
// objects.
void coDatabase_Count(dbFolder* folder, int* folders, int* objects)
{
    *objects += int(folder->GetObjectCount());
    for (dbFolder* sub : folder->GetSubFolders())
    {
        ++*folders;
        coDatabase_Count(sub, folders, objects);
    }
}

bool coDatabase_LoadFile(const coDatabaseFile& entry, int32_t memoryPool)
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    if (!dbSerialiser_LoadFile(types, objects, entry.path, entry.file, dbByteOrder_Default, memoryPool))
    {
        crLog_Error("coDatabase_Startup - could not load %s into %s\n", entry.file, entry.path);
        return false;
    }
    dbFolder* folder = objects->FindObject(entry.path);
    int folders = 0;
    int count = 0;
    // The folder is looked up only for the log line; when it is not found the counts stay 0 and
    // the load still succeeds.
    if (folder != nullptr)
        coDatabase_Count(folder, &folders, &count);
    crLog_Info("coDatabase_Startup - loaded %s into %s: %d sub-folder(s), %d object(s)\n", entry.file, entry.path,
               folders, count);
    return true;
}
}  // namespace

bool coDatabase_LoadSystem(int32_t memoryPool)
{
    dbTypeManager* types = dbTypeManager::Instance();
    // The registry is tied to the object manager and its types are resolved before the first file
    // is read through it.
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
    return coDatabase_LoadFile(k_databaseFiles[0], memoryPool);
}

bool coDatabase_LoadCore(int32_t memoryPool)
{
    bool ok = true;
    for (const coDatabaseFile& entry : {k_databaseFiles[1], k_databaseFiles[2]})
    {
        if (!fiFileExists(entry.file))
        {
            crLog_Error("coDatabase_Startup - %s is missing\n", entry.file);
            ok = false;
        }
    }
    // Once ok is false the && skips the load, so one missing file keeps both from loading, and a
    // failed "/volatile" leaves "/global" unloaded.
    for (const coDatabaseFile& entry : {k_databaseFiles[1], k_databaseFiles[2]})
        ok = ok && coDatabase_LoadFile(entry, memoryPool);
    return ok;
}

void coGame_CreateStringTableManager(dbFolder* root)
{
    // The string tables live in "global/stringtables": tables from the database, then the system table.
    dbFolder* tables = root->FindFolder("global/stringtables");
    if (tables == nullptr)
        tables = root->CreateFolderPath("global/stringtables");
    crStringTableManager* manager = crStringTableManager::GetInstance();
    if (manager == nullptr)
        manager = crStringTableManager::CreateInstance();
    manager->SetFolder(tables);
    crStringTable* system = crStringTable_Load("system", "startup/stringtables/system.csv");
    crLog_Info("coDatabase_Startup - string table \"system\": %zu entries\n", system->GetEntryCount());
    // A table the manager refuses still belongs to this function and is deleted here.
    if (!manager->AddTable(system))
        delete system;
    for (const char* key : {"FS_DEMO_TITLE", "DB_DEMO_WELCOME"})
        crLog_Info("coDatabase_Startup - %s = \"%s\"\n", key, coLocalisedStrings_GetString(key).c_str());
}

bool coDatabase_Startup()
{
    const bool system = coDatabase_LoadSystem(-1);
    const bool core = coDatabase_LoadCore(-1);
    coGame_CreateStringTableManager(dbObjectManager::Instance()->GetRootFolder());
    return system && core;
}

void coDatabase_Shutdown()
{
    crStringTableManager::DestroyInstance();
    // GetInstance can give null, in which case there is nothing to clear. Otherwise the registry
    // drops its pointer before the manager it points to is destroyed.
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
    {
        objects->Clear();
        dbTypeManager::Instance()->SetObjectManager(nullptr);
        dbObjectManager::Destroy();
    }
}
