#pragma once
// A font for the overlay's tests: glyphs 32 to 126, 8 pixels wide, on a 64 x 32 texture, managed
// as "TNR22"; and the overlay of a test made over it.

#include <string>

#include "DevSupport/TW_DebugPageManager.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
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

// The overlay of a test on the null device: the test font, the debug input and the page manager
// (made only when the font is), taken down in reverse.
class dsTestOverlay
{
public:
    dsTestOverlay()
    {
        pmRenderControl_SetApplicationActive(true);
        m_font = dsTest_ManageFont(m_files);
        if (m_font == nullptr)
            return;
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
    }
    ~dsTestOverlay()
    {
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        pmFont_ShutdownManagedFonts();
    }
    dsTestOverlay(const dsTestOverlay&) = delete;
    dsTestOverlay& operator=(const dsTestOverlay&) = delete;

    pmFont* GetFont() const { return m_font; }

private:
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    pmFont* m_font = nullptr;
};
