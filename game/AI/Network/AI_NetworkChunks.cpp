// The three replication chunks on the wire and what a receiver takes from them.

#include "AI/Network/AI_NetworkObjects.h"

#include <algorithm>
#include <cmath>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkMessageCoding.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "AI/Network/AI_NetworkPhysicsInput.h"
#include "AI/World/AI_Entity.h"
#include "Collision/CN_CollisionModel.h"
#include "AI/World/AI_EntityManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"

NG_DEFINE_CHUNK(aiPhysicsChunk)
NG_DEFINE_CHUNK(aiHealthChunk)
NG_DEFINE_CHUNK(aiEffectsChunk)

aiNetworkObjectCounts& aiNetworkObjects_GetCounts()
{
    // The tally is shared by the OnReceive methods and aiPhysicsNetworkObject::Store, which raise
    // a counter when they drop a chunk. A function-local static is built on first use, so no
    // caller depends on initialisation order between source files.
    static aiNetworkObjectCounts counts;
    return counts;
}

// The array is static, so the returned pointer stays valid for the life of the program. count may
// be null when the caller wants only the array. The 3 is written by hand and must be raised along
// with any class added to the list.
const ngDataChunk* const* aiNetworkObjects_GetChunkClasses(uint32_t* count)
{
    static const ngDataChunk* const classes[] = {&aiPhysicsChunk::s_prototype, &aiHealthChunk::s_prototype,
                                                 &aiEffectsChunk::s_prototype};
    if (count != nullptr)
        *count = 3;
    return classes;
}

// Writer and reader both take the quantiser from here, so a code means the same value at both
// ends. Codes run 0 to 255 over -1 to 1, which makes one step about 0.0078.
const ngQuantiser& aiNetworkPhysics_ControlQuantiser()
{
    static const ngQuantiser quantiser(-1.0f, 1.0f, 255);
    return quantiser;
}

// Finer than the control quantiser: 20 units spread over 65535 steps is about 0.0003 a step.
// Serialise and Deserialise must use the same one for the angular rates to survive the trip.
const ngQuantiser& aiNetworkPhysics_RateQuantiser()
{
    static const ngQuantiser quantiser(-10.0f, 10.0f, 65535);
    return quantiser;
}

namespace
{
constexpr uint32_t kFullCodeBound = 255;
// A delta is sent with 8 added, so the bound of 15 covers changes of -8 to +7 codes. Changing
// either constant changes the wire format for both ends.
constexpr uint32_t kDeltaBound = 15;
constexpr uint32_t kDeltaBias = 8;
// Stands in for the sample before the first one. It is the middle of the code range, so controls
// near centre can use the short form at once. Writer and reader must start from the same number.
constexpr uint32_t kFirstPrevious = 128;

// The machine on the connection owns the entity; the host passes on the chunks of the nodes it
// routes, so what comes from the host is taken.
bool FromOwner(const char* chunk, ngPeerConnectionId connection, int32_t entityId)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPeerConnection* link = peers != nullptr ? peers->GetConnection(connection) : nullptr;
    // Without a peer list or a known connection the sender stays ngInvalidId. The test below
    // excludes that value explicitly, so an entity whose owner is also ngInvalidId does not count
    // as a match.
    const ngPeerNodeId sender = link != nullptr ? link->m_peerNodeId : ngInvalidId;
    aiNetworkController* controller = aiNetworkController::GetInstance();
    // Node 0 is the host and passes without an ownership lookup. Any other node passes only if the
    // controller names it as the owner of the entity; with no controller it is refused.
    if (sender == 0 || (sender != ngInvalidId && controller != nullptr &&
                        controller->GetEntityOwnerPeerNode(entityId) == sender))
        return true;
    ++aiNetworkObjects_GetCounts().notFromOwner;
    ngPrintf("%s dropped: node %d on connection %d does not own entity %d\n", chunk, int(sender), int(connection),
             int(entityId));
    return false;
}

// Maps a channel index to its field by reference, so the same function serves reading and writing.
// The index order is also the order on the wire, so reordering the cases breaks compatibility
// between builds. Any index other than 0 to 2 yields the throttle; the callers here pass 0 to 3.
float& Channel(aiNetworkControlSample& sample, int channel)
{
    switch (channel)
    {
    case 0:
        return sample.m_aileron;
    case 1:
        return sample.m_elevator;
    case 2:
        return sample.m_rudder;
    default:
        return sample.m_throttle;
    }
}

