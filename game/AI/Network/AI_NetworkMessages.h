#pragma once
// The game's network messages: one class per message, numbered by the message registry under
// its class name, written field by field in a fixed order (AI_NetworkMessageCoding.h) and
// applied where they arrive by OnReceive, with the index of the connection they came on.
//
// Most mirror a game event: a message is built from the event's record and turned back into it
// (ToEvent) on the receiving machine. The rest carry the match's control.
//
// Receivers trust nothing: every entity, object, objective, recycler and battery a message
// names is looked up (an unknown one does nothing); an entity message is taken only from the
// machine that controls the entity (or the host, which relays), a host-only message only from
// the host's connection; what is dropped for its sender is counted.

#include <cstdint>

#include "AI/Events/EV_EventTypes.h"
#include "AI/Network/AI_NetworkMessageCoding.h"
#include "Maths/MA_Vector.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_Types.h"

// Messages dropped on receipt because of their sender.
struct aiNetworkMessageCounts
{
    uint32_t notFromController = 0; // an entity message from a machine that does not control it
    uint32_t notFromHost = 0;       // a host-only message from another machine
    uint32_t outsideEntityTable = 0; // a message naming an id the entity table does not hold
};
aiNetworkMessageCounts& aiNetworkMessages_GetCounts();

// The six fields of a damage record that travel, shared by the damage and dying messages.
struct aiNetworkDamageFields
{
    int32_t m_source = -1;
    int32_t m_target = -1;
    // Quantised: after writing they hold what every receiver reads.
    mutable float m_amount = 0.0f;
    mutable maVector3D m_localSpaceImpactPoint = maVector3D(0.0f, 0.0f, 0.0f);
    uint32_t m_flags = 0;
    int32_t m_weaponType = 0;

    void FromRecord(const evEvent_DamageEffect& record);
    // A cleared record (direction zero, pairs (-1, 0)) with the six fields.
    void ToRecord(evEvent_DamageEffect& record) const;
    bool IsWritable() const;
    void Write(ngChunkWriter& writer) const;
    void Read(ngChunkReader& reader);
};

class NV_DamageEffect : public ngDataChunk, public aiNetworkDamageFields
{
    NG_DECLARE_CHUNK(NV_DamageEffect)
    NV_DamageEffect() { m_delivery = ngDelivery_Sequenced; }
    explicit NV_DamageEffect(const evEvent_DamageEffect& record);
    void ToEvent(evEvent_DamageEffect& record) const { ToRecord(record); }
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override { Write(writer); }
    void Deserialise(ngChunkReader& reader) override { Read(reader); }
    bool IsWritable() const override { return aiNetworkDamageFields::IsWritable(); }
};

class NV_EntityDying : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_EntityDying)
    NV_EntityDying() = default;
    explicit NV_EntityDying(const evEvent_EntityDying& record);
    // The further 32-bit field is -1; a cleared fatal damage before its six fields.
    void ToEvent(evEvent_EntityDying& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_target = -1;
    int32_t m_targetTeam = 0;
    int32_t m_deathTypeIndex = 0;
    aiNetworkDamageFields m_fatalDamage;
    float m_time = 0.0f;
};

class NV_EntityRespawn : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_EntityRespawn)
    NV_EntityRespawn() = default;
    explicit NV_EntityRespawn(const evEvent_EntityRespawn& record);
    void ToEvent(evEvent_EntityRespawn& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_source = -1;
    bool m_informationalOnly = false;
    int32_t m_spawner = -1;
};

class NV_AceKillActivated : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_AceKillActivated)
    NV_AceKillActivated() = default;
    explicit NV_AceKillActivated(const evEvent_AceKillActivated& record);
    void ToEvent(evEvent_AceKillActivated& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_source = -1;
    int32_t m_target = -1;
    float m_timeScale = 1.0f;
    float m_sendTime = 0.0f;
    uint32_t m_type = 0;
    mutable maVector3D m_position = maVector3D(0.0f, 0.0f, 0.0f);
};

class NV_AceKillStateChange : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_AceKillStateChange)
    NV_AceKillStateChange() = default;
    explicit NV_AceKillStateChange(const evEvent_AceKillStateChange& record);
    void ToEvent(evEvent_AceKillStateChange& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_source = -1;
    int32_t m_target = -1;
    uint32_t m_newState = 0;
    float m_sendTime = 0.0f;
    float m_timeScale = 1.0f;
    uint32_t m_targetType = 0;
};

class NV_ScriptMessage : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_ScriptMessage)
    NV_ScriptMessage() = default;
    explicit NV_ScriptMessage(const evEvent_ScriptMessage& record);
    void ToEvent(evEvent_ScriptMessage& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_target = -1;
    char m_event[64] = {};
    char m_args[256] = {};
};

