// The online UI's fields, texts and tables: enumeration values and selection, the text readers of
// every kind (dates month-day-year, integers like atoi, whatever the process locale), validation
// borrowed from the flow's prototypes, the prototype table, the host's custom fields and their
// limits, kind names; texts substituting only "%s" (never a format) within 4096 characters,
// header widths, the shared row counter, row flags, constant and call-in-progress statuses.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "../../../fuzz/kit/ClientUI/FZ_UIFieldText.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/Foundation/UIStatusCallInProgress.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"

namespace
{
using namespace Ostrel;

// The tests build fields, texts, pages and tables by hand beside a living UIFlow, whose message
// tables give labels and whose prototypes give fields their defaults and validation. Text goes in
// through SetFromText or a page's SetFieldValue and is read back as shown text and as a number or
// date. The flow is declared before the copied fields, so it is destroyed after them. One test
// also runs a call in a small state to see a status follow it.
class KitUIFields : public ::testing::Test
{
protected:
    // The copy is kept in the fixture's list, which deletes it; the caller only borrows the
    // pointer. It is null when the prototype is not an enumeration, and the id must have a
    // prototype, since the result of Find is used at once.
    UIEnumField* Copy(uint32_t id)
    {
        UIField* copy = flow.GetFieldPrototypes().Find(id)->Clone();
        fields.emplace_back(copy);
        return dynamic_cast<UIEnumField*>(copy);
    }
    UIFlow flow;
    std::vector<std::unique_ptr<UIField>> fields;
};

TEST_F(KitUIFields, EnumerationValuesAndSelection)
{
    UIEnumField fresh(1100);
    EXPECT_EQ(fresh.GetFieldText(), "");
    EXPECT_EQ(fresh.GetIntValue(), 0);
    // Selecting a key that has no value is not refused: the number becomes 9 while the text stays
    // empty.
    fresh.Select(9);
    EXPECT_EQ(fresh.GetFieldText(), "");
    EXPECT_EQ(fresh.GetIntValue(), 9);

    // Keys given to AddValue must be positive and new. That leaves 0 free to mean "not found" and
    // -1 for the "Any" entry, which has its own method.
    EXPECT_FALSE(fresh.AddValue(0, UITextID::Yes));
    EXPECT_FALSE(fresh.AddValue(-5, UITextID::Yes));
    EXPECT_TRUE(fresh.AddValue(3, UITextID::Yes));
    EXPECT_FALSE(fresh.AddValue(3, UITextID::No));
    // Replacing works on existing keys only, the reverse of adding: 4 is refused, while 3 changes
    // its text from Yes to No.
    EXPECT_FALSE(fresh.ReplaceValue(4, UITextID::No));
    EXPECT_TRUE(fresh.ReplaceValue(3, UITextID::No));
    EXPECT_EQ(fresh.GetValueTextId(3), uint32_t(UITextID::No));
    EXPECT_EQ(fresh.GetValueTextId(4), 0u);
    // "Any" comes before every positive key; it is added once.
    EXPECT_TRUE(fresh.AddValue(2, UITextID::Any));
    EXPECT_TRUE(fresh.AddAnyValue());
    EXPECT_FALSE(fresh.AddAnyValue());
    // Two keys now read "Any", 2 and -1. The search takes the first in key order, so it answers -1
    // even though 2 was added earlier.
    EXPECT_EQ(fresh.FindValueByText("Any"), -1);
    EXPECT_TRUE(fresh.AddValueWithParameter(5, UITextID::Players, "3/8"));
    EXPECT_EQ(fresh.GetValueText(5), "Players 3/8");
    // The match is made against the finished text, parameter included: "Players 3/8" selects key
    // 5.
    EXPECT_TRUE(fresh.SetFromText("Players 3/8"));
    EXPECT_EQ(fresh.GetIntValue(), 5);
    EXPECT_EQ(fresh.GetSelectedText(), "Players 3/8");

    // A copy of the Gender prototype: exact texts only.
    UIEnumField* gender = Copy(UIFieldID::Gender);
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->GetIntValue(), 1);
    EXPECT_EQ(gender->GetFieldText(), "Male");
    EXPECT_EQ(gender->FindValueByText("Female"), 2);
    // The comparison is case-sensitive, and 0 means that no value has this text. SetFromText then
    // returns false and keeps the selection, here 1.
    EXPECT_EQ(gender->FindValueByText("female"), 0);
    EXPECT_FALSE(gender->SetFromText("female"));
    EXPECT_EQ(gender->GetIntValue(), 1);
    EXPECT_TRUE(gender->SetFromText("Female"));
    EXPECT_EQ(gender->GetFieldText(), "Female");
    // The copy is the field's own: the prototype keeps its selection.
    EXPECT_EQ(flow.GetFieldPrototypes().Find(UIFieldID::Gender)->GetIntValue(), 1);

