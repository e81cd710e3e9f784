/*
 * Keeps depth and owner in step under one lock: the owner is set when the depth leaves 0 and
 * cleared when it returns there, so nested or concurrent entries keep the first thread as owner.
 */
#include "kit/Core/Threads/CallPolicy.h"

#include "kit/Core/Linux/PlatformLinux.h"

namespace Ostrel
{
void SingleThreadCallPolicy::Enter()
{
    ScopedCS hold(m_lock);
    if (m_depth.load() == 0)
        m_owner.store(Posix::CurrentThreadId());
    m_depth.fetch_add(1);
}

uint32_t SingleThreadCallPolicy::Leave()
{
    ScopedCS hold(m_lock);
    const uint32_t depth = m_depth.load();
    if (depth == 0)
        return 0;
    if (depth == 1)
        m_owner.store(0);
    m_depth.store(depth - 1);
    return depth - 1;
}

bool SingleThreadCallPolicy::IsOwnedByCurrentThread() const
{
    return m_owner.load() == Posix::CurrentThreadId();
}
}  // namespace Ostrel
