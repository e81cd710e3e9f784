// Helpers of the animation tests: images copied into 16-byte aligned blocks that the tests own.
#pragma once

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