// Writes samples first to last, both included, each channel as a small change from the previous
// sample where that fits and as a whole code otherwise. The previous codes start afresh on each
// call, so a chunk decodes without any earlier chunk.
void WriteSamples(ngChunkWriter& writer, aiNetworkControlSample* samples, uint32_t first, uint32_t last)
{
    const ngQuantiser& quantiser = aiNetworkPhysics_ControlQuantiser();
    uint32_t previous[4] = {kFirstPrevious, kFirstPrevious, kFirstPrevious, kFirstPrevious};
    for (uint32_t i = first; i <= last; ++i)
    {
        aiNetworkControlSample& sample = samples[i];
        uint32_t codes[4];
        bool full[4];
        for (int c = 0; c < 4; ++c)
        {
            // Channel hands over a reference to the stored sample, which is why samples is not
            // const here although Serialise is a const method.
            codes[c] = quantiser.QuantiseInPlace(Channel(sample, c));
            // Worked in signed 64-bit so that a drop does not wrap. With previous 128, code 130
            // gives 10 and goes as a delta; code 136 gives 16, is over 15 and goes in full; code
            // 120 gives 0 and still fits.
            const int64_t delta = int64_t(codes[c]) - int64_t(previous[c]) + int64_t(kDeltaBias);
            full[c] = delta < 0 || delta > int64_t(kDeltaBound);
            aiNetworkCoding_WriteFlag(writer, full[c]);
        }
        // The four full flags and both buttons go ahead of the codes, because the reader has to
        // know each code's bound before it can read it.
        aiNetworkCoding_WriteFlag(writer, sample.m_buttonA);
        aiNetworkCoding_WriteFlag(writer, sample.m_buttonB);
        for (int c = 0; c < 4; ++c)
        {
            if (full[c])
                aiNetworkCoding_WriteBounded(writer, codes[c], kFullCodeBound);
            else
                aiNetworkCoding_WriteBounded(writer, codes[c] + kDeltaBias - previous[c], kDeltaBound);
            previous[c] = codes[c];
        }
    }
}

