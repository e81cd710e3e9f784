/*
 * Steps a rigid body world: a chain of jobs predicts motion and lists overlapping boxes, then
 * Simulate turns those pairs into contacts, impulses and final positions. Actors live in a fixed
 * array, and an actor's node in the shared box tree carries a leaf record pointing back to it.
 * Actors must be added before InsertActors, which links their nodes and closes the scene to
 * additions. For a step, the time step is set, the jobs run update, rebuild, insert and detection
 * in that order, and Simulate reads the flags and pair list they left.
 */
#include "PHY_Scene.h"

#include "PHY_VectorOps.h"

#include "Job/JOB_Batch.h"
#include "Job/JOB_Tasks.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr uint16_t kNone = utlAlignedBoxTree_None;

// Parameter words of the stage's jobs.
enum : uint32_t
{
    // PHY_UpdateActorsJob
    UpdateIn_Tree = 0,
    UpdateIn_Nodes,
    UpdateIn_Stack,
    UpdateIn_Gravity,
    UpdateIn_SweepTime,
    UpdateIn_TimeStep,
    UpdateIn_Actors,
    // The kernel edits nodes and actors in place, so AddJobs gives these output words the same
    // addresses as the matching input words.
    UpdateOut_Nodes = Job_OutputWord,
    UpdateOut_Actors,
    UpdateOut_Active,
    UpdateOut_Static,
    UpdateOut_Dynamic,
    UpdateOut_Reinsert,
    UpdateParam_Count = Job_ScalarWord,
    UpdateParam_Nodes,
    // PHY_InsertActorsJob
    InsertIn_Tree = 0,
    // Word numbers restart for each job type, so a number has meaning only together with its own
    // kernel.
    InsertIn_Nodes,
    InsertIn_Stack,
    InsertIn_Leaves,
    InsertIn_Actors,
    InsertIn_Reinsert,
    InsertOut_Nodes = Job_OutputWord,
    // The tree itself is an output because linking into an empty tree writes its root.
    InsertOut_Tree,
    InsertParam_Count = Job_ScalarWord,
    // PHY_CollisionDetectionJob
    DetectIn_Tree = 0,
    DetectIn_Nodes,
    DetectIn_Leaves,
    DetectOut_Pairs = Job_OutputWord,
};

// Insertion descends from an existing root, so the first node linked into an empty tree becomes
// the root as it is. The node's box must be filled in before this call.
void LinkNode(utlAlignedBoxTree* tree, uint16_t node)
{
    if (tree->root == kNone)
        tree->root = node;
    else
        utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, node, 0);
}

// The tree stores untyped user data per node; this is the one place that gives it its type, so the
// record size passed at tree creation must match phyTreeLeaf.
phyTreeLeaf* LeafOf(utlAlignedBoxTree* tree, uint16_t node)
{
    return static_cast<phyTreeLeaf*>(utlAlignedBoxTree_GetUserData(tree, node));
}

// The inverse inertia in world axes applied to a vector.
maVector3D ApplyInverseInertia(const phyBody& body, const maVector3D& v)
{
    return phyRotate(body.ComputeWorldInverseInertia(), v);
}

// The effective inverse mass of a body at r along a direction.
float InverseMassAlong(const phyBody& body, const maVector3D& r, const maVector3D& direction)
{
    // The second term is how easily the body turns when pushed at r. If r is parallel to the
    // direction, as with r (0,-1,0) and direction (0,1,0), the cross product is zero and only the
    // inverse mass counts.
    const maVector3D turn = phyCross(ApplyInverseInertia(body, phyCross(r, direction)), r);
    return body.inverseMass + phyDot(direction, turn);
}

// Here r is the offset from the body's centre, not a world position. With angular velocity (0,0,2)
// and r (1,0,0) the spin adds (0,2,0) to the linear velocity.
maVector3D PointVelocity(const phyBody& body, const maVector3D& r)
{
    return phyAdd(body.linearVelocity, phyCross(body.angularVelocity, r));
}


struct DetectContext
{
    utlAlignedBoxTree* tree;
    phyCollisionPairList* pairs;
    // The node whose box is being searched; DetectPairs sets it before each visit.
    uint16_t node;
};

// Two nodes that both search find each other twice, so both orders count as the same pair. The
// scan is linear in the pairs listed so far.
bool IsListed(const phyCollisionPairList& pairs, uint16_t a, uint16_t b)
{
    for (uint32_t i = 0; i < pairs.count; ++i)
        if ((pairs.first[i] == a && pairs.second[i] == b) || (pairs.first[i] == b && pairs.second[i] == a))
            return true;
    return false;
}

