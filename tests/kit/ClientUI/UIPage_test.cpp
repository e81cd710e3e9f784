// A page of the online menus: a new page's flags and its first focus (menu item, else row, else
// field), a page of disabled elements keeping no focus, the focus leaving an item that turned
// disabled, preferred rows focused even when disabled, the validation of an action's fields,
// field values, the shared row counter, the menu selection, texts with their parameter, and the
// notification on show following the manager's queue.

#include <gtest/gtest.h>

#include "kit/ClientUI/Foundation/UIActionValidationFieldsAreValid.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Core/Text/UINotification.h"
#include "kit/Records/NotificationEvent.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
using namespace Ostrel;

struct Switch
{
    int32_t Status() { return status; }
    int32_t status = 0;
};

UIStatusCallbackBase* Disabled()
{
    return new UIStatusConstant(1);
}

class AlwaysInvalid : public UIActionValidationCallbackBase
{
public:
    bool Validate() override { return false; }
};

TEST(UIPageTest, NewPagesFocusTheFirstEnabledElement)
{
    UIFlow flow;
    UIPage page(UIPageID::Multiplayer);
    EXPECT_EQ(page.GetLabel(), "Multiplayer");
    EXPECT_EQ(page.GetFlags(), 1u);
    EXPECT_EQ(page.GetFocus(), UIElement::LASTID);
    page.AddField(new UIStringField(UIFieldID::Username, ""));
    page.AddTableRow(new UITableRow(2));
    page.AddMenuItem(new UIMenuItem(UIMenuItemID::QuickMatch, new ChangeStateCallback(4), Disabled()));
    page.AddMenuItem(new UIMenuItem(UIMenuItemID::CreateMatch, new ChangeStateCallback(5)));
    EXPECT_EQ(page.GetFlags(), 0x0Fu);
    page.ClearFlags();
    EXPECT_TRUE(page.Update());
    EXPECT_EQ(page.GetFocus(), uint32_t(UIMenuItemID::CreateMatch));
    EXPECT_EQ(page.GetFlags(), 0x80u);
    page.ClearFlags();
    EXPECT_FALSE(page.Update());

    // No enabled menu item: the first enabled row, selected; then the first enabled field.
    UIPage rows(UIPageID::Friends);
    rows.AddMenuItem(new UIMenuItem(UIMenuItemID::Friends, nullptr, Disabled()));
    rows.AddField(new UIStringField(UIFieldID::Username, ""));
    rows.ClearTable();
    UITableRow* first = new UITableRow(1, Disabled());
    rows.AddTableRow(first);
    rows.AddTableRow(new UITableRow(1));
    EXPECT_TRUE(rows.ResetFocus());
    EXPECT_EQ(rows.GetFocus(), 2u);
    EXPECT_EQ(rows.GetTable().selectedRow, 2);
    UIPage fields(UIPageID::Login);
    fields.AddField(new UIStringField(UIFieldID::Username, "", Disabled()));
    fields.AddField(new UIPasswordField(UIFieldID::Password, ""));
    EXPECT_TRUE(fields.ResetFocus());
    EXPECT_EQ(fields.GetFocus(), uint32_t(UIFieldID::Password));

    // Only disabled elements: no focus.
    UIPage dead(UIPageID::Login);
    dead.AddField(new UIStringField(UIFieldID::Username, "", Disabled()));
    dead.AddMenuItem(new UIMenuItem(UIMenuItemID::Login, nullptr, Disabled()));
    EXPECT_FALSE(dead.ResetFocus());
    EXPECT_EQ(dead.GetFocus(), UIElement::LASTID);
    // Nothing to focus at all: nothing needed.
    UIPage empty(UIPageID::LoggingIn);
    EXPECT_FALSE(empty.ResetFocus());
}