class NV_PlayerObjectiveStateChange : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_PlayerObjectiveStateChange)
    NV_PlayerObjectiveStateChange() = default;
    explicit NV_PlayerObjectiveStateChange(const evEvent_PlayerObjectiveStateChange& record);
    void ToEvent(evEvent_PlayerObjectiveStateChange& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_objectiveId = -1;
    int32_t m_newState = -1;
};

class NV_RecycleEntities : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_RecycleEntities)
    NV_RecycleEntities() { m_entities[0] = -1; }
    explicit NV_RecycleEntities(const evEvent_RecycleEntities& record);
    void ToEvent(evEvent_RecycleEntities& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_recyclerId = -1;
    uint8_t m_prototypeIndex = 0;
    int32_t m_squadId = -1;
    int32_t m_ownerPlayerIndex = -1;
    int32_t m_formation = -1;
    int32_t m_logicPropertiesIndex = -1;
    int32_t m_entities[aiNetworkEntity_ListLength] = {};
};

class NV_VariableReplicationUpdate : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_VariableReplicationUpdate)
    NV_VariableReplicationUpdate() = default;
    // The text cut to 1023 characters.
    explicit NV_VariableReplicationUpdate(const char* text);
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    char m_data[1024] = {};
};

class NV_FlakFire : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_FlakFire)
    NV_FlakFire() { m_delivery = ngDelivery_Sequenced; }
    explicit NV_FlakFire(const evEvent_FlakFire& record);
    void ToEvent(evEvent_FlakFire& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_batteryId = -1;
    int32_t m_targetId = -1;
    float m_timeToFire = 0.0f;
    int32_t m_shotsToFire = 0;
};

class NV_TurretTarget : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_TurretTarget)
    NV_TurretTarget() { m_delivery = ngDelivery_Sequenced; }
    explicit NV_TurretTarget(const evEvent_TurretTarget& record);
    void ToEvent(evEvent_TurretTarget& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_entityId = -1;
    int32_t m_turretIndex = 0;
    int32_t m_targetId = -1;
};

// The kinds of a statistic change: a delta, a value the host keeps, a value the owner's
// machine keeps.
enum aiNetworkStatisticType : uint32_t
{
    aiNetworkStatistic_Delta = 0,
    aiNetworkStatistic_HostKept = 1,
    aiNetworkStatistic_OwnerKept = 2,
};

class NV_StatisticChangeBroadcast : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_StatisticChangeBroadcast)
    NV_StatisticChangeBroadcast() = default;
    explicit NV_StatisticChangeBroadcast(const evEvent_StatisticChange& record);
    void ToEvent(evEvent_StatisticChange& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_entityID = -1;
    uint32_t m_statisticID = 0;
    float m_value = 0.0f;
    uint32_t m_type = 0;
};

class NV_TeamStatisticChangeBroadcast : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_TeamStatisticChangeBroadcast)
    NV_TeamStatisticChangeBroadcast() = default;
    explicit NV_TeamStatisticChangeBroadcast(const evEvent_TeamStatisticChange& record);
    void ToEvent(evEvent_TeamStatisticChange& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    uint32_t m_team = 0;
    uint32_t m_statisticID = 0;
    float m_value = 0.0f;
    uint32_t m_type = 0;
};

class NV_StatisticsUpdate : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_StatisticsUpdate)
    static constexpr int32_t kStatisticCount = 14;
    // The statistics' ids in field order ("Kills", "Deaths", "Assists", "TimeFlying", ...).
    static const int32_t* GetStatisticIds();
    NV_StatisticsUpdate() = default;
    // The owner, the destination and the record's fourteen statistics and host match time.
    explicit NV_StatisticsUpdate(const evEvent_StatisticsUpdate& record);
    void ToEvent(evEvent_StatisticsUpdate& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_entityID = -1;
    ngPeerNodeId m_destPeerID = ngInvalidId;
    // "m_kills" .. "m_roundsHitTotalSecondary", in that order.
    float m_statistics[kStatisticCount] = {};
    float m_hostGameTime = 0.0f;
};

// On the host, for a machine that entered the game: the health of every complex and simple
// vehicle is sent again. Each such entity's resend flag is set; its health network object takes
// (reads and clears) the flag when it next scores its sends. The flags last one mission.
void aiNetwork_MarkVehicleHealthForResend();
bool aiNetwork_IsHealthResendMarked(int32_t entityId);
bool aiNetwork_TakeHealthResend(int32_t entityId);
void aiNetwork_ClearHealthResends();

