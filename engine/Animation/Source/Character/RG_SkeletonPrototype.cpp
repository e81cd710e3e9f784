/*
 * Loads, checks, builds, edits and writes skeletons stored as one relocatable block. Loading reads
 * the file into an aligned block, checks the whole image while its links are still offsets, and
 * then resolves those offsets in place, so the block itself becomes the prototype. Building goes
 * the other way, from joint descriptions to a byte image, and cloning chains the two. Preparing
 * for a write turns the pointers of a live prototype back into offsets. Joint order matters
 * throughout: the root comes first and a parent stands before its children.
 */
#include "Character/RG_SkeletonPrototype.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Character/RG_SkeletonInstance.h"
#include "FileIO/FI_FileSystem.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Byte offsets into a raw joint record, which must match the layout of rgJoint. Five matrices of
// 64 bytes fill 0 to 319, and the 12-byte name at 320 ends where the index begins at 332.
constexpr uint32_t k_rgsJointName = 320, k_rgsJointIndex = 332, k_rgsJointMirror = 340, k_rgsJointParent = 344,
                   k_rgsJointChildren = 348, k_rgsJointChildCount = 352, k_rgsJointChildCapacity = 356;

uint32_t SwapWord(uint32_t v)
{
    return __builtin_bswap32(v);
}

// The offset of a word's target from the block start, none for null.
uint32_t OffsetOf(const void* target, const uint8_t* base)
{
    return target == nullptr ? rgImage_None : uint32_t(static_cast<const uint8_t*>(target) - base);
}
}  // namespace