int32_t DetectVisitor(utlAlignedBoxTree* tree, uint16_t m, void* user)
{
    DetectContext& c = *static_cast<DetectContext*>(user);
    const uint16_t n = c.node;
    // A node's own box overlaps itself, so the search also meets the node it started from.
    if (m == n)
        return 1;
    phyCollisionPairList& pairs = *c.pairs;
    if (pairs.count >= phyCollisionPairList::Capacity)
    {
        // The list keeps its cap; the pair is counted once: from the lower node when both
        // search, from the searching one when the other does not.
        if (m > n || (LeafOf(tree, m)->flags & phyTreeLeafFlag_NoPairSearch) != 0)
            ++pairs.dropped;
        return 1;
    }
    if (!IsListed(pairs, m, n))
    {
        // The node that was found goes first and the searching one second. A search from 3 that
        // meets 7 stores (7,3); the later search from 7 meets 3 and finds the pair listed.
        pairs.first[pairs.count] = m;
        pairs.second[pairs.count] = n;
        ++pairs.count;
    }
    return 1;
}

void UpdateActorsKernel(const JobKernelArgs* args)
{
    // The pointers already start at this job's slice, so index 0 is the slice's first actor, not
    // the scene's. Nodes are the exception: that pointer is the whole array, indexed by treeNode.
    phyScene::UpdateSlice s;
    s.tree = static_cast<utlAlignedBoxTree*>(args->GetPointer(UpdateIn_Tree));
    s.nodes = static_cast<utlAlignedBoxTreeNode*>(args->GetPointer(UpdateOut_Nodes));
    s.gravity = static_cast<const maVector3D*>(args->GetPointer(UpdateIn_Gravity));
    s.sweepTime = static_cast<const float*>(args->GetPointer(UpdateIn_SweepTime));
    s.timeStep = static_cast<const float*>(args->GetPointer(UpdateIn_TimeStep));
    s.actors = static_cast<phyActor*>(args->GetPointer(UpdateOut_Actors));
    s.active = static_cast<uint8_t*>(args->GetPointer(UpdateOut_Active));
    s.isStatic = static_cast<uint8_t*>(args->GetPointer(UpdateOut_Static));
    s.dynamic = static_cast<uint8_t*>(args->GetPointer(UpdateOut_Dynamic));
    s.reinsert = static_cast<uint8_t*>(args->GetPointer(UpdateOut_Reinsert));
    s.count = args->GetWord(UpdateParam_Count);
    phyScene::UpdateActors(s);
}

void InsertActorsKernel(const JobKernelArgs* args)
{
    phyScene::InsertSlice(static_cast<utlAlignedBoxTree*>(args->GetPointer(InsertOut_Tree)),
                          static_cast<phyActor*>(args->GetPointer(InsertIn_Actors)),
                          static_cast<const uint8_t*>(args->GetPointer(InsertIn_Reinsert)),
                          args->GetWord(InsertParam_Count));
}

void DetectionKernel(const JobKernelArgs* args)
{
    phyScene::DetectPairs(static_cast<utlAlignedBoxTree*>(args->GetPointer(DetectIn_Tree)),
                          static_cast<phyCollisionPairList*>(args->GetPointer(DetectOut_Pairs)));
}
} // namespace

const JobType PHY_CollisionDetectionJobType = {DetectionKernel, "PHY_CollisionDetectionJob"};
const JobType PHY_UpdateActorsJobType = {UpdateActorsKernel, "PHY_UpdateActorsJob"};
const JobType PHY_InsertActorsJobType = {InsertActorsKernel, "PHY_InsertActorsJob"};
const JobType phyScene_JobTable[4] = {
    PHY_CollisionDetectionJobType,
    PHY_UpdateActorsJobType,
    UTL_AlignedBoxTreeRebuildJobType,
    PHY_InsertActorsJobType,
};

// ---------------------------------------------------------------------------
void phyCollisionPairList::Clear()
{
    // Readers stop at count, so the 0xFF bytes written below are filler, not entries to interpret.
    count = 0;
    dropped = 0;
    std::memset(first, 0xFF, sizeof(first));
    std::memset(second, 0xFF, sizeof(second));
}

phyWorld::~phyWorld() = default;

// The world keeps the pointer and deletes the scene in ReleaseScenes, so a caller must not delete
// it.
phyScene* phyWorld::CreateScene(const phySceneDesc& desc)
{
    phyScene* scene = new phyScene(desc);
    m_scenes.push_back(scene);
    return scene;
}

// Pointers handed out by CreateScene dangle after this. Clearing the list makes a second call
// harmless.
void phyWorld::ReleaseScenes()
{
    for (phyScene* scene : m_scenes)
        delete scene;
    m_scenes.clear();
}

void phyWorld::RegisterShapeTests() { phyRegisterShapeTests(); }

// ---------------------------------------------------------------------------
phyScene::phyScene(const phySceneDesc& desc) : m_sceneDesc(desc)
{
    // Every per-actor array has this fixed length and shares one index. The actor array is never
    // resized here, so leaf records, job parameters and IndexOf can rely on actor addresses.
    actorCount = desc.maxActors;
    actors = new phyActor[actorCount];
    // The parentheses zero the flags, so Simulate treats no slot as dynamic before the first
    // update job has run.
    activeFlags = new uint8_t[actorCount]();
    staticFlags = new uint8_t[actorCount]();
    dynamicFlags = new uint8_t[actorCount]();
    reinsertFlags = new uint8_t[actorCount]();
    contacts.Clear();
    pairs.Clear();
    // Each leaf record has extra room for the user data size requested in the descriptor.
    tree = utlAlignedBoxTree_Create(actorCount, phyTreeLeaf_RecordSize(desc.leafUserDataSize));
    if (tree == nullptr)
        crLog_Fatal("phyScene - could not create the actor tree of %u nodes\n", actorCount);
}