// Mirrors WriteSamples field for field. The caller must have checked that last lies inside the
// history, since both the index and the loop's end rest on it.
void ReadSamples(ngChunkReader& reader, aiNetworkControlSample* samples, uint32_t first, uint32_t last)
{
    const ngQuantiser& quantiser = aiNetworkPhysics_ControlQuantiser();
    uint32_t previous[4] = {kFirstPrevious, kFirstPrevious, kFirstPrevious, kFirstPrevious};
    for (uint32_t i = first; i <= last; ++i)
    {
        aiNetworkControlSample& sample = samples[i];
        bool full[4];
        for (bool& flag : full)
            flag = aiNetworkCoding_ReadFlag(reader);
        sample.m_buttonA = aiNetworkCoding_ReadFlag(reader);
        sample.m_buttonB = aiNetworkCoding_ReadFlag(reader);
        for (int c = 0; c < 4; ++c)
        {
            uint32_t code = 0;
            if (full[c])
                code = aiNetworkCoding_ReadBounded(reader, kFullCodeBound);
            else
            {
                // A delta below the code range stops at code 0 (the value decodes to -1).
                const int64_t value = int64_t(previous[c]) + int64_t(aiNetworkCoding_ReadBounded(reader, kDeltaBound)) -
                                      int64_t(kDeltaBias);
                code = value < 0 ? 0u : uint32_t(value);
            }
            // A delta can also overshoot the top: previous 250 with a received 15 gives 250 + 15 -
            // 8 = 257, which is cut to 255. The cut code is also what the next sample's delta
            // builds on.
            if (code > kFullCodeBound)
                code = kFullCodeBound;
            Channel(sample, c) = quantiser.Dequantise(code);
            previous[c] = code;
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Physics

bool aiPhysicsChunk::IsWritable() const
{
    // The target entity is checked even when there is no player block to carry it. An empty range,
    // with the first sample above the last, is allowed; it simply sends no samples.
    return aiNetworkCoding_CheckEntity(m_entityId) && aiNetworkCoding_CheckEntity(m_targetEntity) &&
           m_firstSample < aiNetworkPhysics_SampleCount && m_lastSample < aiNetworkPhysics_SampleCount;
}

// The layout depends on the header, so the sample range and the two flags go first. A state-only
// chunk carries position, speed and orientation but no rates or samples. A range starting at 0
// carries everything. A range such as 10 to 20 carries the header, any target and fire flags, and
// those eleven samples.
void aiPhysicsChunk::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityId);
    aiNetworkCoding_WriteBounded(writer, m_firstSample, aiNetworkPhysics_SampleCount);
    aiNetworkCoding_WriteBounded(writer, m_lastSample, aiNetworkPhysics_SampleCount);
    aiNetworkCoding_WriteFloat(writer, m_sendTime);
    aiNetworkCoding_WriteFlag(writer, m_hasPlayerBlock);
    aiNetworkCoding_WriteFlag(writer, m_stateOnly);
    if (m_hasPlayerBlock)
    {
        aiNetworkCoding_WriteEntity(writer, m_targetEntity);
        aiNetworkCoding_WriteFlag(writer, m_fire1);
        aiNetworkCoding_WriteFlag(writer, m_fire2);
    }
    if (m_firstSample == 0 || m_stateOnly)
    {
        aiNetworkCoding_WriteFloat(writer, m_state.m_position.x);
        aiNetworkCoding_WriteFloat(writer, m_state.m_position.y);
        aiNetworkCoding_WriteFloat(writer, m_state.m_position.z);
        aiNetworkCoding_WriteFloat(writer, m_state.m_speed);
        aiNetworkCoding_WriteFloat(writer, m_state.m_orientation.w);
        aiNetworkCoding_WriteFloat(writer, m_state.m_orientation.x);
        aiNetworkCoding_WriteFloat(writer, m_state.m_orientation.y);
        aiNetworkCoding_WriteFloat(writer, m_state.m_orientation.z);
    }
    // Rates and the rest of the player data travel only with a history that starts at sample 0.
    // The reader repeats this condition exactly; if the two differ, the fields after it are read
    // from the wrong place.
    if (m_firstSample == 0 && !m_stateOnly)
    {
        for (float& rate : m_state.m_rates)
            aiNetworkCoding_WriteQuantised(writer, rate, aiNetworkPhysics_RateQuantiser());
        if (m_hasPlayerBlock)
        {
            aiNetworkCoding_WriteFloat(writer, m_player.m_cameraOrientation.w);
            aiNetworkCoding_WriteFloat(writer, m_player.m_cameraOrientation.x);
            aiNetworkCoding_WriteFloat(writer, m_player.m_cameraOrientation.y);
            aiNetworkCoding_WriteFloat(writer, m_player.m_cameraOrientation.z);
            aiNetworkCoding_WriteWord(writer, m_player.m_values[0]);
            aiNetworkCoding_WriteWord(writer, m_player.m_values[1]);
            aiNetworkCoding_WriteFlag(writer, m_player.m_flagA);
            aiNetworkCoding_WriteFlag(writer, m_player.m_flagB);
            aiNetworkCoding_WriteBounded(writer, uint32_t(m_player.m_secondaryWeapon), 4);
        }
    }
    if (!m_stateOnly && m_firstSample <= m_lastSample)
        WriteSamples(writer, m_samples, m_firstSample, m_lastSample);
}

void aiPhysicsChunk::Deserialise(ngChunkReader& reader)
{
    m_entityId = aiNetworkCoding_ReadEntity(reader);
    m_firstSample = aiNetworkCoding_ReadBounded(reader, aiNetworkPhysics_SampleCount);
    m_lastSample = aiNetworkCoding_ReadBounded(reader, aiNetworkPhysics_SampleCount);
    m_sendTime = aiNetworkCoding_ReadFloat(reader);
    m_hasPlayerBlock = aiNetworkCoding_ReadFlag(reader);
    m_stateOnly = aiNetworkCoding_ReadFlag(reader);
    // The bound lets 150 through, one past the history.
    if (m_firstSample >= aiNetworkPhysics_SampleCount || m_lastSample >= aiNetworkPhysics_SampleCount)
    {
        ngPrintf("aiPhysicsChunk refused: sample %u..%u outside the history\n", m_firstSample, m_lastSample);
        reader.Refuse();
        return;
    }
    if (m_hasPlayerBlock)
    {
        m_targetEntity = aiNetworkCoding_ReadEntity(reader);
        m_fire1 = aiNetworkCoding_ReadFlag(reader);
        m_fire2 = aiNetworkCoding_ReadFlag(reader);
    }
    if (m_firstSample == 0 || m_stateOnly)
    {
        m_state.m_position.x = aiNetworkCoding_ReadFloat(reader);
        m_state.m_position.y = aiNetworkCoding_ReadFloat(reader);
        m_state.m_position.z = aiNetworkCoding_ReadFloat(reader);
        m_state.m_speed = aiNetworkCoding_ReadFloat(reader);
        m_state.m_orientation.w = aiNetworkCoding_ReadFloat(reader);
        m_state.m_orientation.x = aiNetworkCoding_ReadFloat(reader);
        m_state.m_orientation.y = aiNetworkCoding_ReadFloat(reader);
        m_state.m_orientation.z = aiNetworkCoding_ReadFloat(reader);
    }
    if (m_firstSample == 0 && !m_stateOnly)
    {
        for (float& rate : m_state.m_rates)
            rate = aiNetworkCoding_ReadQuantised(reader, aiNetworkPhysics_RateQuantiser());
        if (m_hasPlayerBlock)
        {
            m_player.m_cameraOrientation.w = aiNetworkCoding_ReadFloat(reader);
            m_player.m_cameraOrientation.x = aiNetworkCoding_ReadFloat(reader);
            m_player.m_cameraOrientation.y = aiNetworkCoding_ReadFloat(reader);
            m_player.m_cameraOrientation.z = aiNetworkCoding_ReadFloat(reader);
            m_player.m_values[0] = aiNetworkCoding_ReadWord(reader);
            m_player.m_values[1] = aiNetworkCoding_ReadWord(reader);
            m_player.m_flagA = aiNetworkCoding_ReadFlag(reader);
            m_player.m_flagB = aiNetworkCoding_ReadFlag(reader);
            // The bound lets 4 through, one past the last weapon.
            m_player.m_secondaryWeapon = int32_t(std::min(aiNetworkCoding_ReadBounded(reader, 4), 3u));
        }
    }
    if (!m_stateOnly && m_firstSample <= m_lastSample)
        ReadSamples(reader, m_samples, m_firstSample, m_lastSample);
}

// Checks run in order: the object must exist, the sender must be allowed to speak for the entity,
// then the values must pass aiNetworkPhysics_CheckChunk against network time. Only then does Store
// touch the object, and each refusal on the way returns false.
bool aiPhysicsChunk::OnReceive(ngPeerConnectionId connection)
{
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    aiPhysicsNetworkObject* object = objects != nullptr ? objects->GetPhysicsObject(m_entityId) : nullptr;
    if (object == nullptr)
    {
        ++aiNetworkObjects_GetCounts().noObject;
        return false;
    }
    if (!FromOwner("aiPhysicsChunk", connection, m_entityId))
        return false;
    const aiPhysicsChunkFault fault = aiNetworkPhysics_CheckChunk(*this, ngTimeManager::GetNetworkTime());
    if (fault != aiPhysicsChunkFault_None)
    {
        ++aiNetworkObjects_GetCounts().badValue;
        ngPrintf("aiPhysicsChunk dropped: entity %d: %s\n", int(m_entityId), aiNetworkPhysics_FaultName(fault));
        return false;
    }
    // Dumped ahead of Store, so the output also shows chunks that Store turns down.
    if (aiNetworkPhysics_IsControlsDumpOn())
        DumpControls(false);
    if (!object->Store(*this))
        return false;
    // Only player aircraft time their chunks' arrivals.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(m_entityId) : nullptr;
    if (entity != nullptr && entity->type == aiEntityType_PlayerAircraft)
        aiNetworkPhysics_TakeReceiptTiming(*object, m_entityId);
    return true;
}

// Merges a chunk into the object's last known state. Both refusals come before the first
// assignment, so a refused chunk changes nothing in the object.
bool aiPhysicsNetworkObject::Store(const aiPhysicsChunk& chunk)
{
    const bool full = chunk.IsFull();
    // A partial chunk only updates part of the history and needs a full one stored before it. If
    // samples 10 to 20 arrive first, they are counted as notInitialised and dropped.
    if (!full && !m_hasState)
    {
        ++aiNetworkObjects_GetCounts().notInitialised;
        return false;
    }
    // A full chunk at exactly the origin is taken as a state that was not filled in. All three
    // coordinates must be zero; a single zero coordinate is accepted.
    if (full && chunk.m_state.m_position.x == 0.0f && chunk.m_state.m_position.y == 0.0f &&
        chunk.m_state.m_position.z == 0.0f)
    {
        ++aiNetworkObjects_GetCounts().notInitialised;
        return false;
    }
    m_sendTime = chunk.m_sendTime;
    m_firstSample = chunk.m_firstSample;
    m_lastSample = chunk.m_lastSample;
    m_targetEntity = chunk.m_targetEntity;
    // The fire flags travel in the player block; without one (an AI aircraft) they are the
    // effects chunks' and stay.
    if (chunk.m_hasPlayerBlock)
    {
        m_fire1 = chunk.m_fire1;
        m_fire2 = chunk.m_fire2;
    }
    m_hasPlayerBlock = chunk.m_hasPlayerBlock;
    m_stateOnly = chunk.m_stateOnly;
    if (!full)
    {
        // Samples outside the received range keep their stored values, as do the state and the
        // player data.
        for (uint32_t i = chunk.m_firstSample; i <= chunk.m_lastSample && i < aiNetworkPhysics_SampleCount; ++i)
            m_samples[i] = chunk.m_samples[i];
        return true;
    }
    m_state.m_position = chunk.m_state.m_position;
    m_state.m_speed = chunk.m_state.m_speed;
    m_state.m_orientation = chunk.m_state.m_orientation;
    // A state-only chunk moves the aircraft but leaves the stored rates, samples and player data
    // from earlier chunks in place.
    if (!chunk.m_stateOnly)
    {
        for (int i = 0; i < 3; ++i)
            m_state.m_rates[i] = chunk.m_state.m_rates[i];
        for (uint32_t i = 0; i < aiNetworkPhysics_SampleCount; ++i)
            m_samples[i] = chunk.m_samples[i];
        m_player = chunk.m_player;
    }
    // From here on partial chunks are accepted. Nothing in this method clears the flag again.
    m_hasState = true;
    return true;
}

// ---------------------------------------------------------------------------
// Health

void aiHealthChunk::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteBounded(writer, m_objectId, aiNetworkHealth_ObjectIdBound);
    aiNetworkCoding_WriteFloat(writer, m_health);
    aiNetworkCoding_WriteFlag(writer, m_hasEntries);
    if (!m_hasEntries)
        return;
    // Caps the count at the bound the reader uses; entries past it are not sent.
    const uint32_t count = uint32_t(std::min<size_t>(m_entries.size(), aiNetworkHealth_MaxEntries));
    aiNetworkCoding_WriteBounded(writer, count, aiNetworkHealth_MaxEntries);
    for (uint32_t i = 0; i < count; ++i)
    {
        // An entry with no matching flag in m_changed counts as unchanged, so a short m_changed is
        // not read past its end.
        const bool changed = i < m_changed.size() && m_changed[i];
        aiNetworkCoding_WriteFlag(writer, changed);
        if (changed)
            aiNetworkCoding_WriteFloat(writer, m_entries[i]);
    }
}