    // A yes/no field under another element's id.
    UIText element(UIFieldID::Ranked);
    // Made from an element, the field takes that element's id and two values, 1 for True and 2 for
    // False. Nothing is selected yet, hence the 0.
    UIEnumField yesNo(element);
    EXPECT_EQ(yesNo.GetId(), uint32_t(UIFieldID::Ranked));
    EXPECT_EQ(yesNo.GetValueText(1), "True");
    EXPECT_EQ(yesNo.GetValueText(2), "False");
    EXPECT_EQ(yesNo.GetIntValue(), 0);
}

TEST_F(KitUIFields, TextReadersOfEveryKind)
{
    // The parsers never follow the process locale (a locale with other digits or blanks changes
    // nothing; "C" is always there).
    std::setlocale(LC_ALL, "C");
    // Runs of '-' count as one separator, and those at either end are ignored, so "--12-31-9999-"
    // reads as three parts. Month must be 1 to 12, day 1 to 31 and year 1 to 9999. The day is not
    // checked against the month: 2-31-2001 is kept as it is. Two or four parts are refused.
    const struct
    {
        const char* text;
        const char* shown;
        bool accepted;
    } dates[] = {
        {"7-4-1976", "07-04-1976", true},   {"07--04-1976", "07-04-1976", true}, {"--12-31-9999-", "12-31-9999", true},
        {"2-31-2001", "02-31-2001", true},  {"07-04", "", false},                {"13-01-2000", "", false},
        {"0-1-2000", "", false},            {"1-32-2000", "", false},            {"1-1-0", "", false},
        {"1-1-10000", "", false},           {"1-1-2000-5", "", false},           {"", "", false},
        {"-----", "", false},               {"x-y-z", "", false},
    };
    UIDateField date(UIFieldID::Birthdate, DateTime(1976, 7, 4, 0, 0, 0));
    EXPECT_EQ(date.GetFieldText(), "07-04-1976");
    for (const auto& c : dates)
    {
        SCOPED_TRACE(c.text);
        // A refused date does not keep the old value: "07-04" comes right after an accepted row,
        // and the field must then be empty and its date Null. Enumerations differ, as they keep
        // their selection.
        EXPECT_EQ(date.SetFromText(c.text), c.accepted);
        EXPECT_EQ(date.GetFieldText(), c.shown);
        EXPECT_EQ(date.GetDate() == DateTime::Null, !c.accepted);
    }
    EXPECT_TRUE(date.SetFromText("7-4-1976"));
    EXPECT_EQ(date.GetDate().GetHour(), 0u);
    EXPECT_EQ(date.GetDate().GetYear(), 1976u);

    // Leading blanks are skipped, one sign is taken and reading stops at the first character that
    // is no digit, so "12abc" is 12 and "- 3" is 0. Values beyond 32 bits are held at the nearest
    // limit: 99999999999 becomes 2147483647.
    const struct
    {
        const char* text;
        int32_t value;
        const char* shown;
    } integers[] = {
        {" 42x", 42, "42"},          {"12abc", 12, "12"},         {"-7", -7, "-7"},  {"+8", 8, "8"},
        {"\t\n 5", 5, "5"},          {"x5", 0, "0"},              {"", 0, "0"},      {"- 3", 0, "0"},
        {"99999999999", INT32_MAX, "2147483647"}, {"-99999999999", INT32_MIN, "-2147483648"}, {"007", 7, "7"},
    };
    UIIntField number(UIFieldID::NbPublic, 2);
    EXPECT_EQ(number.GetFieldText(), "2");
    for (const auto& c : integers)
    {
        SCOPED_TRACE(c.text);
        // Text without a number is accepted too and stored as 0, so the result cannot tell "x5"
        // from a typed zero.
        EXPECT_TRUE(number.SetFromText(c.text));
        EXPECT_EQ(number.GetIntValue(), c.value);
        EXPECT_EQ(number.GetFieldText(), c.shown);
    }
    EXPECT_TRUE(number.SetIntValue(-12));
    EXPECT_EQ(number.GetFieldText(), "-12");

    UIStringField name(UIFieldID::Username, "a");
    // A string field has no number: setting one is refused and the text stays "a".
    EXPECT_FALSE(name.SetIntValue(4));
    EXPECT_FALSE(name.HasIntValue());
    EXPECT_EQ(name.GetIntValue(), 0);
    EXPECT_EQ(name.GetFieldText(), "a");
    EXPECT_TRUE(name.SetFromText("%s%n"));
    EXPECT_EQ(name.GetFieldText(), "%s%n");
}

