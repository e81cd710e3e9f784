// Collision model prototypes: the shared, read-only collision geometry of an object (a tree of
// named nodes, each with a transform, an optional static mesh and named hit boxes), loaded from
// prototype files or built in memory. Every entity gets its own instance made from a prototype.
#pragma once

#include "Maths/MA_Geometry.h"
#include "PHY_CollisionMesh.h"
#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class phyCollisionMesh;
struct phyCollisionModelForJob;

struct phyHitBox
{
    maMatrix4x4 transform = maMatrix4x4_Identity;  // relative to the node
    maVector3D localMin{maFloatMax, maFloatMax, maFloatMax};
    maVector3D localMax{-maFloatMax, -maFloatMax, -maFloatMax};
    crString name;
    int32_t m_id = -1;
    uint32_t queryKey = 0;
};

class phyCollisionModelNode
{
public:
    static constexpr uint32_t Flag_LocalTransformSet = 2;

    phyCollisionModelNode() = default;
    ~phyCollisionModelNode();  // destroys the subtree
    phyCollisionModelNode(const phyCollisionModelNode&) = delete;
    phyCollisionModelNode& operator=(const phyCollisionModelNode&) = delete;

    // A deep copy of the subtree sharing meshes and boxes.
    static phyCollisionModelNode* Clone(const phyCollisionModelNode* node, phyCollisionModelNode* newParent);
    maMatrix4x4 GetWorldTransform() const;
    void SetLocalTransform(const maMatrix4x4& matrix);
    void AddChild(phyCollisionModelNode* child);

    maMatrix4x4 transform = maMatrix4x4_Identity;
    crString name;
    phyCollisionModelNode* parent = nullptr;
    uint32_t flags = 0;
    phyCollisionMesh* mesh = nullptr;     // not owned
    std::vector<phyHitBox*> boxes;        // not owned
    std::vector<phyCollisionModelNode*> children;  // owned
};

struct phyMeshBoxGroup
{
    phyCollisionMesh* mesh = nullptr;
    std::vector<phyHitBox*> boxes;
};

// What a prototype owns: its tree, meshes and boxes. Instances share it, so that a prototype
// destroyed while instances remain leaves it to the last of them.
struct phyCollisionModelGeometry
{
    phyCollisionModelGeometry() = default;
    ~phyCollisionModelGeometry();
    phyCollisionModelGeometry(const phyCollisionModelGeometry&) = delete;
    phyCollisionModelGeometry& operator=(const phyCollisionModelGeometry&) = delete;

    phyCollisionModelNode* root = nullptr;
    std::vector<phyMeshBoxGroup*> meshGroups;
    std::vector<phyHitBox*> freeBoxes;
};

class phyActor;
struct phyContactBuffer;

// A collision model instance: each entity's own clone of a prototype's node tree, with the
// queries that find where a segment meets the model and which hit box it met.
class phyCollisionModel
{
public:
    phyCollisionModel() = default;
    ~phyCollisionModel() { delete root; }
    phyCollisionModel(const phyCollisionModel&) = delete;
    phyCollisionModel& operator=(const phyCollisionModel&) = delete;

    // The nearest hit of the segment on the nodes' meshes (world space). All outputs are
    // cleared first; hitNode, hitPoint, triangle and t may be null.
    bool IntersectSegment(const maVector3D& start, const maVector3D& end, phyCollisionModelNode** hitNode,
                          maVector3D* hitPoint, int32_t* triangle, float* t);
    // The first hit box with the key whose box holds the point (faces included), or null.
    phyHitBox* FindHitBoxAt(const maVector3D& point, uint32_t queryKey) const;
    // The nearest hit box along the segment over the node list, the nodes placed by placement.
    static bool IntersectHitBoxes(const std::vector<phyCollisionModelNode*>& nodeList, const maVector3D& start,
                                  const maVector3D& end, const maMatrix4x4& placement,
                                  phyCollisionModelNode** hitNode, phyHitBox** hitBox, maVector3D* normal, float* t);
    // The actor's primary shape against every node mesh; contacts are appended in world space.
    void CollideActor(phyActor* actor, phyContactBuffer* contacts);
    void ResetBounds();