phyScene::~phyScene()
{
    utlAlignedBoxTree_Destroy(tree);
    delete[] actors;
    delete[] activeFlags;
    delete[] staticFlags;
    delete[] dynamicFlags;
    delete[] reinsertFlags;
}

phyTreeLeaf* phyScene::GetLeaf(uint16_t node) const { return LeafOf(tree, node); }

void phyScene::ComputeActorBox(const phyActor& actor, float sweepTime, float box[6])
{
    // Without a shape the box shrinks to a point at the body's position.
    maVector3D min = actor.body.position;
    maVector3D max = actor.body.position;
    if (actor.shape != nullptr)
        actor.shape->GetWorldBounds(&min, &max);
    // Stretches the box along the expected travel, so one box covers start and end. For x from 1
    // to 2, velocity -10 and sweep time 0.1, d is -1 and the box becomes 0 to 2.
    if (sweepTime > 0.0f)
    {
        const maVector3D d = phyMul(actor.body.linearVelocity, sweepTime);
        min = maVector3D(std::min(min.x, min.x + d.x), std::min(min.y, min.y + d.y), std::min(min.z, min.z + d.z));
        max = maVector3D(std::max(max.x, max.x + d.x), std::max(max.y, max.y + d.y), std::max(max.z, max.z + d.z));
    }
    box[0] = min.x;
    box[1] = min.y;
    box[2] = min.z;
    box[3] = max.x;
    box[4] = max.y;
    box[5] = max.z;
}

phyActor* phyScene::AddActor(const phyActorDesc& desc)
{
    // InsertActors has already prepared and linked the actors by then; a later one would miss both
    // steps.
    if (sealed)
        return nullptr;
    phyActor* actor = nullptr;
    // The first free slot wins, so a removed actor's address can later belong to a different
    // actor.
    for (uint32_t i = 0; i < actorCount && actor == nullptr; ++i)
        if (!actors[i].inUse)
            actor = &actors[i];
    if (actor == nullptr)
    {
        crLog_Fatal("Couldn't find an inactive actor when adding a new one!\n");
        return nullptr;
    }
    // A record left by a removed actor starts again from the defaults.
    actor->~phyActor();
    new (actor) phyActor();
    phyBody& body = actor->body;
    body.Reset();
    // Position, orientation and shape must be in place before CreateActor, which computes the
    // first tree box from them.
    body.position = phyTranslationOf(desc.transform);
    maQuaternion_FromMatrix(&body.orientation, desc.transform);
    body.UpdateWorldMatrix();
    if (desc.body != nullptr)
        body.properties = *desc.body;
    if (desc.shape != nullptr)
        actor->SetShape(phyShape_CreateFromDescriptor(*desc.shape));
    CreateActor(*actor);
    // Set last, once the record is complete; the loops over the array skip slots without it.
    actor->inUse = true;
    return actor;
}

void phyScene::CreateActor(phyActor& actor)
{
    float box[6];
    ComputeActorBox(actor, m_sceneDesc.sweepTime, box);
    const uint16_t node = utlAlignedBoxTree_AddNode(tree, box[0], box[1], box[2], box[3], box[4], box[5]);
    if (node == kNone)
    {
        // Such an actor never collides: an error, not a note.
        crLog_Error("Ran out of utlAlignedBoxTree nodes in phyScene::CreateActor() (more actors created than "
                    "specified in m_sceneDesc.maxActors)\n");
        // AddActor still returns this actor. The missing node is what later code tests for before
        // it links or updates a box.
        actor.treeNode = kNone;
        return;
    }
    actor.treeNode = node;
    phyTreeLeaf* leaf = LeafOf(tree, node);
    // Detection yields only node numbers; this pointer is how NarrowPhase gets back from a node to
    // its actor.
    leaf->actor = &actor;
    leaf->reserved = 0;
    // Zero flags let the node run its own pair search in DetectPairs.
    leaf->flags = 0;
}

int32_t phyScene::IndexOf(const phyActor* actor) const
{
    // Rejects null and actors of other scenes, and the end of the array is exclusive: with 100
    // actors, valid results are 0 to 99.
    if (actor < actors || actor >= actors + actorCount)
        return -1;
    return static_cast<int32_t>(actor - actors);
}

void phyScene::RemoveActor(phyActor* actor)
{
    if (actor == nullptr)
        return;
    // The node is only marked here, not unlinked. DetectPairs starts no search from a marked node,
    // and the update job will not revive it because the slot is no longer in use.
    if (actor->treeNode != kNone && actor->treeNode < tree->nodeCount)
    {
        utlAlignedBoxTreeNode& node = tree->nodes[actor->treeNode];
        if (node.removed == 0)
            node.removed = 1;
    }
    const int32_t index = IndexOf(actor);
    if (index < 0)
        return;
    actor->inUse = false;
    // Simulate selects bodies by these flags, so clearing them takes the slot out of the current
    // step without waiting for the next update job to rewrite them.
    activeFlags[index] = staticFlags[index] = dynamicFlags[index] = reinsertFlags[index] = 0;
}