// The authority transfer event's record.
struct evEvent_NetworkAuthorityTransfer
{
    float gameTime = 0.0f;
    ngPeerNodeId requestingPeer = ngInvalidId;
    ngPeerNodeId sourcePeer = ngInvalidId;
    ngPeerNodeId destPeer = ngInvalidId;
    int32_t transferType = 0;
    int32_t entities[aiNetworkEntity_ListLength] = {-1};
};

class NV_NetworkAuthorityTransfer : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkAuthorityTransfer)
    NV_NetworkAuthorityTransfer() { m_entities[0] = -1; }
    explicit NV_NetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record);
    void ToEvent(evEvent_NetworkAuthorityTransfer& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    float m_gameTime = 0.0f;
    ngPeerNodeId m_requestingPeer = ngInvalidId;
    ngPeerNodeId m_sourcePeer = ngInvalidId;
    ngPeerNodeId m_destPeer = ngInvalidId;
    uint32_t m_transferType = 0;
    int32_t m_entities[aiNetworkEntity_ListLength] = {};
};

class NV_NetworkSetRespawner : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkSetRespawner)
    NV_NetworkSetRespawner() = default;
    NV_NetworkSetRespawner(int32_t spawner, ngPeerNodeId destination) : m_spawnerId(spawner), m_destPeer(destination) {}
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_spawnerId = -1;
    ngPeerNodeId m_destPeer = ngInvalidId;
};

class NV_NetworkPlayerEnteredGame : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkPlayerEnteredGame)
    NV_NetworkPlayerEnteredGame() = default;
    explicit NV_NetworkPlayerEnteredGame(ngPeerNodeId node) : m_playerPeerNode(node) {}
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPeerNodeId m_playerPeerNode = ngInvalidId;
};

// A player's entry that reaches a machine still loading its mission is kept (one per node) and
// taken once the mission has loaded; dropped when the game ends.
void aiNetwork_TakeDeferredPlayerEntries();
void aiNetwork_DropDeferredPlayerEntries();
int32_t aiNetwork_GetDeferredPlayerEntryCount();

class NV_NetworkPlayerLeftGame : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkPlayerLeftGame)
    NV_NetworkPlayerLeftGame() = default;
    explicit NV_NetworkPlayerLeftGame(ngPeerNodeId node) : m_playerPeerNode(node) {}
    // Changes nothing.
    bool OnReceive(ngPeerConnectionId) override { return false; }
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPeerNodeId m_playerPeerNode = ngInvalidId;
};

class NV_HostSignalStartGame : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_HostSignalStartGame)
    NV_HostSignalStartGame() = default;
    explicit NV_HostSignalStartGame(float hostGameTime) : m_hostGameTime(hostGameTime) {}
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    float m_hostGameTime = 0.0f;
};

class NV_TokenRequest : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_TokenRequest)
    NV_TokenRequest() = default;
    explicit NV_TokenRequest(const evEvent_TokenRequest& record);
    void ToEvent(evEvent_TokenRequest& record) const;
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_requesterId = -1;
    int32_t m_targetId = -1;
    bool m_attackToken = true;
    uint8_t m_type = 0;
};

class NV_PlayerControlledTurret : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_PlayerControlledTurret)
    NV_PlayerControlledTurret() = default;
    NV_PlayerControlledTurret(int32_t entity, bool manual) : m_entityId(entity), m_manualControl(manual) {}
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_entityId = -1;
    bool m_manualControl = false;
};

class NV_NetworkTurretAimPoint : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkTurretAimPoint)
    NV_NetworkTurretAimPoint() { m_delivery = ngDelivery_Sequenced; }
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    int32_t m_entityId = -1;
    int32_t m_targetId = -1;
    bool m_fireIfPossible = false;
    uint8_t m_uActiveTurretIndex = 0;
    mutable maVector3D m_aimPoint = maVector3D(0.0f, 0.0f, 0.0f);
};

class NV_NetworkGameOver : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkGameOver)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;

    // Always 0; receivers do not read it.
    int32_t m_time = 0;
};

// The host's mission failed: each client fails its own with the reason's key (localised there)
// and the match ends as a completed one does.
class NV_NetworkMissionFailed : public ngDataChunk
{
    NG_DECLARE_CHUNK(NV_NetworkMissionFailed)
    NV_NetworkMissionFailed() = default;
    explicit NV_NetworkMissionFailed(const char* reasonKey);
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    char m_reasonKey[64] = {};
};

// A joining client asks the host for the initial control data. No fields.
class aiNetworkInitialControlDataRequest : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiNetworkInitialControlDataRequest)
    bool OnReceive(ngPeerConnectionId connection) override;
};

// The registered classes of networked play, in registration order (the registry numbers them by
// name): for tests and the fuzz target.
const ngDataChunk* const* aiNetworkMessages_GetClasses(uint32_t* count);
