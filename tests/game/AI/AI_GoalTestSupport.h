#pragma once
// A goal under test: the aircraft of the action tests, its knowledge and action queue, the
// frame constants, and the query, entity-modify and entity-manager pipes bound with a results
// buffer, so that posted queries can be answered and posted requests read back.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_GoalContext.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI_ActionTestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

struct twPostedCall
{
    uint32_t code;
    uint32_t value;
    std::vector<uint8_t> payload;

    int32_t Int(uint32_t word) const
    {
        int32_t v = 0;
        if ((word + 1) * 4 <= payload.size())
            std::memcpy(&v, payload.data() + word * 4, 4);
        return v;
    }
};

struct twGoalRig
{
    ivResultDatabase registry;
    ivResultsBuffer* results = nullptr;
    vnPipe pipes[3];
    std::unique_ptr<ivInvokeScope> scope;
    twActionAircraft aircraft;
    aiKnowledgeComplex knowledge;
    aiActionQueue queue;
    uint32_t constants[80] = {};
    aiFlightEnvironment environment;
    const aiLogicProperties* logic = nullptr;

    twGoalRig()
    {
        ivResultDatabase_Initialise(&registry, 1);
        results = ivResultsBuffer_Create(&registry, 32, 132);
        for (vnPipe& pipe : pipes)
            vnPipe_Create(&pipe, 8192);
        scope = std::make_unique<ivInvokeScope>(results);
        scope->Bind(ivInvokeTarget_QueryManager, {pipes[0].buffer, pipes[0].capacity});
        scope->Bind(ivInvokeTarget_EntityModify, {pipes[1].buffer, pipes[1].capacity});
        scope->Bind(ivInvokeTarget_EntityManager, {pipes[2].buffer, pipes[2].capacity});
        aiKnowledge_InitialiseAt(knowledge, 3000.0f);
        aiActionQueue_Init(queue);
        environment.constants = constants;
    }

    ~twGoalRig()
    {
        aiActionQueue_Clear(queue);
        scope.reset();
        for (vnPipe& pipe : pipes)
            vnPipe_Destroy(&pipe);
        for (uint32_t i = 0; i < registry.count; ++i)
            ivResultsBuffer_Free(registry.buffers[i]);
        ivResultDatabase_Free(&registry);
    }

    void SetConstant(uint32_t id, float value) { std::memcpy(&constants[id], &value, 4); }

    aiGoalContext Context(float timeStep = 0.25f)
    {
        return {7,         &aircraft.physics,  &aircraft.row, logic,    &knowledge,
                &queue,    &aircraft.controls, &environment,  timeStep};
    }

    template <typename T> void Answer(ivResult handle, const T& value)
    {
        ivResult_Send(&registry, handle, &value, sizeof(value));
    }

    // The calls written so far into a target's pipe (0 queries, 1 entity-modify, 2 manager).
    std::vector<twPostedCall> Calls(int32_t pipe)
    {
        std::vector<twPostedCall> calls;
        static const ivInvokeTarget targets[3] = {ivInvokeTarget_QueryManager, ivInvokeTarget_EntityModify,
                                                  ivInvokeTarget_EntityManager};
        vnReceivePipe reader = {pipes[pipe].buffer, pipes[pipe].capacity, 0};
        // The scope writes the byte count when it closes: the cursor stands for it meanwhile.
        vnPipe_SetCount(&reader, scope->GetBytesWritten(targets[pipe]));
        uint32_t code = 0;
        uint32_t size = 0;
        uint32_t value = 0;
        while (vnReceivePipe_ReadCommand(&reader, &code, &size, &value))
        {
            twPostedCall call{code, value, std::vector<uint8_t>(size)};
            if (size > 0)
                vnReceivePipe_Read(&reader, call.payload.data(), size);
            calls.push_back(std::move(call));
        }
        return calls;
    }

    // The last call of the code in the pipe; null when there is none.
    std::unique_ptr<twPostedCall> Last(int32_t pipe, uint32_t code)
    {
        std::unique_ptr<twPostedCall> last;
        for (twPostedCall& call : Calls(pipe))
            if (call.code == code)
                last = std::make_unique<twPostedCall>(call);
        return last;
    }

    // True when the captured log text ends with the message (the log adds its own prefix).
    static bool Logged(const std::string& text, const std::string& message)
    {
        return text.size() >= message.size() && text.compare(text.size() - message.size(), message.size(), message) == 0;
    }

    // A known target in the hostile (or friendly) slot.
    aiKnowledgeTarget& Target(bool hostile, int32_t id, const maVector3D& position, int32_t entityType = 1)
    {
        aiKnowledgeTarget& target = hostile ? knowledge.hostileTarget : knowledge.friendlyTarget;
        std::memset(&target, 0, sizeof(target));
        target.sample[0] = position.x;
        target.sample[1] = position.y;
        target.sample[2] = position.z;
        target.sample[4] = 1.0f;
        target.targetPosition[0] = position.x;
        target.targetPosition[1] = position.y;
        target.targetPosition[2] = position.z;
        target.targetOrientation[0] = 1.0f;
        target.targetId = id;
        target.targetEntityType = entityType;
        target.targetHealth = 1.0f;
        target.claimant = -1;
        return target;
    }
};
