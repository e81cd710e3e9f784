/*
 * Turns passwords into sealed text and back with libsodium's secret box, under a key held in a
 * file of its own. Seal and Open both go through ReadKey, which touches the file once and
 * remembers the outcome in m_state; Seal alone goes on to MakeKey when the file is missing. The
 * ngAccountText functions handle clear passwords, wiping the old characters before a text is
 * emptied or refilled.
 */
#include "Network/Accounts/NG_AccountSeal.h"

#include "FileIO/FI_AtomicFile.h"
#include "FileIO/FI_Directory.h"
#include "FileIO/FI_UserFolders.h"
#include "Tracing/CR_Log.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kKeyFileName = "accounts.key";
// The length of "sealed1:", seven characters and the colon. kMaxPasswordBytes in the class
// subtracts the same 8, so the two change together.
constexpr size_t kPrefixLength = 8;
// The class states its sizes as plain numbers; these checks stop the build if they ever differ
// from libsodium's.
static_assert(ngAccountSeal::kKeyBytes == crypto_secretbox_KEYBYTES, "the key is a secret box key");
static_assert(ngAccountSeal::kNonceBytes == crypto_secretbox_NONCEBYTES, "the nonce is a secret box nonce");
static_assert(ngAccountSeal::kTagBytes == crypto_secretbox_MACBYTES, "the tag is a secret box tag");

bool ngAccountSeal_Started()
{
    // sodium_init gives 0 the first time, 1 when already started and -1 on failure, so it may be
    // called before each use.
    if (sodium_init() >= 0)
        return true;
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("ngAccountSeal - libsodium could not start; stored passwords are not used\n");
    return false;
}

// A byte buffer wiped before it is freed.
class ngSecretBytes
{
public:
    // One byte more than asked: an empty buffer still has an address.
    explicit ngSecretBytes(size_t size) : m_bytes(size + 1), m_size(size) {}
    ~ngSecretBytes()
    {
        sodium_memzero(m_bytes.data(), m_bytes.size());
    }
    ngSecretBytes(const ngSecretBytes&) = delete;
    ngSecretBytes& operator=(const ngSecretBytes&) = delete;
    unsigned char* Data() { return m_bytes.data(); }
    size_t Size() const { return m_size; }

private:
    std::vector<unsigned char> m_bytes;
    size_t m_size;
};
} // namespace

void ngAccountText_Wipe(crString* text)
{
    if (text == nullptr)
        return;
    // A borrowed text is the caller's memory, a shared one is still another string's.
    if (text->HasBuffer() && text->GetReferenceCount() == 1)
        sodium_memzero(const_cast<char*>(text->c_str()), text->capacity());
    text->Clear();
}

void ngAccountText_Set(crString* text, const char* bytes, size_t length)
{
    // Wiping comes first, so bytes must not point into text itself. A length of 0 leaves the text
    // empty.
    ngAccountText_Wipe(text);
    if (length == 0)
        return;
    text->Resize(uint32_t(length));
    std::memcpy(const_cast<char*>(text->c_str()), bytes, length);
}

bool ngAccountText_Equal(const crString& a, const crString& b)
{
    // sodium_memcmp reads the same number of bytes from both sides, so the lengths have to match
    // before it is called.
    return a.size() == b.size() && (a.size() == 0 || sodium_memcmp(a.c_str(), b.c_str(), a.size()) == 0);
}

ngAccountSeal::~ngAccountSeal()
{
    // A plain memset on an object about to go away may be optimised out; sodium_memzero is not.
    sodium_memzero(m_key, sizeof(m_key));
}

std::string ngAccountSeal::GetKeyPath()
{
    const std::string folder = fiUserFolder_GetConfig();
    return folder.empty() ? folder : folder + "/" + kKeyFileName;
}

ngAccountSeal::KeyState ngAccountSeal::ReadKey()
{
    // The first outcome stands for the life of this object: a key file repaired later is not
    // looked at again.
    if (m_state != Key_Unread)
        return m_state;
    const std::string path = GetKeyPath();
    if (path.empty())
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngAccountSeal - neither XDG_CONFIG_HOME nor HOME is set: there is no key for stored passwords\n");
        m_state = Key_Unusable;
        return m_state;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; that
    // counts as unusable, not as missing.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // Only a file that does not exist counts as missing and lets Seal make a new one. Any
        // other error means a key may be there, and replacing it would leave the passwords sealed
        // under it unreadable.
        m_state = errno == ENOENT ? Key_Missing : Key_Unusable;
        if (m_state == Key_Unusable)
        {
            crLog_SetSourceLocation(__FILE__, __LINE__, false);
            crLog_Warning("ngAccountSeal - cannot open the key file %s (%s); it is not used\n", path.c_str(),
                          std::strerror(errno));
        }
        return m_state;
    }
    struct stat info;
    ssize_t got = -1;
    // Checked on the open descriptor, so the answers concern the very file that is read next. The
    // mode must match exactly: 0640 or 0400 is refused just like 0644.
    const bool fit = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                     (info.st_mode & 07777) == 0600 && info.st_size == off_t(kKeyBytes);
    if (fit)
    {
        do
            got = read(fd, m_key, kKeyBytes);
        while (got < 0 && errno == EINTR);
    }
    close(fd);
    // A short read counts as a failure too, and the bytes already received are wiped with the rest
    // of the key.
    if (!fit || got != ssize_t(kKeyBytes))
    {
        sodium_memzero(m_key, sizeof(m_key));
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngAccountSeal - %s is not a private key file (a regular file of %zu bytes, mode 0600, owned by "
                      "this user); it is not used\n",
                      path.c_str(), kKeyBytes);
        m_state = Key_Unusable;
        return m_state;
    }
    m_state = Key_Ready;
    return m_state;
}