TEST_F(KitUIFields, PrototypesAndValidation)
{
    // The kind numbers are those named further down: 0 string, 1 integer, 2 enumeration, 4
    // password, 5 date. The notEmpty column is checked through the presence of a validation, and
    // the label column through the English text of the id.
    const struct
    {
        uint32_t id;
        int32_t kind;
        const char* text;
        bool notEmpty;
        const char* label;
    } table[] = {
        {1000, 0, "", true, "Username"},          {1001, 4, "", true, "Password"},
        {1002, 4, "", true, "Verify Password"},   {1003, 0, "", false, "Email"},
        {1004, 0, "", false, "Secret Question"},  {1005, 0, "", false, "Answer"},
        {1006, 0, "", false, "Real Name"},        {1007, 2, "Male", false, "Gender"},
        {1008, 5, "", false, "Birth Date (MM-DD-YYYY)"}, {1009, 0, "", false, "Country"},
        {1010, 0, "", false, "Validate Secret Answer"},  {1011, 4, "", false, "Enter Your New Password"},
        {1012, 0, "", false, "Description"},      {1013, 1, "2", false, "Public Slots"},
        {1014, 1, "2", false, "Private Slots"},   {1015, 2, "Yes", false, "Ranked"},
        {1016, 0, "", true, "Player Username"},   {1017, 0, "", true, "Address"},
        {1018, 1, "0", true, "Port"},             {1019, 0, "", true, "AccessKey"},
        {1020, 2, "", false, "Game Mode"},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.id);
        const UIField* prototype = flow.GetFieldPrototypes().Find(row.id);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetKind(), row.kind);
        EXPECT_EQ(prototype->GetFieldText(), row.text);
        EXPECT_EQ(prototype->GetValidation() != nullptr, row.notEmpty);
        EXPECT_EQ(prototype->GetLabel(), row.label);
        EXPECT_EQ(prototype->GetPrototype(), nullptr);
        EXPECT_EQ(prototype->GetStatusCallback(), nullptr);
    }
    // The built-in prototypes end at 1020; 1021 stays free until the host adds its first custom
    // string field.
    EXPECT_EQ(flow.GetFieldPrototypes().Find(1021), nullptr);
    EXPECT_EQ(dynamic_cast<UIEnumField*>(flow.GetFieldPrototypes().Find(1015))->GetIntValue(), 1);
    // The game mode starts without values, which is why its text in the table is empty although it
    // is an enumeration.
    EXPECT_EQ(dynamic_cast<UIEnumField*>(flow.GetFieldPrototypes().Find(1020))->GetValues().size(), 0u);

    // A field made by a state borrows the prototype's validation, asked on the current page.
    UIPage* page = flow.NewPage(UIPageID::CreateAccount);
    // The field is made by its constructor, not cloned, and still finds its prototype through its
    // id. The line after it takes the other way and needs a prototype to exist, so 1500 is
    // refused.
    page->AddField(new UIStringField(UIFieldID::Username, ""));
    page->AddFieldFromPrototype(UIFieldID::Email);
    EXPECT_FALSE(page->AddFieldFromPrototype(1500));
    const UIField* username = page->FindField(UIFieldID::Username);
    EXPECT_EQ(username->GetPrototype(), flow.GetFieldPrototypes().Find(UIFieldID::Username));
    EXPECT_FALSE(username->IsValid());
    EXPECT_TRUE(page->FindField(UIFieldID::Email)->IsValid());
    // The same field object turns valid once its value on the page is filled: the answer is worked
    // out at each question and not stored.
    EXPECT_TRUE(page->SetFieldValue(UIFieldID::Username, "Bader"));
    EXPECT_TRUE(username->IsValid());
    // Fields of no prototype have no validation.
    UIStringField free(1600, "");
    EXPECT_TRUE(free.IsValid());

    const struct
    {
        int32_t kind;
        const char* name;
    } kinds[] = {{0, "StringField"}, {1, "IntField"},      {2, "EnumField"}, {3, "BooleanField"},
                 {4, "PasswordField"}, {5, "DateField"}, {9, "UNDEFINED FIELD"}, {-1, "UNDEFINED FIELD"}};
    for (const auto& k : kinds)
        EXPECT_STREQ(UIField::KindName(k.kind), k.name);
    // A label without English text.
    EXPECT_EQ(UIStringField(1999, "").GetLabel(), "NO NAME");

    // A second prototype of an id is refused; the first stays.
    UIFieldPrototypes& prototypes = flow.GetFieldPrototypes();
    const UIField* before = prototypes.Find(UIFieldID::Email);
    // The id alone decides: the newcomer has other contents, but 1003 is taken, so it is refused.
    EXPECT_FALSE(prototypes.Add(new UIStringField(UIFieldID::Email, "other")));
    EXPECT_EQ(prototypes.Find(UIFieldID::Email), before);
    EXPECT_FALSE(prototypes.SetValidation(1500, new UIFieldValidationIsNotEmpty(1500)));
}

