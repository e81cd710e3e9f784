#pragma once
// A checksum plug-in with a key: unusable (not ready) until a key within its length bounds is
// set. The key is wiped when the plug-in ends.

#include <cstdint>

#include "kit/Plugins/ChecksumAlgorithm.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
class KeyedChecksumAlgorithm : public ChecksumAlgorithm
{
public:
    KeyedChecksumAlgorithm(uint32_t minimumLength, uint32_t maximumLength);
    ~KeyedChecksumAlgorithm() override;

    bool IsReady() override;
    // Called after every accepted key.
    virtual void KeyChanged() {}

    // False, the current key kept, for a key whose length is outside the bounds.
    bool SetKey(const Key& key);
    const Key& GetKey() const { return m_key.Get(); }

private:
    BoundedKey m_key;
};
}  // namespace Ostrel
