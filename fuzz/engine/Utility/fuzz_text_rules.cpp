// Reads each input as a rule file of the text translator, then translates a fixed text and the
// input itself with the rules it gave: bad patterns must be refused and runaway ones stopped.
#include "UTL_TextTranslator.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    utlTextTranslator translator;
    translator.LoadRulesFromText(text, size);
    std::string output;
    const std::string sample = "Menu \"Main\"\nItem Speed $speed\nEnd\nplain\n";
    translator.Translate(output, sample.data(), sample.size());
    translator.Translate(output, text, size);
    return 0;
}
