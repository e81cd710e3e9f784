// Flat copies of every collision model prototype of a mission, for jobs: models, nodes and hit
// boxes in three arrays joined by indices, each hit box already placed relative to its model's
// root. Built once when the mission's prototypes are loaded; read-only afterwards.
#pragma once

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <vector>

class phyCollisionModelPrototype;
class phyCollisionModelNode;
struct phyHitBox;

constexpr int32_t MAX_NODES_IN_MODEL = 50;
constexpr int32_t MAX_HIT_BOXES_IN_NODE = 55;
constexpr int32_t MAX_HIT_BOXES_IN_MODEL = 55;

struct phyCollisionModelForJob
{
    int32_t firstNode = -1;
    uint32_t nodeCount = 0;
    int32_t firstHitBox = -1;
    uint32_t hitBoxCount = 0;
};

struct phyCollisionNodeForJob
{
    maMatrix4x4 worldTransform = maMatrix4x4_Identity;
    int32_t hitBoxSlots[MAX_HIT_BOXES_IN_NODE];
    int32_t firstHitBox = -1;
    uint32_t hitBoxCount = 0;
};

struct phyHitBoxForJob
{
    maMatrix4x4 transform = maMatrix4x4_Identity; // relative to the model root once finalised
    int32_t m_id = -1;
    int32_t queryKey = -1;
    maVector3D min{maFloatMax, maFloatMax, maFloatMax};
    maVector3D max{-maFloatMax, -maFloatMax, -maFloatMax};
};

class phyJobCollisionModelManager : public crSingleton<phyJobCollisionModelManager>
{
public:
    // Prototypes loaded while the manager exists register themselves.
    phyJobCollisionModelManager();
    ~phyJobCollisionModelManager() override;

    // The index of the prototype in registration order.
    int32_t RegisterPrototype(phyCollisionModelPrototype* prototype);
    // A deleted prototype leaves the list still to be flattened.
    void ForgetPrototype(phyCollisionModelPrototype* prototype);
    void Finalise();

    const phyCollisionModelForJob* GetModels() const { return m_models; }
    uint32_t GetModelCount() const { return m_modelCount; }
    const phyCollisionNodeForJob* GetNodes() const { return m_nodes; }
    uint32_t GetNodeCount() const { return m_nodeCount; }
    const phyHitBoxForJob* GetHitBoxes() const { return m_hitBoxes; }
    uint32_t GetHitBoxCount() const { return m_hitBoxCount; }

private:
    phyCollisionModelForJob* m_models = nullptr;
    phyCollisionNodeForJob* m_nodes = nullptr;
    phyHitBoxForJob* m_hitBoxes = nullptr;
    uint32_t m_modelCount = 0;
    uint32_t m_nodeCount = 0;
    uint32_t m_hitBoxCount = 0;
    std::vector<phyCollisionModelPrototype*> m_prototypes;
    std::vector<phyCollisionModelNode*> m_collectedNodes;
    std::vector<phyHitBox*> m_collectedHitBoxes;
};
