#include "kit/Services/Base/AnyGatheringAdapter.h"

#include <atomic>

namespace Ostrel
{
namespace
{
std::atomic<AnyGatheringAdapter*> s_current{nullptr};
// Made during static initialisation.
[[maybe_unused]] AnyGatheringAdapter& s_static = AnyGatheringAdapter::GetStatic();
}  // namespace

AnyGatheringAdapter::~AnyGatheringAdapter()
{
    AnyGatheringAdapter* self = this;
    s_current.compare_exchange_strong(self, nullptr);
    m_prototypes.UnregisterAll();
}

AnyGatheringAdapter& AnyGatheringAdapter::GetStatic()
{
    static AnyGatheringAdapter adapter;
    return adapter;
}

AnyGatheringAdapter* AnyGatheringAdapter::GetCurrent()
{
    return s_current.load();
}

int AnyGatheringAdapter::AcquireAdapter()
{
    ScopedCS hold(m_lock);
    ++m_useCount;
    s_current.store(this);
    return int(m_useCount);
}

int AnyGatheringAdapter::ReleaseAdapter()
{
    ScopedCS hold(m_lock);
    if (m_useCount == 0)
        return 0;
    if (--m_useCount == 0)
    {
        m_prototypes.UnregisterAll();
        s_current.store(nullptr);
    }
    return int(m_useCount);
}

bool AnyGatheringAdapter::RegisterPrototype(Gathering* prototype)
{
    ScopedCS hold(m_lock);
    return m_prototypes.RegisterPrototype(prototype);
}

Gathering* AnyGatheringAdapter::FindPrototype(const String& typeName)
{
    ScopedCS hold(m_lock);
    return static_cast<Gathering*>(m_prototypes.FindPrototype(typeName));
}

Gathering* AnyGatheringAdapter::CreateByTypeName(const String& typeName)
{
    Data* made;
    {
        ScopedCS hold(m_lock);
        made = m_prototypes.CreateInstance(typeName);
    }
    return static_cast<Gathering*>(made);
}

bool AnyGatheringAdapter::UnregisterPrototype(const String& typeName)
{
    ScopedCS hold(m_lock);
    return m_prototypes.UnregisterPrototype(typeName);
}

void AnyGatheringAdapter::UnregisterAllPrototypes()
{
    ScopedCS hold(m_lock);
    m_prototypes.UnregisterAll();
}

Data* AnyGatheringAdapter::Prototypes::CreateDynamic(const String& typeName) const
{
    const Data* dynamic = FindPrototype(DynamicGathering::TypeName);
    if (dynamic == nullptr)
        return nullptr;
    Data* made = dynamic->CreateInstance();
    if (DynamicGathering* gathering = dynamic_cast<DynamicGathering*>(made))
        gathering->SetTypeName(typeName);
    return made;
}

bool AnyGatheringAdapter::Write(ByteStream& stream, const Gathering& gathering)
{
    return m_prototypes.Write(stream, gathering);
}

bool AnyGatheringAdapter::Read(ByteStream& stream, Gathering*& gathering)
{
    Data* read = nullptr;
    bool complete;
    {
        ScopedCS hold(m_lock);
        complete = m_prototypes.Read(stream, read);
    }
    // Only gatherings are registered here.
    gathering = static_cast<Gathering*>(read);
    if (gathering == nullptr)
        return !stream.HasError();
    if (!complete)
        stream.SetError();
    return complete;
}

bool WriteGatheringHolder(ByteStream& stream, const GatheringHolder& holder)
{
    AnyGatheringAdapter* adapter = AnyGatheringAdapter::GetCurrent();
    if (adapter == nullptr)
    {
        stream.SetError();
        return false;
    }
    return holder.Write(stream, *adapter);
}

bool ReadGatheringHolder(ByteStream& stream, GatheringHolder& holder)
{
    AnyGatheringAdapter* adapter = AnyGatheringAdapter::GetCurrent();
    if (adapter == nullptr)
    {
        stream.SetError();
        return false;
    }
    return holder.Read(stream, *adapter);
}

bool WriteGatherings(ByteStream& stream, const GatheringList& gatherings)
{
    stream.Write(uint32_t(gatherings.size()));
    for (const GatheringHolder& holder : gatherings)
        if (!WriteGatheringHolder(stream, holder))
            return false;
    return !stream.HasError();
}

bool ReadGatherings(ByteStream& stream, GatheringList& gatherings)
{
    gatherings.clear();
    uint32_t count = 0;
    // A holder takes at least its name's length and its outer count.
    if (!stream.ReadCount(count, 6))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        GatheringHolder holder;
        if (!ReadGatheringHolder(stream, holder) || stream.HasError())
        {
            gatherings.clear();
            return false;
        }
        if (!holder.IsEmpty())
            gatherings.push_back(std::move(holder));
    }
    return true;
}
}  // namespace Ostrel
