// Feeds each input to the string table reader as a table file: a refused text adds no row, an
// accepted one keeps every key and text within what a string holds and within the input.

#include "Localisation/CR_StringTable.h"

#include <cstdint>
#include <cstdlib>

#include "Tracing/CR_Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (crLog_Startup(), true);
    (void)started;
    crStringTable table;
    const bool accepted = crStringTable_ReadText(&table, "fuzz.csv", reinterpret_cast<const char*>(data), size);
    if (!accepted && table.GetEntryCount() != 0)
        std::abort();
    size_t characters = 0;
    for (const crStringEntry& entry : table.tableData)
    {
        if (entry.key.size() > crString::kMaxCharacters || entry.value.size() > crString::kMaxCharacters)
            std::abort();
        characters += entry.key.size() + entry.value.size();
    }
    if (characters > size)
        std::abort();
    return 0;
}
