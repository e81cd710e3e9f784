/*
 * Holds the per-stream registries of serialisation routines and builds the texts used when dumping
 * and comparing objects. Each registry is created on first use and can be emptied with the others
 * in one call. sfTagDump and sfPathTracker keep their nesting in eight name slots and go on
 * counting beyond them, so that closing calls still pair up. Their texts are built in static
 * buffers that all instances share, so they must not be used from two threads at once.
 */
#include "SF_Serialiser.h"

#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const utlRTTI sfSerialisable::s_rtti("sfSerialisable");
// A derived class that does not override this reports the base type, and lookups by type then find
// the base's entry.
const utlRTTI* sfSerialisable::GetRTTI() const { return &s_rtti; }

sfSerialiserRegistry<sfFileWriter>& sfSerialiser_GetFileWriterRegistry()
{
    static sfSerialiserRegistry<sfFileWriter> registry;
    return registry;
}

sfSerialiserRegistry<sfFileReader>& sfSerialiser_GetFileReaderRegistry()
{
    static sfSerialiserRegistry<sfFileReader> registry;
    return registry;
}

sfSerialiserRegistry<sfCompressedFileWriter>& sfSerialiser_GetCompressedWriterRegistry()
{
    static sfSerialiserRegistry<sfCompressedFileWriter> registry;
    return registry;
}

sfSerialiserRegistry<sfCompressedFileReader>& sfSerialiser_GetCompressedReaderRegistry()
{
    static sfSerialiserRegistry<sfCompressedFileReader> registry;
    return registry;
}

void sfSerialiser_DestroyRegistries()
{
    // Entry pointers obtained earlier dangle after this; a later Register starts a new map.
    sfSerialiser_GetFileWriterRegistry().Destroy();
    sfSerialiser_GetFileReaderRegistry().Destroy();
    sfSerialiser_GetCompressedWriterRegistry().Destroy();
    sfSerialiser_GetCompressedReaderRegistry().Destroy();
}

namespace
{
const int32_t k_stackDepth = 8;
const int32_t k_textSize = 256;
char s_beginText[k_textSize];
char s_endText[k_textSize];
char s_pathText[k_textSize];

// Appends up to 224 spaces of indentation for depth.
int Indent(char* out, int32_t depth)
{
    // No terminator is written; the caller's snprintf adds it. The cap keeps the deepest line
    // within the buffer: 2 for the line break, 224 spaces and 15 for <StackOverrun> with its
    // terminator make 241 of 256.
    const int n = std::min(std::max(depth, 0) * 4, 224);
    std::memset(out, ' ', size_t(n));
    return n;
}
}  // namespace

crString sfTagDump::BeginTag(const char* name)
{
    int at = 0;
    // The line is left open after a tag. A followed by a nested B gives <A>, a line break, then
    // the indented <B>; closing B at once puts </B> on that same line.
    if (m_openLine)
    {
        s_beginText[at++] = '\r';
        s_beginText[at++] = '\n';
    }
    at += Indent(s_beginText + at, m_depth);
    if (m_index < uint32_t(k_stackDepth))
    {
        char* entry = m_names[m_index];
        sfCopyText(entry, 32, name != nullptr ? name : "", 31);
        // The stored copy is cleaned, not just the output, so EndTag writes the same name.
        for (char* p = entry; *p != '\0'; ++p)
        {
            if (*p == ' ' || *p == '[' || *p == ']' || *p == '{' || *p == '}')
                *p = '_';
        }
        std::snprintf(s_beginText + at, size_t(k_textSize - at), "<%s>", entry);
    }
    else
        std::snprintf(s_beginText + at, size_t(k_textSize - at), "<StackOverrun>");
    ++m_index;
    ++m_depth;
    m_openLine = true;
    return crString(s_beginText);
}

crString sfTagDump::EndTag()
{
    m_depth = std::max(m_depth - 1, 0);
    --m_index;
    int at = 0;
    // Only a tag that had children starts its closing tag on a new line; the depth was lowered
    // first, so it lines up with its opening tag.
    if (!m_openLine)
        at += Indent(s_endText, m_depth);
    if (m_index < uint32_t(k_stackDepth))
        std::snprintf(s_endText + at, size_t(k_textSize - at), "</%s>\n", m_names[m_index]);
    else
        std::snprintf(s_endText + at, size_t(k_textSize - at), "</StackOverrun>\n");
    m_openLine = false;
    return crString(s_endText);
}

crString sfPathTracker::Push(const char* name)
{
    if (m_depth < uint32_t(k_stackDepth))
        sfCopyText(m_names[m_depth], 32, name != nullptr ? name : "", 31);
    ++m_depth;
    // Levels past what the buffer holds are cut off.
    size_t at = 0;
    s_pathText[0] = '\0';
    for (uint32_t i = 0; i < m_depth; ++i)
    {
        const char* part = i < uint32_t(k_stackDepth) ? m_names[i] : "StackOverrun";
        // Eight names of 31 characters and seven backslashes make 255, which just fits with the
        // terminator. Pushing a and then b returns a\b.
        const int n = std::snprintf(s_pathText + at, k_textSize - at, i == 0 ? "%s" : "\\%s", part);
        if (n < 0 || size_t(n) >= k_textSize - at)
        {
            s_pathText[k_textSize - 1] = '\0';
            break;
        }
        at += size_t(n);
    }
    return crString(s_pathText);
}

crString sfPathTracker::Pop()
{
    if (m_depth > 0)
        --m_depth;
    return crString("");
}

void sfSerialiser_ReportMismatch(const char* path, const void* stored, const void* fresh, uint32_t count)
{
    if (path == nullptr)
        path = "";
    // Four bytes are shown both as hex and as a float, whatever their type: 0x3f800000 also prints
    // as 1.00000. Other sizes are taken as text, cut at 63 bytes.
    if (count == 4)
    {
        uint32_t a, b;
        float fa, fb;
        std::memcpy(&a, stored, 4);
        std::memcpy(&b, fresh, 4);
        std::memcpy(&fa, stored, 4);
        std::memcpy(&fb, fresh, 4);
        crLog_Info("Comparison serialiser failed -- object %s is 0x%08x (%10.5f) in stored data, but 0x%08x (%10.5f) in "
                   "new data\n",
                   path, a, double(fa), b, double(fb));
        return;
    }
    char a[64], b[64];
    const size_t n = std::min<size_t>(count, 63);
    std::memcpy(a, stored, n);
    std::memcpy(b, fresh, n);
    a[n] = b[n] = '\0';
    crLog_Info("Comparison serialiser failed -- object %s is %s in stored data, but %s in new data\n", path, a, b);
}
