#pragma once
// Sealed passwords of stored accounts. A password kept for an account that remains signed in is
// stored as "sealed1:" and the hex of a random 24-byte nonce followed by libsodium's secret box
// of the password, under a random 32-byte key of this user kept apart from the data:
// "accounts.key" in the game's configuration folder, mode 0600, made on first use. A value that
// does not open (another key, a changed byte, a cut value, the key gone or readable by others,
// a clear text) opens as nothing, with a warning that shows neither the value nor the key.

#include "String/CR_String.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ngAccountSeal
{
public:
    static constexpr const char* kPrefix = "sealed1:";
    static constexpr size_t kKeyBytes = 32;
    static constexpr size_t kNonceBytes = 24;
    static constexpr size_t kTagBytes = 16;
    // The longest password whose sealed form a crString holds.
    static constexpr size_t kMaxPasswordBytes = (crString::kMaxCharacters - 8) / 2 - kNonceBytes - kTagBytes;

    // The key is read (or made) on first use.
    ngAccountSeal() = default;
    ~ngAccountSeal();
    ngAccountSeal(const ngAccountSeal&) = delete;
    ngAccountSeal& operator=(const ngAccountSeal&) = delete;

    // The sealed form of a password (empty for an empty one). False, with sealed empty and a
    // warning, when there is no usable key or the password is too long to seal.
    bool Seal(const crString& password, crString* sealed);
    // The password a sealed value holds (empty for an empty value). False, with the password
    // empty and a warning naming the account, when the value does not open.
    bool Open(const crString& sealed, crString* password, const char* account);

    // "$XDG_CONFIG_HOME/Tarnwing2/accounts.key"; empty when there is no configuration folder.
    static std::string GetKeyPath();

private:
    enum KeyState : int32_t
    {
        Key_Unread,
        Key_Ready,
        Key_Missing,
        Key_Unusable
    };
    // Reads the key file once; Key_Ready when it is a private file of the right size.
    KeyState ReadKey();
    // Makes the key file when there is none.
    bool MakeKey();

    uint8_t m_key[kKeyBytes] = {};
    KeyState m_state = Key_Unread;
    bool m_reported = false;
};

// Wipes the characters of a text that no other string shares, then empties it; a text still
// shared is only released (its last holder wipes it).
void ngAccountText_Wipe(crString* text);
// The text's old characters wiped, then a private copy of the bytes.
void ngAccountText_Set(crString* text, const char* bytes, size_t length);
// Equal lengths and bytes, compared in time independent of where they differ.
bool ngAccountText_Equal(const crString& a, const crString& b);
