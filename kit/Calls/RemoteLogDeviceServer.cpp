/*
 * Serves the remote log call: DispatchMethod checks the caller and the method, reads the string,
 * escapes it and passes it to the attached device. Its exits choose between a success answer, a
 * failure answer and silence.
 */
#include "kit/Calls/RemoteLogDeviceServer.h"

#include <string>

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Diagnostics/Log.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace Ostrel
{
RemoteLogDeviceServer::RemoteLogDeviceServer(ProtocolRequestBroker* broker) : m_registeredWith(broker)
{
    SetProtocolId(ProtocolId);
    if (m_registeredWith != nullptr)
        m_registeredWith->RegisterProtocol(this);
}

RemoteLogDeviceServer::~RemoteLogDeviceServer()
{
    // Another protocol may hold the key, and its entry must stay.
    if (m_registeredWith != nullptr && m_registeredWith->FindProtocol(GetKey()) == this)
        m_registeredWith->UnregisterProtocol(this);
}

bool RemoteLogDeviceServer::ReadLogRequest(Message& request, String& line)
{
    line = String();
    if (request.ReadString(line) && !request.HasError())
        return true;
    line = String();
    return false;
}

String RemoteLogDeviceServer::EscapeLine(const String& line)
{
    std::string out;
    const char* text = line.CStr();
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
    {
        // Unsigned, so that bytes from 0x80 up do not turn negative and get escaped as control
        // characters.
        const unsigned char byte = static_cast<unsigned char>(*c);
        // A line feed becomes the four characters \x0A, which keeps a request on one log line.
        // Doubling backslashes keeps text that already reads \x0A distinct from it.
        if (byte < 0x20 || byte == 0x7F)
        {
            static const char kDigits[] = "0123456789ABCDEF";
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
        else if (byte == '\\')
            out += "\\\\";
        else
            out += char(byte);
    }
    return String(out.c_str());
}

void RemoteLogDeviceServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    if (m_trusted != nullptr && GetCurrentCaller() != m_trusted)
        return;
    // Set before the method check so that an unknown method gets its failure answer. An unreadable
    // string takes it back.
    respond = true;
    if ((method & 0xFFFF) != LogMethod)
    {
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
    String line;
    if (!ReadLogRequest(request, line))
    {
        respond = false;
        return;
    }
    if (m_device != nullptr)
        m_device->Output(EscapeLine(line));
    body.Write(uint32_t(LogMethod + ResponseBit));
}
}  // namespace Ostrel