TEST(UIPageTest, TheFocusLeavesAnItemThatTurnsDisabled)
{
    UIFlow flow;
    Switch login;
    UIPage page(UIPageID::PlayOnline);
    page.AddMenuItem(new UIMenuItem(UIMenuItemID::Login, nullptr, new UIStatusCallback<Switch>(&login, &Switch::Status)));
    page.AddMenuItem(new UIMenuItem(UIMenuItemID::CreateAccount, nullptr));
    page.Update();
    ASSERT_EQ(page.GetFocus(), uint32_t(UIMenuItemID::Login));
    page.ClearFlags();
    login.status = 1;
    EXPECT_TRUE(page.Update());
    EXPECT_EQ(page.GetFocus(), uint32_t(UIMenuItemID::CreateAccount));
    EXPECT_EQ(page.GetFlags(), 0xC0u);

    // A preferred row is focused and selected even when disabled; an enabled preferred menu item
    // wins, a disabled one gives the first enabled item.
    page.AddTableRow(new UITableRow(1, Disabled()));
    const uint32_t row = page.GetTable().GetRows().back()->GetId();
    EXPECT_EQ(page.FocusTableRow(row), row);
    EXPECT_EQ(page.GetTable().selectedRow, int32_t(row));
    EXPECT_EQ(page.FocusMenuItem(UIMenuItemID::Login), uint32_t(UIMenuItemID::CreateAccount));
    login.status = 0;
    EXPECT_EQ(page.FocusMenuItem(UIMenuItemID::Login), uint32_t(UIMenuItemID::Login));
    EXPECT_EQ(page.SelectTableRow(UIElement::LASTID), row);
    EXPECT_EQ(page.GetTable().markedRow, int32_t(row));
    EXPECT_TRUE(page.SelectRow(row));
    EXPECT_FALSE(page.SelectRow(row + 100));
}

TEST(UIPageTest, FieldsActionsRowsAndTheMenu)
{
    UIFlow flow;
    // The fields' not-empty checks look at the flow's current page.
    UIPage& page = *flow.NewPage(UIPageID::CreateAccount);
    page.AddField(new UIStringField(UIFieldID::Username, ""));
    page.AddField(new UIStringField(UIFieldID::Email, ""));
    page.AddField(new UIPasswordField(UIFieldID::Password, ""));
    page.AddAction(new UIAction(new ChangeStateCallback(12), UIActionID::Create, UIAction::Forward, nullptr,
                                new AlwaysInvalid()));
    page.AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, 4));
    std::list<UIField*> invalid;
    EXPECT_TRUE(page.ValidateAction(UIActionID::Login, invalid));
    EXPECT_TRUE(page.ValidateAction(UIActionID::Back, invalid));
    EXPECT_FALSE(page.ValidateAction(UIActionID::Create, invalid));
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid.front()->GetId(), uint32_t(UIFieldID::Username));
    EXPECT_EQ(invalid.back()->GetId(), uint32_t(UIFieldID::Password));
    EXPECT_FALSE(page.AreFieldsValid());
    EXPECT_FALSE(page.SetFieldValue(UIFieldID::Country, "FR"));
    EXPECT_TRUE(page.SetFieldValue(UIFieldID::Username, "Galland"));
    EXPECT_TRUE(page.SetFieldValue(UIFieldID::Password, "Cigar"));
    EXPECT_EQ(page.GetFieldValue(UIFieldID::Username), "Galland");
    EXPECT_TRUE(page.AreFieldsValid());
    EXPECT_EQ(page.FindElement(UIActionID::Back), page.GetActions().back());

    // Ten rows after a clear: ids 1 to 10, whichever page added rows before; a clear of any
    // table starts the shared counter again.
    UIPage other(UIPageID::Friends);
    other.AddTableRow(new UITableRow(1));
    page.ClearTable();
    page.AddTableRow(new UITableRow(1));
    other.ClearTable();
    EXPECT_EQ(page.GetTable().GetRows().front()->GetId(), 1u);
    page.ClearTable();
    for (int i = 0; i < 10; ++i)
        page.AddTableRow(new UITableRow(1));
    uint32_t expected = 1;
    for (const UITableRow* row : page.GetTable().GetRows())
        EXPECT_EQ(row->GetId(), expected++);
    EXPECT_EQ(UITable::GetRowCounter(), 11u);

    EXPECT_EQ(page.GetSelectedMenuItemId(), 0u);
    EXPECT_EQ(page.GetMenuSelection(), nullptr);
    page.AddMenuItem(new UIMenuItem(UIMenuItemID::Login, new ChangeStateCallback(3)));
    ASSERT_NE(page.SelectMenuItem(UIMenuItemID::Login), nullptr);
    EXPECT_EQ(page.GetMenuSelection()->Execute(), 3u);

    // A text's parameter takes the place of "%s", as data.
    page.ClearFlags();
    page.AddText(new UIText(UITextID::MsgInvitation, "%n%s"));
    EXPECT_EQ(page.GetTexts().back()->GetText(), "%n%s has been invited to your game");
    EXPECT_EQ(page.GetFlags(), 0x20u);
    page.ClearTexts();
    EXPECT_TRUE(page.GetTexts().empty());
}

