/*
 * Runs green screen menus built from XML text through draws and button inputs, then checks the
 * text they report and the data they change. Screen and Item assemble the XML, Build turns it into
 * a live screen through the object factory, and Input alternates drawing with input handling.
 * Results are read back from the current menu's output, from the meta values and from the records
 * of the "Planes" table, which the fixture rebuilds for each test. The drawing hooks are set
 * through free functions rather than on a screen, so a test that installs them also clears them.
 */
#include "GreenScreen/FW_GreenScreen.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Database/FW_MetaValues.h"
#include "FW_TestTables.h"
#include "GreenScreen/FW_GreenScreenItems.h"
#include "UTL_XmlElement.h"

namespace
{
// A green screen read from XML text, with meta values and a "Planes" table of three records.
class fwGreenScreenTest : public fwTestSetFixture
{
protected:
    void SetUp() override
    {
        fwTestSetFixture::SetUp();
        fwMetaValues::CreateInstance();
        // Build creates objects by element name, so the types have to be known to the factory
        // before any test body runs.
        fwGreenScreen_RegisterTypes(m_factory);
        fwTable* planes = Set().GetGameDatabase().CreateTable(
            crString("Planes"), fwTest_Definition({{"Name", 1, 16, true, true, nullptr},
                                                   {"Speed", 0, 4, false, false, nullptr},
                                                   {"Weight", 2, 4, false, false, nullptr}}));
        const char* rows[][3] = {{"Spitfire", "580", "2.5"}, {"Hurricane", "3", "3"}, {"Typhoon", "650", "4"}};
        for (const auto& row : rows)
        {
            fwRecordItem record = planes->AddRecord();
            record.SetFieldFromString("Name", row[0]);
            record.SetFieldFromString("Speed", row[1]);
            record.SetFloat("Weight", float(atof(row[2])));
        }
    }
    void TearDown() override
    {
        // The screen goes first, while the factory types and the meta values it was built against
        // still exist; the remaining steps undo SetUp in reverse.
        m_screen.reset();
        fwGreenScreen_UnregisterTypes(m_factory);
        fwMetaValues::DestroyInstance();
        fwTestSetFixture::TearDown();
    }

    // Parses the text, lets the factory create the object for the root element and hands it to
    // m_screen, which owns it from then on. A second call in the same test deletes the earlier
    // screen, so menu pointers and references taken from that one must not be used afterwards.
    fwGreenScreen& Build(const std::string& text)
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text.c_str()));
        EXPECT_NE(document, nullptr);
        utlObject* object = m_factory.CreateFromElement(document->GetFirstChild());
        document->Destroy();
        delete document;
        EXPECT_TRUE(fwGreenScreen::IsGreenScreen(object));
        m_screen.reset(static_cast<fwGreenScreen*>(object));
        return *m_screen;
    }

    // One frame: draw, then the inputs.
    std::string Output() const { return m_screen->GetCurrentMenu()->GetOutput().c_str(); }
    std::string Menu() const { return m_screen->GetCurrentMenu()->GetName().c_str(); }
    // Draws before each input because a menu ignores input until it has been drawn once. The extra
    // draw at the end brings Output() up to date with the last input; with an empty list this is
    // simply one draw.
    void Input(std::initializer_list<fwGreenScreenInput> inputs)
    {
        for (fwGreenScreenInput input : inputs)
        {
            m_screen->Draw();
            m_screen->HandleInput(input);
        }
        m_screen->Draw();
    }
    fwMetaValues& Meta() { return *fwMetaValues::GetInstance(); }

    utlObjectFactory_Base m_factory;
    std::unique_ptr<fwGreenScreen> m_screen;
};

// The caller's text continues an open initialiser tag and must also finish it, either with "/>" or
// with ">...</initialiser>". For example, type PopMenu with name="Back"/> gives
// <PopMenu><initialiser name="Back"/></PopMenu>.
std::string Item(const char* type, const char* initialiser)
{
    return std::string("<") + type + "><initialiser " + initialiser + "</" + type + ">";
}

// Takes pairs of menu name and ready-made item XML. The first pair becomes the menu the screen
// opens on, so the order of the list matters to the tests; the others are reached by name.
std::string Screen(std::initializer_list<std::pair<const char*, std::string>> menus)
{
    std::string text = "<fwGreenScreen>";
    for (const auto& menu : menus)
        text += std::string("<fwGreenScreenMenu><initialiser>") + menu.first + "</initialiser>" + menu.second +
                "</fwGreenScreenMenu>";
    return text + "</fwGreenScreen>";
}

