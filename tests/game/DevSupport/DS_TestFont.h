#pragma once
// A font for the overlay's tests: glyphs 32 to 126, 8 pixels wide, on a 64 x 32 texture, managed
// as "TNR22".

#include <string>

#include "PM_Font.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"

inline pmFont* dsTest_ManageFont(const pmTestFiles& files)
{
    pmFont_StartupManagedFonts();
    files.Write("fonts/test.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 64, 32, 1));
    std::string metrics = "METRICS1 # magic\nfonts/test\n16 20 1\n";
    for (int code = 32; code < 127; ++code)
        metrics += std::to_string(code) + " 0 0 8 16 8 0 0\n";
    pmFont* font = pmFont_LoadText(metrics.data(), metrics.size(), "test", nullptr, 0);
    if (font != nullptr)
        pmFont_ManageFont(font, "TNR22");
    return font;
}
