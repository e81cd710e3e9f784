/*
 * Fills identity records that point to their base records and answers derivation queries by
 * following those pointers. Records are compared by address, so equal names do not make them
 * related.
 */
#include "Utility/UTL_RTTI.h"

#include "Utility/CR_CStr.h"

utlRTTI::utlRTTI(const char* name)
{
    Init(name, nullptr, nullptr, nullptr, 0);
}

utlRTTI::utlRTTI(const char* name, const utlRTTI* base)
{
    Init(name, base, nullptr, nullptr, 1);
}

utlRTTI::utlRTTI(const char* name, const utlRTTI* base, const utlRTTI* secondBase)
{
    Init(name, base, secondBase, nullptr, 2);
}

utlRTTI::utlRTTI(const char* name, const utlRTTI* base, const utlRTTI* secondBase, const utlRTTI* thirdBase)
{
    Init(name, base, secondBase, thirdBase, 3);
}

void utlRTTI::Init(const char* name, const utlRTTI* a, const utlRTTI* b, const utlRTTI* c, int32_t count)
{
    // Names longer than 63 characters are cut.
    crCStr_Copy(m_name, name, sizeof(m_name));
    // Only the addresses are stored, so a base record may be constructed after this one.
    m_bases[0] = a;
    m_bases[1] = b;
    m_bases[2] = c;
    m_baseCount = count;
}

bool utlRTTI::IsDerivedFrom(const utlRTTI* other) const
{
    if (this == other)
        return true;
    for (int32_t i = m_baseCount - 1; i >= 0; --i)
        if (m_bases[i] != nullptr && m_bases[i]->IsDerivedFrom(other))
            return true;
    return false;
}
