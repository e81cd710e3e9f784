#pragma once
// The validation of an action with mandatory fields: every field of the flow's current page is
// valid (asked under the kit core lock; true without a page).

#include "kit/ClientUI/Foundation/UIAction.h"

namespace Ostrel
{
class UIActionValidationFieldsAreValid : public UIActionValidationCallbackBase
{
public:
    bool Validate() override;
};
}  // namespace Ostrel
