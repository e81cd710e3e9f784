#include "Core/CO_DatabaseStartup.h"

#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Localisation/CR_StringTable.h"
#include "Tracing/CR_Log.h"

namespace
{
struct coDatabaseFile
{
    const char* path;   // the folder the file is loaded into
    const char* file;
};

const coDatabaseFile k_databaseFiles[] = {
    {"/system", "startup/database/system.db.w32"},
    {"/volatile", "gdata/database/volatile.db.w32"},
    {"/global", "gdata/database/global.db.w32"},
};

void coDatabase_Count(dbFolder* folder, int* folders, int* objects)
{
    *objects += int(folder->GetObjectCount());
    for (dbFolder* sub : folder->GetSubFolders())
    {
        ++*folders;
        coDatabase_Count(sub, folders, objects);
    }
}
}  // namespace

bool coDatabase_Startup()
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();

    bool ok = true;
    for (const coDatabaseFile& entry : k_databaseFiles)
    {
        if (!dbSerialiser_LoadFile(types, objects, entry.path, entry.file, dbByteOrder_Default, -1))
        {
            crLog_Error("coDatabase_Startup - could not load %s into %s\n", entry.file, entry.path);
            ok = false;
            continue;
        }
        dbFolder* folder = objects->FindObject(entry.path);
        int folders = 0;
        int count = 0;
        if (folder != nullptr)
            coDatabase_Count(folder, &folders, &count);
        crLog_Info("coDatabase_Startup - loaded %s into %s: %d sub-folder(s), %d object(s)\n", entry.file, entry.path,
                   folders, count);
    }

    // The string tables live in "global/stringtables": tables from the database, then the system table.
    dbFolder* tables = objects->GetRootFolder()->FindFolder("global/stringtables");
    if (tables == nullptr)
        tables = objects->GetRootFolder()->CreateFolderPath("global/stringtables");
    crStringTableManager* manager = crStringTableManager::GetInstance();
    if (manager == nullptr)
        manager = crStringTableManager::CreateInstance();
    manager->SetFolder(tables);
    crStringTable* system = crStringTable_Load("system", "startup/stringtables/system.csv");
    crLog_Info("coDatabase_Startup - string table \"system\": %zu entries\n", system->GetEntryCount());
    if (!manager->AddTable(system))
        delete system;
    for (const char* key : {"FS_DEMO_TITLE", "DB_DEMO_WELCOME"})
        crLog_Info("coDatabase_Startup - %s = \"%s\"\n", key, coLocalisedStrings_GetString(key).c_str());
    return ok;
}

void coDatabase_Shutdown()
{
    crStringTableManager::DestroyInstance();
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
    {
        objects->Clear();
        dbTypeManager::Instance()->SetObjectManager(nullptr);
        dbObjectManager::Destroy();
    }
}
