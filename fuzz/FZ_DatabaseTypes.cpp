// Types the database fuzz targets load, registered with the database.
#include "FZ_DatabaseTypes.h"

#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

// Registers a point structure, a two-value enumeration and a record class with the database, and
// starts the services behind them. The start function does its work on the first call only. It
// hands the object manager to the type manager before asking it to resolve the types.
DB_REGISTER_STRUCT(fzPoint)
{
    DB_ATTRIBUTE(x);
    DB_ATTRIBUTE(y);
}
DB_REGISTER_ENUM(fzMode, "A", "B");
DB_REGISTER_CLASS(fzRecord, dbNamedObject)
{
    DB_ATTRIBUTE(Flag);
    DB_ATTRIBUTE(Mode);
    DB_ATTRIBUTE(Letter);
    DB_ATTRIBUTE(Byte);
    DB_ATTRIBUTE(Short);
    DB_ATTRIBUTE(Word);
    DB_ATTRIBUTE(Count);
    DB_ATTRIBUTE(Mask);
    DB_ATTRIBUTE(Speed);
    DB_ATTRIBUTE(Precise);
    DB_ATTRIBUTE(Position);
    DB_ATTRIBUTE(Link);
    DB_ATTRIBUTE(Numbers);
    DB_ATTRIBUTE(Route);
    DB_ATTRIBUTE(Links);
    DB_ATTRIBUTE(Label);
    DB_ATTRIBUTE(Text);
}

void fzDatabase_Start()
{
    static bool started = false;
    if (started)
        return;
    // The targets call this function for every input, so the flag keeps a second input from
    // starting the file system again.
    started = true;
    crLog_Startup();
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_maxMemoryFiles = 4;
    options.m_maxAsyncRequests = 0;
    fiSystem_Startup(&options);
    dbTypeManager* types = dbTypeManager::Instance();
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
}
