// Feeds each input to the object XML reader as a document (placeholders on for inputs whose
// first byte is odd).

#include "FZ_DatabaseTypes.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <string>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzDatabase_Start();
    dbObjectManager* objects = dbObjectManager::Instance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool placeholders = size > 0 && (data[0] & 1) != 0;
    dbXmlObjectReader_ReadString(dbTypeManager::Instance(), objects->GetRootFolder(), text.c_str(), nullptr,
                                 placeholders);
    objects->Clear();
    return 0;
}
