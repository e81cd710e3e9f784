/*
 * Gathers collision prototypes as they register and flattens their nodes and hit boxes into three
 * arrays linked by index. The constructor installs two hooks through which prototypes are added
 * and removed, and Finalise then works in passes: nodes are collected from the prototypes, boxes
 * from those nodes, and box transforms are computed last, when both arrays stand. The collecting
 * lists are freed along the way, so registration has to come before Finalise, and the prototypes
 * must still be alive while it runs.
 */
#include "PHY_JobCollisionModelManager.h"

#include "PHY_CollisionModelPrototype.h"
#include "Tracing/CR_Log.h"

#include <algorithm>

namespace
{
int32_t RegisterThroughManager(phyCollisionModelPrototype* prototype)
{
    phyJobCollisionModelManager* manager = phyJobCollisionModelManager::GetInstance();
    return manager != nullptr ? manager->RegisterPrototype(prototype) : -1;
}

// A prototype may be destroyed after the manager, so a missing manager is a normal case here and
// there is nothing to forget.
void ForgetThroughManager(phyCollisionModelPrototype* prototype)
{
    if (phyJobCollisionModelManager* manager = phyJobCollisionModelManager::GetInstance())
        manager->ForgetPrototype(prototype);
}

// Swapping with a temporary gives the memory back as well; clear() would empty the vector but keep
// its capacity.
template <class T> void Release(std::vector<T>& v) { std::vector<T>().swap(v); }
} // namespace

phyJobCollisionModelManager::phyJobCollisionModelManager()
{
    phyCollisionModelPrototype_SetRegisterHook(RegisterThroughManager);
    phyCollisionModelPrototype_SetForgetHook(ForgetThroughManager);
}

phyJobCollisionModelManager::~phyJobCollisionModelManager()
{
    phyCollisionModelPrototype_SetRegisterHook(nullptr);
    phyCollisionModelPrototype_SetForgetHook(nullptr);
    delete[] m_models;
    delete[] m_nodes;
    delete[] m_hitBoxes;
}

int32_t phyJobCollisionModelManager::RegisterPrototype(phyCollisionModelPrototype* prototype)
{
    m_prototypes.push_back(prototype);
    return static_cast<int32_t>(m_prototypes.size()) - 1;
}

void phyJobCollisionModelManager::ForgetPrototype(phyCollisionModelPrototype* prototype)
{
    // Only the list still to be flattened holds prototypes; the flattened records hold none.
    m_prototypes.erase(std::remove(m_prototypes.begin(), m_prototypes.end(), prototype), m_prototypes.end());
}

