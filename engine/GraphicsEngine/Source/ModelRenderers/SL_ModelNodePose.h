#pragma once
// A model's node matrices posed by a skeleton: a private copy of the model's node-matrix stream
// and, per node, the joint of the node's name. Each pose writes the joints' local matrices into
// the nodes they drive; bound after the model's own streams, the copy moves the nodes (rigid
// parts, no vertex skinning). Nodes without a joint keep their own matrices.

#include <cstdint>
#include <vector>

class rgSkeletonInstance;
class rgSkeletonPrototype;
struct pmModel;
struct pmModelStream;

constexpr uint32_t slModelNodePose_NoJoint = 0xFFFF;

class slModelNodePose
{
public:
    slModelNodePose() = default;
    ~slModelNodePose() { Clear(); }
    slModelNodePose(const slModelNodePose&) = delete;
    slModelNodePose& operator=(const slModelNodePose&) = delete;

    // The copy of the model's node-matrix stream and the node-to-joint table; false (and empty)
    // when the model has no node matrices.
    bool Build(const pmModel* model, const rgSkeletonPrototype& skeleton);
    // Each node with a joint takes that joint's local matrix from the posed instance.
    void Apply(const rgSkeletonInstance& instance);
    void Clear();

    pmModelStream* GetStream() const { return m_stream; }
    // The joint of each node (slModelNodePose_NoJoint for none).
    const std::vector<uint32_t>& GetRemap() const { return m_remap; }

private:
    pmModelStream* m_stream = nullptr;
    std::vector<uint32_t> m_remap;
};