    phyCollisionModelNode* root = nullptr;          // clone of the prototype's tree
    std::vector<phyCollisionModelNode*> nodes;      // the prototype's own nodes
    maAlignedBox bounds = maAlignedBox_Empty;
    TriangleIndexList candidates;                   // room for the prototype's largest triangle count
    float scale = 1.0f;
    std::shared_ptr<phyCollisionModelGeometry> geometry;

private:
    bool IntersectNode(const phyCollisionModelNode* node, const maMatrix4x4& world, const maVector3D& start,
                       const maVector3D& end, maVector3D* point, int32_t* triangle, float* t);
};
using phyCollisionModelInstance = phyCollisionModel;

// True when the node and all its ancestors carry the local-transform flag.
bool phyCollisionModelNode_IsFullyTransformed(const phyCollisionModelNode* node);

class phyCollisionModelPrototype
{
    // First, so that the reference fields below can name its members.
    std::shared_ptr<phyCollisionModelGeometry> m_geometry;

public:
    // Nesting of a mesh's quad tree that a file may hold (the build never goes deeper).
    static constexpr int32_t MaxFileQuadTreeDepth = 8;

    phyCollisionModelPrototype();
    ~phyCollisionModelPrototype();
    phyCollisionModelPrototype(const phyCollisionModelPrototype&) = delete;
    phyCollisionModelPrototype& operator=(const phyCollisionModelPrototype&) = delete;

    // Null when the file cannot be opened (nothing reported) or is malformed (an error names
    // the fault); nothing of a rejected file stays built.
    static phyCollisionModelPrototype* Load(const char* path);
    static phyCollisionModelPrototype* LoadFromMemory(const void* data, size_t size, const char* name);
    bool Save(const char* path) const;
    void SaveToMemory(std::vector<uint8_t>* out) const;

    phyCollisionModelInstance* CreateInstance();
    void ReleaseInstance(phyCollisionModelInstance* instance);

    void Prepare();
    void ComputeBounds();
    void SetScale(float s);
    void CollectNodes(std::vector<phyCollisionModelNode*>& list) const;
    void CollectMeshes(std::vector<phyCollisionMesh*>& list) const;
    void CollectBoxes(std::vector<phyHitBox*>& boxList, std::vector<phyCollisionModelNode*>& nodeList) const;
    int32_t GetBoxCount() const;
    phyHitBox* FindBox(const crString& text, phyCollisionModelNode** node) const;
    bool Validate() const;

    // The tree, meshes and boxes live in the shared geometry record; these name them.
    phyCollisionModelNode*& root;
    std::vector<phyCollisionModelNode*> nodes;
    maAlignedBox bounds = maAlignedBox_Empty;
    int32_t largestTriangleCount = 0;
    int32_t instanceCount = 0;
    std::vector<phyMeshBoxGroup*>& meshGroups;
    std::vector<phyHitBox*>& freeBoxes;
    phyCollisionModelForJob* jobModel = nullptr;
    float scale = 1.0f;
};

// The hit boxes of a collision file's shape as its readers list them: each with its name, its
// offset in the model (the box's origin through its node's transforms) and its corners about
// that offset.
struct phyShapeBoxEntry
{
    crString name;
    maVector3D offset{0.0f, 0.0f, 0.0f};
    maVector3D localMin{0.0f, 0.0f, 0.0f};
    maVector3D localMax{0.0f, 0.0f, 0.0f};
};
void phyShape_GetBoxes(const phyCollisionModelPrototype& shape, std::vector<phyShapeBoxEntry>* boxes);

// The job collision model manager registers loaded prototypes through this hook when it exists.
typedef int32_t (*phyPrototypeRegisterHook)(phyCollisionModelPrototype* prototype);
void phyCollisionModelPrototype_SetRegisterHook(phyPrototypeRegisterHook hook);
// And is told of a prototype deleted, so that it never flattens one that is gone.
typedef void (*phyPrototypeForgetHook)(phyCollisionModelPrototype* prototype);
void phyCollisionModelPrototype_SetForgetHook(phyPrototypeForgetHook hook);
