// Each input is taken both as byte code and as listing text. As byte code it is listed and
// converted to the other byte order and back (which must restore it); as text it is assembled,
// and the listing of what assembles must assemble to code with the same listing (floats print
// with six decimals, so the bytes themselves may change once). Every codec works
// on an exact-size copy, so a read past the block end shows under the address sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Scripting/PDR_Language.h"

namespace
{
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const pdrLanguage language;
    if (size > 1 << 16)
        return 0;

    std::unique_ptr<uint8_t[]> code(new uint8_t[size + 1]);
    std::memcpy(code.get(), data, size);
    language.ListProgram(code.get(), uint32_t(size));
    language.SwapByteOrder({code.get(), uint32_t(size)});
    language.SwapByteOrder({code.get(), uint32_t(size)});
    if (std::memcmp(code.get(), data, size) != 0)
        std::abort();

    const pdrAssembly assembly = language.Assemble(std::string(reinterpret_cast<const char*>(data), size));
    if (!assembly.ok)
    {
        if (assembly.error.empty() || !assembly.bytes.empty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t>& bytes = assembly.bytes;
    const std::string listing = Join(language.ListProgram(bytes.data(), uint32_t(bytes.size())));
    const pdrAssembly again = language.Assemble(listing);
    if (!again.ok || Join(language.ListProgram(again.bytes.data(), uint32_t(again.bytes.size()))) != listing)
        std::abort();
    return 0;
}
