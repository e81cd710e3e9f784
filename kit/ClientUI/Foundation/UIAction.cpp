/*
 * Runs a page's action: the status is refreshed first, and only status 0 lets the callback choose
 * the next state.
 */
#include "kit/ClientUI/Foundation/UIAction.h"

namespace Ostrel
{
UIAction::UIAction(UICallbackRoot* callback, uint32_t actionId, uint32_t kind, UIStatusCallbackBase* statusCallback,
                   UIActionValidationCallbackBase* validation)
    : UIElement(actionId, statusCallback), m_kind(kind), m_callback(callback), m_validation(validation)
{
}

UIAction::~UIAction()
{
    // Deleting null does nothing, so an action without callbacks needs no test.
    delete m_callback;
    delete m_validation;
}

uint32_t UIAction::Execute()
{
    RefreshStatus();
    if (GetStatus() != 0 || m_callback == nullptr)
        return UINoTransition;
    return m_callback->Call();
}

bool UIAction::Validate()
{
    return m_validation == nullptr || m_validation->Validate();
}
}  // namespace Ostrel
