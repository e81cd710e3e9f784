// The physics scene: every actor of a mission in one fixed array, their boxes in an aligned-box
// tree, stepped in two halves per frame: a job stage (predict, refresh the tree, list the
// overlapping pairs) and the main-thread Simulate (narrow phase, impulses, integration, sleep).
#pragma once

#include "Containers/UTL_AABBTree.h"
#include "Job/JOB_Wait.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PHY_Actor.h"
#include "PHY_Body.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "Utility/UTL_Signal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class JobBatch;
class phyCollisionModel;
class phyScene;

struct phySceneDesc
{
    maVector3D gravity{0.0f, -9.8f, 0.0f};
    bool flag = true; // carried with the descriptor; nothing reads it
    uint32_t maxActors = 0;
    uint32_t leafUserDataSize = 88;
    float sweepTime = 0.0f; // > 0: boxes grow along the linear velocity by this time
};

struct phyActorDesc
{
    maMatrix4x4 transform = maMatrix4x4_Identity; // rows: rotated axes, then the translation
    const phyShape::Descriptor* shape = nullptr;
    const phyBodyProperties* body = nullptr;
};

// The head of every tree leaf record; the scene's user data follows it.
struct phyTreeLeaf
{
    phyActor* actor;
    uint16_t reserved;
    uint16_t flags; // phyTreeLeafFlag_*
};
// Bit of the leaf flag word: the node starts no pair search of its own (others still find it).
constexpr uint16_t phyTreeLeafFlag_NoPairSearch = 0x1;

// Bytes of a leaf record for the given user data: the head, then the data, padded so that
// every record's actor pointer stays aligned.
constexpr uint32_t phyTreeLeaf_RecordSize(uint32_t userDataSize)
{
    return static_cast<uint32_t>(sizeof(phyTreeLeaf)) +
           ((userDataSize + alignof(phyTreeLeaf) - 1) / alignof(phyTreeLeaf)) * alignof(phyTreeLeaf);
}

struct phyCollisionPairList
{
    static constexpr uint32_t Capacity = 128;
    void Clear();

    uint32_t count = 0;
    uint16_t first[Capacity];
    uint16_t second[Capacity];
    uint32_t dropped = 0; // overlapping pairs the full list could not take in the last run
};

// What the sleep signal carries.
struct phySleepNotification
{
    phyActor* actor;
    bool awake;
};

// What the contact signal carries.
struct phyContactNotification
{
    uint32_t reserved;
    phyContact* contact;
};

class phyWorld
{
public:
    phyWorld() = default;
    ~phyWorld(); // frees the vector only: scenes go with ReleaseScenes
    phyWorld(const phyWorld&) = delete;
    phyWorld& operator=(const phyWorld&) = delete;

    phyScene* CreateScene(const phySceneDesc& desc);
    void ReleaseScenes();
    // Fills the shape test tables.
    void RegisterShapeTests();
    const std::vector<phyScene*>& GetScenes() const { return m_scenes; }

private:
    std::vector<phyScene*> m_scenes;
};

class phyScene
{
public:
    // Bytes one job may be sent; the stage's slices are sized to stay under it.
    static constexpr int64_t JobDataLimit = 204800;

    explicit phyScene(const phySceneDesc& desc);
    virtual ~phyScene();
    phyScene(const phyScene&) = delete;
    phyScene& operator=(const phyScene&) = delete;

    phyActor* AddActor(const phyActorDesc& desc);
    void CreateActor(phyActor& actor);
    void RemoveActor(phyActor* actor);
    void InsertActors();
    void SetTimeStep(float dt);
    void AddJobs(JobBatch& batch);
    void WaitForJobs();
    void Simulate(float dt);

    void SetCollisionModel(phyCollisionModel* model) { worldModel = model; }
    phyCollisionModel* GetCollisionModel() const { return worldModel; }

    phyActor* GetActors() const { return actors; }
    uint32_t GetActorCount() const { return actorCount; }
    const uint8_t* GetActiveFlags() const { return activeFlags; }
    const uint8_t* GetStaticFlags() const { return staticFlags; }
    const uint8_t* GetDynamicFlags() const { return dynamicFlags; }
    const uint8_t* GetReinsertFlags() const { return reinsertFlags; }
    utlAlignedBoxTree* GetTree() const { return tree; }
    phyTreeLeaf* GetLeaf(uint16_t node) const;
    utlSignal& GetContactSignal() { return contactSignal; }
    utlSignal& GetSleepSignal() { return sleepSignal; }
    const phyCollisionPairList& GetPairs() const { return pairs; }
    const phyContactBuffer& GetContacts() const { return contacts; }
    const phySceneDesc& GetDesc() const { return m_sceneDesc; }
    bool IsSealed() const { return sealed; }
    bool AreJobsPending() const { return jobsPending; }
    float GetTimeStep() const { return timeStep; }

    // The stage's sizing: actors per job from start down by 16 while the estimate reaches the
    // limit (16 at the least, with an error); perActor, fixed as in the estimate.
    static int32_t ChooseActorsPerJob(int32_t start, int64_t perActor, int64_t fixed);

    // The job bodies, callable directly.
    struct UpdateSlice
    {
        utlAlignedBoxTree* tree;
        utlAlignedBoxTreeNode* nodes;
        const maVector3D* gravity;
        const float* sweepTime;
        const float* timeStep;
        phyActor* actors;
        uint8_t* active;
        uint8_t* isStatic;
        uint8_t* dynamic;
        uint8_t* reinsert;
        uint32_t count;
    };
    static void UpdateActors(const UpdateSlice& slice);
    static void InsertSlice(utlAlignedBoxTree* tree, phyActor* actors, const uint8_t* reinsert, uint32_t count);
    static void DetectPairs(utlAlignedBoxTree* tree, phyCollisionPairList* pairs);

    // The box of an actor's primary shape, swept by t times its linear velocity when t > 0.
    static void ComputeActorBox(const phyActor& actor, float sweepTime, float box[6]);
    // Mass frame and radius (once), world matrix, backup.
    static void PrepareActor(phyActor& actor);

private:
    void NarrowPhase();
    void SolveContacts(float restitution);
    // step(i) for every actor index, in blocks shared among the job workers: a step may touch
    // only actor i.
    template <class Step> void ForEachBodyBlock(const char* name, const Step& step);
    int32_t IndexOf(const phyActor* actor) const;

    float timeStep = 0.0f;
    phySceneDesc m_sceneDesc;
    phyActor* actors = nullptr;
    uint32_t actorCount = 0;
    uint8_t* activeFlags = nullptr;
    uint8_t* staticFlags = nullptr;
    uint8_t* dynamicFlags = nullptr;
    phyCollisionModel* worldModel = nullptr;
    phyContactBuffer contacts;
    bool sealed = false;
    utlAlignedBoxTree* tree = nullptr;
    uint8_t* reinsertFlags = nullptr;
    utlSignal contactSignal;
    utlSignal sleepSignal;
    phyCollisionPairList pairs;
    JobEvent jobEvent;
    bool jobsPending = false;
};

// The stage's job kernels, in the order of the scene's job table.
extern const JobType PHY_CollisionDetectionJobType;
extern const JobType PHY_UpdateActorsJobType;
extern const JobType PHY_InsertActorsJobType;
extern const JobType phyScene_JobTable[4];