const std::string kSpeedSlider =
    Item("MetaValueSlider", "name=\"Speed\" label=\"speed\" min=\"0\" max=\"1\" increment=\"0.25\"/>");
// The element text, not the name attribute, is the menu to open: the button is labelled Records
// and leads to Tables.
const std::string kPushTables = Item("PushMenu", "name=\"Records\">Tables</initialiser>");
const std::string kPop = Item("PopMenu", "name=\"Back\"/>");
// The nested command runs when a list entry is activated, and ListResult then yields the key of
// the selected record. Until that moment it can only describe itself, which is why the reports say
// 'selected value'.
const std::string kPlaneList = "<DatabaseList><initialiser name=\"Planes\" table=\"Planes\"/>" +
                               Item("SetMetaValue", "label=\"plane\"><value><ListResult/></value></initialiser>") +
                               "</DatabaseList>";
} // namespace

// One continuous session in which every step starts from the state the previous one left, so
// inserting or removing an input shifts all later expectations.
TEST_F(fwGreenScreenTest, ScriptedSessionGivesTheExpectedOutputLines)
{
    Meta().SetMetaValue("speed", "0.9");
    Build(Screen({{"Main", kSpeedSlider + kPushTables}, {"Tables", kPlaneList + kPop}}));
    EXPECT_EQ(Menu(), "Main");

    m_screen->Draw();
    EXPECT_EQ(Output(), "MetaValue 'speed' : '0.900000'\n");
    // 0.9 + 0.25 = 1.15 passes the maximum, so 1 is stored. The stored text has eight decimals
    // while the report prints six.
    Input({fwGreenScreenInput_Right});
    EXPECT_STREQ(Meta().GetMetaValue("speed"), "1.00000000");
    EXPECT_EQ(Output(), "MetaValue 'speed' : '1.000000'\n");

    Input({fwGreenScreenInput_Down});
    EXPECT_EQ(Output(), "");   // a push button reports nothing
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Menu(), "Tables");
    EXPECT_EQ(Output(), "[Name] = 'Spitfire'\n[Speed] = '580'\n[Weight] = '2.500000'\n"
                        "Set Meta Value 'plane' to 'selected value'.\n"
                        "Current Value Of MetaValue 'plane' : ''.\n");

    // The first Down moves inside the list, from Spitfire to Hurricane, and not to the next menu
    // item. Activate then stores the key of the selected record in 'plane', and the report picks
    // it up in the same frame's draw.
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Activate});
    EXPECT_STREQ(Meta().GetMetaValue("plane"), "Hurricane");
    EXPECT_EQ(Output(), "[Name] = 'Hurricane'\n[Speed] = '3'\n[Weight] = '3.000000'\n"
                        "Set Meta Value 'plane' to 'selected value'.\n"
                        "Current Value Of MetaValue 'plane' : 'Hurricane'.\n");

    // Two more Downs: the last entry, then out of the list onto the pop button.
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Down});
    EXPECT_EQ(m_screen->GetCurrentMenu()->GetCurrentIndex(), 1u);
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Menu(), "Main");
    // Main is as it was left: the push button highlighted.
    EXPECT_EQ(m_screen->GetCurrentMenu()->GetCurrentIndex(), 1u);
    // With nothing on the stack there is no menu to go back to, so Cancel leaves Main open.
    Input({fwGreenScreenInput_Cancel});
    EXPECT_EQ(Menu(), "Main");
    EXPECT_EQ(m_screen->GetStackDepth(), 0u);
}

