#include "Input/SignalManager/CTL_SignalName.h"

#include <cstring>
#include <vector>

#include "Input/CTL_KeyName.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
std::vector<crString>& ctlSignalName_Table()
{
    static std::vector<crString> table;
    return table;
}

bool ctlSignalName_Equal(const crString& a, const char* text, uint32_t length)
{
    return a.size() == length && std::memcmp(a.c_str(), text, length) == 0;
}
}  // namespace

int32_t ctlSignalName_FindIndex(const crString& name)
{
    const std::vector<crString>& table = ctlSignalName_Table();
    const char* text = name.c_str();
    const uint32_t length = name.size();
    for (size_t i = 0; i < table.size(); ++i)
        if (ctlSignalName_Equal(table[i], text, length))
            return int32_t(i);
    return -1;
}

int32_t ctlSignalName_GetIndex(const crString& name)
{
    const int32_t found = ctlSignalName_FindIndex(name);
    if (found >= 0)
        return found;
    std::vector<crString>& table = ctlSignalName_Table();
    // A private copy in the root pool: the caller's buffer and current pool may go away before
    // the table (a script call runs in the Lua pool).
    memRootPoolScope root;
    crString copy;
    copy.AssignCopy(name);
    table.push_back(copy);
    return int32_t(table.size() - 1);
}

const crString* ctlSignalName_GetName(int32_t index)
{
    const std::vector<crString>& table = ctlSignalName_Table();
    return index >= 0 && size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
}

int32_t ctlSignalName_GetCount()
{
    return int32_t(ctlSignalName_Table().size());
}

void ctlSignalName_Reserve(int32_t count)
{
    if (count > 0)
        ctlSignalName_Table().reserve(size_t(count));
}

void ctlSignalName_Clear()
{
    // Swapped out, so that the memory goes back as well.
    std::vector<crString>().swap(ctlSignalName_Table());
    ctlKeyName_ClearAliases();
}

