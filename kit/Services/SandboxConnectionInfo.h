#pragma once
// The connection information of the online services' three environments (development,
// certification, production): a host, a port and two access credentials each, given by the
// caller's settings. Incomplete information is stored all the same, with a warning that names the
// environment and never a credential. The second credential (a password) is wiped when it is
// replaced or the record goes.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class ConnectionInfo : public RootObject
{
public:
    ConnectionInfo() = default;
    ConnectionInfo(const String& host, uint16_t port, const String& firstCredential, const String& secondCredential)
        : m_host(host), m_port(port), m_firstCredential(firstCredential), m_secondCredential(secondCredential)
    {
    }
    ConnectionInfo(const ConnectionInfo& other) = default;
    ConnectionInfo& operator=(const ConnectionInfo& other);
    ~ConnectionInfo();

    // A host, a port and the first credential (the second may be empty).
    bool IsComplete() const { return !m_host.IsEmpty() && m_port != 0 && !m_firstCredential.IsEmpty(); }

    const String& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    const String& GetFirstCredential() const { return m_firstCredential; }
    const String& GetSecondCredential() const { return m_secondCredential; }
    // The password the guest logs in with (the account pages' creation and reset): the second
    // credential, a setting like the others (the game's "SecondCredential").
    const String& GetGuestPassword() const { return m_secondCredential; }

private:
    String m_host;
    uint16_t m_port = 0;
    String m_firstCredential;
    String m_secondCredential;
};

class SandboxConnectionInfo : public RootObject
{
public:
    // Three empty records.
    SandboxConnectionInfo() = default;
    // The same record for every environment, checked under the name "all".
    static SandboxConnectionInfo SandboxConnectionInfo_All(const ConnectionInfo& all);
    static SandboxConnectionInfo SandboxConnectionInfo_AllFrom(const String& host, uint16_t port,
                                                               const String& firstCredential,
                                                               const String& secondCredential);
    // Each checked under its own name, in this order.
    static SandboxConnectionInfo SandboxConnectionInfo_Each(const ConnectionInfo& development,
                                                            const ConnectionInfo& certification,
                                                            const ConnectionInfo& production);

    void SetDevelopment(const ConnectionInfo& info);
    void SetCertification(const ConnectionInfo& info);
    void SetProduction(const ConnectionInfo& info);
    void SetCertificationAndProduction(const ConnectionInfo& certification, const ConnectionInfo& production);
    const ConnectionInfo& GetDevelopment() const { return m_development; }
    const ConnectionInfo& GetCertification() const { return m_certification; }
    const ConnectionInfo& GetProduction() const { return m_production; }

    // Warns (level 3) when the record is incomplete: "SandboxConnectionInfo: Invalid credentials
    // for <environment> environment(s)."
    static void CheckCredentials(const ConnectionInfo& info, const char* environment);

private:
    ConnectionInfo m_development;
    ConnectionInfo m_certification;
    ConnectionInfo m_production;
};
}  // namespace Ostrel