// Covers movement between items and between menus. Three sliders make wrapping visible, since Up
// from index 0 must give 2 and Down from 2 must give 0, while a menu with one item has nowhere to
// move.
TEST_F(fwGreenScreenTest, MenuNavigationWrapsAndIgnoresInputBeforeTheFirstDraw)
{
    Meta().SetMetaValue("a", "1");
    Meta().SetMetaValue("b", "2");
    Meta().SetMetaValue("c", "3");
    const std::string three =
        Item("MetaValueSlider", "name=\"A\" label=\"a\" min=\"0\" max=\"9\" increment=\"1\"/>") +
        Item("MetaValueSlider", "name=\"B\" label=\"b\" min=\"0\" max=\"9\" increment=\"1\"/>") +
        Item("MetaValueSlider", "name=\"C\" label=\"c\" min=\"0\" max=\"9\" increment=\"1\"/>");
    Build(Screen({{"Three", three}, {"One", Item("MetaValueSlider", "label=\"a\" max=\"9\" increment=\"1\"/>")}}));

    // Calls HandleInput directly because the Input helper would draw first. If the press were
    // accepted, 'a' would become 2.
    m_screen->HandleInput(fwGreenScreenInput_Right);
    EXPECT_STREQ(Meta().GetMetaValue("a"), "1");
    EXPECT_EQ(Output(), "");

    Input({fwGreenScreenInput_Up});
    EXPECT_EQ(m_screen->GetCurrentMenu()->GetCurrentIndex(), 2u);
    EXPECT_EQ(Output(), "MetaValue 'c' : '3.000000'\n");
    Input({fwGreenScreenInput_Down});
    EXPECT_EQ(m_screen->GetCurrentMenu()->GetCurrentIndex(), 0u);
    EXPECT_EQ(Output(), "MetaValue 'a' : '1.000000'\n");
    // Checks both ends of the wrap: the item that was left must lose its highlight as well as the
    // new one gaining it.
    EXPECT_FALSE(m_screen->GetCurrentMenu()->GetItem(2)->IsHighlighted());
    EXPECT_TRUE(m_screen->GetCurrentMenu()->GetItem(0)->IsHighlighted());

    // Opening a menu by itself twice, then Cancel twice, ends on it with an empty stack.
    m_screen->PushMenu(crString("One"));
    m_screen->PushMenu(crString("One"));
    EXPECT_EQ(m_screen->GetStackDepth(), 2u);
    Input({fwGreenScreenInput_Up});   // one item: nothing
    EXPECT_EQ(Output(), "MetaValue 'a' : '1.000000'\n");
    Input({fwGreenScreenInput_Down});   // the same item reports again, once
    EXPECT_EQ(Output(), "MetaValue 'a' : '1.000000'\n");
    // The first Cancel goes from One back to One and the second to Three, which shows that pushing
    // the menu already open still adds a stack entry.
    Input({fwGreenScreenInput_Cancel, fwGreenScreenInput_Cancel});
    EXPECT_EQ(Menu(), "Three");
    EXPECT_EQ(m_screen->GetStackDepth(), 0u);
    // An unknown name is ignored and the current menu stays.
    m_screen->PushMenu(crString("Missing"));
    EXPECT_EQ(Menu(), "Three");
}

// A step adds or subtracts the increment and stops only at the limit it is moving towards.
// Starting at -1, below the minimum of 0, Right gives -0.75; clamping to the range before the step
// would give 0.25, and clamping after it would give 0.
TEST_F(fwGreenScreenTest, SliderStepsStopAtTheLimitsWithoutClampingFirst)
{
    struct Case
    {
        const char* start;
        fwGreenScreenInput input;
        const char* stored;
    };
    const Case cases[] = {
        {"0.9", fwGreenScreenInput_Right, "1.00000000"},
        {"0.2", fwGreenScreenInput_Left, "0.00000000"},
        {"0.5", fwGreenScreenInput_Left, "0.25000000"},
        {"-1", fwGreenScreenInput_Right, "-0.75000000"},
        {"", fwGreenScreenInput_Right, "0.25000000"},
    };
    for (const Case& c : cases)
    {
        // Meta values outlive the screen within a test, so the case without a start value has to
        // remove the one left by the previous case. The slider then counts from 0.
        if (c.start[0])
            Meta().SetMetaValue("speed", c.start);
        else
            Meta().RemoveMetaValue("speed");
        Build(Screen({{"Main", kSpeedSlider}}));
        Input({c.input});
        EXPECT_STREQ(Meta().GetMetaValue("speed"), c.stored) << c.start;
    }
}

