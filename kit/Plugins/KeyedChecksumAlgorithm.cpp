#include "kit/Plugins/KeyedChecksumAlgorithm.h"

namespace Ostrel
{
KeyedChecksumAlgorithm::KeyedChecksumAlgorithm(uint32_t minimumLength, uint32_t maximumLength)
    : m_key(minimumLength, maximumLength)
{
}

KeyedChecksumAlgorithm::~KeyedChecksumAlgorithm() = default;

bool KeyedChecksumAlgorithm::IsReady()
{
    return m_key.IsWithinBounds();
}

bool KeyedChecksumAlgorithm::SetKey(const Key& key)
{
    if (!m_key.Set(key))
        return false;
    KeyChanged();
    return true;
}
}  // namespace Ostrel
