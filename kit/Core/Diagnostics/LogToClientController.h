#pragma once
// A host log device that captures what is logged while an incoming call is handled: the
// protocol request broker calls OnCallStart before it dispatches a call and OnCallEnd after it.
// The capture device and both hooks run under the kit core lock.

#include <cstdint>

#include "kit/Core/Diagnostics/Log.h"

namespace Ostrel
{
class LogToClientController
{
public:
    class LogDeviceInterface : public LogDevice
    {
    public:
        // Registers the object as the process's capture device (a later one replaces it).
        LogDeviceInterface();
        ~LogDeviceInterface() override;
        void Output(const String& line) override = 0;
        virtual void StartCapture() = 0;
        virtual void SendCapture(uint32_t origin) = 0;
        virtual bool HasCapture() = 0;
    };

    static void OnCallStart();
    static void OnCallEnd(uint32_t origin);
    static LogDeviceInterface* GetCaptureDevice();
};
}  // namespace Ostrel
