#include "kit/Plugins/Checksum/MD5/MD5.h"

#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"

namespace Ostrel
{
namespace
{
void MD5Error(const char* text)
{
    if (EventLog::GetLevel() <= EventLog::Error)
        EventLog::Log(EventLog::Error, "%s", text);
}
}  // namespace

MD5::MD5(std::FILE* file)
{
    init();
    update(file);
    finalize();
}

MD5::~MD5()
{
    explicit_bzero(&m_context, sizeof(m_context));
    explicit_bzero(m_digest, sizeof(m_digest));
}

void MD5::init()
{
    md5_init(&m_context);
    memset(m_digest, 0, sizeof(m_digest));
    m_finalized = false;
}

void MD5::update(const uint8_t* bytes, uint32_t length)
{
    if (m_finalized)
    {
        MD5Error("MD5::update:  Can't update a finalized digest!");
        return;
    }
    if (length > 0)
        md5_update(&m_context, size_t(length), bytes);
}

void MD5::update(std::FILE* file)
{
    if (file == nullptr)
        return;
    uint8_t chunk[1024];
    for (;;)
    {
        const size_t read = std::fread(chunk, 1, sizeof(chunk), file);
        if (read == 0)
            break;
        update(chunk, uint32_t(read));
    }
    std::fclose(file);
    explicit_bzero(chunk, sizeof(chunk));
}

void MD5::finalize()
{
    if (m_finalized)
        return;
    // Nettle pads as RFC 1321 does and writes the state words little-endian.
    md5_digest(&m_context, DigestSize, m_digest);
    m_finalized = true;
}

uint8_t* MD5::raw_digest()
{
    if (!m_finalized)
    {
        MD5Error("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!");
        return nullptr;
    }
    uint8_t* copy = static_cast<uint8_t*>(KitAllocate(DigestSize));
    if (copy != nullptr)
        memcpy(copy, m_digest, DigestSize);
    return copy;
}

String MD5::hex_digest()
{
    if (!m_finalized)
    {
        MD5Error("MD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
        return String("");
    }
    String text;
    text.Format("%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x", m_digest[0], m_digest[1],
                m_digest[2], m_digest[3], m_digest[4], m_digest[5], m_digest[6], m_digest[7], m_digest[8], m_digest[9],
                m_digest[10], m_digest[11], m_digest[12], m_digest[13], m_digest[14], m_digest[15]);
    return text;
}
}  // namespace Ostrel
