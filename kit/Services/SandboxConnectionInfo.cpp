/*
 * Keeps one connection record for each of three environments and checks each record as it is set.
 * The factories and setters pass through CheckCredentials, which only warns, so storing goes ahead
 * whatever it finds. ConnectionInfo wipes its second credential on assignment and destruction,
 * which covers the temporary copies made along the way.
 */
#include "kit/Services/SandboxConnectionInfo.h"

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Records/AccountRecords.h"

namespace Ostrel
{
ConnectionInfo& ConnectionInfo::operator=(const ConnectionInfo& other)
{
    // Without this test, self-assignment would wipe the second credential before copying it from
    // itself.
    if (this == &other)
        return *this;
    m_host = other.m_host;
    m_port = other.m_port;
    m_firstCredential = other.m_firstCredential;
    // The old text is wiped before the assignment, which may release or reuse its storage.
    WipeText(m_secondCredential);
    m_secondCredential = other.m_secondCredential;
    return *this;
}

ConnectionInfo::~ConnectionInfo()
{
    WipeText(m_secondCredential);
}

SandboxConnectionInfo SandboxConnectionInfo::SandboxConnectionInfo_All(const ConnectionInfo& all)
{
    // One check stands for all three copies, so an incomplete record gives a single warning
    // instead of three.
    CheckCredentials(all, "all");
    SandboxConnectionInfo made;
    made.m_development = all;
    made.m_certification = all;
    made.m_production = all;
    return made;
}

SandboxConnectionInfo SandboxConnectionInfo::SandboxConnectionInfo_AllFrom(const String& host, uint16_t port,
                                                                           const String& firstCredential,
                                                                           const String& secondCredential)
{
    // The temporary record wipes its password when this statement ends, after the copies are made.
    return SandboxConnectionInfo_All(ConnectionInfo(host, port, firstCredential, secondCredential));
}

SandboxConnectionInfo SandboxConnectionInfo::SandboxConnectionInfo_Each(const ConnectionInfo& development,
                                                                        const ConnectionInfo& certification,
                                                                        const ConnectionInfo& production)
{
    SandboxConnectionInfo made;
    made.SetDevelopment(development);
    made.SetCertificationAndProduction(certification, production);
    return made;
}

void SandboxConnectionInfo::SetDevelopment(const ConnectionInfo& info)
{
    CheckCredentials(info, "development");
    m_development = info;
}

void SandboxConnectionInfo::SetCertification(const ConnectionInfo& info)
{
    CheckCredentials(info, "certification");
    m_certification = info;
}

void SandboxConnectionInfo::SetProduction(const ConnectionInfo& info)
{
    CheckCredentials(info, "production");
    m_production = info;
}

void SandboxConnectionInfo::SetCertificationAndProduction(const ConnectionInfo& certification,
                                                          const ConnectionInfo& production)
{
    // Both records are checked before either is stored, so the warnings come in the order
    // certification, production.
    CheckCredentials(certification, "certification");
    CheckCredentials(production, "production");
    m_certification = certification;
    m_production = production;
}

void SandboxConnectionInfo::CheckCredentials(const ConnectionInfo& info, const char* environment)
{
    // The text is built only if warnings are logged at the current level. An empty second
    // credential passes, while port 0 with "production" gives "Invalid credentials for production
    // environment(s)."
    if (info.IsComplete() || EventLog::GetLevel() > EventLog::Warning)
        return;
    StringStream text;
    text << "SandboxConnectionInfo: Invalid credentials for " << environment << " environment(s).";
    EventLog::Log(EventLog::Warning, "%s", text.CStr());
}
}  // namespace Ostrel
