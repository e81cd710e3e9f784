#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace Ostrel
{
bool UIActionValidationFieldsAreValid::Validate()
{
    ScopedCS hold(Core::GetCoreLock());
    const UIFlow* flow = UIFlow::GetInstance();
    const UIPage* page = flow != nullptr ? flow->GetCurrentPage() : nullptr;
    return page == nullptr || page->AreFieldsValid();
}
}  // namespace Ostrel
