#include "KV_Authentication.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Security/Ticket.h"

namespace kitServer
{
namespace
{
constexpr uint32_t kFirstUserPrincipal = 1000;
constexpr uint32_t kUnknownName = 0x80030064;
constexpr uint32_t kInvalidPid = 0x8003006B;
// Too many logins of one name: answered like a refused login.
constexpr uint32_t kLoginRefused = 0x80030001;

std::string kvTicketTag(const Ostrel::Buffer& blob)
{
    const uint32_t length = blob.GetLength();
    const uint32_t from = length > 16 ? length - 16 : 0;
    return std::string(reinterpret_cast<const char*>(blob.GetContent()) + from, length - from);
}
}  // namespace

KvAuthentication::KvAuthentication() : m_secureKey(16)
{
    m_secure.SetPrincipalId(Ostrel::TicketGrantingProtocol::SecureServerPrincipal);
    m_secure.GetEncryption().SetKey(m_secureKey);
}

KvAuthentication::~KvAuthentication()
{
    m_secureKey.Clear();
    m_secureLoginKey.Clear();
}

bool KvAuthentication::LoadAccounts(const std::string& path, std::string* why, KvAccountStore* store)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!path.empty())
    {
        std::ifstream in(path);
        if (!in)
            return *why = "cannot read the accounts file", false;
        std::string line;
        std::set<std::string> names;
        uint32_t next = kFirstUserPrincipal + uint32_t(m_accounts.size());
        while (std::getline(in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string name;
            std::string hash;
            std::string rest;
            if (!(fields >> name >> hash) || (fields >> rest) || !names.insert(name).second || m_byName.count(name) != 0)
                return *why = "bad or repeated account line in the accounts file", false;
            const Ostrel::Key initial{Ostrel::String(hash.c_str())};
            if (initial.GetLength() != 16 || hash.size() != 32)
                return *why = "an account's initial hash must be 32 lower-case hexadecimal digits", false;
            if (name == m_settings.secureLogin)
                Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(
                    m_secureLoginKey, Ostrel::TicketGrantingProtocol::SecureServerPrincipal, initial);
            if (store != nullptr)
            {
                // A name the store knows keeps its principal and key.
                if (store->AddAccount(name, initial, why) == 0)
                    return false;
                continue;
            }
            Account account;
            account.name = name;
            Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(account.key, next, initial);
            m_byName[name] = next;
            m_accounts[next] = account;
            ++next;
        }
    }
    if (store == nullptr)
        return true;
    std::vector<KvAccountStore::Account> stored;
    if (!store->LoadAccounts(stored, why) ||
        !store->GetServiceKey(Ostrel::TicketGrantingProtocol::SecureServerPrincipal, m_secureKey, why))
        return false;
    for (const KvAccountStore::Account& entry : stored)
    {
        Account account;
        account.name = entry.name;
        account.key = entry.key;
        m_byName[entry.name] = entry.principal;
        m_accounts[entry.principal] = account;
    }
    return m_secure.GetEncryption().SetKey(m_secureKey) || (*why = "the secure server's key is refused", false);
}

uint32_t KvAuthentication::FindPrincipal(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_byName.find(name);
    return found != m_byName.end() ? found->second : 0;
}

std::string KvAuthentication::NameOf(uint32_t principal) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_accounts.find(principal);
    return found != m_accounts.end() ? found->second.name : std::string();
}

uint32_t KvAuthentication::NextPrincipal() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_accounts.empty() ? kFirstUserPrincipal : std::max(kFirstUserPrincipal, m_accounts.rbegin()->first + 1);
}

void KvAuthentication::PutAccount(uint32_t principal, const std::string& name, const Ostrel::Key& initialHash)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Account& account = m_accounts[principal];
    account.name = name;
    account.key.Clear();
    Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(account.key, principal, initialHash);
    m_byName[name] = principal;
}

