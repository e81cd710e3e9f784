// Starts what the database fuzz targets need, once per program.
#include "FZ_DatabaseTypes.h"

#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

void fzDatabase_Start()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work starts, so any later call returns at once and a target may call this for
    // each input.
    started = true;
    crLog_Startup();
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_maxMemoryFiles = 4;
    options.m_maxAsyncRequests = 0;
    fiSystem_Startup(&options);
    dbTypeManager* types = dbTypeManager::Instance();
    // The type manager gets its object manager before ResolveAll runs.
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
}