bool ngAccountSeal::MakeKey()
{
    const std::string path = GetKeyPath();
    const std::string folder = fiUserFolder_GetConfig();
    randombytes_buf(m_key, sizeof(m_key));
    const fiAtomicBlock block = {m_key, sizeof(m_key)};
    // The folder call reports only success or failure, so ENOENT stands in as the error for the
    // message below.
    int error = fiCreateDirectoryTree(folder.c_str()) ? 0 : ENOENT;
    if (error == 0)
        error = fiFile_WriteAtomic(path.c_str(), &block, 1, 0600);
    if (error != 0)
    {
        sodium_memzero(m_key, sizeof(m_key));
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngAccountSeal - cannot write the key file %s (%s)\n", path.c_str(), std::strerror(error));
        m_state = Key_Unusable;
        return false;
    }
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Info("ngAccountSeal - made the key file %s\n", path.c_str());
    m_state = Key_Ready;
    return true;
}

bool ngAccountSeal::Seal(const crString& password, crString* sealed)
{
    sealed->Clear();
    if (password.empty())
        return true;
    if (password.size() > kMaxPasswordBytes)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngAccountSeal - a password of more than %zu bytes is not stored\n", kMaxPasswordBytes);
        return false;
    }
    if (!ngAccountSeal_Started())
        return false;
    if (ReadKey() == Key_Missing)
        MakeKey();
    // Tests the state rather than a return value, because MakeKey may just have turned Key_Missing
    // into Key_Ready or Key_Unusable.
    if (m_state != Key_Ready)
    {
        // One warning per object is enough; otherwise each remembered account would repeat it.
        if (!m_reported)
        {
            crLog_SetSourceLocation(__FILE__, __LINE__, false);
            crLog_Warning("ngAccountSeal - no usable key: passwords of remembered accounts are not stored\n");
            m_reported = true;
        }
        return false;
    }
    // A 10-byte password gives a box of 16 + 10 = 26 bytes, 50 with the nonce, and a text of 8 +
    // 100 = 108 characters plus the closing zero.
    const size_t boxBytes = kTagBytes + password.size();
    std::vector<unsigned char> bytes(kNonceBytes + boxBytes);
    // A new nonce at each call makes the same password seal to a different text every time. It is
    // stored in front of the box because Open needs it.
    randombytes_buf(bytes.data(), kNonceBytes);
    crypto_secretbox_easy(bytes.data() + kNonceBytes, reinterpret_cast<const unsigned char*>(password.c_str()),
                          password.size(), bytes.data(), m_key);
    std::vector<char> text(kPrefixLength + bytes.size() * 2 + 1);
    std::memcpy(text.data(), kPrefix, kPrefixLength);
    sodium_bin2hex(text.data() + kPrefixLength, text.size() - kPrefixLength, bytes.data(), bytes.size());
    *sealed = crString(text.data());
    return true;
}

bool ngAccountSeal::Open(const crString& sealed, crString* password, const char* account)
{
    // Emptied before anything is checked, so each failing path below leaves no old password
    // behind.
    ngAccountText_Wipe(password);
    if (sealed.empty())
        return true;
    bool opened = false;
    const char* hex = sealed.c_str() + kPrefixLength;
    // The sizes are unsigned, so a text shorter than the prefix must give 0 here instead of
    // wrapping round.
    const size_t hexLength = sealed.size() >= kPrefixLength ? sealed.size() - kPrefixLength : 0;
    const bool prefixed = sealed.size() >= kPrefixLength && std::memcmp(sealed.c_str(), kPrefix, kPrefixLength) == 0;
    // The form is checked first, so a malformed value neither starts libsodium nor reads the key.
    // At least 24 + 16 = 40 bytes are needed, which is 80 hex digits.
    if (prefixed && hexLength % 2 == 0 && hexLength / 2 >= kNonceBytes + kTagBytes && ngAccountSeal_Started() &&
        ReadKey() == Key_Ready)
    {
        std::vector<unsigned char> bytes(hexLength / 2);
        size_t decoded = 0;
        const char* end = nullptr;
        // Given an end pointer, sodium_hex2bin reports success even when it stops at a character
        // that is not hex, so the end and the count are compared as well.
        if (sodium_hex2bin(bytes.data(), bytes.size(), hex, hexLength, nullptr, &decoded, &end) == 0 &&
            decoded == bytes.size() && end == hex + hexLength)
        {
            // What remains after nonce and tag is the password: 50 decoded bytes leave 10. It may
            // be 0, which ngSecretBytes allows for.
            ngSecretBytes clear(decoded - kNonceBytes - kTagBytes);
            // The tag is verified here, so a wrong key or a changed byte fails instead of giving
            // garbled text.
            opened = crypto_secretbox_open_easy(clear.Data(), bytes.data() + kNonceBytes, decoded - kNonceBytes,
                                                bytes.data(), m_key) == 0;
            if (opened)
                ngAccountText_Set(password, reinterpret_cast<const char*>(clear.Data()), clear.Size());
        }
    }
    if (!opened)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngAccountSeal - the stored password of account '%s' does not open; it is left empty\n",
                      account != nullptr ? account : "");
    }
    return opened;
}