// Each setter reports what it would do and, on a second line, the present value or an error. The
// message uses the operands' descriptions, whereas the lookup uses their evaluated values, so the
// two lines can name the same record differently.
TEST_F(fwGreenScreenTest, SetterButtonsReportTheirMessageAndTheCurrentValue)
{
    Meta().SetMetaValue("mode", "old");
    Meta().SetMetaValue("who", "Typhoon");
    Build(Screen({{"Main", Item("SetMetaValue", "label=\"mode\" value=\"new\"/>") +
                               Item("SetDatabaseValue", "table=\"Nope\" primaryType=\"Spitfire\" field=\"Speed\" "
                                                        "value=\"1\"/>") +
                               Item("SetDatabaseValue", "table=\"Planes\" field=\"Speed\" primaryType=\"Spitfire\">"
                                                        "<value><MetaValueString><initialiser>spd</initialiser>"
                                                        "</MetaValueString></value></initialiser>") +
                               Item("SetDatabaseValue", "table=\"Planes\" field=\"Name\" value=\"X\"><primaryType>"
                                                        "<MetaValueString><initialiser>who</initialiser>"
                                                        "</MetaValueString></primaryType></initialiser>")}}));
    m_screen->Draw();
    EXPECT_EQ(Output(), "Set Meta Value 'mode' to 'new'.\nCurrent Value Of MetaValue 'mode' : 'old'.\n");
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Output(), "Set Meta Value 'mode' to 'new'.\nCurrent Value Of MetaValue 'mode' : 'new'.\n");

    // Activating a setter whose table does not exist changes nothing: it reports the error, and
    // the record of the same name in Planes keeps its 580.
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Activate});
    EXPECT_EQ(Output(), "Set Database Value 'Nope[Spitfire].Speed' to '1'.\nERROR : Invalid table name.\n");
    EXPECT_EQ(Set().FindTable("Planes")->FindRecord("Spitfire").GetInt("Speed"), 580);

    Meta().SetMetaValue("spd", "601");
    Input({fwGreenScreenInput_Down});
    EXPECT_EQ(Output(), "Set Database Value 'Planes[Spitfire].Speed' to 'MetaValue{spd}'.\n"
                        "Current Value Of 'Planes[Spitfire].Speed' : ''.\n");
    // Changes the source after the button was built and drawn. Storing 602 rather than 601 proves
    // that the value operand is evaluated at activation and not kept from an earlier frame.
    Meta().SetMetaValue("spd", "602");
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Set().FindTable("Planes")->FindRecord("Spitfire").GetInt("Speed"), 602);

    // The key follows its meta value without a rebuild.
    Input({fwGreenScreenInput_Down});
    // The first line shows the key as MetaValue{who}, the second shows it resolved to Typhoon.
    // Once 'who' names no record, the second line turns into the primary type error.
    EXPECT_EQ(Output(), "Set Database Value 'Planes[MetaValue{who}].Name' to 'X'.\n"
                        "Current Value Of 'Planes[Typhoon].Name' : 'Typhoon'.\n");
    Meta().SetMetaValue("who", "Nobody");
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Output(), "Set Database Value 'Planes[MetaValue{who}].Name' to 'X'.\nERROR : Invalid primary type.\n");
}

// The slider computes in floating point, but the field's type decides what survives. Speed is an
// integer: 3 + 0.5 = 3.5 is stored as 3, so two presses never add up to 4. Weight keeps the
// fraction and moves from 3 to 3.5.
TEST_F(fwGreenScreenTest, RecordSlidersTruncateIntegerFieldsAndStepFloats)
{
    Build(Screen({{"Main", Item("DatabaseValueSlider", "table=\"Planes\" primaryType=\"Hurricane\" field=\"Speed\" "
                                                       "min=\"0\" max=\"10\" increment=\"0.5\"/>") +
                               Item("DatabaseValueSlider", "table=\"Planes\" primaryType=\"Hurricane\" "
                                                           "field=\"Weight\" min=\"0\" max=\"10\" increment=\"0.5\"/>") +
                               Item("DatabaseValueSlider", "table=\"Planes\" primaryType=\"Hurricane\" "
                                                           "field=\"Nope\" min=\"0\" max=\"10\" increment=\"1\"/>")}}));
    Input({fwGreenScreenInput_Right, fwGreenScreenInput_Right});
    EXPECT_EQ(Set().FindTable("Planes")->FindRecord("Hurricane").GetInt("Speed"), 3);
    EXPECT_EQ(Output(), "DatabaseValue 'Planes[Hurricane].Speed' : '3.000000'\n");
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Right});
    EXPECT_FLOAT_EQ(Set().FindTable("Planes")->FindRecord("Hurricane").GetFloat("Weight"), 3.5f);
    // A field the table lacks reads as 0 and ignores the step, so the report stays at zero even
    // after Right.
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Right});
    EXPECT_EQ(Output(), "DatabaseValue 'Planes[Hurricane].Nope' : '0.000000'\n");
}

