/*
 * Tracks one process-wide capture device and drives it around each call: OnCallStart begins a
 * capture, OnCallEnd sends it if there is one. The newest device constructed takes the slot, and
 * the core lock guards every access to it.
 */
#include "kit/Core/LogToClientController.h"

#include "kit/Core/MutexPrimitive.h"

namespace Ostrel
{
namespace
{
constinit LogToClientController::LogDeviceInterface* s_captureDevice = nullptr;
}

CriticalSection& GetCoreLock()
{
    // Never deleted, so the lock outlasts static destructors at exit.
    static CriticalSection* lock = new ("Core", 0) CriticalSection();
    return *lock;
}

LogToClientController::LogDeviceInterface::LogDeviceInterface()
{
    ScopedCS hold(GetCoreLock());
    s_captureDevice = this;
}

LogToClientController::LogDeviceInterface::~LogDeviceInterface()
{
    ScopedCS hold(GetCoreLock());
    // A newer device may hold the slot by now and must keep it.
    if (s_captureDevice == this)
        s_captureDevice = nullptr;
}

void LogToClientController::OnCallStart()
{
    ScopedCS hold(GetCoreLock());
    if (s_captureDevice != nullptr)
        s_captureDevice->StartCapture();
}

void LogToClientController::OnCallEnd(uint32_t origin)
{
    ScopedCS hold(GetCoreLock());
    if (s_captureDevice != nullptr && s_captureDevice->HasCapture())
        s_captureDevice->SendCapture(origin);
}

LogToClientController::LogDeviceInterface* LogToClientController::GetCaptureDevice()
{
    ScopedCS hold(GetCoreLock());
    return s_captureDevice;
}
}  // namespace Ostrel
