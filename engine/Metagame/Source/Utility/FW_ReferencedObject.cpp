#include "Utility/FW_ReferencedObject.h"

void fwReferencedObject::AddReference()
{
    if (m_parent != nullptr)
        m_parent->AddReference();
    m_referenceCount.fetch_add(1, std::memory_order_acq_rel);
}

void fwReferencedObject::Release()
{
    if (m_parent != nullptr)
        m_parent->Release();
    if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OnReleased();
}
