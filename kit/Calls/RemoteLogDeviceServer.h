#pragma once
// The server side of the remote log protocol (protocol 1): method 1 carries one kit string, a
// line that the back end asks the client to log. The line goes to the attached log device (it is
// dropped while none is attached), control characters escaped; the answer is 0x8001 with no
// values. Any other method is answered with 0x80010002. Built on a broker, under which it
// registers itself (key 0x81) until it is destroyed. The service layer builds it only while
// remote logging is on, trusting only the secure server's end point: with a trusted end point set,
// a request from any other caller is dropped unanswered.

#include <cstdint>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class EndPoint;
class LogDevice;
class ProtocolRequestBroker;

class RemoteLogDeviceServer : public ServerProtocol
{
public:
    static constexpr uint8_t ProtocolId = 1;
    static constexpr uint32_t LogMethod = 1;

    explicit RemoteLogDeviceServer(ProtocolRequestBroker* broker);
    ~RemoteLogDeviceServer() override;

    void DispatchMethod(Message& request, Message& body, bool& respond) override;
    // Not owned; null detaches.
    void SetLogDevice(LogDevice* device) { m_device = device; }
    LogDevice* GetLogDevice() const { return m_device; }
    ProtocolRequestBroker* GetRequestBroker() const { return m_registeredWith; }
    // Not owned; null takes requests from every caller.
    void SetTrustedCaller(EndPoint* endPoint) { m_trusted = endPoint; }
    EndPoint* GetTrustedCaller() const { return m_trusted; }

    // The request reader: one kit string; false when it does not read whole.
    static bool ReadLogRequest(Message& request, String& line);
    // Control characters (below 0x20, and 0x7F) as "\xNN"; the backslash doubled.
    static String EscapeLine(const String& line);

private:
    ProtocolRequestBroker* m_registeredWith;
    LogDevice* m_device = nullptr;
    EndPoint* m_trusted = nullptr;
};
}  // namespace Ostrel
