#pragma once
// The gathering adapter of the matchmaking clients: gatherings go in the data adapter's form
// (type name, length, a message of the fields) and are made by type name from its prototypes.
// Every matchmaking client counts itself in while it lives, under the adapter's lock; the last one
// out empties the prototypes and clears the current adapter.

#include <cstdint>

#include "kit/Core/AnyDataAdapter.h"
#include "kit/Core/AnyObjectAdapter.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Records/Gathering.h"

namespace Ostrel
{
class AnyGatheringAdapter : public AnyObjectAdapter<Gathering, String>
{
public:
    AnyGatheringAdapter() = default;
    ~AnyGatheringAdapter() override;

    // The static adapter (made before the program's entry runs).
    static AnyGatheringAdapter& GetStatic();
    // The adapter the matchmaking clients use now, or null while none lives.
    static AnyGatheringAdapter* GetCurrent();

    // A matchmaking client is made: counts it and makes this adapter the current one.
    void AddUser();
    // A matchmaking client goes: the last one empties the prototypes and clears the current adapter.
    void RemoveUser();
    uint32_t GetUseCount() const { return m_useCount; }
    CriticalSection& GetLock() { return m_lock; }

    // Takes the gathering when true (the data adapter's rules).
    bool RegisterPrototype(Gathering* prototype) { return m_prototypes.RegisterPrototype(prototype); }
    size_t GetPrototypeCount() const { return m_prototypes.GetPrototypeCount(); }

    bool Write(ByteStream& stream, const Gathering& gathering) override;
    // Null (the record skipped) for a type whose prototype is not a gathering.
    bool Read(ByteStream& stream, Gathering*& gathering) override;

private:
    AnyDataAdapter m_prototypes;
    uint32_t m_useCount = 0;
    CriticalSection m_lock;
};
}  // namespace Ostrel
