// Each input is an action-record stream for the translator (code byte, a 16-bit length for codes
// of 0x80 and above, the data). What translates must end with END and list without running past
// the code; a failed translation leaves no code. The same stream is translated again into a
// block cut to a few bytes, which must fail or fit, never write past it (the block is an
// exact-size allocation, so a write past it shows under the address sanitizer).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_ActionTranslator.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"

namespace
{
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qlnLanguage* language = [] {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        qlnSetDebugOutput(Quiet);
        return new qlnLanguage;
    }();
    if (size > 1 << 16)
        return 0;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[size + 1]);
    std::memcpy(stream.get(), data, size);

    std::vector<uint8_t> code;
    if (qlnTranslateActionStream(stream.get(), uint32_t(size), code))
    {
        if (code.empty() || code.back() != 0)
            std::abort();
        language->ListProgram(code.data(), uint32_t(code.size()));
    }
    else if (!code.empty())
        std::abort();

    // Record by record into a small exact-size block.
    const uint32_t capacity = size > 0 ? data[0] % 32 : 0;
    std::unique_ptr<uint8_t[]> block(new uint8_t[capacity > 0 ? capacity : 1]);
    qlnActionTranslator translator;
    translator.Reset(block.get());
    uint8_t* cursor = block.get();
    const uint8_t* end = block.get() + capacity;
    uint32_t at = 0;
    while (at < size && stream[at] != 0)
    {
        const uint8_t action = stream[at];
        uint32_t length = 0;
        uint32_t header = 1;
        if (action >= 0x80)
        {
            if (size - at < 3)
                break;
            length = uint32_t(stream[at + 1] | (stream[at + 2] << 8));
            header = 3;
            if (length > size - at - 3)
                break;
        }
        const bool ok = translator.TranslateAction(action, stream.get() + at + header, length, cursor, end);
        if (cursor < block.get() || cursor > end || ok == translator.HasFailed())
            std::abort();
        at += header + length;
    }
    translator.Finish();
    return 0;
}