bool KvAuthentication::KeyMatches(uint32_t principal, const Ostrel::Key& initialHash) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_accounts.find(principal);
    if (found == m_accounts.end())
        return false;
    Ostrel::Key key;
    Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(key, principal, initialHash);
    const bool same = key.GetLength() != 0 && key.GetLength() == found->second.key.GetLength() &&
                      sodium_memcmp(key.GetContent(), found->second.key.GetContent(), key.GetLength()) == 0;
    key.Clear();
    return same;
}

std::vector<std::pair<uint32_t, std::string>> KvAuthentication::ListAccounts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const auto& [principal, account] : m_accounts)
        out.emplace_back(principal, account.name);
    return out;
}

const Ostrel::Key* KvAuthentication::FindKey(uint32_t principal) const
{
    if (principal == Ostrel::TicketGrantingProtocol::SecureServerPrincipal)
        return &m_secureKey;
    const auto found = m_accounts.find(principal);
    return found != m_accounts.end() ? &found->second.key : nullptr;
}

bool KvAuthentication::SealTicket(uint32_t source, uint32_t target, Ostrel::Buffer& sealed)
{
    const Ostrel::Key* sourceKey = FindKey(source);
    if (sourceKey == nullptr || source == Ostrel::TicketGrantingProtocol::SecureServerPrincipal)
        return false;
    return SealTicketUnder(*sourceKey, source, target, sealed);
}

bool KvAuthentication::SealTicketUnder(const Ostrel::Key& sourceKey, uint32_t source, uint32_t target,
                                       Ostrel::Buffer& sealed)
{
    const Ostrel::Key* targetKey = FindKey(target);
    if (targetKey == nullptr)
        return false;
    const Ostrel::Key session(Ostrel::Ticket::SessionKeyLength);
    if (session.GetLength() != Ostrel::Ticket::SessionKeyLength)
        return false;
    Ostrel::KerberosEncryption targetSeal;
    if (!targetSeal.SetKey(*targetKey))
        return false;
    Ostrel::Ticket ticket(source, target, session);
    if (!ticket.Encrypt(targetSeal))
        return false;
    Ostrel::TicketResponse response;
    response.sessionKey = session;
    response.target = target;
    response.blob.Assign(ticket.GetData());
    Ostrel::Buffer plain;
    response.Write(plain);
    const bool ok = Ostrel::KerberosEncryption::Encrypt(plain, sealed, sourceKey);
    plain.Wipe();
    response.blob.Wipe();
    if (ok)
        m_issued[kvTicketTag(ticket.GetData())] = std::chrono::steady_clock::now();
    return ok;
}

void KvAuthentication::AnswerLogin(const Ostrel::String& userName, LoginAnswer& answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_settings.silentLogins)
    {
        answer.respond = false;
        return;
    }
    const std::string name = userName.CStr() != nullptr ? userName.CStr() : "";
    // The rate limits count every attempt, known name or not: per name, and per source address
    // (one address trying many names).
    const auto now = std::chrono::steady_clock::now();
    std::string address;
    if (Ostrel::EndPoint* caller = GetCurrentCaller())
        address = caller->GetURL().GetAddress().CStr() != nullptr ? caller->GetURL().GetAddress().CStr() : "";
    std::vector<std::chrono::steady_clock::time_point>& byName = m_logins["name " + name];
    std::vector<std::chrono::steady_clock::time_point>& byAddress = m_logins["address " + address];
    for (auto* times : {&byName, &byAddress})
        std::erase_if(*times, [&](const auto& t) { return now - t > std::chrono::minutes(1); });
    if (byName.size() >= m_settings.loginsPerMinute || byAddress.size() >= m_settings.loginsPerAddressPerMinute)
    {
        answer.result = Ostrel::Result(kLoginRefused);
        return;
    }
    byName.push_back(now);
    byAddress.push_back(now);
    const auto found = m_byName.find(name);
    if (found == m_byName.end())
    {
        answer.result = Ostrel::Result(kUnknownName);
        return;
    }
    if (name == m_settings.secureLogin && m_secureLoginKey.GetLength() != 0)
    {
        answer.principalId = Ostrel::TicketGrantingProtocol::SecureServerPrincipal;
        answer.result = SealTicketUnder(m_secureLoginKey, answer.principalId, answer.principalId, answer.ticket)
                            ? Ostrel::Result(Ostrel::Result::Success)
                            : Ostrel::Result(kInvalidPid);
        return;
    }
    answer.principalId = found->second;
    // The login's ticket is one for the secure server, sealed under the user's key: only the right
    // password opens it.
    if (!SealTicket(found->second, Ostrel::TicketGrantingProtocol::SecureServerPrincipal, answer.ticket))
    {
        answer.result = Ostrel::Result(kInvalidPid);
        return;
    }
    answer.result = Ostrel::Result(Ostrel::Result::Success);
    answer.connection.secureUrl = m_settings.emptySecureUrl           ? ""
                                  : !m_settings.secureUrlText.empty() ? m_settings.secureUrlText.c_str()
                                                                      : m_settings.secureUrl.c_str();
    answer.connection.specialProtocols = m_settings.specialProtocols;
    answer.connection.specialUrl = m_settings.specialUrl.c_str();
}

