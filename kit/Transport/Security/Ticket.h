#pragma once
// A ticket: the encrypted blob that lets its source principal reach its target principal, and the
// session key the two share. The holder cannot read the blob; the target opens it with its own
// key (Decrypt). Blob plain text: the source principal id (32-bit little-endian) and the 16-byte
// session key.

#include <cstdint>

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Key.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class BitStream;
class KerberosEncryption;

class Ticket : public RefCountedObject
{
public:
    static constexpr uint32_t SessionKeyLength = 16;
    // The blob's plain text: source principal id and session key.
    static constexpr uint32_t BlobPlainLength = 4 + SessionKeyLength;

    // Valid, no blob yet (the issuing side then calls Encrypt).
    Ticket(uint32_t source, uint32_t target, const Key& sessionKey);
    // Not valid until Decrypt opens it: the form the target builds from a received blob.
    Ticket(const Buffer& data, uint32_t target);
    // Valid, with the blob as issued.
    Ticket(const Buffer& data, uint32_t source, uint32_t target, const Key& sessionKey);
    ~Ticket() override;

    // Opens the blob with the target's key: valid, with the source and session key read, only when
    // the checksum fits and the plain text holds both fields (a longer one is read from its start).
    void Decrypt(KerberosEncryption& targetKey);
    // Builds and encrypts the blob under the target's key (the issuing side).
    bool Encrypt(KerberosEncryption& targetKey);

    bool IsValid() const { return m_valid; }
    const Buffer& GetData() const { return m_data; }
    uint32_t GetSourcePrincipalId() const { return m_source; }
    uint32_t GetTargetPrincipalId() const { return m_target; }
    const Key& GetSessionKey() const { return m_sessionKey; }

private:
    bool m_valid;
    Buffer m_data;
    uint32_t m_source;
    uint32_t m_target;
    Key m_sessionKey;
};

// The plain text of a ticket-granting answer: session key, target principal id, then the blob
// as a buffer. False, nothing stored, when the text is too short for any of them.
struct TicketResponse
{
    Key sessionKey;
    uint32_t target = 0;
    Buffer blob;

    bool Read(const Buffer& plain);
    void Write(Buffer& plain) const;
};
}  // namespace Ostrel
