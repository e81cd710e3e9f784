#pragma once
// The account form of the creation and update pages: the page fields of the account information
// (name, passwords, e-mail, secret question and answer, real name, gender, birth date, country,
// the customization's string fields) and the copy of the page back into the information.

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Records/AccountRecords.h"

namespace Ostrel
{
class CVPlayerContext;

struct AccountForm
{
    // Fields 1003 to 1009 and the custom string fields (1021 on), holding the information's values.
    static void AddDetailFields(UIPage& page, AccountInfo& account);
    // The fields into the information: name, password (from 1001), e-mail, the details.
    static void Read(const UIPage& page, AccountInfo& account);
    // A prototype's copy on the page, or null when the flow has no such prototype.
    static UIField* AddStandardField(UIPage& page, uint32_t fieldId);
    // The text, or "" for a null one.
    static String Shown(const String& text);
    // The lobby binding's player context, or null.
    static CVPlayerContext* Player();
};

// An account state used before a login (creation, recovery): entered from its own starting
// state it logs in as the guest first and shows its form once that is done; leaving logs the
// guest out.
class GuestAccountState : public UIState
{
public:
    bool RequiresLogin() const override { return false; }
    // Builds the form on the current page; answers 36.
    virtual uint32_t ShowForm() = 0;

protected:
    // The guest login when the previous state is that one, else the form at once; a login that
    // cannot start shows the error page's content (not a dead end).
    void ShowFormAfterGuestLogin(uint32_t fromState);
    // The guest logout, then the target; the target at once when nobody is logged in.
    uint32_t LogoutGuest(uint32_t target);
};
}  // namespace Ostrel