// Returns null with a size of 0 when the file cannot be opened, is empty, is too large, or is read
// short. Otherwise the caller owns the block and releases it with mem_Free.
void* rgFile_ReadWhole(const char* path, size_t* size)
{
    *size = 0;
    fiHandle* file = fiOpen(path, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
        return nullptr;
    const uint64_t length = fiGetSize(file);
    void* block = length != 0 && length < 0x7FFFFFFFu ? mem_AllocateAligned(size_t(length), 16) : nullptr;
    if (block != nullptr && fiRead(file, block, size_t(length)) != length)
    {
        // Falls through after freeing instead of returning, so that the file handle is still
        // closed below.
        mem_Free(block);
        block = nullptr;
    }
    fiClose(file);
    if (block != nullptr)
        *size = size_t(length);
    return block;
}

// Accepts 1 and 3 but not 2, and logs each version it turns away.
bool rgSkeletonPrototype::IsVersionSupported(uint32_t version)
{
    if (version == 3 || version == 1)
        return true;
    crLog_Info("RGS version %d no longer supported, expects version %d.\n", int32_t(version), int32_t(rgSkeleton_Version));
    return false;
}

// Returns null for a well-formed image, otherwise the reason for refusing it. Nothing is written
// here, so a refused image is unchanged. FixUp relies on these checks and repeats none of them.
const char* rgSkeletonPrototype::CheckImage(const void* data, size_t size)
{
    const uint8_t* image = static_cast<const uint8_t*>(data);
    if (image == nullptr || size < rgSkeleton_HeaderSize)
        return "too short for a skeleton header";
    if (size > 0x7FFFFFF0u)
        return "too large";
    const uint32_t imageSize = uint32_t(size);
    const uint32_t table = rgImage_Word(image, 0), count = rgImage_Word(image, 4), capacity = rgImage_Word(image, 8);
    const uint32_t root = rgImage_Word(image, 12);
    if (count > capacity)
        return "joint count above the table capacity";
    // Bounding the count by the number of records that could fit comes before the vectors are
    // sized from it, and also keeps count * 4 below from overflowing 32 bits.
    if (count > imageSize / rgJoint_Size)
        return "joint count beyond the image";
    rgImageRegions regions;
    regions.Add(0, rgSkeleton_HeaderSize);
    if (table == rgImage_None)
    {
        if (count != 0)
            return "joints without a joint table";
    }
    else if (table % 4 != 0 || !rgImage_Inside(table, uint64_t(count) * 4, imageSize))
        return "joint table outside the image";
    std::vector<uint32_t> joints(count);
    std::unordered_map<uint32_t, uint32_t> positionOf;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t at = rgImage_Word(image, table + 4 * i);
        // Records sit on multiples of 16, so in a 16-byte aligned block their addresses are
        // aligned as well.
        if (at % 16 != 0 || !rgImage_Inside(at, rgJoint_Size, imageSize))
            return "joint record outside the image";
        // emplace reports false for an offset already present. A record listed twice would have
        // its words resolved twice.
        if (!positionOf.emplace(at, i).second)
            return "joint listed twice";
        joints[i] = at;
        regions.Add(at, rgJoint_Size);
    }
    regions.Add(table == rgImage_None ? 0 : table, count * 4);
    // The root may be none even when joints exist, but if given it has to be the first table
    // entry.
    if (root != rgImage_None && (count == 0 || root != joints[0]))
        return "root is not the first joint";
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t at = joints[i];
        const int32_t index = int32_t(rgImage_Word(image, at + k_rgsJointIndex));
        const int32_t mirror = int32_t(rgImage_Word(image, at + k_rgsJointMirror));
        if (index < 0 || uint32_t(index) >= count)
            return "joint index out of range";
        if (mirror < -1 || mirror >= int32_t(count))
            return "mirror index out of range";
        if (!rgImage_CheckString(image, imageSize, at + k_rgsJointName, &regions))
            return "malformed joint name";
        const uint32_t parent = rgImage_Word(image, at + k_rgsJointParent);
        // The first joint must have no parent, and a later one must name a record already listed:
        // joint 3 may only name positions 0 to 2. This rules out cycles, so the loops that climb
        // m_parent end at the root, and one pass over the table meets parents first.
        if (i == 0 ? parent != rgImage_None : (parent == rgImage_None || !positionOf.count(parent) || positionOf[parent] >= i))
            return "joint listed before its parent";
        const uint32_t children = rgImage_Word(image, at + k_rgsJointChildren);
        const uint32_t childCount = rgImage_Word(image, at + k_rgsJointChildCount);
        const uint32_t childCapacity = rgImage_Word(image, at + k_rgsJointChildCapacity);
        if (children == rgImage_None)
        {
            if (childCount != 0)
                return "children without a child table";
            continue;
        }
        // Limiting childCount to the joint count also keeps childCount * 4 within 32 bits for the
        // region added next.
        if (childCount > childCapacity || childCount > count || children % 4 != 0 ||
            !rgImage_Inside(children, uint64_t(childCount) * 4, imageSize))
            return "child table outside the image";
        regions.Add(children, childCount * 4);
        for (uint32_t c = 0; c < childCount; ++c)
        {
            const uint32_t child = rgImage_Word(image, children + 4 * c);
            auto found = positionOf.find(child);
            // The lookup must come first, as it proves that child is a record inside the image
            // before its parent word is read. Requiring that word to point back keeps both
            // directions of the tree in agreement, so walking down through children ends too.
            if (found == positionOf.end() || rgImage_Word(image, child + k_rgsJointParent) != at)
                return "child is not a joint of this parent";
        }
    }
    // Has to wait until the header, the tables, the records and the names have been added.
    if (!regions.Disjoint())
        return "records overlap";
    const uint32_t version = rgImage_Word(image, 20);
    if (!IsVersionSupported(version))
        return "unsupported version";
    return nullptr;
}

// Converts the block in place and returns the same address, so no second allocation is made. On
// refusal it returns null and the block still belongs to the caller.
rgSkeletonPrototype* rgSkeletonPrototype::FixUp(void* data, size_t size)
{
    if (const char* reason = CheckImage(data, size))
    {
        crLog_Error("Skeleton image refused: %s.\n", reason);
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(data);
    const uint32_t imageSize = uint32_t(size);
    // The stored count of instances is the writer's: a loaded prototype has none yet.
    std::memset(image + 16, 0, 4);
    const uint32_t table = rgImage_Word(image, 0), count = rgImage_Word(image, 4);
    // Works from the inside out: the child entries are resolved while the word locating their
    // table is still a plain offset, and that word is resolved afterwards. The joint table keeps
    // its offsets during this loop because each record is found through them.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t at = rgImage_Word(image, table + 4 * i);
        const uint32_t children = rgImage_Word(image, at + k_rgsJointChildren);
        if (children != rgImage_None)
        {
            const uint32_t childCount = rgImage_Word(image, at + k_rgsJointChildCount);
            for (uint32_t c = 0; c < childCount; ++c)
                rgImage_ResolveWord(image, imageSize, children + 4 * c);
        }
        rgImage_ResolveString(image, imageSize, at + k_rgsJointName);
        rgImage_ResolveWord(image, imageSize, at + k_rgsJointParent);
        rgImage_ResolveWord(image, imageSize, at + k_rgsJointChildren);
    }
    for (uint32_t i = 0; i < count; ++i)
        rgImage_ResolveWord(image, imageSize, table + 4 * i);
    rgImage_ResolveWord(image, imageSize, 0);
    rgImage_ResolveWord(image, imageSize, 12);
    return reinterpret_cast<rgSkeletonPrototype*>(image);
}

