#pragma once
// The host's copy of its 16 player slots and of its spare player aircraft, sent to a client
// that asks for it when it joins (reliable). Only the active flag, the player entity, the slot
// tag and the owned entities of a slot travel; a received slot has the other fields at their
// defaults.
//
//   slot count s       bounded(16)
//   spare count u      word
//   s times            active (flag), player entity (word), slot tag (word, the float's bits),
//                      owned count k (word), k owned ids (word each)
//   u spare ids        word each
//
// The reader checks every count against the bytes left before anything is sized by it and
// refuses a message whose ids lie outside the entity table (a refused message is dropped).

#include <cstdint>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "Network/NG_DataChunk.h"

class aiNetworkInitialControlData : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiNetworkInitialControlData)
    aiNetworkInitialControlData() { m_delivery = ngDelivery_Reliable; }

    // The controller's slots, whole, and its spare player aircraft.
    void FillFromController(const aiNetworkController& controller);

    // At a client only, from the host's connection only.
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    std::vector<aiNetworkPlayerSlot> m_slots;
    std::vector<int32_t> m_unassigned;
};
