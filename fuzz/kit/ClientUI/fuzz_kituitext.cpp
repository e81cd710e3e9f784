// The online UI's texts formatted from arbitrary messages and parameters (FZ_UIFieldText.h).

#include "FZ_UIFieldText.h"
#include "kit/Core/Diagnostics/EventLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Ostrel::UIFlow* flow = [] {
        Ostrel::EventLog::SetLevel(7);
        return new Ostrel::UIFlow();  // lives as long as the process
    }();
    (void)flow;
    fzUITextFormat(data, size);
    return 0;
}