rgSkeletonPrototype* rgSkeletonPrototype::Load(const char* path)
{
    size_t size = 0;
    void* block = rgFile_ReadWhole(path, &size);
    if (block == nullptr)
        return nullptr;
    rgSkeletonPrototype* prototype = FixUp(block, size);
    // FixUp does not free what it refuses. On success the block is the prototype and is released
    // through Destroy.
    if (prototype == nullptr)
        mem_Free(block);
    return prototype;
}

// Lays out the header, the joint table and the records, followed by each joint's child table and
// name. An empty vector means the input was refused; an empty joint list still gives a valid image
// consisting of a header alone.
std::vector<uint8_t> rgSkeletonPrototype::BuildImage(const std::vector<rgJointDesc>& joints, uint32_t version,
                                                     int32_t refCount)
{
    const uint32_t count = uint32_t(joints.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t parent = joints[i].m_parent;
        if (i == 0 ? parent != -1 : (parent < 0 || uint32_t(parent) >= i))
            return {};
        // The limit is 8190 characters, because length + 1 = 8191 is the largest value that 13
        // bits hold.
        if (joints[i].m_name.size() > rgStoredString_MaxLength)
            return {};
    }
    rgImageWriter out;
    out.Reserve(rgSkeleton_HeaderSize, 16);
    const uint32_t table = count != 0 ? out.Reserve(count * 4, 4) : rgImage_None;
    std::vector<uint32_t> at(count);
    // Space for the records is reserved before any is filled, since child tables point forward to
    // records that are written later.
    for (uint32_t i = 0; i < count; ++i)
        at[i] = out.Reserve(rgJoint_Size, 16);
    for (uint32_t i = 0; i < count; ++i)
    {
        const rgJointDesc& d = joints[i];
        std::vector<uint32_t> children;
        // Searching from i + 1 is enough because the check above put parents before their
        // children.
        for (uint32_t c = i + 1; c < count; ++c)
        {
            if (joints[c].m_parent == int32_t(i))
                children.push_back(at[c]);
        }
        const uint32_t childTable =
            children.empty() ? rgImage_None : out.Append(children.data(), children.size() * 4, 4);
        const uint32_t text = d.m_name.empty() ? rgImage_None : out.AppendText(d.m_name);
        // Taken after the appends, which may have moved the buffer; an earlier pointer could be
        // dangling.
        uint8_t* j = out.Data() + at[i];
        const maMatrix4x4* matrices[5] = {&d.m_animationBind, &d.m_localBind, &d.m_spare, &d.m_modelBind,
                                          &d.m_inverseModelBind};
        for (int m = 0; m < 5; ++m)
            std::memcpy(j + 64 * m, matrices[m], 64);
        out.PutString(at[i] + k_rgsJointName, text, uint32_t(d.m_name.size()));
        out.PutWord(at[i] + k_rgsJointIndex, uint32_t(d.m_index));
        j = out.Data() + at[i];
        j[336] = d.m_spareFlag;
        j[337] = d.m_excluded;
        out.PutWord(at[i] + k_rgsJointMirror, uint32_t(d.m_mirror));
        out.PutWord(at[i] + k_rgsJointParent, d.m_parent < 0 ? rgImage_None : at[uint32_t(d.m_parent)]);
        out.PutWord(at[i] + k_rgsJointChildren, childTable);
        out.PutWord(at[i] + k_rgsJointChildCount, uint32_t(children.size()));
        out.PutWord(at[i] + k_rgsJointChildCapacity, uint32_t(children.size()));
        out.PutWord(table + 4 * i, at[i]);
    }
    out.PutWord(0, table);
    out.PutWord(4, count);
    out.PutWord(8, count);
    out.PutWord(12, count != 0 ? at[0] : rgImage_None);
    out.PutWord(16, uint32_t(refCount));
    out.PutWord(20, version);
    return std::move(out.Bytes());
}