void aiHealthChunk::Deserialise(ngChunkReader& reader)
{
    m_objectId = uint16_t(aiNetworkCoding_ReadBounded(reader, aiNetworkHealth_ObjectIdBound));
    m_health = aiNetworkCoding_ReadFloat(reader);
    m_hasEntries = aiNetworkCoding_ReadFlag(reader);
    // Returning here leaves m_entries and m_changed with whatever they held before, so OnReceive
    // has to test m_hasEntries before it looks at either.
    if (!m_hasEntries)
        return;
    const uint32_t count = aiNetworkCoding_ReadBounded(reader, aiNetworkHealth_MaxEntries);
    // A changed bit each at least; the bound lets 64 through, the most an entity has.
    if (!reader.CanHold(count / 8u))
    {
        reader.Refuse();
        return;
    }
    // Resizing keeps existing values and fills new ones with 0. An entry whose flag is off is not
    // read, so its value means nothing until m_changed has been consulted.
    if (count != m_entries.size())
    {
        m_entries.resize(count, 0.0f);
        m_changed.resize(count, false);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        m_changed[i] = aiNetworkCoding_ReadFlag(reader);
        if (m_changed[i])
            m_entries[i] = aiNetworkCoding_ReadFloat(reader);
    }
}

bool aiHealthChunk::OnReceive(ngPeerConnectionId connection)
{
    const ngObjectManager* manager = ngObjectManager::GetInstance();
    ngNetworkObject* networkObject = manager != nullptr ? manager->GetObject(m_objectId) : nullptr;
    // The id on the wire can name any network object. The cast gives null when its chunk is of
    // another kind, and that case is counted as noObject.
    auto* object = networkObject != nullptr ? dynamic_cast<aiHealthNetworkObject*>(networkObject->GetChunk()) : nullptr;
    if (object == nullptr)
    {
        ++aiNetworkObjects_GetCounts().noObject;
        return false;
    }
    // The chunk itself carries no entity id, so ownership is checked for the entity that the found
    // object belongs to.
    if (!FromOwner("aiHealthChunk", connection, object->m_entityId))
        return false;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(object->m_entityId) : nullptr;
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    // A negative count is raised to 0 first; converted to size_t directly it would become huge and
    // let any number of entries through.
    const size_t locations = model != nullptr ? size_t(std::max(model->GetHitLocationCount(), 0)) : 0;
    // The null test on entity comes first and guards the calls after it. The ceiling is the larger
    // of maximum and initial health, so an entity that starts above its maximum can still report
    // its starting value.
    bool valid = entity != nullptr && std::isfinite(m_health) &&
                 m_health <= std::max(entity->GetMaxHealth(), entity->GetInitialHealth()) &&
                 (!m_hasEntries || m_entries.size() <= locations);
    // The loop below indexes m_changed by entry number, so equal sizes are a precondition for it.
    valid = valid && (!m_hasEntries || m_changed.size() == m_entries.size());
    // Only entries flagged as changed need to be finite, since the others are not applied. The
    // loop ends at the first bad one.
    for (size_t i = 0; valid && m_hasEntries && i < m_entries.size(); ++i)
        valid = !m_changed[i] || std::isfinite(m_entries[i]);
    if (!valid)
    {
        ++aiNetworkObjects_GetCounts().badValue;
        ngPrintf("aiHealthChunk dropped: health %g or %zu hit locations do not fit entity %d\n", double(m_health),
                 m_entries.size(), int(object->m_entityId));
        return false;
    }
    object->m_health = m_health;
    object->m_received = true;
    object->m_arrived = true;
    if (m_hasEntries)
    {
        // The object's own list may be shorter than the one received, so the copy stops at the
        // shorter of the two. Unchanged locations keep their stored values.
        const size_t count = std::min(m_entries.size(), object->m_entries.size());
        for (size_t i = 0; i < count; ++i)
            if (m_changed[i])
                object->m_entries[i] = m_entries[i];
        // Replaced rather than merged, so the flags describe the latest chunk with entries, not
        // all changes so far.
        object->m_changed = m_changed;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Effects

bool aiEffectsChunk::IsWritable() const
{
    return aiNetworkCoding_CheckEntity(m_entityId);
}

// Only bits 4 and 5 of each word travel, shifted down to fit a bound of 3. For 0x23 the wire gets
// 2. Afterwards the low four bits are cleared, leaving 0x20, so writing again sends the same 2.
// This happens in a const method, so both words have to be mutable.
void aiEffectsChunk::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityId);
    aiNetworkCoding_WriteBounded(writer, (m_fireBits >> 4) & 3u, 3);
    aiNetworkCoding_WriteBounded(writer, (m_fireBits2 >> 4) & 3u, 3);
    m_fireBits &= ~0xFu;
    m_fireBits2 &= ~0xFu;
}

// Shifts the two bits back to positions 4 and 5, where OnReceive tests them; a received 2 becomes
// 0x20. All other bits end up zero.
void aiEffectsChunk::Deserialise(ngChunkReader& reader)
{
    m_entityId = aiNetworkCoding_ReadEntity(reader);
    m_fireBits = aiNetworkCoding_ReadBounded(reader, 3) << 4;
    m_fireBits2 = aiNetworkCoding_ReadBounded(reader, 3) << 4;
}

bool aiEffectsChunk::OnReceive(ngPeerConnectionId connection)
{
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    aiPhysicsNetworkObject* physics = objects != nullptr ? objects->GetPhysicsObject(m_entityId) : nullptr;
    if (physics == nullptr)
    {
        ++aiNetworkObjects_GetCounts().noObject;
        return false;
    }
    if (!FromOwner("aiEffectsChunk", connection, m_entityId))
        return false;
    // These are the same fields that Store sets from a player block, so where both kinds of chunk
    // arrive the later one wins. For 0x20 the first flag goes off and the second on.
    physics->m_fire1 = (m_fireBits & 0x10u) != 0;
    physics->m_fire2 = (m_fireBits & 0x20u) != 0;
    return true;
}
