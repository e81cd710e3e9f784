// The XML peer of the benchmarks: expat parsing a document with callbacks that only count.
#pragma once

#include <expat.h>

#include <cstddef>
#include <string>

struct BenchExpatCounts
{
    size_t elements = 0;
    size_t attributes = 0;
    size_t textBytes = 0;
};

// Parses the whole document; false when expat refuses it.
inline bool BenchExpat_CountOnly(const std::string& xml, BenchExpatCounts* counts)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, counts);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char*, const XML_Char** attributes) {
            auto* c = static_cast<BenchExpatCounts*>(user);
            ++c->elements;
            for (const XML_Char** a = attributes; *a != nullptr; a += 2)
                ++c->attributes;
        },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char*, int length) {
        static_cast<BenchExpatCounts*>(user)->textBytes += size_t(length);
    });
    const bool parsed = XML_Parse(parser, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}