// The count rises here and falls in DestroyInstance, so an instance should be handed back to the
// prototype that made it and not deleted directly.
rgSkeletonInstance* rgSkeletonPrototype::CreateInstance()
{
    ++m_refCount;
    return new rgSkeletonInstance(this);
}

void rgSkeletonPrototype::DestroyInstance(rgSkeletonInstance* instance)
{
    delete instance;
    --m_refCount;
}

// Compares names exactly and returns the table position of the first match, not its m_index. A
// null or unknown name gives -1.
int32_t rgSkeletonPrototype::FindJoint(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        const rgJoint* joint = GetJoint(i);
        if (joint != nullptr && joint->m_name.Text() != nullptr && std::strcmp(joint->m_name.Text(), name) == 0)
            return int32_t(i);
    }
    return -1;
}

// Matches by address, not by name. Null gives -1, which Describe uses as the parent of the root.
int32_t rgSkeletonPrototype::FindJointPosition(const rgJoint* joint) const
{
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        if (joint != nullptr && GetJoint(i) == joint)
            return int32_t(i);
    }
    return -1;
}

void rgSkeletonPrototype::ComputeModelBindMatrices()
{
    std::vector<maMatrix4x4> model(m_jointCount);
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        const rgJoint* joint = GetJoint(i);
        maMatrix4x4 m = joint->m_localBind;
        // Puts each ancestor's local bind in front, up to the root. Only local binds are read, so
        // the result does not depend on model matrices computed earlier.
        for (const rgJoint* up = joint->m_parent.Get(); up != nullptr; up = up->m_parent.Get())
            maMatrix4x4_Multiply(&m, up->m_localBind, m);
        model[i] = m;
    }
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        rgJoint* joint = GetJoint(i);
        joint->m_modelBind = model[i];
        maMatrix4x4_InverseOf(&joint->m_inverseModelBind, model[i]);
    }
}

// Pairs joints by name suffix: for Arm_L it looks for Arm_R and links both ways. Joints that find
// no partner keep the m_mirror they had. One side receives a table position and the other an
// m_index, while rgPose::Mirror reads both as positions, so AssignJointIndices belongs before
// this.
void rgSkeletonPrototype::PairMirrorJoints()
{
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        rgJoint* joint = GetJoint(i);
        const uint32_t length = joint->m_name.Length();
        const char* name = joint->m_name.Text();
        // At least 3 characters leave something in front of the suffix, and at most 199 leave room
        // for the terminator in the 200-byte buffer.
        if (joint->m_excluded != 0 || name == nullptr || length < 3 || length > 199)
            continue;
        if (name[length - 2] != '_' || name[length - 1] != 'L')
            continue;
        char partner[200];
        std::memcpy(partner, name, length + 1);
        partner[length - 1] = 'R';
        for (uint32_t k = 0; k < m_jointCount; ++k)
        {
            rgJoint* other = GetJoint(k);
            if (other->m_name.Text() != nullptr && std::strcmp(other->m_name.Text(), partner) == 0)
            {
                joint->m_mirror = int32_t(k);
                other->m_mirror = joint->m_index;
                break;
            }
        }
    }
}

// Makes m_index equal to the table position, the numbering that the matrix passes expect.
void rgSkeletonPrototype::AssignJointIndices()
{
    for (uint32_t i = 0; i < m_jointCount; ++i)
        GetJoint(i)->m_index = FindJointPosition(GetJoint(i));
}

