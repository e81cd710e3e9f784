/*
 * Resets gatherings, derives a hashed policy argument from a text, and carries gatherings of
 * unknown kinds as raw bytes. A DynamicGathering holds a buffer from construction to destruction,
 * so its methods use it without a null test. WriteTo leaves its type name out of the body.
 */
#include "kit/Records/Gathering.h"

#include <cstring>

#include "kit/Core/Data/Message.h"
#include "kit/Plugins/Checksum/MD5/MD5.h"

namespace Ostrel
{
const char* const _DDL_Gathering::TypeName = "Gathering";
const char* const Gathering::TypeName = "Gathering";
const char* const GameSession::TypeName = "GameSession";
const char* const DynamicGathering::TypeName = "DynamicGathering";

void Gathering::Reset()
{
    m_id = 0;
    m_ownerValue = 0;
    m_hostValue = 0;
    m_minValue = 0;
    m_maxValue = 0;
    SetParticipationPolicy(1, 0);
    m_flags = 0;
    m_stateValue = 0;
}

void Gathering::SetHashedParticipationPolicy(const String& text)
{
    MD5 digest;
    // A null text hashes as the empty one.
    const char* bytes = text.IsNull() ? "" : text.CStr();
    digest.update(reinterpret_cast<const uint8_t*>(bytes), uint32_t(strlen(bytes)));
    digest.finalize();
    const uint8_t* d = digest.GetDigest();
    // Digest bytes 01 02 03 04 give 0x01020304; the casts keep the shifts unsigned.
    SetParticipationPolicy(HashedPolicy, (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3]);
}

DynamicGathering::DynamicGathering() : m_data(new Buffer(InitialCapacity)), m_typeName(TypeName) {}

DynamicGathering::~DynamicGathering()
{
    m_data->Release();
}

DynamicGathering::DynamicGathering(const DynamicGathering& other)
    : DataRecord(other), m_data(Buffer::Buffer_Copy(*other.m_data)), m_typeName(other.m_typeName)
{
}

DynamicGathering& DynamicGathering::operator=(const DynamicGathering& other)
{
    if (this == &other)
        return *this;
    DataRecord::operator=(other);
    // Copied before the release, so the old buffer stays in place if copying throws.
    Buffer* data = Buffer::Buffer_Copy(*other.m_data);
    m_data->Release();
    m_data = data;
    m_typeName = other.m_typeName;
    return *this;
}

void DynamicGathering::WriteTo(Message& message) const
{
    Gathering::WriteTo(message);
    // No length is written with these bytes, so nothing may follow them in the body.
    if (m_data->GetLength() != 0)
        message.WriteBytes(m_data->GetContent(), 1, m_data->GetLength());
}

void DynamicGathering::ExtractFrom(Message& message)
{
    Gathering::ExtractFrom(message);
    // Cleared before the error test, so a failed read keeps no bytes of an earlier one.
    m_data->Clear();
    if (!message.HasError())
        message.ReadRemaining(*m_data);
}
}  // namespace Ostrel
