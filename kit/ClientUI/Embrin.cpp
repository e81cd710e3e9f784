/*
 * Builds the lobby binding and the UI flow together, and on destruction stops the flow before
 * either is deleted.
 */
#include "kit/ClientUI/Embrin.h"

#include "kit/ClientUI/UIFlow.h"
#include "kit/ClientUI/UIFlowAdaptor.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
Embrin::Embrin(const String& host, uint16_t port, const String& accessKey, const String& password)
{
    m_binding = std::make_unique<CVLobbyBinding>(
        SandboxConnectionInfo::SandboxConnectionInfo_AllFrom(host, port, accessKey, password));
    m_flow = std::make_unique<UIFlow>();
    UIFlowCVAdaptor adaptor;
    adaptor.Apply(*m_flow);
}

Embrin::~Embrin()
{
    {
        // The inner scope gives the lock back before the binding and the flow are deleted.
        ScopedCS hold(Core::GetCoreLock());
        m_flow->Stop();
    }
    m_binding.reset();
    m_flow.reset();
}
}  // namespace Ostrel