void phyScene::PrepareActor(phyActor& actor)
{
    phyBody& body = actor.body;
    // A zero radius means the actor has not been prepared yet, so a second call does not derive
    // inertia and radius again.
    if (actor.radius == 0.0f && actor.shape != nullptr)
    {
        // A body with practically no mass keeps the inertia it already has.
        if (std::fabs(body.mass) > 1.1920929e-7f)
        {
            const maVector3D d = actor.shape->GetInertia(body.mass);
            body.properties.inertiaDiagonal = d;
            maMatrix4x4 inertia = maMatrix4x4_Identity;
            inertia.m[0][0] = d.x;
            inertia.m[1][1] = d.y;
            inertia.m[2][2] = d.z;
            body.SetInertia(inertia);
        }
        actor.shape->UpdateBoundingRadius();
        for (phyShape* sub : actor.subShapes)
            sub->UpdateBoundingRadius();
        // The radius is measured from the body's origin, so a shifted shape adds its offset. A
        // shape at (3,0,4) with bounding radius 2 gives 5 + 2 = 7.
        const maMatrix4x4 local = actor.shape->GetLocalTransform();
        const maVector3D offset(local.m[3][0], local.m[3][1], local.m[3][2]);
        actor.radius = phyLength(offset) + actor.shape->boundingRadius;
    }
    body.UpdateWorldMatrix();
    // Done after the world matrix is updated, so the first backup matches the starting pose.
    body.SaveBackup();
}

void phyScene::InsertActors()
{
    for (uint32_t i = 0; i < actorCount; ++i)
    {
        // Each actor is prepared before its node is linked. Actors without a node are still
        // prepared, because they are simulated even though they are not in the tree.
        phyActor& actor = actors[i];
        if (!actor.inUse)
            continue;
        PrepareActor(actor);
        if (actor.treeNode != kNone)
            LinkNode(tree, actor.treeNode);
    }
    sealed = true;
}

void phyScene::SetTimeStep(float dt)
{
    // The update jobs hold the address of this field, so it must be set before the batch runs and
    // left alone until WaitForJobs returns.
    timeStep = dt;
    jobsPending = true;
}

void phyScene::WaitForJobs()
{
    // Waits at most once per SetTimeStep; further calls return at once.
    if (!jobsPending)
        return;
    jobEvent.Wait();
    jobsPending = false;
}

// Finds the largest slice whose estimated data stays strictly below JobDataLimit, going down in
// steps of 16. From 96 it tries 80, 64, 48, 32 and 16; if even 16 is too much, it logs an error
// and returns 16 anyway.
int32_t phyScene::ChooseActorsPerJob(int32_t start, int64_t perActor, int64_t fixed)
{
    int32_t n = start;
    for (;;)
    {
        const int64_t estimate = perActor * n + fixed;
        if (estimate < JobDataLimit)
            break;
        if (n <= 16)
        {
            crLog_Error("Can't step down to less actors (%d) The job is being sent %d data in total.  This may hang "
                        "when we try and wait for this job.\n",
                        16, static_cast<int>(estimate));
            n = 16;
            break;
        }
        n -= 16;
    }
    return n;
}

