#include "MatchMaking/MM_UiScreen.h"

#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "MatchMaking/MM_FlowPage.h"
#include "Tracing/CR_Log.h"

bool mmUiScreen::ShowsPage(int32_t pageId) const
{
    const char* name = mmFlowPage_PageName(pageId);
    for (int32_t i = 0; i < Pages.GetSize(); ++i)
        if (Pages[size_t(i)] == name)
            return true;
    return false;
}

muloQuillaneFocusObject* mmUiScreen::CreateFocusObject(fwFlowNode* owner) const
{
    muloQuillaneSystem_CacheScreen(Movie.c_str());
    return new muloQuillaneFocusObject(owner, Movie.c_str(), 1280.0f, 720.0f);
}

void mmUiScreen::Enter(int32_t previousPage) const
{
    enteredFrom = previousPage;
    crLog_Info("mmUiScreen - %s entered from [%s]\n", Movie.c_str(), mmFlowPage_PageName(previousPage));
}

void mmUiScreen::Leave(int32_t nextPage) const
{
    leftFor = nextPage;
}

void mmUiScreen::Advance(float seconds) const
{
    advanced += seconds;
}
