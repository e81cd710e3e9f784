// The memory-hunk form of a crString: the characters by self-relative offset and the string's
// two 16-bit fields (length with the terminator, and the shared-buffer flag).
#pragma once

#include <cstdint>

#include "InPlaceData/CR_RelPtr.h"
#include "SF_Hunk.h"
#include "String/CR_String.h"

struct sfHunkString
{
    crRelPtr<char> characters;  // null for an empty string
    uint16_t length;            // characters with the terminator; 0 when empty
    uint16_t shared;            // 1: the characters are shared with other strings
};
static_assert(sizeof(sfHunkString) == 8, "a string in a hunk is two 32-bit words");

// Fills the image from the text and declares it: the characters as a block of their own (the
// text must outlive the write), the pointer as a fix-up and the two 16-bit fields as swap
// regions. The image must lie inside the block of the writer's key. Hands the writer on.
inline sfHunkBlockRef crString_Serialise(const sfHunkBlockRef& writer, sfHunkString* image, const crString& text)
{
    image->characters.SetRaw(0);
    image->length = text.empty() ? 0 : uint16_t(text.size() + 1);
    image->shared = text.empty() ? 0 : 1;
    if (!text.empty())
    {
        writer.m_hunk->RegisterBlock(text.c_str(), uint32_t(text.size() + 1));
        writer.m_hunk->RegisterPointer(&image->characters, text.c_str(), writer.m_key);
    }
    writer.m_hunk->RegisterEndianSwap(2, &image->length, 2, writer.m_key);
    return writer;
}

// The text of a loaded image (a private copy); empty for a null pointer.
inline crString sfHunkString_Read(const sfHunkString& image)
{
    const char* characters = image.characters.Get();
    return characters != nullptr ? crString(characters) : crString();
}
