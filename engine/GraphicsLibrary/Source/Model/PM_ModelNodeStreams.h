// The small per-node model streams: transforms, node flags, hierarchy, boxes, names,
// locators and keyed value lists.
#pragma once

#include <cstdint>

#include "PM_Model.h"

// Registers the per-node stream types (1, 4 to 10) with their checks.
void pmModelNodeStreams_RegisterTypes();
void pmNodeHierarchyStream_RegisterType();
// Registers a payload for byte swapping as plain 32-bit words.
void pmModelNodeStreams_SwapPayloadWords(sfHunk* hunk, const void* key, void* data, uint32_t byteSize);

// Transforms (type 1)
pmModelStream* pmModelTransformStream_GetBound();
uint32_t pmModelTransformStream_GetNodexCount(const pmModelStream* stream);
float* pmModelTransformStream_GetMatrix(const pmModelStream* stream, uint16_t nodex);

// Node flags (type 4); bit 0: the node is drawn.
constexpr uint32_t pmNodeFlag_Visible = 1;
pmModelStream* pmModel_GetBoundNodeFlagsStream();
uint32_t* pmNodeFlagsStream_GetFlags(const pmModelStream* stream, uint16_t nodex);
uint32_t pmNodeFlagsStream_GetNodexCount(const pmModelStream* stream);

// Hierarchy (type 5): four 16-bit node numbers per node.
struct pmNodeHierarchyNode
{
    uint16_t m_parent;
    uint16_t m_previousSibling;
    uint16_t m_nextInOrder;
    uint16_t m_lastOfSubtree;
};
uint16_t pmNodeHierarchyStream_GetParent(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetFirstChild(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetLastChild(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetNextSibling(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetPreviousSibling(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetNextInOrder(const pmModelStream* stream, uint16_t node);
uint16_t pmNodeHierarchyStream_GetPreviousInOrder(const pmModelStream* stream, uint16_t node);
const pmNodeHierarchyNode* pmNodeHierarchyStream_GetNodes(const pmModelStream* stream);
uint32_t pmNodeHierarchyStream_GetNodeCount(const pmModelStream* stream);

// Boxes (types 6 and 9): minimum x, y, z, then maximum x, y, z.
float* pmModelBoundsStream_GetBox(const pmModelStream* stream, uint16_t nodex);

// Names (type 7)
uint32_t pmModelNodeNameStream_GetNodexCount(const pmModelStream* stream);
const char* pmModelNodeNameStream_GetName(const pmModelStream* stream, uint16_t nodex);
uint16_t pmModelNodeNameStream_FindNode(const pmModelStream* stream, const char* name);

// Locators (type 8)
struct pmModelLocatorRow
{
    uint32_t m_count;
    const uint32_t* m_types;
    const uint32_t* m_ordinals;
    const float* m_matrices;  // m_count 4x4 matrices
};
uint32_t pmModelLocatorStream_GetRowCount(const pmModelStream* stream);
uint32_t pmModelLocatorStream_GetLocatorCount(const pmModelStream* stream, uint16_t nodex);
uint32_t pmModelLocatorStream_GetLocatorType(const pmModelStream* stream, uint16_t nodex, uint32_t i);
uint32_t pmModelLocatorStream_GetLocatorOrdinal(const pmModelStream* stream, uint16_t nodex, uint32_t i);
const float* pmModelLocatorStream_GetMatrix(const pmModelStream* stream, uint16_t nodex, uint32_t i);
pmModelStream* pmModelLocatorStream_GetBound();
// A block from mem_AllocateAligned (16); free with mem_Free.
uint8_t* pmModelLocatorStream_BuildPayload(const pmModelLocatorRow* const* rows, uint32_t count, uint32_t* sizeOut);

// Keyed value lists (type 10)
struct pmModelKeyedListEntry
{
    uint32_t m_key;
    uint32_t m_count;
    const uint32_t* m_values;
};
const uint32_t* pmModelKeyedListStream_Find(const pmModelStream* stream, uint16_t key, uint32_t* countOut);
// A block from mem_AllocateAligned; free with mem_Free.
uint8_t* pmModelKeyedListStream_BuildPayload(const pmModelKeyedListEntry* entries, uint32_t n, uint32_t* sizeOut);
uint32_t pmModelKeyedListStream_GetVersion(const pmModelStream* stream);
uint32_t pmModelKeyedListStream_GetEntryCount(const pmModelStream* stream);