TEST_F(KitUIFields, TheHostsCustomFields)
{
    Customization& custom = flow.GetCustomization();
    Localization& english = flow.GetEnglishLocalization();
    // A custom enumeration: label 1100 + n, format 6100 + n; texts there before stay.
    english.SetMessage(6101, "kept %s");
    UIEnumField* mode = new UIEnumField(1100);
    EXPECT_TRUE(custom.AddEnumField("Weather", mode));
    EXPECT_TRUE(custom.AddEnumField("Season", new UIEnumField(1101)));
    EXPECT_EQ(custom.GetEnumFieldCount(), 2);
    EXPECT_EQ(english.GetMessage(1100), "Weather");
    EXPECT_EQ(english.GetMessage(6100), "Weather %s ");
    EXPECT_EQ(english.GetMessage(1101), "Season");
    EXPECT_EQ(english.GetMessage(6101), "kept %s");
    // The prototype table holds the very object that was passed in, not a copy, so values added to
    // it later also show in the prototype.
    EXPECT_EQ(flow.GetFieldPrototypes().Find(1100), mode);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(custom.AddStringField(("Squadron " + std::to_string(i)).c_str(), "none"));
    EXPECT_FALSE(custom.AddStringField("Fourth"));
    // The count is what refuses: with three string fields present, naming the free id 1024 does
    // not help.
    EXPECT_FALSE(custom.AddStringField("Fourth", new UIStringField(1024, "")));
    EXPECT_EQ(custom.GetStringFieldCount(), 3);
    EXPECT_EQ(english.GetMessage(1023), "Squadron 2");
    EXPECT_EQ(flow.GetFieldPrototypes().Find(1021)->GetFieldText(), "none");
    // The ten integer fields follow the three string fields: the first takes 1024 and the one
    // numbered 9 takes 1024 + 9 = 1033.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(custom.AddIntField(("Kills " + std::to_string(i)).c_str()));
    EXPECT_FALSE(custom.AddIntField("Eleventh"));
    EXPECT_EQ(custom.GetIntFieldCount(), 10);
    EXPECT_EQ(english.GetMessage(1033), "Kills 9");
    EXPECT_EQ(flow.GetFieldPrototypes().Find(1033)->GetKind(), int32_t(UIField::IntKind));
    EXPECT_EQ(flow.GetFieldPrototypes().Find(1034), nullptr);
}