void phyScene::AddJobs(JobBatch& batch)
{
    const int64_t N = tree->capacity;
    const int64_t S = tree->rebuildStackCapacity;
    const int64_t U = tree->userDataSize;

    // 1. Update: parallel jobs over fixed slices.
    const int32_t n = ChooseActorsPerJob(96, 2020, 2 * S + 64 * N + 52);
    // Rounds up so that a partial slice gets its own job. With 200 actors and 96 per job, (200 +
    // 95) / 96 gives 3, and the last job starts at 192 with 8 actors.
    const int32_t lists = static_cast<int32_t>((actorCount + uint32_t(n) - 1) / uint32_t(n));
    crLog_Info("Choosing %d actors for PHY_UpdateActorsJob.  %d lists will be created.\n", n, lists);
    if (lists > 0)
    {
        // All update jobs share one list and may overlap in time. Each writes its own range of
        // actors and flags and only the nodes of those actors.
        JobList* list = batch.AddJobList(static_cast<uint32_t>(lists));
        for (int32_t k = 0; k < lists && list != nullptr; ++k)
        {
            const uint32_t first = uint32_t(k) * uint32_t(n);
            const uint32_t count = std::min(actorCount - first, uint32_t(n));
            Job* job = list->AddJob(&PHY_UpdateActorsJobType);
            if (job == nullptr)
                break;
            job->SetPointer(UpdateIn_Tree, tree);
            job->SetPointer(UpdateIn_Nodes, tree->nodes);
            job->SetPointer(UpdateIn_Stack, tree->rebuildStack);
            // Gravity, sweep time and time step are passed by address, so the jobs read the values
            // current when they run, not those at setup.
            job->SetPointer(UpdateIn_Gravity, &m_sceneDesc.gravity);
            job->SetPointer(UpdateIn_SweepTime, &m_sceneDesc.sweepTime);
            job->SetPointer(UpdateIn_TimeStep, &timeStep);
            job->SetPointer(UpdateIn_Actors, actors + first);
            job->SetPointer(UpdateOut_Nodes, tree->nodes);
            job->SetPointer(UpdateOut_Actors, actors + first);
            job->SetPointer(UpdateOut_Active, activeFlags + first);
            job->SetPointer(UpdateOut_Static, staticFlags + first);
            job->SetPointer(UpdateOut_Dynamic, dynamicFlags + first);
            job->SetPointer(UpdateOut_Reinsert, reinsertFlags + first);
            job->SetWord(UpdateParam_Count, count);
            job->SetWord(UpdateParam_Nodes, tree->capacity);
        }
    }

    // 2. Rebuild.
    if (JobList* list = batch.AddJobList(1))
    {
        if (Job* job = list->AddJob(&UTL_AlignedBoxTreeRebuildJobType))
            UTL_AlignedBoxTreeRebuildJob_Setup(job, {tree, tree->rebuildStack, tree->nodes, &tree->root});
    }

    // 3. Insert: one job per list, so that the slices link one after another.
    int32_t m = ChooseActorsPerJob(192, 1009, U * N + 2 * S + 64 * N + 32);
    // A batch holds 128 lists in all: thousands of actors insert in larger slices instead.
    constexpr uint32_t kMaxInsertLists = 32;
    // At 192 per slice 10000 actors would need 53 lists. The slice grows to (10000 + 31) / 32 =
    // 313, which gives 32 lists, the last one holding 297 actors.
    if ((actorCount + uint32_t(m) - 1) / uint32_t(m) > kMaxInsertLists)
        m = static_cast<int32_t>((actorCount + kMaxInsertLists - 1) / kMaxInsertLists);
    const int32_t insertLists = static_cast<int32_t>((actorCount + uint32_t(m) - 1) / uint32_t(m));
    crLog_Info("Choosing %d actors for PHY_InsertActorsJob.  %d lists will be created.\n", m, insertLists);
    for (int32_t k = 0; k < insertLists; ++k)
    {
        JobList* list = batch.AddJobList(1);
        Job* job = list != nullptr ? list->AddJob(&PHY_InsertActorsJobType) : nullptr;
        if (job == nullptr)
            break;
        const uint32_t first = uint32_t(k) * uint32_t(m);
        const uint32_t count = std::min(actorCount - first, uint32_t(m));
        job->SetPointer(InsertIn_Tree, tree);
        job->SetPointer(InsertIn_Nodes, tree->nodes);
        job->SetPointer(InsertIn_Stack, tree->rebuildStack);
        job->SetPointer(InsertIn_Leaves, tree->userData);
        job->SetPointer(InsertIn_Actors, actors + first);
        job->SetPointer(InsertIn_Reinsert, reinsertFlags + first);
        job->SetPointer(InsertOut_Nodes, tree->nodes);
        job->SetPointer(InsertOut_Tree, tree);
        job->SetWord(InsertParam_Count, count);
    }

    // 4. Detection.
    if (JobList* list = batch.AddJobList(1))
    {
        if (Job* job = list->AddJob(&PHY_CollisionDetectionJobType))
        {
            job->SetPointer(DetectIn_Tree, tree);
            job->SetPointer(DetectIn_Nodes, tree->nodes);
            job->SetPointer(DetectIn_Leaves, tree->userData);
            job->SetPointer(DetectOut_Pairs, &pairs);
        }
    }

    // 5. Signal.
    batch.AddSignalEvent(&jobEvent);
    crLog_Info("GodBatch, Stage 3: The Physics Scene set has been added\n");
    jobsPending = false;
}

