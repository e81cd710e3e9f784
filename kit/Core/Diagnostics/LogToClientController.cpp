/*
 * Keeps a pointer to the most recently constructed capture device while it lives and tells it when
 * a call starts and ends, holding the core lock throughout; without a device the hooks do nothing.
 */
#include "kit/Core/Diagnostics/LogToClientController.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
namespace
{
constinit LogToClientController::LogDeviceInterface* s_captureDevice = nullptr;
}

LogToClientController::LogDeviceInterface::LogDeviceInterface()
{
    ScopedCS hold(Core::GetCoreLock());
    s_captureDevice = this;
}

LogToClientController::LogDeviceInterface::~LogDeviceInterface()
{
    ScopedCS hold(Core::GetCoreLock());
    // A device that a later one has replaced must not clear its successor's registration.
    if (s_captureDevice == this)
        s_captureDevice = nullptr;
}

void LogToClientController::OnCallStart()
{
    ScopedCS hold(Core::GetCoreLock());
    if (s_captureDevice != nullptr)
        s_captureDevice->StartCapture();
}

void LogToClientController::OnCallEnd(uint32_t origin)
{
    ScopedCS hold(Core::GetCoreLock());
    if (s_captureDevice != nullptr && s_captureDevice->HasCapture())
        s_captureDevice->SendCapture(origin);
}

LogToClientController::LogDeviceInterface* LogToClientController::GetCaptureDevice()
{
    ScopedCS hold(Core::GetCoreLock());
    return s_captureDevice;
}
}  // namespace Ostrel