TEST_F(KitUIFields, TextsNeverFormat)
{
    // Each "%s" takes the same parameter, and other '%' signs are copied. There is no escape: in
    // "%%s" the first '%' is copied and the rest replaced, giving "%y". The inserted parameter is
    // not searched again, so a "%s" inside it stays.
    const struct
    {
        const char* message;
        const char* parameter;
        std::string text;
    } cases[] = {
        {"Players %s", "3/8", "Players 3/8"},
        {"Players %s", "", "Players "},
        {"%s has been invited", "%n%x%s", "%n%x%s has been invited"},
        {"100% %d %s %s", "Ju", "100% %d Ju Ju"},
        {"ends in %", "x", "ends in %"},
        {"%%s", "y", "%y"},
        {"no parameter", "z", "no parameter"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(std::string(UIText::Format(c.message, c.parameter).CStr()), c.text);
    }
    const std::string huge(5000, 'w');
    // The limit holds for the result, whether the length comes from the parameter or from the
    // message. 5000 characters are cut to 4096, and " and more" is lost.
    EXPECT_EQ(UIText::Format("%s and more", huge.c_str()).GetLength(), UIText::MaxLength);
    EXPECT_EQ(UIText::Format(huge.c_str(), "").GetLength(), UIText::MaxLength);

    EXPECT_EQ(UIText(UITextID::Players, "3/8").GetText(), "Players 3/8");
    // Without a parameter the "%s" is replaced by nothing, which leaves the blank before it.
    EXPECT_EQ(UIText(UITextID::Players).GetText(), "Players ");
    EXPECT_EQ(UIText(6999, "a").GetText(), "NO NAME");
    UIText copied(UITextID::Players, "1/2");
    std::unique_ptr<UIText> clone(copied.Clone());
    EXPECT_EQ(clone->GetText(), "Players 1/2");
}

TEST_F(KitUIFields, TablesAndStatuses)
{
    UITableHeaderCell playing(UITableHeaderID::Playing, 0);
    // A width of 0 asks for the cell's own default; any other width, like the 12 below, is used as
    // given.
    EXPECT_EQ(playing.GetWidth(), 8);
    EXPECT_EQ(UITableHeaderCell(UITableHeaderID::Name, 12).GetWidth(), 12);
    EXPECT_FALSE(playing.IsEnabled());

    UIPage first(UIPageID::Friends);
    UIPage second(UIPageID::Invitations);
    // Clearing starts the shared row numbering anew. The first page then gets rows 1 to 3 and the
    // second page's row becomes 4. Clearing the second page resets the count for both, so the next
    // row of the first page is 1 again. A row id is therefore no lasting key.
    first.ClearTable();
    for (int i = 0; i < 3; ++i)
        first.AddTableRow(new UITableRow(2));
    second.AddTableRow(new UITableRow(2));
    EXPECT_EQ(second.GetTable().GetRows().back()->GetId(), 4u);
    second.ClearTable();
    first.AddTableRow(new UITableRow(2));
    EXPECT_EQ(first.GetTable().GetRows().back()->GetId(), 1u);
    EXPECT_EQ(first.GetTable().FindRow(77), nullptr);
    first.AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Name, 0));
    EXPECT_EQ(first.GetTable().GetColumnCount(), 1u);

    UITableRow row(2);
    // A row has this placeholder id until a page's AddTableRow numbers it.
    EXPECT_EQ(row.GetId(), UIElement::LASTID);
    EXPECT_EQ(row.GetCell(1), "");
    row.GetCell(1) = "Rheinmetall";
    EXPECT_EQ(row.GetCells()[1], "Rheinmetall");
    // SetFlag changes only the given bits and returns the resulting flags: 0 with 4 set is 4, and
    // with 4 cleared again is 0.
    EXPECT_EQ(row.SetFlag(4, true), 4u);
    EXPECT_EQ(row.flags, 4u);
    EXPECT_EQ(row.SetFlag(4, false), 0u);
    EXPECT_EQ(row.flags, 0u);
    // A row of two cells has the indices 0 and 1; the index is checked, so 2 throws and does not
    // grow the row.
    EXPECT_THROW(row.GetCell(2), std::out_of_range);

    // A constant 1: never available, and never a change on refresh.
    UIText constant(UITextID::Players);
    constant.SetStatusCallback(new UIStatusConstant(1));
    EXPECT_FALSE(constant.IsEnabled());
    EXPECT_FALSE(constant.RefreshStatus());
    EXPECT_FALSE(constant.RefreshStatus());
    // A row with a non-zero status is enabled but not selectable.
    UITableRow busy(1, new UIStatusConstant(1));
    EXPECT_TRUE(busy.IsEnabled());
    EXPECT_FALSE(busy.IsSelectable());
}

