#pragma once
// The gathering adapter of the matchmaking clients: a gathering goes as its type name, an outer
// count N and N bytes of a message the gathering wrote itself into (the body length inside is not
// compared with N). A read makes the gathering from the prototype of its type name, or a dynamic
// gathering carrying the name when "DynamicGathering" is registered; the bytes only ever select a
// registered prototype, and a read never passes the N bytes of one holder. Every matchmaking
// client acquires the adapter while it lives, under the adapter's lock; the last one out empties
// the prototypes and clears the current adapter. The lock is taken after the kit core lock.

#include <cstdint>
#include <list>

#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Data/AnyObjectAdapter.h"
#include "kit/Core/Threads/MutexPrimitive.h"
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

    // A matchmaking client is made: counts it and makes this adapter the current one; the new count.
    int AcquireAdapter();
    // A matchmaking client goes: the last one empties the prototypes and clears the current
    // adapter; the new count (one more going than came changes nothing).
    int ReleaseAdapter();
    uint32_t GetUseCount() const { return m_useCount; }
    CriticalSection& GetLock() { return m_lock; }

    // Takes the gathering when true; false for a type already registered or one whose new
    // instances name another type (logged). On false the caller keeps it.
    bool RegisterPrototype(Gathering* prototype);
    Gathering* FindPrototype(const String& typeName);
    // A new gathering (the caller's), a dynamic gathering carrying the name, or null (logged).
    Gathering* CreateByTypeName(const String& typeName);
    bool UnregisterPrototype(const String& typeName);
    void UnregisterAllPrototypes();
    size_t GetPrototypeCount() const { return m_prototypes.GetPrototypeCount(); }

    bool Write(ByteStream& stream, const Gathering& gathering) override;
    // True with a null gathering when no prototype makes the type: its bytes are skipped and the
    // stream carries on. False (the stream's flag set) for a holder cut short or a gathering that
    // did not read whole (the fields read so far are kept).
    bool Read(ByteStream& stream, Gathering*& gathering) override;

private:
    class Prototypes : public AnyDataAdapter
    {
    public:
        Prototypes() : AnyDataAdapter("gathering", false) {}

    protected:
        Data* CreateDynamic(const String& typeName) const override;
    };

    Prototypes m_prototypes;
    uint32_t m_useCount = 0;
    CriticalSection m_lock;
};

// A holder in the adapter's form, through the current adapter (false with the stream's flag set
// when no matchmaking client holds the adapter).
bool WriteGatheringHolder(ByteStream& stream, const GatheringHolder& holder);
bool ReadGatheringHolder(ByteStream& stream, GatheringHolder& holder);

typedef std::list<GatheringHolder, KitAllocator<GatheringHolder>> GatheringList;
// Holders and lists of holders through the current gathering adapter: false (the stream's flag
// set) when a holder or the list does not read whole, or no adapter is current. A holder no
// prototype makes is left out of a list.
bool WriteGatherings(ByteStream& stream, const GatheringList& gatherings);
bool ReadGatherings(ByteStream& stream, GatheringList& gatherings);
}  // namespace Ostrel