// ---------------------------------------------------------------------------
void phyScene::UpdateActors(const UpdateSlice& s)
{
    // Three passes over the slice: sort actors into flags and add gravity, predict motion and
    // boxes, then bring back nodes whose actors are active again.
    const float dt = *s.timeStep;
    const float sweep = *s.sweepTime;
    for (uint32_t i = 0; i < s.count; ++i)
    {
        phyActor& actor = s.actors[i];
        // Flags are rebuilt from nothing on each run, so an unused or disabled slot ends with all
        // four at zero.
        s.active[i] = s.isStatic[i] = s.dynamic[i] = s.reinsert[i] = 0;
        if (!actor.inUse)
            continue;
        const uint32_t flags = actor.GetFlags();
        if ((flags & phyActorFlags_Disabled) != 0)
        {
            // Marks the node instead of unlinking it, which other jobs could not tolerate while
            // they share the tree; the third pass undoes the mark once the actor is enabled.
            if (actor.treeNode != kNone && s.nodes[actor.treeNode].removed == 0)
                s.nodes[actor.treeNode].removed = 1;
            continue;
        }
        s.active[i] = 1;
        if ((flags & phyActorFlags_Static) != 0)
        {
            s.isStatic[i] = 1;
            continue;
        }
        s.dynamic[i] = 1;
        // Sleeping bodies receive gravity as well. Simulate clears the forces after its own
        // velocity step, so they do not pile up from step to step.
        actor.body.AddForce(phyMul(*s.gravity, actor.body.mass));
    }
    for (uint32_t i = 0; i < s.count; ++i)
    {
        phyActor& actor = s.actors[i];
        if (s.dynamic[i] == 0 || !actor.body.awake)
            continue;
        // Must come before the two integrations: Simulate restores this state, so the motion below
        // is only a prediction used for boxes and contacts.
        actor.body.SaveBackup();
        actor.body.IntegrateVelocity(dt);
        actor.body.IntegratePosition(dt);
        if (actor.treeNode == kNone)
            continue;
        // Writes straight into the tree node, after integration, so the box belongs to the
        // predicted position. The rebuild list follows the update list and works on the new boxes.
        ComputeActorBox(actor, sweep, s.nodes[actor.treeNode].box);
    }
    for (uint32_t i = 0; i < s.count; ++i)
    {
        const phyActor& actor = s.actors[i];
        if (s.active[i] == 0 || actor.treeNode == kNone || s.nodes[actor.treeNode].removed == 0)
            continue;
        // Clearing the mark is only half of the return. The reinsert flag tells the insert job to
        // link the node again, after the rebuild.
        s.nodes[actor.treeNode].removed = 0;
        s.reinsert[i] = 1;
    }
}

void phyScene::InsertSlice(utlAlignedBoxTree* tree, phyActor* actors, const uint8_t* reinsert, uint32_t count)
{
    // Changes links and possibly the root of the shared tree, so two slices must not run at once;
    // AddJobs gives each its own list for that reason.
    for (uint32_t i = 0; i < count; ++i)
        if (reinsert[i] != 0 && actors[i].treeNode != kNone)
            LinkNode(tree, actors[i].treeNode);
}

void phyScene::DetectPairs(utlAlignedBoxTree* tree, phyCollisionPairList* pairs)
{
    pairs->Clear();
    DetectContext context{tree, pairs, 0};
    // Walks the node array rather than the tree, so search order is node order.
    for (uint32_t n = 0; n < tree->nodeCount; ++n)
    {
        const utlAlignedBoxTreeNode& node = tree->nodes[n];
        // A node with the no-search flag can still be found by others, but two such nodes are
        // never paired with each other.
        if (node.removed != 0 || (LeafOf(tree, uint16_t(n))->flags & phyTreeLeafFlag_NoPairSearch) != 0)
            continue;
        context.node = static_cast<uint16_t>(n);
        utlAlignedBoxTree_VisitBox(tree, node.box, [&](uint16_t m) { return DetectVisitor(tree, m, &context) != 0; });
    }
}

// ---------------------------------------------------------------------------
void phyScene::NarrowPhase()
{
    // Needs the finished pair list, so the detection job must be done before this runs.
    contacts.Clear();
    for (uint32_t i = 0; i < pairs.count; ++i)
    {
        phyActor* a = LeafOf(tree, pairs.first[i])->actor;
        phyActor* b = LeafOf(tree, pairs.second[i])->actor;
        if (a == nullptr || b == nullptr || a->shape == nullptr || b->shape == nullptr)
            continue;
        const uint32_t fa = a->GetFlags();
        const uint32_t fb = b->GetFlags();
        // Group -1 means no group: two actors in -1 may collide, two in group 4 may not.
        if (a->group != -1 && a->group == b->group)
            continue;
        // One awake body is enough to test the pair; two sleeping ones are skipped.
        if (!a->body.awake && !b->body.awake)
            continue;
        // Both actors must be static to be skipped here, while the no-collision test below needs
        // only one of the two to have the flag.
        if ((fa & fb & phyActorFlags_Static) != 0)
            continue;
        if (((fa | fb) & phyActorFlags_NoCollision) != 0)
            continue;
        const uint32_t before = contacts.count;
        // The main shapes act as a gate. If they miss, sub-shapes are not tried, so a main shape
        // should enclose its sub-shapes.
        if (!a->shape->Collide(b->shape, &contacts))
            continue;
        if (a->subShapes.empty() && b->subShapes.empty())
            continue;
        // Drops the contacts the main shapes just added, since the finer shapes replace them. An
        // actor without sub-shapes takes part with its main shape: 3 sub-shapes against none makes
        // 3 tests.
        contacts.count = before;
        const std::vector<phyShape*> onlyA{a->shape};
        const std::vector<phyShape*> onlyB{b->shape};
        for (phyShape* sa : a->subShapes.empty() ? onlyA : a->subShapes)
            for (phyShape* sb : b->subShapes.empty() ? onlyB : b->subShapes)
                sa->Collide(sb, &contacts);
    }
}

