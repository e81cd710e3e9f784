/*
 * Changes the ancestors' counts before the object's own; fetch_sub returns the old count, so 1 - 1
 * triggers OnReleased.
 */
#include "Utility/FW_ReferencedObject.h"

void fwReferencedObject::AddReference()
{
    if (m_referenceParent != nullptr)
        m_referenceParent->AddReference();
    m_referenceCount.fetch_add(1);
}

void fwReferencedObject::Release()
{
    if (m_referenceParent != nullptr)
        m_referenceParent->Release();
    if (m_referenceCount.fetch_sub(1) - 1 == 0)
        OnReleased();
}
