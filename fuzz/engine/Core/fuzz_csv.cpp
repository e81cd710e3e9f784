// Feeds each input to the CSV parser; every cell it returns must lie within what it was given.

#include "Utility/CR_Csv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    utlCSVParser::Rows rows;
    utlCSVParser::Parse(reinterpret_cast<const char*>(data), size, rows);
    size_t cells = 0;
    for (const auto& row : rows)
    {
        for (const auto& cell : row)
            cells += cell.size();
    }
    if (cells > size)
        std::abort();
    return 0;
}
