#pragma once
// Vectors in game records for the checkpoint serialiser and the memory-hunk writer.
// Checkpoints: utlSerializer::SerialiseVector3 / SerialiseVector4 (component by
// component, 4 bytes each; a quaternion goes through SerialiseVector4).

#include "Maths/MA_Vector.h"
#include "SF_HunkMaths.h"
#include "UTL_Serializer.h"

// The hunk writer's handle: the hunk and the key of the block being written.
typedef sfHunkBlockRef utlHunkWriter;

// Marks the vector's words to be byte-swapped when the hunk is written for the other byte
// order; returns the writer so that calls chain.
inline utlHunkWriter utlHunkWriter_RegisterVector3(const utlHunkWriter& writer, const maVector3D& vector)
{
    return sfHunk_Serialise(writer, vector);
}

inline utlHunkWriter utlHunkWriter_RegisterVector4(const utlHunkWriter& writer, const maVector4D& vector)
{
    return sfHunk_Serialise(writer, vector);
}
