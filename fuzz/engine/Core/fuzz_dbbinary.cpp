// Feeds each input to the binary database reader as a file, loads it into "/fuzz" and writes
// what was loaded back out.

#include "FZ_DatabaseTypes.h"

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <vector>


// Runs the input through a load and a save using memory files, so no disc file is written for it.
// The type and object managers are shared by all inputs. The object manager is therefore cleared
// at the end of each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzDatabase_Start();
    dbObjectManager* objects = dbObjectManager::Instance();
    std::vector<uint8_t> copy(data, data + size);
    fiMemoryFile_Register("fuzz/input.db.w32", copy.data(), uint32_t(copy.size()));
    dbSerialiser_LoadFile(dbTypeManager::Instance(), objects, "/fuzz", "fuzz/input.db.w32", dbByteOrder_Default, -1);
    fiMemoryFile_Unregister("fuzz/input.db.w32");
    if (objects->FindObject("/fuzz") != nullptr)
    {
        // The save gets a fixed buffer of 1 MiB, which stays alive until its name is unregistered.
        std::vector<uint8_t> out(1 << 20);
        fiMemoryFile_Register("fuzz/output.db.w32", out.data(), uint32_t(out.size()));
        dbSerialiser_SaveFile(dbTypeManager::Instance(), objects, "/fuzz", "fuzz/output.db.w32", dbByteOrder_Default, -1);
        fiMemoryFile_Unregister("fuzz/output.db.w32");
    }
    objects->Clear();
    return 0;
}
