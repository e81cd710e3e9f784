#pragma once
// The field codings of the game's network messages: every field is one value with a declared
// maximum on the chunk stream, the reader using the writer's maximum.
//
//   word        32 bits (a float's bit pattern, a signed integer's two's complement)
//   bounded(N)  the value with maximum N
//   flag        0 or 1
//   entity      an entity id as 0..766, none (-1) as 767, maximum 768
//   quantised   a float through an ngQuantiser (the sender keeps the decoded value)
//   vector      x, y, z, each quantised
//   text(C)     the length as a word, then each character less 32 with maximum 95; C is the
//               field's capacity with its terminator
//   entity list the count of ids before the first -1 of 64 (maximum 64), then the ids as words
//
// Readers never trust a count: a text or list whose count the data left cannot hold is refused
// (the rest of the packet is dropped), and a text longer than its field keeps capacity - 1
// characters.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_Quantiser.h"

// Network entity ids.
constexpr int32_t aiNetworkEntity_Largest = 766;
constexpr uint32_t aiNetworkEntity_NoneCode = 767;
constexpr uint32_t aiNetworkEntity_Bound = 768;
constexpr int32_t aiNetworkEntity_ListLength = 64;

// The quantisers of the messages: damage amount, impact point, world positions.
const ngQuantiser& aiNetworkCoding_AmountQuantiser();
const ngQuantiser& aiNetworkCoding_ImpactQuantiser();
const ngQuantiser& aiNetworkCoding_PositionQuantiser();

// An entity id can travel: -1 or 0..766. Otherwise "Entity ID (%d) exceeded maximum number of
// entities (%d) during serialisation" is reported (at the error level: the fatal level would stop
// the program) and the answer is false.
bool aiNetworkCoding_CheckEntity(int32_t entityId);

void aiNetworkCoding_WriteWord(ngChunkWriter& writer, uint32_t value);
uint32_t aiNetworkCoding_ReadWord(ngChunkReader& reader);
void aiNetworkCoding_WriteInt(ngChunkWriter& writer, int32_t value);
int32_t aiNetworkCoding_ReadInt(ngChunkReader& reader);
void aiNetworkCoding_WriteFloat(ngChunkWriter& writer, float value);
float aiNetworkCoding_ReadFloat(ngChunkReader& reader);
void aiNetworkCoding_WriteBounded(ngChunkWriter& writer, uint32_t value, uint32_t bound);
uint32_t aiNetworkCoding_ReadBounded(ngChunkReader& reader, uint32_t bound);
void aiNetworkCoding_WriteFlag(ngChunkWriter& writer, bool value);
bool aiNetworkCoding_ReadFlag(ngChunkReader& reader);
// An id that cannot travel goes as none (the writer's check refuses such a message first).
void aiNetworkCoding_WriteEntity(ngChunkWriter& writer, int32_t entityId);
int32_t aiNetworkCoding_ReadEntity(ngChunkReader& reader);
// The value is replaced by what its code decodes to.
void aiNetworkCoding_WriteQuantised(ngChunkWriter& writer, float& value, const ngQuantiser& quantiser);
float aiNetworkCoding_ReadQuantised(ngChunkReader& reader, const ngQuantiser& quantiser);
void aiNetworkCoding_WriteVector(ngChunkWriter& writer, maVector3D& value, const ngQuantiser& quantiser);
maVector3D aiNetworkCoding_ReadVector(ngChunkReader& reader, const ngQuantiser& quantiser);
// The text up to its terminator (at most capacity - 1 characters of the field).
void aiNetworkCoding_WriteText(ngChunkWriter& writer, const char* text, size_t capacity);
// False (the reader refused, the field empty) when the length cannot be in the data left.
bool aiNetworkCoding_ReadText(ngChunkReader& reader, char* field, size_t capacity);
// 64 entries; the count is that of the entries before the first -1.
void aiNetworkCoding_WriteEntityList(ngChunkWriter& writer, const int32_t* entries);
// False (refused) when the ids cannot be in the data left; below 64, the entry after the last is -1.
bool aiNetworkCoding_ReadEntityList(ngChunkReader& reader, int32_t* entries);
