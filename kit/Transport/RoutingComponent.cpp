/*
 * Routes nothing: no destination counts as routed and each routed send is refused. Only the
 * datagram size limit depends on the transport, with a default when none is set.
 */
#include "kit/Transport/RoutingComponent.h"

#include "kit/Transport/RootTransport.h"

namespace Ostrel
{
bool RoutingComponent::IsRouted(const InetAddress&) const
{
    return false;
}

bool RoutingComponent::SendRouted(Buffer*, const InetAddress&, uint16_t)
{
    return false;
}

uint32_t RoutingComponent::GetMaxDatagramSize() const
{
    return m_transport != nullptr ? m_transport->GetMaxDatagramSize() : RootTransport::DefaultMaxDatagramSize;
}
}  // namespace Ostrel