void KvAuthentication::AnswerTicket(uint32_t source, uint32_t target, Ostrel::Result& result,
                                    Ostrel::Buffer& ticketResponse)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Sealed under the source's key: whoever asks for another's ticket cannot open the answer.
    result = SealTicket(source, target, ticketResponse) ? Ostrel::Result(Ostrel::Result::Success)
                                                        : Ostrel::Result(kInvalidPid);
}

bool KvAuthentication::AnswerPrincipalId(const Ostrel::String& name, uint32_t& principalId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_byName.find(name.CStr() != nullptr ? name.CStr() : "");
    principalId = found != m_byName.end() ? found->second : 0;
    return true;
}

bool KvAuthentication::AnswerPrincipalName(uint32_t principalId, Ostrel::String& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_accounts.find(principalId);
    name = found != m_accounts.end() ? found->second.name.c_str() : "";
    return true;
}

bool KvAuthentication::ValidateConnect(void* context, Ostrel::Buffer* request, Ostrel::Buffer* answer)
{
    return ValidateConnectFor(context, request, answer, nullptr);
}

bool KvAuthentication::ValidateConnectFor(void* context, Ostrel::Buffer* request, Ostrel::Buffer* answer,
                                          uint32_t* principal)
{
    KvAuthentication* self = static_cast<KvAuthentication*>(context);
    if (request == nullptr || answer == nullptr)
        return false;
    const std::string whole(reinterpret_cast<const char*>(request->GetContent()), request->GetLength());
    Ostrel::BitStream in(request);
    Ostrel::BitStream out(answer);
    uint32_t connection = 0;
    Ostrel::Ticket* ticket = nullptr;
    std::lock_guard<std::mutex> hold(self->m_lock);
    if (!Ostrel::KerberosAuthentication::ValidateConnectionRequest(in, out, self->m_secure, &connection, &ticket))
        return false;
    const std::string tag = kvTicketTag(ticket->GetData());
    const uint32_t source = ticket->GetSourcePrincipalId();
    ticket->Release();
    const auto issued = self->m_issued.find(tag);
    const bool fresh = issued != self->m_issued.end() &&
                       std::chrono::steady_clock::now() - issued->second <=
                           std::chrono::seconds(self->m_settings.ticketLifetime);
    if (!fresh || !self->m_seenConnects.insert(whole).second)
    {
        // The answer already holds the check value + 1: replace it with the refusal.
        answer->Clear();
        Ostrel::BitStream refusal(answer);
        Ostrel::Buffer zero(4);
        const uint32_t nothing = 0;
        zero.WriteAt(&nothing, 4, -1);
        refusal.WriteBuffer(zero);
        return false;
    }
    ++self->m_accepted;
    if (principal != nullptr)
        *principal = source;
    return true;
}
}  // namespace kitServer
