// Helpers of the animation tests: images copied into 16-byte aligned blocks that the tests own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Character/RG_SkeletonPrototype.h"

struct rgTestBlockFree
{
    void operator()(uint8_t* p) const { std::free(p); }
};
using rgTestBlock = std::unique_ptr<uint8_t, rgTestBlockFree>;

inline rgTestBlock rgTest_Copy(const std::vector<uint8_t>& bytes)
{
    uint8_t* p = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) / 16 * 16 + 16));
    std::memcpy(p, bytes.data(), bytes.size());
    return rgTestBlock(p);
}

inline void rgTest_PutWord(std::vector<uint8_t>* image, uint32_t offset, uint32_t value)
{
    std::memcpy(image->data() + offset, &value, 4);
}
inline uint32_t rgTest_Word(const std::vector<uint8_t>& image, uint32_t offset)
{
    return rgImage_Word(image.data(), offset);
}

inline rgJointDesc rgTest_Joint(const char* name, int32_t parent, float x = 0, float y = 0, float z = 0)
{
    rgJointDesc d;
    d.m_name = name;
    d.m_parent = parent;
    d.m_localBind.m[3][0] = d.m_animationBind.m[3][0] = x;
    d.m_localBind.m[3][1] = d.m_animationBind.m[3][1] = y;
    d.m_localBind.m[3][2] = d.m_animationBind.m[3][2] = z;
    return d;
}

// A skeleton of the named joints, each the child of the one before it unless parents are given;
// indices are the table positions.
inline std::vector<uint8_t> rgTest_SkeletonImage(const std::vector<std::string>& names,
                                                 std::vector<int32_t> parents = {})
{
    std::vector<rgJointDesc> joints;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const int32_t parent = parents.empty() ? int32_t(i) - 1 : parents[i];
        rgJointDesc d = rgTest_Joint(names[i].c_str(), parent, 0, i == 0 ? 0.0f : 1.0f, 0);
        d.m_index = int32_t(i);
        joints.push_back(d);
    }
    return rgSkeletonPrototype::BuildImage(joints);
}

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "Interpolation/RG_AnimationEdit.h"

// The file system started with room for memory files, for the loaders.
class rgTestFiles
{
public:
    rgTestFiles()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxMemoryFiles = 8;
        fiSystem_Startup(&options);
    }
    ~rgTestFiles() { fiSystem_Shutdown(); }
    rgTestFiles(const rgTestFiles&) = delete;
    rgTestFiles& operator=(const rgTestFiles&) = delete;
};

// An animation of the given duration turning joint 1 a quarter about z, moving joint 1 along y,
// with the extra channels given.
inline rgEditAnimationPtr rgTest_Animation(float duration)
{
    rgEditAnimationPtr a = std::make_unique<rgEditAnimation>();
    a->m_name = "test";
    a->m_duration = duration;
    const maQuaternion quarter(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f));
    a->m_tables[rgTable_Rotation].push_back(
        rgChannel_CreateQuaternion(1, "a", {0.0f, duration}, {maQuaternion_Identity, quarter}));
    a->m_tables[rgTable_Translation].push_back(
        rgChannel_CreateVector(1, "a", {0.0f, duration}, {maVector3D(0, 0, 0), maVector3D(0, 2, 0)}));
    return a;
}

inline std::vector<uint8_t> rgTest_AnimationImage(const rgEditAnimation& a)
{
    std::string error;
    return rgEditAnimation_BuildImage(a, &error);
}
