// The geometry stream of models (type 2): one vertex block, one index block, the vertex
// components and per-node batch lists; and the EDGE partition stream (type 11), kept for its
// version only on this platform.
#pragma once

#include <cstdint>

#include "PM_Model.h"
#include "PM_VertexDecl.h"

struct pmVertexBuffer;
struct pmIndexBuffer;

constexpr uint32_t pmModelGeometry_Version = 3;
constexpr uint32_t pmModelGeometry_NoNode = 0xFFFF;
constexpr uint32_t pmModelGeometry_MaxComponents = 31;

// The payload header; the buffer and declaration words are handles into the library's
// table (pmModelHandle_Get), 0 in files.
struct pmModelGeometryHeader
{
    uint32_t m_version;
    uint32_t m_nodeCount;
    uint32_t m_platform;
    uint32_t m_vertexOffset;
    uint32_t m_vertexSize;
    uint32_t m_indexType;
    uint32_t m_indexOffset;
    uint32_t m_indexCount;
    uint32_t m_vertexBuffer;
    uint32_t m_indexBuffer;
    uint32_t m_vertexDecl;
    uint32_t m_componentCount;
};
static_assert(sizeof(pmModelGeometryHeader) == 48, "geometry header is twelve words");

// One batch: the arguments of an indexed draw.
struct pmModelGeometryBatch
{
    uint32_t m_kind;
    uint32_t m_baseVertex;
    uint32_t m_minIndex;
    uint32_t m_vertexCount;
    uint32_t m_startIndex;
    uint32_t m_primitiveCount;
};

// Handles: 32-bit numbers standing for library objects in stored layouts (0: none).
uint32_t pmModelHandle_Add(void* object);
void* pmModelHandle_Get(uint32_t handle);
void pmModelHandle_Remove(uint32_t handle);

void pmModelGeometryStream_RegisterType();
void pmModelGeometryStream_Resolve(pmModelStream* stream);
void pmModelGeometryStream_Release(pmModelStream* stream);
pmModelStream* pmModel_GetBoundGeometryStream();
uint32_t pmModelGeometryStream_GetNodexCount(const pmModelStream* stream);
bool pmModelGeometryStream_HasNodex(const pmModelStream* stream, uint16_t nodex);
uint32_t pmModelGeometryStream_GetVertexPlatform(uint32_t platform);
bool pmModelGeometryStream_SetUsePooledBuffers(bool flag);
// The node's batch-list table {n; n offsets}, null without geometry.
const uint32_t* pmModelGeometryStream_GetNodeLists(const pmModelStream* stream, uint16_t nodex);
pmVertexDecl* pmModelGeometryStream_GetDecl(const pmModelStream* stream);
pmVertexBuffer* pmModelGeometryStream_GetVertexBuffer(const pmModelStream* stream);
pmIndexBuffer* pmModelGeometryStream_GetIndexBuffer(const pmModelStream* stream);
