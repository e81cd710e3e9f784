#pragma once
// The block versions of every kind a movie file may hold (current, and the minimum still read).

#include "SF_RecordReader.h"
#include "Utility/UTL_RTTI.h"

#include <cstdint>

struct qlnKindVersions
{
    const utlRTTI* m_type;
    uint32_t m_current;
    uint32_t m_minimum;
};

constexpr int qlnKindCount = 19;
extern const qlnKindVersions qlnKinds[qlnKindCount];

// The entry of a kind, or null for a type that no record may name.
const qlnKindVersions* qlnFindKind(const utlRTTI* type);

// Registers a kind with the record reader at the versions of its entry (again replaces it).
void qlnRegisterKind(const utlRTTI* type, sfTypeRegistry::SerialiseFunction serialise,
                     sfTypeRegistry::CreateFunction create);

// The create function of a kind.
template <typename T>
sfSerialisable* qlnCreateKind()
{
    return new T;
}