namespace
{
// Friction along the tangential relative velocity, at most 0.6 of the normal impulse.
void ApplyFriction(phyBody& a, phyBody* b, const maVector3D& rA, const maVector3D& rB, const maVector3D& normal,
                   const maVector3D& point, float j)
{
    // Velocities are read again here because the caller has already applied the normal impulse.
    maVector3D dv = PointVelocity(a, rA);
    if (b != nullptr)
        dv = phySub(dv, PointVelocity(*b, rB));
    const maVector3D vt = phySub(dv, phyMul(normal, phyDot(normal, dv)));
    const float speed = phyLength(vt);
    if (!(speed > 0.0f))
        return;
    // Points against the sliding, so a positive impulse slows it.
    const maVector3D t = phyMul(vt, -1.0f / speed);
    float kt = InverseMassAlong(a, rA, t);
    if (b != nullptr)
        kt += InverseMassAlong(*b, rB, t);
    if (!(kt > 0.0f))
        return;
    // The first term would stop the sliding completely, the second is the cap. With speed 2, kt
    // 0.5 and j 5, stopping needs 4 but the cap is 3, so 3 is applied and some sliding remains.
    const float jt = std::min(speed / kt, 0.6f * j);
    a.ApplyImpulseAtPoint(phyMul(t, jt), point);
    if (b != nullptr)
        b->ApplyImpulseAtPoint(phyMul(t, -jt), point);
}

// Pushes A along the normal and B against it, so a negative vn means the bodies approach. Both
// owners must exist; SolveContacts checks that.
void TwoBodyImpulse(const phyContact& c, float e)
{
    phyActor& actorA = *c.shapeA->owner;
    phyActor& actorB = *c.shapeB->owner;
    phyBody& a = actorA.body;
    phyBody& b = actorB.body;
    maVector3D cA = a.position;
    maVector3D cB = b.position;
    // A plane has no useful centre. The other body's centre projected onto the plane stands in for
    // it when the lever arm is computed.
    if (phyShapePlane* plane = actorA.shape != nullptr ? actorA.shape->AsPlane() : nullptr)
        cA = phySub(cB, phyMul(plane->GetDescriptor().normal, plane->Distance(cB)));
    else if (phyShapePlane* planeB = actorB.shape != nullptr ? actorB.shape->AsPlane() : nullptr)
        cB = phySub(cA, phyMul(planeB->GetDescriptor().normal, planeB->Distance(cA)));
    const maVector3D rA = phySub(c.point, cA);
    const maVector3D rB = phySub(c.point, cB);
    const float vn = phyDot(c.normal, phySub(PointVelocity(a, rA), PointVelocity(b, rB)));
    // Takes the larger of bounce speed and push-out speed. With e 0.6, vn -2 and depth 0.02 that
    // is max(1.2, 0.15) = 1.2, so the impulse must change vn by 3.2.
    const float target = std::max(-e * vn, c.depth / 0.13333334f);
    if (!(target - vn > 0.0f))
        return;
    // Bodies already parting are left alone, even when the depth term asks for more speed.
    if (vn >= 0.001f)
        return;
    const float k = InverseMassAlong(a, rA, c.normal) + InverseMassAlong(b, rB, c.normal);
    // Zero means neither body can be moved at this contact, and the division below needs a nonzero
    // value.
    if (k == 0.0f)
        return;
    const float j = (target - vn) / k;
    a.ApplyImpulseAtPoint(phyMul(c.normal, j), c.point);
    b.ApplyImpulseAtPoint(phyMul(c.normal, -j), c.point);
    ApplyFriction(a, &b, rA, rB, c.normal, c.point, j);
}

// Handles a contact whose second side has no owner: that side counts as unmoving, and the whole
// impulse goes to A. It is applied only when the normal is exactly (0,1,0).
void OneBodyImpulse(const phyContact& c, float e)
{
    phyBody& a = c.shapeA->owner->body;
    const maVector3D rA = phySub(c.point, a.position);
    const float vn = phyDot(c.normal, PointVelocity(a, rA));
    const float target = std::max(-e * vn, c.depth / 0.13333334f);
    if (!(target - vn > 0.0f))
        return;
    if (vn > -0.001f && vn <= 0.001f)
        return;
    const float k = InverseMassAlong(a, rA, c.normal);
    if (k == 0.0f)
        return;
    const float j = (target - vn) / k;
    if (!(c.normal.x == 0.0f && c.normal.y == 1.0f && c.normal.z == 0.0f))
        return;
    a.ApplyImpulseAtPoint(phyMul(c.normal, j), c.point);
    ApplyFriction(a, nullptr, rA, rA, c.normal, c.point, j);
}
} // namespace

void phyScene::SolveContacts(float restitution)
{
    // Contacts are solved one after another, and each impulse changes the velocities the next
    // contact reads. The result depends on their order, so this loop is not split among workers.
    for (uint32_t i = 0; i < contacts.count; ++i)
    {
        const phyContact& c = contacts.contacts[i];
        if (c.shapeA == nullptr || c.shapeA->owner == nullptr)
            continue;
        if (c.shapeB != nullptr && c.shapeB->owner != nullptr)
        {
            if (((c.shapeA->owner->GetFlags() | c.shapeB->owner->GetFlags()) & phyActorFlags_NoResponse) != 0)
                continue;
            TwoBodyImpulse(c, restitution);
        }
        else
            OneBodyImpulse(c, restitution);
    }
}