void phyJobCollisionModelManager::Finalise()
{
    // 1. Models: each takes a contiguous run of collected nodes.
    delete[] m_models;
    m_modelCount = static_cast<uint32_t>(m_prototypes.size());
    m_models = new phyCollisionModelForJob[m_modelCount];
    for (uint32_t i = 0; i < m_modelCount; ++i)
    {
        phyCollisionModelPrototype* prototype = m_prototypes[i];
        phyCollisionModelForJob& model = m_models[i];
        // The run starts where the collected list ends now. With two models of 3 and 2 nodes,
        // firstNode becomes 0 and then 3.
        model.firstNode = static_cast<int32_t>(m_collectedNodes.size());
        for (phyCollisionModelNode* node : prototype->nodes)
        {
            // A model keeps its first 50 nodes. Further ones are logged and never collected, so
            // the next model's run still starts directly after this one's.
            if (model.nodeCount >= uint32_t(MAX_NODES_IN_MODEL))
            {
                crLog_Error("MAX_NODES_IN_MODEL in phyCollisionModelForJob has been reached.  No new nodes can be "
                            "added to this model.  The MAX needs to be increased!\n");
                continue;
            }
            ++model.nodeCount;
            m_collectedNodes.push_back(node);
        }
        // The pointer stays good because m_models is sized once above and never grows; it lasts as
        // long as that array does.
        prototype->jobModel = &model;
    }
    Release(m_prototypes);

    // 2. Nodes: each takes a contiguous run of collected hit boxes.
    delete[] m_nodes;
    m_nodeCount = static_cast<uint32_t>(m_collectedNodes.size());
    m_nodes = new phyCollisionNodeForJob[m_nodeCount];
    for (uint32_t i = 0; i < m_nodeCount; ++i)
    {
        phyCollisionNodeForJob& record = m_nodes[i];
        // hitBoxSlots has no initialiser of its own, so unused slots must be set to -1 here.
        for (int32_t& slot : record.hitBoxSlots)
            slot = -1;
        const phyCollisionModelNode* node = m_collectedNodes[i];
        record.worldTransform = node->GetWorldTransform();
        record.firstHitBox = static_cast<int32_t>(m_collectedHitBoxes.size());
        for (phyHitBox* box : node->boxes)
        {
            if (record.hitBoxCount >= uint32_t(MAX_HIT_BOXES_IN_NODE))
            {
                crLog_Fatal("MAX_HIT_BOXES_IN_NODE in phyCollisionModelForJob has been reached.  No new hit boxes can "
                            "be added to this node.  The MAX needs to be increased!\n");
                break;
            }
            record.hitBoxSlots[record.hitBoxCount++] = static_cast<int32_t>(m_collectedHitBoxes.size());
            m_collectedHitBoxes.push_back(box);
        }
    }
    Release(m_collectedNodes);

    // 3. Hit boxes.
    delete[] m_hitBoxes;
    m_hitBoxCount = static_cast<uint32_t>(m_collectedHitBoxes.size());
    m_hitBoxes = new phyHitBoxForJob[m_hitBoxCount];
    for (uint32_t i = 0; i < m_hitBoxCount; ++i)
    {
        const phyHitBox& box = *m_collectedHitBoxes[i];
        phyHitBoxForJob& record = m_hitBoxes[i];
        record.transform = box.transform;
        record.m_id = box.m_id;
        record.queryKey = static_cast<int32_t>(box.queryKey);
        record.min = box.localMin;
        record.max = box.localMax;
    }
    Release(m_collectedHitBoxes);

    // 4. Each model's hit boxes placed relative to its root.
    for (uint32_t i = 0; i < m_modelCount; ++i)
    {
        phyCollisionModelForJob& model = m_models[i];
        for (uint32_t j = 0; j < model.nodeCount; ++j)
        {
            const int64_t index = int64_t(model.firstNode) + j;
            if (index >= int64_t(m_nodeCount))
            {
                crLog_Fatal("Shit2");
                return;
            }
            const phyCollisionNodeForJob& node = m_nodes[index];
            // The first node's start serves the whole model even if that node has no boxes: its
            // firstHitBox is then the index the next collected box receives.
            if (j == 0)
                model.firstHitBox = node.firstHitBox;
            for (uint32_t k = 0; k < node.hitBoxCount; ++k)
            {
                if (model.hitBoxCount >= uint32_t(MAX_HIT_BOXES_IN_MODEL))
                {
                    crLog_Error("MAX_HIT_BOXES_IN_MODEL in phyCollisionModelForJob has been reached.  No new hit boxes "
                                "can be added to this model.  The MAX needs to be increased!\n");
                    break;
                }
                // Boxes were collected node by node in this same order, so a running count finds
                // them. With firstHitBox 10 and nodes of 2 and 3 boxes, the second node's first
                // box is at 10 + 2 = 12.
                phyHitBoxForJob& record = m_hitBoxes[model.firstHitBox + int32_t(model.hitBoxCount)];
                // The product is written over the record's own transform, so the node-relative
                // matrix is copied first to remain intact as an input.
                const maMatrix4x4 local = record.transform;
                maMatrix4x4_Multiply(&record.transform, node.worldTransform, local);
                ++model.hitBoxCount;
            }
        }
    }
}
