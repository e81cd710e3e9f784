// The model command stream (type 0): 32-bit command words run through a table of ten
// replaceable handlers that walk the nodes, keep the model matrix stack, bind materials and
// draw the nodes' geometry batches.
#pragma once

#include <cstdint>

#include "PM_Model.h"

constexpr uint32_t pmModelCommand_HandlerCount = 10;
constexpr uint32_t g_pmBindRenderStateMax = 63;

enum : uint32_t
{
    pmModelCommand_Nop = 0,
    pmModelCommand_End = 1,
    pmModelCommand_SetNodeId = 2,
    pmModelCommand_PopMatrixId = 3,
    pmModelCommand_PushIdentityId = 4,
    pmModelCommand_PushNodeMatrixId = 5,
    pmModelCommand_PushPostMultipliedId = 6,
    pmModelCommand_PushPreMultipliedId = 7,
    pmModelCommand_BindMaterialId = 8,
    pmModelCommand_DrawId = 9,
};

// A command word: id in bits 24-31, operand count in 16-23, value in 0-15.
constexpr uint32_t pmModelCommand_Make(uint32_t id, uint32_t operands, uint32_t value)
{
    return (id << 24) | ((operands & 0xFF) << 16) | (value & 0xFFFF);
}

typedef void (*pmModelCommandHandler)(uint32_t operandCount, uint32_t word, const uint32_t* operands);
// Called before each batch is drawn; 0 skips the batch.
typedef int32_t (*pmModelMaterialHook)(uint32_t batch, void* material);

void pmModelCommandStream_Execute(const pmModelStream* stream);
uint32_t pmModelCommandStream_SetHandler(uint32_t id, pmModelCommandHandler handler);
pmModelCommandHandler pmModelCommandStream_GetHandler(uint32_t id);
void pmModelCommandStream_SetMaterialHook(pmModelMaterialHook hook);
pmModelMaterialHook pmModelCommandStream_GetMaterialHook();
// The hook installed at start: binds the material (its shader becomes current, its settings
// are applied) and draws the batch.
int32_t pmModelCommandStream_DefaultMaterialHook(uint32_t batch, void* material);
pmModelStream* pmModelCommandStream_GetBound();
// Writes into destination's payload the source commands without the draws of hidden nodes
// (visible: one byte per node). Answers in its low byte whether anything was drawn.
uint32_t pmModelCommandStream_CopyVisible(pmModelStream* destination, const pmModelStream* source,
                                          const uint8_t* visible);
void pmModelCommandStream_Dump(const pmModelStream* stream);
// True when every set-node command names a node below nodeCount (or no node).
bool pmModelCommandStream_CheckNodes(const pmModelStream* stream, uint32_t nodeCount);
// The bound materials of the current node.
uint32_t pmModelCommandStream_GetBoundMaterialCount();
void* pmModelCommandStream_GetBoundMaterial(uint32_t index);

// The built-in handlers.
void pmModelCommand_SetNode(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommand_PopMatrix(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommand_PushIdentity(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommand_PushNodeMatrix(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommand_PushPostMultipliedNodeMatrix(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommand_PushPreMultipliedNodeMatrix(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelCommandStream_BindMaterial(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelGeometryStream_DrawNodex(uint32_t n, uint32_t word, const uint32_t* operands);
void pmModelGeometryStream_DrawNodexIfVisible(uint32_t n, uint32_t word, const uint32_t* operands);

// Registers the command type with its load-time check.
void pmModelCommandStream_RegisterType();
