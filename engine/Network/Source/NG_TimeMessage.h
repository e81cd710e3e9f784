#pragma once
// The network clock's exchange message.

#include "Network/NG_DataChunk.h"
#include "Network/NG_Types.h"

#include <cstdint>

// The time message, sent unsequenced: the sender's state and the three stamps.
class ngTimeMessage : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngTimeMessage)
    ngTimeMessage() { m_delivery = ngDelivery_Unsequenced; }
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    // Every stamp finite, not negative and below 1e9 s; the root values finite and as bounded.
    bool IsWellFormed() const;

    uint32_t m_senderIsHost = 0;
    uint32_t m_stratum = ngInvalidId;
    float m_pollInterval = 0.0f;
    float m_rootDelay = 0.0f;
    float m_rootDispersion = 0.0f;
    float m_referenceTime = 0.0f;
    float m_originate = 0.0f;
    float m_receive = 0.0f;
    float m_transmit = 0.0f;
};