// Activating a command list runs its children in order, here a meta value setter and then a pop,
// so a single press both stores 'm' and returns to Main.
TEST_F(fwGreenScreenTest, CommandListRunsItsChildCommandsAndExitSetsTheFlag)
{
    Build(Screen({{"Main", kPushTables},
                  {"Tables", "<CommandList><initialiser name=\"Go\"/>" +
                                 Item("SetMetaValue", "label=\"m\" value=\"v\"/>") + kPop + "</CommandList>" +
                                 Item("ExitGreenScreen", "name=\"Quit\"/>") +
                                 Item("GotoFlowNode", "name=\"Go\">FrontEnd</initialiser>")}}));
    Input({fwGreenScreenInput_Activate});
    ASSERT_EQ(Menu(), "Tables");
    // Taken before the press because the pop makes Main current. The menu itself stays alive in
    // the screen, so its last report can still be read through this pointer.
    fwGreenScreenMenu* tables = m_screen->GetCurrentMenu();
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Menu(), "Main");
    EXPECT_STREQ(Meta().GetMetaValue("m"), "v");
    EXPECT_STREQ(tables->GetOutput().c_str(), "Set Meta Value 'm' to 'v'.\nCurrent Value Of MetaValue 'm' : 'v'.\n");

    EXPECT_FALSE(m_screen->IsExitRequested());
    m_screen->PushMenu(crString("Tables"));
    // Tables reopens on the item where it was left, index 0, so one Down reaches the exit button.
    // Exit only raises a flag; the same screen goes on handling input below.
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Activate});
    EXPECT_TRUE(m_screen->IsExitRequested());

    // A goto reaches the installed sink with the target text; its report is empty.
    static std::vector<std::string> signals;
    signals.clear();
    // The lambda captures nothing and reaches the list only because that is static. Being static,
    // the list also keeps its contents if the test is repeated in one process, hence the clear
    // before use.
    m_screen->SetSignalSink(nullptr, nullptr, [](const fwGreenScreenSignal* signal) {
        signals.push_back(std::string(signal->signal->c_str()) + ":" + signal->argument->c_str());
    });
    Input({fwGreenScreenInput_Down, fwGreenScreenInput_Activate});
    EXPECT_EQ(signals, std::vector<std::string>{"goto:FrontEnd"});
    EXPECT_EQ(Output(), "");
}

// An empty table and a missing one both give a list without entries, but they draw differently:
// the empty one passes nothing to the entry hook, the missing one passes a single error line.
TEST_F(fwGreenScreenTest, ListsOverMissingOrEmptyTablesReadNoEntry)
{
    Set().GetGameDatabase().CreateTable(crString("Empty"), fwTest_Definition({{"Name", 1, 8, true, true, nullptr}}));
    Build(Screen({{"Main", "<DatabaseList><initialiser name=\"L\" table=\"Empty\"/></DatabaseList>" +
                               std::string("<DatabaseList><initialiser name=\"M\" table=\"Missing\"/></DatabaseList>") +
                               kPop}}));
    static std::vector<std::string> entries;
    entries.clear();
    fwGreenScreen_SetListEntryHook([](const crString& text, const maVector2D& position, bool, bool) {
        entries.push_back(text.c_str());
        return maVector2D(position.x, position.y + 10.0f);
    });
    Input({fwGreenScreenInput_Activate});
    EXPECT_EQ(Output(), "");
    // Input has already drawn several frames into the hook, so the list is emptied to look at
    // exactly one draw.
    entries.clear();
    m_screen->Draw();
    EXPECT_EQ(entries, std::vector<std::string>{"ERROR : Can't find table."});
    Input({fwGreenScreenInput_Down});   // the empty list is left at once
    EXPECT_EQ(m_screen->GetCurrentMenu()->GetCurrentIndex(), 1u);
    // The hook would otherwise stay installed for whichever test draws next.
    fwGreenScreen_SetListEntryHook(nullptr);
}