// The reverse of BuildImage: parent pointers become table positions, and names and matrices are
// copied out, so the descriptions can be edited without touching the prototype.
std::vector<rgJointDesc> rgSkeletonPrototype::Describe() const
{
    std::vector<rgJointDesc> out(m_jointCount);
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        const rgJoint* j = GetJoint(i);
        rgJointDesc& d = out[i];
        d.m_name = j->GetName();
        d.m_parent = FindJointPosition(j->m_parent.Get());
        d.m_animationBind = j->m_animationBind;
        d.m_localBind = j->m_localBind;
        d.m_spare = j->m_spare;
        d.m_modelBind = j->m_modelBind;
        d.m_inverseModelBind = j->m_inverseModelBind;
        d.m_index = j->m_index;
        d.m_spareFlag = j->m_spareFlag;
        d.m_excluded = j->m_excluded;
        d.m_mirror = j->m_mirror;
    }
    return out;
}

// Rebuilds an image and fixes it up in a new block, so the copy shares no memory with this
// prototype and starts without instances. The result is null if building, allocation or the fix-up
// fails.
rgSkeletonPrototype* rgSkeletonPrototype::Clone() const
{
    return rgImage_FixUpCopy(BuildImage(Describe(), m_version, 0), &rgSkeletonPrototype::FixUp);
}

// Undoes FixUp in place so the block can be written as an image, optionally with its byte order
// reversed. Afterwards the links are offsets again, so the object can no longer be used as a
// prototype until it is fixed up anew.
void rgSkeletonPrototype::PrepareForWrite(size_t blockSize, bool swap)
{
    (void)blockSize;
    uint8_t* base = reinterpret_cast<uint8_t*>(this);
    auto put = [&](void* word, uint32_t value) {
        // A swapped offset of 0x00000180 is stored as 0x80010000. A null link becomes 0xFFFFFFFF,
        // which reads the same in either byte order.
        if (swap)
            value = SwapWord(value);
        std::memcpy(word, &value, 4);
    };
    for (uint32_t i = 0; i < m_jointCount; ++i)
    {
        rgJoint* j = GetJoint(i);
        // The count and the child table address are read before their words are overwritten below;
        // the entries go first, while the table can still be reached.
        const uint32_t childCount = j->m_childCount;
        crRelPtr<rgJoint>* children = j->m_children.Get();
        for (uint32_t c = 0; c < childCount; ++c)
            put(&children[c], OffsetOf(children[c].Get(), base));
        put(&j->m_name.m_text, OffsetOf(j->m_name.Text(), base));
        put(&j->m_parent, OffsetOf(j->m_parent.Get(), base));
        put(&j->m_children, OffsetOf(children, base));
        if (swap)
        {
            j->m_name.m_flags = SwapWord(j->m_name.m_flags);
            j->m_childCount = SwapWord(j->m_childCount);
            j->m_childCapacity = SwapWord(j->m_childCapacity);
            uint32_t* floats = reinterpret_cast<uint32_t*>(j);
            // 80 words of 4 bytes are the 320 bytes of the five matrices at the start of the
            // record.
            for (int f = 0; f < 80; ++f)
                floats[f] = SwapWord(floats[f]);
            j->m_index = int32_t(SwapWord(uint32_t(j->m_index)));
            j->m_mirror = int32_t(SwapWord(uint32_t(j->m_mirror)));
        }
    }
    // Comes after the joint loop because GetJoint still needed resolved entries there.
    crRelPtr<rgJoint>* table = m_joints.Get();
    for (uint32_t i = 0; i < m_jointCount; ++i)
        put(&table[i], OffsetOf(table[i].Get(), base));
    put(&m_joints, OffsetOf(table, base));
    put(&m_root, OffsetOf(m_root.Get(), base));
    if (swap)
    {
        // The counts are swapped last, since m_jointCount bounds both loops above.
        m_jointCount = SwapWord(m_jointCount);
        m_jointCapacity = SwapWord(m_jointCapacity);
        m_version = SwapWord(m_version);
    }
}

// Joints, tables and names live in this one block, so a single free releases them together. A
// count above zero is logged but does not stop the free, so instances, which read their joints
// through the prototype, must be destroyed first.
void rgSkeletonPrototype::Destroy()
{
    if (m_refCount > 0)
        crLog_Warning("Warning: deleting skeleton prototype with non 0 ref count.\n");
    mem_Free(this);
}
