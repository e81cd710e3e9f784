#pragma once
// The account form of the creation and update pages: the page fields of the account information
// (name, passwords, e-mail, secret question and answer, real name, gender, birth date, country,
// the customization's string fields) and the copy of the page back into the information.

#include "kit/ClientUI/Foundation/UIPage.h"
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
}  // namespace Ostrel