// Each hook receives a position and returns where the next piece starts, so the layout is a chain
// of return values. From 50 the slider, button and list header add 20 each, giving 70, 90 and 110,
// and each entry adds 10.
TEST_F(fwGreenScreenTest, HooksPlaceEachItemBelowThePreviousOne)
{
    Build(Screen({{"Main", kSpeedSlider + kPushTables + kPlaneList}}));
    static std::vector<std::string> calls;
    calls.clear();
    fwGreenScreen_SetButtonHook([](const crString& label, const maVector2D& p, bool h) {
        calls.push_back(std::string("button ") + label.c_str() + (h ? "*" : "") + "@" + std::to_string(int(p.y)));
        return maVector2D(p.x, p.y + 20.0f);
    });
    fwGreenScreen_SetSliderHook([](const crString& label, const maVector2D& p, bool h, float f) {
        calls.push_back(std::string("slider ") + label.c_str() + (h ? "*" : "") + std::to_string(f) + "@" +
                        std::to_string(int(p.y)));
        return maVector2D(p.x, p.y + 20.0f);
    });
    fwGreenScreen_SetListHeaderHook([](const crString& label, const maVector2D& p, bool) {
        calls.push_back(std::string("list ") + label.c_str() + "@" + std::to_string(int(p.y)));
        return maVector2D(p.x, p.y + 20.0f);
    });
    fwGreenScreen_SetListEntryHook([](const crString& text, const maVector2D& p, bool, bool selected) {
        calls.push_back(std::string(text.c_str()) + (selected ? "*" : "") + "@" + std::to_string(int(p.y)));
        return maVector2D(p.x, p.y + 10.0f);
    });
    Meta().SetMetaValue("speed", "0.5");
    m_screen->Draw();
    // The star on Spitfire marks the list's selected entry, which is passed on even though the
    // highlighted menu item is the slider.
    EXPECT_EQ(calls, (std::vector<std::string>{"slider Speed*0.500000@50", "button Records@70", "list Planes@90",
                                               "Spitfire*@110", "Hurricane@120", "Typhoon@130"}));
    fwGreenScreen_SetButtonHook(nullptr);
    fwGreenScreen_SetSliderHook(nullptr);
    fwGreenScreen_SetListHeaderHook(nullptr);
    fwGreenScreen_SetListEntryHook(nullptr);
    // With the hooks set back to null a draw must still work and simply call nothing.
    calls.clear();
    m_screen->Draw();
    EXPECT_TRUE(calls.empty());
}

// Builds string operands straight from definitions, without a screen, and compares what each
// evaluates to with how it describes itself.
TEST_F(fwGreenScreenTest, OperandsFromDefinitions)
{
    Meta().SetMetaValue("k", "Typhoon");
    utlXmlElement* document = utlXmlElement::CreateFromString(crString(
        "<d><a v=\"text\"/><b><MetaValueString><initialiser>nothing</initialiser></MetaValueString></b>"
        "<c><PopMenu/></c><e><DatabaseValueString><initialiser table=\"Bad\" field=\"Bad\"/></DatabaseValueString></e>"
        "<f><DatabaseValueString><initialiser table=\"Planes\" field=\"Name\"><primaryType><MetaValueString>"
        "<initialiser>k</initialiser></MetaValueString></primaryType></initialiser></DatabaseValueString></f></d>"));
    ASSERT_NE(document, nullptr);
    const utlObjectDefinition root(document->GetFirstChild(), &m_factory);
    struct Case
    {
        utlObjectDefinition definition;
        const char* evaluated;
        const char* described;
    };
    // A plain attribute is its own text. A meta value operand describes itself by name even when
    // that name is not set, while a database operand describes itself by its result, so 'f' gives
    // Typhoon both times. An object of the wrong kind, like the PopMenu in 'c', yields an operand
    // carrying the error text.
    const Case cases[] = {
        {root.GetMember("a").GetMember("v"), "text", "text"},
        {root.GetMember("b"), "", "MetaValue{nothing}"},
        {root.GetMember("c"), "ERROR : Attribute does not equate to an fwStringOperand.",
         "ERROR : Attribute does not equate to an fwStringOperand."},
        {root.GetMember("e"), "ERROR : Invalid table name.", "ERROR : Invalid table name."},
        {root.GetMember("f"), "Typhoon", "Typhoon"},
    };
    for (const Case& c : cases)
    {
        // The caller owns the created operand. One is returned even for a bad definition, which is
        // why it can be used without a null check.
        std::unique_ptr<fwStringOperand> operand(fwStringOperand_Create(c.definition));
        EXPECT_STREQ(operand->Evaluate().c_str(), c.evaluated);
        EXPECT_STREQ(operand->Describe().c_str(), c.described);
    }
    // The definitions in the cases were made from this document's elements, so it is released only
    // after the last operand has been evaluated.
    document->Destroy();
    delete document;
}
