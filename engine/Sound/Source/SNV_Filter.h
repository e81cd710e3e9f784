#pragma once
// The "Filter" database record as far as sounds need it: a unique id per record. The filter
// chains that act on it plug in through the module's hooks.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"

namespace SNV
{
class Filter : public dbNamedObject
{
    DB_DECLARE_CLASS(SNV::Filter);

public:
    Filter();
    uint32_t GetUniqueId() const { return m_uniqueId; }

private:
    uint32_t m_uniqueId;
};
}  // namespace SNV
