/*
 * Serves the account calls of the kit protocol: creating accounts, changing passwords, reading and
 * updating profiles, searching names and resetting a password through a secret question. A request
 * goes from DispatchMethod to Serve, which takes the lock and hands the method to Dispatch, where
 * arguments are read before the caller's rights are checked. Names and keys live in the
 * authentication object and, when there is one, the account store; email, public data, question
 * and answer hash live in an SQLite table. Start must succeed before calls are served, since it
 * opens that table and sets the guest principal that the rights checks compare with.
 */
#include "KV_AccountManagement.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "KV_AccountStore.h"
#include "KV_Authentication.h"
#include "KV_Values.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/Message.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Records/RecordFields.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/AccountManagementProtocol.h"

namespace kitServer
{
namespace
{
typedef Ostrel::AccountManagementProtocol M;


// A null kit string becomes an empty one, because building a std::string from a null pointer is
// undefined.
std::string Text(const Ostrel::String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

// A received key text: 32 lower-case hex digits, the 16 bytes of an initial hash. The text is
// password-equivalent and is wiped once read.
bool TakeKey(Ostrel::Message& request, Ostrel::Key& out)
{
    // The return value tells only whether a string could be read. A malformed key, say 31 digits,
    // still returns true but leaves the key cleared, so the caller can go on reading the later
    // arguments and refuse the key by its length.
    Ostrel::String text;
    const bool read = Take(request, text);
    if (read)
        out = Ostrel::Key(text);
    const bool valid = read && text.GetLength() == 32 && out.GetLength() == 16;
    Ostrel::WipeText(text);
    if (read && !valid)
        out.Clear();
    return read;
}

// Accepts 1 to MaxName bytes from 0x20 to 0x7E. Bytes of multi-byte UTF-8 characters fail whether
// char is signed (negative) or unsigned (above 0x7E).
bool ValidName(const std::string& name)
{
    return !name.empty() && name.size() <= KvAccountManagement::MaxName &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// SQL LIKE without the database: '%' any run, '_' one character, case-insensitive for ASCII.
bool Like(const char* text, const char* pattern)
{
    // The last '%' seen and the text position where the run it covers ends for now. On a mismatch
    // the run grows by one character and matching restarts after the '%'. "abcbd" against "a%bd":
    // 'b' fits, 'd' fails on 'c', the run grows to "b" and then "bc", and "bd" fits the end.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0')
    {
        // Tested before the literal comparison, or a '%' in the text would use up the wildcard as
        // an ordinary character.
        if (*pattern == '%')
        {
            star = pattern++;
            resume = text;
        }
        else if (*pattern == '_' || std::tolower(uint8_t(*pattern)) == std::tolower(uint8_t(*text)))
        {
            ++pattern;
            ++text;
        }
        else if (star != nullptr)
        {
            // Going back to the latest '%' is enough, as an earlier one could not match anything
            // that this one can't cover. No recursion is needed.
            pattern = star + 1;
            text = ++resume;
        }
        else
            return false;
    }
    // The text is used up, so what remains of the pattern may only be '%' signs, each standing for
    // an empty run.
    while (*pattern == '%')
        ++pattern;
    return *pattern == '\0';
}

// The bytes are copied out because the buffer belongs to the local message.
std::vector<uint8_t> WireOf(const Ostrel::Data& record)
{
    Ostrel::Message bytes;
    record.WriteTo(bytes);
    Ostrel::Buffer* buffer = bytes.GetBuffer();
    return std::vector<uint8_t>(buffer->GetContent(), buffer->GetContent() + buffer->GetLength());
}

// A prepared statement that finalizes itself.
class kvProfileStatement
{
public:
    kvProfileStatement(sqlite3* db, const char* text)
    {
        // A null database or SQL that doesn't compile leaves the statement null; callers must ask
        // IsValid before they bind.
        if (db == nullptr || sqlite3_prepare_v2(db, text, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    // Finalizing a null statement does nothing, so an invalid object needs no special case.
    ~kvProfileStatement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement twice.
    kvProfileStatement(const kvProfileStatement&) = delete;
    kvProfileStatement& operator=(const kvProfileStatement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }
    bool IsValid() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    // SQLite returns null for an SQL NULL, and its pointer lasts only until the statement steps or
    // is finalized, hence the copy.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}
}  // namespace

KvAccountManagement::KvAccountManagement(KvAuthentication& accounts, KvAccountStore* store)
    : m_accounts(accounts), m_store(store)
{
    SetProtocolId(M::ProtocolId);
}

KvAccountManagement::~KvAccountManagement()
{
    // A database taken from the store is the store's to close; only the in-memory one opened by
    // Start is closed here.
    if (m_ownDb && m_db != nullptr)
        sqlite3_close(m_db);
}

bool KvAccountManagement::Start(const Settings& settings, std::string* why)
{
    // A zero cost setting means libsodium's interactive limit. Every failing path below writes its
    // reason through why, so the pointer must not be null.
    m_settings = settings;
    if (m_settings.hashOps == 0)
        m_settings.hashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (m_settings.hashMemory == 0)
        m_settings.hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // A negative value is the only failure: libsodium returns 1 when it was already initialized.
    if (sodium_init() < 0)
        return *why = "libsodium does not start", false;
    // Profiles share the store's database when it has one. Otherwise they go to an in-memory
    // database and last only as long as this object.
    m_db = m_store != nullptr ? m_store->GetDatabase() : nullptr;
    if (m_db == nullptr)
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            return *why = "cannot open the profile table", false;
        m_ownDb = true;
    }
    char* error = nullptr;
    // Existing rows survive a restart. The primary key allows one profile per principal, which
    // SaveProfile's replace depends on; the answer column holds a hash, not the answer.
    if (sqlite3_exec(m_db,
                     "CREATE TABLE IF NOT EXISTS profiles(principal INTEGER PRIMARY KEY, flags INTEGER NOT NULL, "
                     "email TEXT NOT NULL, public BLOB, question TEXT NOT NULL, answer TEXT NOT NULL)",
                     nullptr, nullptr, &error) != SQLITE_OK)
    {
        *why = std::string("profile table: ") + (error != nullptr ? error : "failure");
        sqlite3_free(error);
        return false;
    }
    // The guest key is derived from the settings at each start, and an existing guest account is
    // given it anew, so a changed guest password takes effect on restart.
    Ostrel::Key initial;
    Ostrel::KerberosEncryption::DeriveInitialHash(initial, m_settings.guestPassword.c_str());
    m_guest = m_accounts.FindPrincipal(GuestName);
    uint32_t code = 0;
    if (m_guest == 0)
        m_guest = Create(GuestName, initial, "", nullptr, nullptr, nullptr, code);
    else if (!Rekey(m_guest, initial))
        m_guest = 0;
    initial.Clear();
    return m_guest != 0 || (*why = "cannot make the guest account", false);
}

bool KvAccountManagement::LoadProfile(uint32_t principal, Profile& out)
{
    // Returns false and leaves the output untouched when there is no row. Parameters are bound
    // counting from 1, while columns are read counting from 0.
    kvProfileStatement query(m_db, "SELECT email, public, question, answer FROM profiles WHERE principal = ?");
    if (!query.IsValid())
        return false;
    sqlite3_bind_int64(query.Get(), 1, principal);
    if (sqlite3_step(query.Get()) != SQLITE_ROW)
        return false;
    out.email = ColumnText(query.Get(), 0);
    // The blob pointer is fetched before its size, the order SQLite advises. It is null for an
    // empty blob as well as for NULL, and both become an empty vector.
    const uint8_t* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(query.Get(), 1));
    const int size = sqlite3_column_bytes(query.Get(), 1);
    out.publicData = bytes != nullptr && size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    out.question = ColumnText(query.Get(), 2);
    out.answerHash = ColumnText(query.Get(), 3);
    return true;
}

bool KvAccountManagement::SaveProfile(uint32_t principal, const Profile& profile)
{
    // The whole row is replaced, so a caller that changes some fields must load the profile first
    // or lose the others.
    kvProfileStatement save(m_db, "INSERT OR REPLACE INTO profiles(principal, flags, email, public, question, answer) "
                                  "VALUES(?, 0, ?, ?, ?, ?)");
    if (!save.IsValid())
        return false;
    sqlite3_bind_int64(save.Get(), 1, principal);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the bind.
    sqlite3_bind_text(save.Get(), 2, profile.email.c_str(), int(profile.email.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(save.Get(), 3, profile.publicData.data(), int(profile.publicData.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(save.Get(), 4, profile.question.c_str(), int(profile.question.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(save.Get(), 5, profile.answerHash.c_str(), int(profile.answerHash.size()), SQLITE_TRANSIENT);
    return sqlite3_step(save.Get()) == SQLITE_DONE;
}

bool KvAccountManagement::HashAnswer(const std::string& answer, std::string& out) const
{
    // The result is a text that carries its own salt and cost limits, so verifying needs nothing
    // else and hashes made under older settings still verify. Hashing fails when the memory asked
    // for can't be had; the output is then unchanged.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, answer.data(), answer.size(), m_settings.hashOps, m_settings.hashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    out = hash;
    return true;
}

uint32_t KvAccountManagement::Create(const std::string& name, const Ostrel::Key& initialHash, const std::string& email,
                                     const Ostrel::Message* publicData, const std::string* question,
                                     const std::string* answer, uint32_t& code)
{
    // The code is set ahead of each check to the error that check would report, so a bare return
    // of 0 carries the right reason. A valid name that is in use, with a valid email and key,
    // returns 0 with NameTaken.
    code = BadName;
    if (!ValidName(name))
        return 0;
    code = BadArgument;
    if (email.size() > MaxEmail || initialHash.GetLength() != 16)
        return 0;
    code = NameTaken;
    if (m_accounts.FindPrincipal(name) != 0)
        return 0;
    Profile profile;
    profile.email = email;
    if (publicData != nullptr)
    {
        // The cast only reaches the non-const accessor; the bytes are just read and copied.
        Ostrel::Buffer* buffer = const_cast<Ostrel::Message*>(publicData)->GetBuffer();
        profile.publicData.assign(buffer->GetContent(), buffer->GetContent() + buffer->GetLength());
    }
    if (question != nullptr)
        profile.question = *question;
    // Covers hashing, the store and the profile alike. Hashing comes before the account is added,
    // so its failure leaves nothing stored. An empty answer gets no hash, and AnswerSecretQuestion
    // then accepts no answer for the account.
    code = Ostrel::Result::Failure;
    if (answer != nullptr && !answer->empty() && !HashAnswer(*answer, profile.answerHash))
        return 0;
    std::string why;
    const uint32_t principal =
        m_store != nullptr ? m_store->AddAccount(name, initialHash, &why) : m_accounts.NextPrincipal();
    if (principal == 0 || !SaveProfile(principal, profile))
        return 0;
    // The authentication object learns of the account last, so nobody can log in to one whose
    // store or profile write failed.
    m_accounts.PutAccount(principal, name, initialHash);
    code = Ostrel::Result::Success;
    return principal;
}

bool KvAccountManagement::Rekey(uint32_t principal, const Ostrel::Key& initialHash)
{
    std::string why;
    // The store is changed first: if it refuses, the key in memory stays as it was and the two
    // still agree.
    if (initialHash.GetLength() != 16 || (m_store != nullptr && !m_store->ReplaceKey(principal, initialHash, &why)))
        return false;
    m_accounts.PutAccount(principal, m_accounts.NameOf(principal), initialHash);
    return true;
}

void KvAccountManagement::DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond)
{
    // The caller object is passed on only as an identity, the key under which right answers are
    // remembered for the connection.
    Serve(GetCallerPrincipalId(), GetCurrentCaller(), request, body, respond);
}

void KvAccountManagement::Serve(uint32_t principal, const void* session, Ostrel::Message& request,
                                Ostrel::Message& body, bool& respond)
{
    uint32_t method = 0;
    // Without a method id nothing is answered, and the respond flag keeps the value the caller
    // gave it.
    if (!request.Read(method))
        return;
    respond = true;
    std::lock_guard<std::mutex> hold(m_lock);
    // Only the low 16 bits select the method: 0x00010003 is served as 3. False means the request
    // was not handled; a request with a read error gets Unknown, any other UnknownMethod. A
    // refusal returns true, having set its own result.
    if (!Dispatch(method & 0xFFFF, principal, session, request, body))
        SetOperationResult(
            Ostrel::Result(request.HasError() ? Ostrel::CallResult::Unknown : Ostrel::CallResult::UnknownMethod));
}

void KvAccountManagement::OnEndPointDisconnected(Ostrel::EndPoint* endPoint)
{
    // Grants are keyed by address, so they must go with the connection, or a later end point at
    // the same address would inherit them.
    std::lock_guard<std::mutex> hold(m_lock);
    m_answered.erase(endPoint);
}

bool KvAccountManagement::AskSecretQuestion(const std::string& name, const std::string& email, std::string& question)
{
    // Takes the lock itself, and the mutex is not recursive, so Dispatch must not call this. An
    // unknown name, the guest and a wrong email all give the same false.
    std::lock_guard<std::mutex> hold(m_lock);
    const uint32_t principal = m_accounts.FindPrincipal(name);
    Profile profile;
    if (principal == 0 || principal == m_guest || !LoadProfile(principal, profile) || profile.email != email)
        return false;
    question = profile.question;
    return true;
}

bool KvAccountManagement::AnswerSecretQuestion(uint32_t caller, const void* session, const std::string& name,
                                               const std::string& email, const std::string& answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const uint32_t principal = m_accounts.FindPrincipal(name);
    if (principal == 0 || principal == m_guest)
        return false;
    // The steady clock keeps the window right when the system time is changed.
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::chrono::steady_clock::time_point>& times = m_answers[principal];
    // A sliding window per account, whoever asks. With a limit of 3 and tries at 0, 10 and 20
    // seconds, one at 30 is refused; at 61 the first has dropped out and a try is accepted again.
    // Refused tries are not recorded, so they don't prolong the wait.
    std::erase_if(times, [&](const auto& t) { return now - t > std::chrono::minutes(1); });
    if (times.size() >= m_settings.answersPerMinute)
        return false;
    // Counted before the check, so a right answer or a wrong email uses up a try too.
    times.push_back(now);
    Profile profile;
    // The costly hash check comes last and runs only when the profile, its email and a stored hash
    // are there.
    const bool right = LoadProfile(principal, profile) && profile.email == email && !profile.answerHash.empty() &&
                       crypto_pwhash_str_verify(profile.answerHash.c_str(), answer.data(), answer.size()) == 0;
    // The grant belongs to this connection and account, and only a guest caller gets one, since
    // ChangePasswordByGuest serves no other.
    if (right && caller == m_guest)
        m_answered[session].insert(principal);
    return right;
}

bool KvAccountManagement::Dispatch(uint32_t method, uint32_t principal, const void* session, Ostrel::Message& request,
                                   Ostrel::Message& body)
{
    // A caller is the guest, a user or neither. Principal 0 is never the guest, even when no guest
    // exists, and a principal without a known name is not a user.
    const bool guest = principal == m_guest && m_guest != 0;
    const bool user = principal != 0 && !guest && !m_accounts.NameOf(principal).empty();
    Ostrel::String name;
    Ostrel::String email;
    Ostrel::Key key;
    uint32_t flags = 0;
    uint32_t code = 0;
    switch (method)
    {
    case M::CreateAccount:
    {
        // The flags are read only to reach the email behind them.
        if (!Take(request, name) || !TakeKey(request, key) || !Take(request, flags) || !Take(request, email))
            return false;
        if (!guest && !user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        Create(Text(name), key, Text(email), nullptr, nullptr, nullptr, code);
        key.Clear();
        // This method reports its outcome inside the body, even a failure such as NameTaken; the
        // variants below set it as the operation result instead.
        Answer(body, method);
        Put(body, Ostrel::Result(code));
        return true;
    }
    case M::CreateAccountWithCustomData:
    case M::CustomCreateAccount:
    case M::LookupOrCreateAccount:
    {
        if (!Take(request, name) || !TakeKey(request, key) || !Take(request, flags) || !Take(request, email))
            return false;
        Ostrel::CustomDataHolder<Ostrel::PublicData> publicData;
        Ostrel::CustomDataHolder<Ostrel::PrivateData> privateData;
        Ostrel::DataHolder custom;
        // The payload differs by method: a public and a private holder here, one general holder
        // for the other two. That one is read to check the request but not stored.
        if (method == M::CreateAccountWithCustomData)
        {
            if (!publicData.Read(request) || !privateData.Read(request) || request.HasError())
                return false;
        }
        else if (!Ostrel::ReadDataHolder(request, custom) || request.HasError())
            return false;
        if (!guest && !user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        const uint32_t known = m_accounts.FindPrincipal(Text(name));
        uint32_t created = 0;
        // A lookup succeeds only with the account's own key. With a wrong key, or for the guest's
        // name, it falls through to Create, which finds the name in use and gives NameTaken.
        if (method == M::LookupOrCreateAccount && known != 0 && known != m_guest && m_accounts.KeyMatches(known, key))
            created = known, code = Ostrel::Result::Success;
        else if (method == M::CreateAccountWithCustomData)
        {
            Ostrel::Message wire;
            publicData->WriteTo(wire);
            // Null when the private data is of another type; the request then counts as not
            // handled.
            Ostrel::AccountInfoPrivateData* secret = dynamic_cast<Ostrel::AccountInfoPrivateData*>(privateData.Get());
            if (secret == nullptr)
                return false;
            const std::string question = Text(secret->secretQuestion);
            std::string answer = Text(secret->answer);
            created = Create(Text(name), key, Text(email), &wire, &question, &answer, code);
            // Wipes the plain answer once Create has hashed it.
            sodium_memzero(answer.data(), answer.size());
        }
        else
            created = Create(Text(name), key, Text(email), nullptr, nullptr, nullptr, code);
        key.Clear();
        if (created == 0)
            return SetOperationResult(Ostrel::Result(code)), true;
        Answer(body, method);
        // The reply to CreateAccountWithCustomData carries no principal; the other two return it,
        // whether found or created.
        if (method != M::CreateAccountWithCustomData)
            Put(body, created);
        return true;
    }
    case M::ChangePassword:
    {
        if (!TakeKey(request, key))
            return false;
        // The guest is refused here, so its shared key changes only through Start.
        if (!user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        // A malformed key arrives cleared, so Rekey refuses it and the body says false.
        const bool changed = Rekey(principal, key);
        key.Clear();
        Answer(body, method);
        Put(body, changed);
        return true;
    }
    case M::GetAccountData:
    case M::GetAccountInfo:
    {
        if (!user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        Profile profile;
        // The result is ignored on purpose of the reply: an account without a profile row is still
        // answered, with empty fields.
        LoadProfile(principal, profile);
        Ostrel::AccountData account;
        account.principalId = principal;
        account.name = m_accounts.NameOf(principal).c_str();
        account.email = profile.email.c_str();
        Answer(body, method);
        // GetAccountData sends a result and the account. GetAccountInfo sends the account without
        // a result, then the public and private holders.
        if (method == M::GetAccountData)
        {
            Put(body, Ostrel::Result(Ostrel::Result::Success));
            Put(body, account);
            return true;
        }
        Put(body, account);
        Ostrel::CustomDataHolder<Ostrel::PublicData> publicData(new Ostrel::AccountInfoPublicData());
        if (!profile.publicData.empty())
        {
            Ostrel::Buffer* bytes = new Ostrel::Buffer(uint32_t(profile.publicData.size()));
            bytes->WriteAt(profile.publicData.data(), uint32_t(profile.publicData.size()), -1);
            Ostrel::Message wire(bytes);
            // Gives up this function's reference; the message still uses the buffer on the next
            // line.
            bytes->Release();
            publicData->ExtractFrom(wire);
        }
        // The answer never leaves the server.
        Ostrel::AccountInfoPrivateData* secret = new Ostrel::AccountInfoPrivateData();
        secret->secretQuestion = profile.question.c_str();
        Ostrel::CustomDataHolder<Ostrel::PrivateData> privateData(secret);
        publicData.Write(body);
        privateData.Write(body);
        return true;
    }
    case M::UpdateAccount:
    {
        Ostrel::CustomDataHolder<Ostrel::PublicData> publicData;
        Ostrel::CustomDataHolder<Ostrel::PrivateData> privateData;
        if (!TakeKey(request, key) || !Take(request, email) || !publicData.Read(request) ||
            !privateData.Read(request) || request.HasError())
            return false;
        if (!user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        // Checked before anything is changed; a malformed key was cleared by TakeKey and fails the
        // length test.
        if (Text(email).size() > MaxEmail || key.GetLength() != 16)
            return SetOperationResult(Ostrel::Result(BadArgument)), true;
        Profile profile;
        // Loaded first because SaveProfile replaces the whole row: the old answer hash must be in
        // the profile for an empty answer to keep it.
        LoadProfile(principal, profile);
        profile.email = Text(email);
        profile.publicData = WireOf(*publicData.Get());
        Ostrel::AccountInfoPrivateData* secret = dynamic_cast<Ostrel::AccountInfoPrivateData*>(privateData.Get());
        if (secret == nullptr)
            return false;
        profile.question = Text(secret->secretQuestion);
        std::string answer = Text(secret->answer);
        // An empty answer keeps the stored one.
        const bool hashed = answer.empty() || HashAnswer(answer, profile.answerHash);
        sodium_memzero(answer.data(), answer.size());
        // The key of an empty password keeps the current key (no account goes without one).
        Ostrel::Key empty;
        // The client sends a derived hash, never the password, so "no new password" is recognised
        // by comparing with the hash of an empty one.
        Ostrel::KerberosEncryption::DeriveInitialHash(empty, "");
        const bool rekeyed = key == empty || Rekey(principal, key);
        key.Clear();
        if (!hashed || !rekeyed || !SaveProfile(principal, profile))
            return SetOperationResult(Ostrel::Result(Ostrel::Result::Failure)), true;
        Answer(body, method);
        return true;
    }
    case M::ChangePasswordByGuest:
    {
        if (!Take(request, name) || !Take(request, email) || !TakeKey(request, key))
            return false;
        const uint32_t target = m_accounts.FindPrincipal(Text(name));
        Profile profile;
        // Looked up with find, so a session without grants adds no entry to the map. The iterator
        // is compared with end before it is used below.
        auto answered = m_answered.find(session);
        const bool allowed = guest && target != 0 && target != m_guest && answered != m_answered.end() &&
                             answered->second.count(target) != 0 && LoadProfile(target, profile) &&
                             profile.email == Text(email) && key.GetLength() == 16;
        // Every refusal gives the same NotAllowed, so the guest can't tell which condition failed.
        // A failed Rekey leaves the grant in place for another try.
        if (!allowed || !Rekey(target, key))
        {
            key.Clear();
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        }
        key.Clear();
        // One reset for one right answer.
        answered->second.erase(target);
        Answer(body, method);
        return true;
    }
    // Both methods match with Like; the pattern is not read as a regular expression in either.
    case M::FindByNameRegex:
    case M::FindByNameLike:
    {
        uint32_t value = 0;
        Ostrel::String pattern;
        Ostrel::ResultRange range;
        if (!Take(request, value) || !Take(request, pattern) || !Take(request, range))
            return false;
        if (!user)
            return SetOperationResult(Ostrel::Result(NotAllowed)), true;
        Ostrel::BasicAccountInfoList found;
        const std::string text = Text(pattern);
        // A pattern that is too long yields an empty list, not an error.
        if (text.size() <= MaxPattern)
        {
            uint32_t skipped = 0;
            // The client's page size is capped at MaxResults.
            const uint32_t size = std::min(range.GetSize(), MaxResults);
            for (const auto& [id, accountName] : m_accounts.ListAccounts())
            {
                if (found.size() >= size)
                    break;
                // The order of the tests matters: only accounts that match advance the skip count.
                // With offset 2, size 3 and matches A to F, A and B are skipped, C, D and E are
                // returned, and the loop stops.
                if (id == m_guest || !Like(accountName.c_str(), text.c_str()) || skipped++ < range.GetOffset())
                    continue;
                Ostrel::BasicAccountInfo info;
                info.principalId = id;
                info.name = accountName.c_str();
                found.push_back(info);
            }
        }
        Answer(body, method);
        Put(body, found);
        return true;
    }
    default:
        return false;
    }
}
}  // namespace kitServer
