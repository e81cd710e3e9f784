#pragma once
// The development tool's end of the live database link, for tests: the messages' bytes as the
// tool sends them and a tool on a loop-back port that greets the receiver and sends a script.

#include <cstdint>
#include <string>

#include "Database/DB_LittleEndianBytes.h"
#include "Network/NET_TestPeer.h"

// Message bytes as the tool sends them.
class dbRTUScript : public tdbLittleEndianBytes<dbRTUScript>
{
public:
    dbRTUScript& Set(const std::string& path, const std::string& name, const std::string& value)
    {
        return Byte(3).Text(path).Text(name).Text(value);
    }
    dbRTUScript& Insert(const std::string& path, const std::string& name, uint32_t start, uint32_t end)
    {
        return Byte(4).Text(path).Text(name).Word(start).Word(end);
    }
    dbRTUScript& Delete(const std::string& path, const std::string& name, uint32_t start, uint32_t end)
    {
        return Byte(5).Text(path).Text(name).Word(start).Word(end);
    }
    dbRTUScript& Create(const std::string& type, const std::string& name) { return Byte(6).Text(type).Text(name); }
    dbRTUScript& DeleteObject(const std::string& path) { return Byte(7).Text(path); }
    dbRTUScript& Call(const std::string& text) { return Byte(8).Text(text); }
};

// The tool's side: accepts the receiver, checks its greeting, answers with the given byte and
// then sends the script (and closes, when asked).
struct dbRTUFakeTool
{
    netTestPeer peer;
    std::string greeting; // what the receiver sent after the answer
    bool sawHello = false;

    void Run(uint8_t answer, const std::string& script, bool closeAfter, int acceptTimeoutMs = 3000)
    {
        uint8_t hello = 0;
        if (!peer.Accept(acceptTimeoutMs) || !peer.Receive(&hello, 1))
            return;
        sawHello = hello == 2;
        peer.Send(&answer, 1);
        if (answer != 2)
        {
            peer.CloseConnection();
            return;
        }
        uint8_t platform = 0;
        std::string name;
        if (peer.Receive(&platform, 1) && peer.ReceiveText(&name))
            greeting = std::to_string(platform) + ":" + name;
        peer.Send(script);
        if (closeAfter)
            peer.CloseConnection();
    }
};
