#include "kit/Services/AnyGatheringAdapter.h"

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

void AnyGatheringAdapter::AddUser()
{
    ScopedCS hold(m_lock);
    ++m_useCount;
    s_current.store(this);
}

void AnyGatheringAdapter::RemoveUser()
{
    ScopedCS hold(m_lock);
    if (m_useCount == 0 || --m_useCount != 0)
        return;
    m_prototypes.UnregisterAll();
    s_current.store(nullptr);
}

bool AnyGatheringAdapter::Write(ByteStream& stream, const Gathering& gathering)
{
    return m_prototypes.Write(stream, gathering);
}

bool AnyGatheringAdapter::Read(ByteStream& stream, Gathering*& gathering)
{
    Data* read = nullptr;
    const bool complete = m_prototypes.Read(stream, read);
    gathering = dynamic_cast<Gathering*>(read);
    if (gathering == nullptr)
    {
        delete read;
        return false;
    }
    return complete;
}
}  // namespace Ostrel