TEST(UIPageTest, MandatoryFieldsOfTheCurrentPage)
{
    UIActionValidationFieldsAreValid fields;
    // Without a flow or a page there is nothing to fill.
    EXPECT_TRUE(fields.Validate());
    UIFlow flow;
    EXPECT_TRUE(fields.Validate());
    UIPage* page = flow.NewPage(UIPageID::CreateAccount);
    page->AddFieldFromPrototype(UIFieldID::Username);
    page->AddFieldFromPrototype(UIFieldID::Password);
    // Not every field must be filled.
    page->AddFieldFromPrototype(UIFieldID::Email);
    page->AddAction(new UIAction(new ChangeStateCallback(12), UIActionID::Create, UIAction::Forward, nullptr,
                                 new UIActionValidationFieldsAreValid()));
    std::list<UIField*> invalid;
    EXPECT_FALSE(page->ValidateAction(UIActionID::Create, invalid));
    EXPECT_EQ(invalid.size(), 2u);
    // Validation is not part of Execute.
    EXPECT_EQ(page->FindAction(UIActionID::Create)->Execute(), 12u);
    page->SetFieldValue(UIFieldID::Username, "Galland");
    page->SetFieldValue(UIFieldID::Password, "Cigar");
    EXPECT_TRUE(fields.Validate());
}

TEST(UIPageTest, TheNotificationOnShowFollowsTheManagersQueue)
{
    UIFlow flow;
    UIPage page(UIPageID::Multiplayer);
    EXPECT_EQ(page.GetNotification(), nullptr);
    EXPECT_FALSE(page.PopNotification());
    EXPECT_EQ(page.GetFlags() & 0x10u, 0x10u);

    CVLobbyBinding binding(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 1, "key", ""));
    CVNotificationManager& manager = *binding.GetNotificationManager();
    NotificationEvent invitation;
    invitation.m_type = 3003;
    invitation.m_secondParameter = 31;
    manager.ProcessNotificationEvent(invitation);
    manager.ProcessNotificationEvent(invitation);
    page.ClearFlags();
    EXPECT_TRUE(page.Update());
    EXPECT_EQ(page.GetFlags(), 0x10u);
    UINotification* shown = page.GetNotification();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetID(), uint32_t(UINotificationID::GameInvite));
    EXPECT_EQ(shown->GetValue(), 31u);
    // Showing the same one again is not new.
    EXPECT_TRUE(manager.IsNewNotification());
    EXPECT_EQ(page.GetNotification(), shown);
    EXPECT_FALSE(manager.IsNewNotification());
    const uint32_t serial = shown->GetSerial();
    EXPECT_TRUE(page.PopNotification());
    ASSERT_NE(page.GetNotification(), nullptr);
    EXPECT_EQ(page.GetNotification()->GetSerial(), serial + 1);
    EXPECT_TRUE(page.PopNotification());
    EXPECT_FALSE(page.PopNotification());
    page.ClearFlags();
    EXPECT_FALSE(page.Update());
}
}  // namespace
