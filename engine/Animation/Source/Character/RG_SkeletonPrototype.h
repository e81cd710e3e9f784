// Skeleton prototypes: the shared, read-only joint hierarchy, kept as the memory image it was
// read as. Fix-up checks the image, then turns its stored offsets into self-relative words in
// place; the layout is the file format (24-byte header, 368-byte joints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Character/RG_Image.h"
#include "Maths/MA_Matrix.h"

class rgSkeletonInstance;

constexpr uint32_t rgSkeleton_Version = 3;
constexpr uint32_t rgJoint_Size = 368;
constexpr uint32_t rgSkeleton_HeaderSize = 24;

struct rgJoint
{
    maMatrix4x4 m_animationBind;     // the frame the pose rotation is applied in; translation: offset from the parent
    maMatrix4x4 m_localBind;         // rest transform relative to the parent
    maMatrix4x4 m_spare;             // copied, not read
    maMatrix4x4 m_modelBind;         // rest transform in model space
    maMatrix4x4 m_inverseModelBind;  // its inverse, for the skinning palette
    rgStoredString m_name;
    int32_t m_index;
    uint8_t m_spareFlag;
    uint8_t m_excluded;  // keeps the joint out of mirroring and bind-relative conversion
    uint8_t m_pad0[2];
    int32_t m_mirror;
    crRelPtr<rgJoint> m_parent;
    crRelPtr<crRelPtr<rgJoint>> m_children;
    uint32_t m_childCount;
    uint32_t m_childCapacity;
    uint8_t m_pad1[8];

    const char* GetName() const { return m_name.Text() != nullptr ? m_name.Text() : ""; }
    rgJoint* GetChild(uint32_t i) const { return m_children[i].Get(); }
};
static_assert(sizeof(rgJoint) == rgJoint_Size, "joint records are 368 bytes");

// A joint as the image builder takes it: parent by table position (-1 for the root).
struct rgJointDesc
{
    std::string m_name;
    int32_t m_parent = -1;
    maMatrix4x4 m_animationBind = maMatrix4x4_Identity;
    maMatrix4x4 m_localBind = maMatrix4x4_Identity;
    maMatrix4x4 m_spare = maMatrix4x4_Identity;
    maMatrix4x4 m_modelBind = maMatrix4x4_Identity;
    maMatrix4x4 m_inverseModelBind = maMatrix4x4_Identity;
    int32_t m_index = -1;
    uint8_t m_spareFlag = 0;
    uint8_t m_excluded = 0;
    int32_t m_mirror = -1;
};

class rgSkeletonPrototype
{
public:
    // Reads the file whole into one block of the current pool and fixes it up; null when the
    // file does not open (nothing logged) or the image is refused (logged).
    static rgSkeletonPrototype* Load(const char* path);
    // Checks and fixes up an image of size bytes lying in memory (the caller keeps owning it);
    // null, with an error, when the image is malformed or of an unsupported version.
    static rgSkeletonPrototype* FixUp(void* image, size_t size);
    // Checks an image without changing it: the reason it is refused, or null.
    static const char* CheckImage(const void* image, size_t size);
    static bool IsVersionSupported(uint32_t version);
    // Lays out an image (offsets, this machine's byte order) of the joints, which list parents
    // first; empty when they do not.
    static std::vector<uint8_t> BuildImage(const std::vector<rgJointDesc>& joints, uint32_t version = rgSkeleton_Version,
                                           int32_t refCount = 0);

    rgSkeletonInstance* CreateInstance();
    // Destroys the instance (may be null); the count goes down in either case.
    void DestroyInstance(rgSkeletonInstance* instance);
    int32_t FindJoint(const char* name) const;
    void ComputeModelBindMatrices();
    void PairMirrorJoints();
    void AssignJointIndices();
    // A copy in one new block (free it with Destroy).
    rgSkeletonPrototype* Clone() const;
    // Turns this prototype, lying in one block of blockSize bytes at its own address, back into an
    // image (offsets from the block start); byte-swapped when swap is set. The prototype is not
    // usable afterwards.
    void PrepareForWrite(size_t blockSize, bool swap);
    // The joint descriptions (the inverse of BuildImage).
    std::vector<rgJointDesc> Describe() const;
    // Frees the prototype's block (a clone, or a block a loader gave); warns while instances live.
    void Destroy();

    uint32_t GetJointCount() const { return m_jointCount; }
    rgJoint* GetJoint(uint32_t position) const { return position < m_jointCount ? m_joints[position].Get() : nullptr; }
    rgJoint* GetRoot() const { return m_root.Get(); }
    int32_t GetRefCount() const { return m_refCount; }
    uint32_t GetVersion() const { return m_version; }
    // The table position of a joint record, -1 when it is not in the table.
    int32_t FindJointPosition(const rgJoint* joint) const;

private:
    crRelPtr<crRelPtr<rgJoint>> m_joints;
    uint32_t m_jointCount;
    uint32_t m_jointCapacity;
    crRelPtr<rgJoint> m_root;
    int32_t m_refCount;
    uint32_t m_version;
};
static_assert(sizeof(rgSkeletonPrototype) == rgSkeleton_HeaderSize, "skeleton header is 24 bytes");

// Reads a whole file into a block of the current pool; null when it does not open or is empty.
void* rgFile_ReadWhole(const char* path, size_t* size);
