// The message table: lookups, the add and set rules, the English table's texts and the
// completeness check against the id table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kit/Core/Text/EnglishLocalization.h"
#include "kit/Core/Text/UIElement.h"

namespace
{
using Ostrel::EnglishLocalization;
using Ostrel::Localization;

std::string Text(const Localization& table, uint32_t id)
{
    return table.GetMessage(id).CStr();
}

TEST(LocalizationTest, AddKeepsSetReplacesEitherAddsANewId)
{
    EnglishLocalization table;
    EXPECT_EQ(Text(table, 1000), "Username");
    EXPECT_EQ(Text(table, 999), "NO NAME");
    EXPECT_EQ(table.GetLanguageName(), "English Language");

    table.AddMessage(1000, "Login name");
    EXPECT_EQ(Text(table, 1000), "Username");
    table.SetMessage(1000, "Login name");
    EXPECT_EQ(Text(table, 1000), "Login name");

    table.AddMessage(9000, "Mode A");
    table.SetMessage(9001, "Mode B");
    EXPECT_EQ(Text(table, 9000), "Mode A");
    EXPECT_EQ(Text(table, 9001), "Mode B");
    EXPECT_EQ(table.GetSize(), EnglishLocalization::EntryCount + 2);

    Localization empty("Other");
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(Text(empty, 1000), "NO NAME");
}

TEST(LocalizationTest, EnglishTextsAreExact)
{
    const EnglishLocalization table;
    EXPECT_EQ(table.GetSize(), 227u);
    struct Row
    {
        uint32_t id;
        const char* text;
    };
    // One or more of each group, the texts with odd spacing, both ends of every group and the
    // five ids the id table leaves out.
    const Row rows[] = {
        {1008, "Birth Date (MM-DD-YYYY)"}, {1023, "Custom3"}, {1024, "Stat1024"}, {1030, "Stat1030"},
        {1033, "Stat1033"}, {2005, "OK"}, {2012, "Search  Again"}, {2042, "Start Game"},
        {3000, "Game Invitation"}, {3008, "Status of friend has changed"}, {4000, "Play Online"},
        {4037, "LeaderBoard Statistics"}, {4039, "Outside UIFlow"}, {4040, "Error"}, {5000, "Login"},
        {5018, "Join Game"}, {6000, "Welcome to Embrin!"}, {6002, "No invitation found "},
        {6004, "Starting game"}, {6007, "Ranking "}, {6014, "Error: Username is empty "},
        {6040, "Error: Failed to start game session"}, {6063, "Ping time is %s"}, {6064, "N/A"},
        {7000, "Name"}, {7009, "Rank"}, {7014, "Ping Time"}, {7015, "Game Mode"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(table, row.id), row.text) << row.id;
    // Nothing between or beyond the groups.
    for (uint32_t id : {999u, 1034u, 2043u, 3009u, 4041u, 5019u, 6065u, 7016u})
        EXPECT_EQ(Text(table, id), "NO NAME") << id;
}

TEST(LocalizationTest, IdTableNamesEveryEnglishIdButFive)
{
    const EnglishLocalization table;
    std::set<uint32_t> listed;
    size_t rows = 0;
    const Ostrel::UIElementName* element = Ostrel::GetUIElementTable();
    for (; element->id != Ostrel::UIElementName::LASTID; ++element, ++rows)
    {
        EXPECT_TRUE(listed.insert(element->id).second) << element->id;
        EXPECT_TRUE(table.HasMessage(element->id)) << element->name;
    }
    EXPECT_EQ(rows, 222u);
    for (uint32_t id : {6004u, 6040u, 6063u, 6064u, 7014u})
        EXPECT_EQ(listed.count(id), 0u) << id;

    // The group order and the three places where it leaves ascending order.
    const Ostrel::UIElementName* table0 = Ostrel::GetUIElementTable();
    EXPECT_EQ(table0[0].id, Ostrel::UIFieldID::Username);
    EXPECT_STREQ(table0[0].name, "UIFieldID::Username");
    EXPECT_EQ(table0[34].id, Ostrel::UINotificationID::GameInvite);
    EXPECT_EQ(table0[43].id, Ostrel::UIActionID::Select);
    auto position = [&](uint32_t id) {
        for (size_t i = 0; i < rows; ++i)
            if (table0[i].id == id)
                return i;
        return size_t(-1);
    };
    EXPECT_EQ(position(4024) + 1, position(4022));
    EXPECT_EQ(position(6062) + 1, position(6055));
    EXPECT_EQ(position(6055) + 1, position(6056));
    EXPECT_EQ(position(7013) + 1, position(7012));
    EXPECT_EQ(table0[rows - 1].id, Ostrel::UITableHeaderID::GameMode);
}

// A copy of the English table with the changes applied.
class PartialTable : public Localization
{
public:
    explicit PartialTable(size_t keep) : Localization("Partial")
    {
        const EnglishLocalization english;
        size_t added = 0;
        for (const Ostrel::UIElementName* element = Ostrel::GetUIElementTable();
             element->id != Ostrel::UIElementName::LASTID && added < keep; ++element, ++added)
            AddMessage(element->id, english.GetMessage(element->id));
    }
};

TEST(LocalizationTest, CompletenessNeedsTheSizeAndEveryListedText)
{
    EXPECT_TRUE(EnglishLocalization().IsComplete());
    // Every listed id present: complete.
    EXPECT_TRUE(PartialTable(222).IsComplete());
    // 213 entries: too few, whatever they hold.
    PartialTable small(213);
    EXPECT_EQ(small.GetSize(), 213u);
    EXPECT_FALSE(small.IsComplete());
    // Enough entries, but a listed id missing (its lookup reads "NO NAME").
    PartialTable missing(221);
    missing.AddMessage(50000, "padding");
    EXPECT_EQ(missing.GetSize(), 222u);
    EXPECT_FALSE(missing.IsComplete());
    // Or a listed id holding that text itself.
    EnglishLocalization named;
    named.SetMessage(Ostrel::UIPageID::Login, "NO NAME");
    EXPECT_FALSE(named.IsComplete());
    // An id outside the id table may hold it.
    EnglishLocalization unlisted;
    unlisted.SetMessage(6004, "NO NAME");
    EXPECT_TRUE(unlisted.IsComplete());
}
}  // namespace
