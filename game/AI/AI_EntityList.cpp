/*
 * Turns a text of ids into an array the list owns and searches it in order. Null or empty input
 * leaves a count of zero and no array.
 */
#include "AI/AI_EntityList.h"

#include "Tracing/CR_Log.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

aiEntityList::aiEntityList(int32_t listId, const char* members) : m_id(listId)
{
    utlIntList ids;
    utlParseIntList(members != nullptr ? members : "", ids);
    if (ids.empty())
        return;
    m_members = new int32_t[ids.size()];
    if (m_members == nullptr)
        return;
    m_count = uint32_t(ids.size());
    for (uint32_t i = 0; i < m_count; ++i)
    {
        m_members[i] = ids[i];
        // The -1 stays so that positions match the text: "4,-1,9" gives three members and a
        // warning for member 1.
        if (ids[i] == -1)
            crLog_Warning("aiEntityList(%d) member %d is Invalid. (i.e. Not an entity)\n", listId, int32_t(i));
    }
}

aiEntityList::~aiEntityList()
{
    delete[] m_members;
}

bool aiEntityList::Contains(int32_t entityId) const
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_members[i] == entityId)
            return true;
    }
    return false;
}