// A state with nothing but a call.
class CallingState : public UIState
{
public:
    // Must match the number given to SetInitialState below, since the flow finds its states by it.
    uint32_t GetId() const override { return 9; }
    uint32_t GetPageId() const override { return UIPageID::CreateMatch; }
    const char* GetName() const override { return "CallingState"; }
    void BuildPage() override {}
};

TEST_F(KitUIFields, TheCallInProgressStatusFollowsTheCall)
{
    CallingState* state = new CallingState();
    flow.RegisterState(state);
    flow.SetInitialState(9);
    // Started before the call is made, so that the state is the flow's current one when its call
    // begins.
    flow.Start();
    UIStatusCallInProgress status(state);
    std::unique_ptr<UIStatusCallbackBase> copy(status.Clone());
    EXPECT_EQ(status.GetStatus(), 0);
    CallContext* call = state->CreateCallContext(nullptr, nullptr);
    // Creating the call is not enough; the status turns to 1 only with Start and returns to 0 once
    // the call is marked successful.
    EXPECT_EQ(status.GetStatus(), 0);
    ASSERT_TRUE(call->Start());
    EXPECT_EQ(status.GetStatus(), 1);
    // The clone watches the same state as the original, so both change together without being
    // told.
    EXPECT_EQ(copy->GetStatus(), 1);
    call->SetSuccess();
    EXPECT_EQ(status.GetStatus(), 0);
    flow.Stop();
}

TEST_F(KitUIFields, TheFuzzReadersTakeAnyBytes)
{
    // The fuzz targets' bodies, on inputs that once were hard: no crash, texts bounded.
    const std::string inputs[] = {std::string("\0\0\0", 3), "%s%s%s%n%n", std::string(9000, '%'),
                                  "\x01-1-1-1976", "\x05 -2147483649", std::string("\x02\xff\xfe", 3)};
    for (const std::string& input : inputs)
    {
        // Nothing is expected in the loop itself: each input only has to pass through both readers
        // without stopping the process.
        fzUIFieldText(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        fzUITextFormat(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}
}  // namespace
