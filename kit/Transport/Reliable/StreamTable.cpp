/*
 * Searches the managed streams from the front, so when several entries match, the one added first
 * wins. The entries are bare pointers: removing one does not delete its stream.
 */
#include "kit/Transport/Reliable/StreamTable.h"

#include <strings.h>

#include "kit/Transport/ConnectionOrientedStream.h"

namespace Ostrel
{
bool StreamTable::Remove(ConnectionOrientedStream* stream)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->first == stream)
        {
            m_entries.erase(it);
            return true;
        }
    return false;
}

ConnectionOrientedStream* StreamTable::FindByURL(const StationURL& url) const
{
    for (const Entry& entry : m_entries)
        if (entry.first->AcceptsURL(url))
            return entry.first;
    return nullptr;
}

// A null scheme finds nothing; the test also keeps null away from strcasecmp.
ConnectionOrientedStream* StreamTable::FindByScheme(const char* scheme) const
{
    for (const Entry& entry : m_entries)
        if (scheme != nullptr && strcasecmp(entry.first->GetScheme(), scheme) == 0)
            return entry.first;
    return nullptr;
}
}  // namespace Ostrel