// Runs step once for each actor index, in blocks of 512. For 1200 actors that is (1200 + 511) /
// 512 = 3 blocks, the last covering 1024 to 1199. Blocks can run at the same time, so a step must
// not emit signals or touch another body.
template <class Step> void phyScene::ForEachBodyBlock(const char* name, const Step& step)
{
    constexpr uint32_t kBodiesPerBlock = 512;
    const uint32_t count = actorCount;
    JobSystem_ForEachTask(name, (count + kBodiesPerBlock - 1) / kBodiesPerBlock,
                          [&](uint32_t block)
                          {
                              const uint32_t end = std::min(count, (block + 1) * kBodiesPerBlock);
                              for (uint32_t i = block * kBodiesPerBlock; i < end; ++i)
                                  step(i);
                          });
}

// Expects the step's jobs to be finished. The narrow phase must come before the restore, because
// it tests shapes at the predicted positions.
void phyScene::Simulate(float dt)
{
    // 1. Narrow phase over the listed pairs.
    NarrowPhase();

    // 2. Undo the jobs' prediction. The per-body steps touch their own body alone: blocks of
    // bodies go to the job workers.
    ForEachBodyBlock("phyScene restore",
                     [this](uint32_t i)
                     {
                         // Same condition as in the update job, so only bodies with a fresh backup
                         // are restored. It has to run before the wake-ups below, since a body
                         // woken there was not backed up this step.
                         if (dynamicFlags[i] != 0 && actors[i].body.awake)
                             actors[i].body.RestoreBackup();
                     });

    // 3. Collision phase, then wake-ups.
    for (int iteration = 0; iteration < 4; ++iteration)
        SolveContacts(0.6f);
    // A sleeping body may have been hit by the impulses above. If it now moves it wakes with a
    // fresh timer, otherwise the small leftover velocity is removed. The loop is serial because it
    // emits signals.
    for (uint32_t i = 0; i < actorCount; ++i)
    {
        if (dynamicFlags[i] == 0 || actors[i].body.awake)
            continue;
        phyBody& body = actors[i].body;
        if (body.IsMoving())
        {
            body.awake = true;
            body.sleepTimer = 0.0f;
            phySleepNotification note{&actors[i], true};
            sleepSignal.Emit(&note);
        }
        else
        {
            body.linearVelocity = maVector3D(0.0f, 0.0f, 0.0f);
            body.SetAngularVelocity(maVector3D(0.0f, 0.0f, 0.0f));
        }
    }

    // 4, 5. Velocities, then forces cleared.
    ForEachBodyBlock("phyScene velocities",
                     [this, dt](uint32_t i)
                     {
                         if (dynamicFlags[i] != 0)
                         {
                             // Comes after the first contact solve, so bounces use velocities
                             // without this step's gravity; the later contact passes then deal
                             // with the speed gravity adds.
                             actors[i].body.IntegrateVelocity(dt);
                             actors[i].body.ClearForces();
                         }
                     });

    // 6. Contact phase, twice, restitution ramped to 0.
    for (int pass = 0; pass < 2; ++pass)
        for (int iteration = 3; iteration >= 0; --iteration)
            SolveContacts(float(iteration) * -0.25f);

    // 7. Sleep.
    for (uint32_t i = 0; i < actorCount; ++i)
    {
        // UpdateSleep reports true when the body falls asleep, hence the false in the
        // notification, where the wake-up above sends true.
        if (dynamicFlags[i] != 0 && actors[i].body.UpdateSleep(dt))
        {
            phySleepNotification note{&actors[i], false};
            sleepSignal.Emit(&note);
        }
    }

    // 8. The step's drop report (which re-arms the mesh walks' warnings), then positions.
    if (pairs.dropped > 0)
        phyDrops_Add(phyDrop_ScenePairs, pairs.dropped);
    // Reset once reported, so another Simulate on the same pair list does not count the drops
    // again.
    pairs.dropped = 0;
    phyDrops_EndStep();
    ForEachBodyBlock("phyScene positions",
                     [this, dt](uint32_t i)
                     {
                         // Kinematic actors keep the restored position; the other dynamic ones
                         // move with the solved velocities.
                         if (dynamicFlags[i] != 0 && (actors[i].GetFlags() & phyActorFlags_Kinematic) == 0)
                             actors[i].body.IntegratePosition(dt);
                     });

    // 9. One contact notification per contact, in order.
    for (uint32_t i = 0; i < contacts.count; ++i)
    {
        // Listeners receive an address inside the contact buffer, which the next NarrowPhase
        // clears, so they must copy what they want to keep.
        phyContactNotification note{0, &contacts.contacts[i]};
        contactSignal.Emit(&note);
    }
}
