#include "kit/Transport/NATTraversalEngine.h"

#include "kit/Core/Core.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Transport/StationURL.h"

namespace Ostrel
{
void NATTraversalEngine::ProcessMessage(const StationURL& sender, const uint8_t* data, uint32_t length)
{
    (void)data;
    ScopedCS hold(Core::GetCoreLock());
    m_lastSender = sender.CStr();
    m_receivedBytes.fetch_add(length);
    m_received.fetch_add(1);
}

String NATTraversalEngine::GetLastSender() const
{
    ScopedCS hold(Core::GetCoreLock());
    return m_lastSender;
}
}  // namespace Ostrel
