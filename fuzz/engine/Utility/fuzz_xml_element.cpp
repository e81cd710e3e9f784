// Feeds each input to the XML element tree reader; a tree that comes back is walked whole (every
// element, attribute and text) and freed.
#include "UTL_XmlElement.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
size_t Walk(const utlXmlElement* element, int depth)
{
    size_t seen = element->GetTextLength() + element->GetTag().size();
    if (std::strlen(element->GetText()) > element->GetTextLength())
        std::abort();
    for (const utlXmlAttribute* a = element->GetFirstAttribute(); a != nullptr; a = a->GetNext())
    {
        if (a->GetOwner() != element || element->GetAttribute(a->GetName()) == nullptr)
            std::abort();
        seen += a->GetValue().size();
    }
    uint32_t children = 0;
    for (const utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (child->GetParent() != element)
            std::abort();
        ++children;
        // Deep trees are checked by their first levels only (the walk recurses).
        if (depth < 200)
            seen += Walk(child, depth + 1);
    }
    if (children != element->GetChildCount())
        std::abort();
    return seen;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(reinterpret_cast<const char*>(data), size);
    if (document == nullptr)
        return 0;
    if (!document->GetTag().empty() || document->GetParent() != nullptr)
        std::abort();
    Walk(document, 0);
    document->Destroy();
    delete document;
    return 0;
}
