/*
 * Checks the storage beneath the databases: a definition lays out typed fields, a table keeps
 * records of that layout in one growing block, and an item gives access to one record in it.
 * Growing or destroying a table makes earlier items stale, and using their data is then fatal, so
 * the tests fetch an item again after adding records. Lookups take a text key, with or without a
 * field name, and skip removed records, which keep their slots. The later tests use the fixture's
 * set, because enumeration fields refer to tables by name and record sets draw their linkers from
 * a shared pool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "FW_TestTables.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

namespace
{
// Name (String 32, primary), Score (Integer), Speed (Float).
fwDataDefinition PlayerDefinition()
{
    // Each row gives name, type, size, unique, primary and an extra text. The offsets come out as
    // 0, 32 and 36, for a record of 40 bytes.
    return fwTest_Definition({{"Name", fwFieldType_String, 32, true, true, nullptr},
                              {"Score", fwFieldType_Integer, 4, false, false, nullptr},
                              {"Speed", fwFieldType_Float, 4, false, false, nullptr}});
}

void AddPlayer(fwTable& table, const char* name, int32_t score, float speed)
{
    // The item is filled straight away because the next AddRecord may move the storage and leave
    // it stale.
    fwRecordItem item = table.AddRecord();
    item.SetFieldFromString("Name", name);
    item.SetInt("Score", score);
    item.SetFloat("Speed", speed);
}
}

TEST(fwDataDefinitionTest, FieldsArePackedInOrderWithoutPadding)
{
    // Each offset is the sum of the sizes before it: 0, then 32, then 32 + 4 = 36, and the record
    // ends at 36 + 12 = 48. Only C is primary, so the first primary field is index 2.
    const fwDataDefinition definition = fwTest_Definition({{"A", fwFieldType_String, 32, false, false, nullptr},
                                                           {"B", fwFieldType_Integer, 4, false, false, nullptr},
                                                           {"C", fwFieldType_Vector3, 12, false, true, nullptr}});
    EXPECT_EQ(definition.GetField(0).m_offset, 0u);
    EXPECT_EQ(definition.GetField(1).m_offset, 32u);
    EXPECT_EQ(definition.GetField(2).m_offset, 36u);
    EXPECT_EQ(definition.GetRecordSize(), 48u);
    EXPECT_EQ(definition.FindField("C"), 2u);
    EXPECT_EQ(definition.FindField("c"), fwField_None);
    EXPECT_FALSE(definition.HasField("D"));
    EXPECT_EQ(definition.FindFirstPrimaryField(), 2u);
    EXPECT_EQ(fwDataDefinition().FindFirstPrimaryField(), fwField_None);
}

TEST(fwDataDefinitionTest, ExtraTextBelongsToEnumerationsAndVariants)
{
    // The same last column serves two purposes: for an enumeration it names the table referred to,
    // for a variant it is a description. The getter that does not apply to a type returns an empty
    // text, and a String field drops the extra text altogether.
    const fwDataDefinition definition = fwTest_Definition({{"E", fwFieldType_Enumeration, 4, false, false, "Planes"},
                                                           {"V", fwFieldType_Variant, 8, false, false, "IF"},
                                                           {"S", fwFieldType_String, 8, false, false, "ignored"}});
    EXPECT_STREQ(definition.GetEnumerationName(0).c_str(), "Planes");
    EXPECT_STREQ(definition.GetDescription(0).c_str(), "");
    EXPECT_STREQ(definition.GetDescription(1).c_str(), "IF");
    EXPECT_STREQ(definition.GetEnumerationName(1).c_str(), "");
    EXPECT_STREQ(definition.GetEnumerationName(2).c_str(), "");
    EXPECT_STREQ(definition.GetDescription(2).c_str(), "");
}

TEST(fwDataDefinitionTest, TextPointerFieldsGetRoomForAPointerAndOversizedFieldsNone)
{
    // A text field declared with 4 bytes (as 32-bit data does) still holds a pointer.
    const fwDataDefinition definition =
        fwTest_Definition({{"T", fwFieldType_VariableString, 4, false, false, nullptr},
                           {"Huge", fwFieldType_String, 0xFFFFFFFFu, false, false, nullptr},
                           {"I", fwFieldType_Integer, 4, false, false, nullptr}});
    EXPECT_EQ(definition.GetField(0).m_size, sizeof(char*));
    EXPECT_EQ(definition.GetField(1).m_size, 0u);
    EXPECT_EQ(definition.GetField(2).m_offset, uint32_t(sizeof(char*)));
}

TEST(fwFieldTypeTest, NamesConvertExactly)
{
    // The position in this array is the type's numeric code, so the order must match the codes 0
    // to 7. Names match with their exact case, and codes outside that range give an empty name.
    const char* names[] = {"Integer", "String", "Float", "Vector3", "Vector4", "VariableString", "Variant", "Enumeration"};
    for (int32_t code = 0; code < 8; ++code)
    {
        EXPECT_EQ(fwFieldType(names[code]).GetCode(), code);
        EXPECT_STREQ(fwFieldType::GetName(code).c_str(), names[code]);
    }
    EXPECT_EQ(fwFieldType("integer").GetCode(), fwFieldType_Unknown);
    EXPECT_EQ(fwFieldType("").GetCode(), fwFieldType_Unknown);
    EXPECT_STREQ(fwFieldType::GetName(8).c_str(), "");
    EXPECT_STREQ(fwFieldType::GetName(9).c_str(), "");
    EXPECT_STREQ(fwFieldType::GetName(-1).c_str(), "");
}

TEST(fwTableTest, StorageGrowsFiveRecordsAtATime)
{
    fwTable table(crString("Players"), PlayerDefinition());
    EXPECT_EQ(table.GetCapacity(), 0u);
    EXPECT_EQ(table.GetKind(), fwTable::kKindCode);
    // The first record allocates room for 5, the next four fill it, and the sixth raises the
    // capacity to 10. Existing records have to be carried over, which the reads of slots 0 and 5
    // confirm.
    AddPlayer(table, "a", 1, 0.0f);
    EXPECT_EQ(table.GetCapacity(), 5u);
    for (int i = 0; i < 4; ++i)
        AddPlayer(table, "b", 2, 0.0f);
    EXPECT_EQ(table.GetCapacity(), 5u);
    AddPlayer(table, "c", 3, 0.0f);
    EXPECT_EQ(table.GetCapacity(), 10u);
    EXPECT_EQ(table.GetRecordCount(), 6u);
    // Records moved with the storage.
    EXPECT_STREQ(table.GetRecordAt(0).GetText("Name"), "a");
    EXPECT_EQ(table.GetRecordAt(5).GetInt("Score"), 3);
}

TEST(fwTableTest, NewRecordsStartAtTheirDefaults)
{
    fwTable table(crString("T"), fwTest_Definition({{"I", fwFieldType_Integer, 4, false, false, nullptr},
                                                    {"F", fwFieldType_Float, 4, false, false, nullptr},
                                                    {"S", fwFieldType_String, 8, false, false, nullptr},
                                                    {"V", fwFieldType_VariableString, 8, false, false, nullptr},
                                                    {"E", fwFieldType_Enumeration, 4, false, false, "X"}}));
    fwRecordItem item = table.AddRecord();
    EXPECT_EQ(item.GetInt(0u), 0);
    EXPECT_EQ(item.GetFloat(1u), 0.0f);
    EXPECT_STREQ(item.GetText(2u), "");
    // A new variable text has no storage yet: the raw pointer is null, while GetText turns that
    // into an empty text, so its callers need no null check.
    EXPECT_EQ(item.GetVariableString(3u), nullptr);
    EXPECT_STREQ(item.GetText(3u), "");
    EXPECT_EQ(item.GetInt(4u), 0);
    EXPECT_TRUE(table.IsRecordValid(0));
}

TEST(fwTableDeathTest, AnItemMadeBeforeAGrowthIsStale)
{
    twCrashDirectory crashDirectory;
    fwTable table(crString("Players"), PlayerDefinition());
    // Exactly five records fill the first block, so the add that follows has to move the storage
    // while the item for slot 2 still refers to the old block.
    for (int i = 0; i < 5; ++i)
        AddPlayer(table, "p", i, 0.0f);
    fwRecordItem early = table.GetRecordAt(2);
    EXPECT_EQ(early.GetInt("Score"), 2);
    AddPlayer(table, "q", 9, 0.0f);
    // Type and size need no storage.
    EXPECT_EQ(early.GetFieldType("Score"), fwFieldType_Integer);
    EXPECT_EQ(early.GetFieldSize("Name"), 32u);
    // Each death check runs in its own child process, so reading and writing can both be tried on
    // the same stale item.
    EXPECT_DEATH(early.GetInt("Score"),
                 "fwRecordItem referenced invalid memory in table which has since moved or been destroyed.");
    EXPECT_DEATH(early.SetInt("Score", 1),
                 "fwRecordItem referenced invalid memory in table which has since moved or been destroyed.");
}

TEST(fwTableDeathTest, AnItemOfADeletedTableIsStaleWhereANewTableStands)
{
    twCrashDirectory crashDirectory;
    // Building both tables in the same bytes gives them the same address. An item that recognised
    // its table by address alone would take the new table for the old one and read the wrong
    // record.
    alignas(fwTable) unsigned char place[sizeof(fwTable)];
    fwTable* old = new (place) fwTable(crString("Old"), PlayerDefinition());
    AddPlayer(*old, "p", 1, 0.0f);
    const fwRecordItem item = old->GetRecordAt(0);
    // Objects made by placement new must be destroyed by an explicit destructor call, because the
    // buffer itself belongs to the test's stack frame. The fresh table is ended the same way.
    old->~fwTable();
    // Same object address, and very likely the same storage address too.
    fwTable* fresh = new (place) fwTable(crString("New"), PlayerDefinition());
    AddPlayer(*fresh, "q", 2, 0.0f);
    EXPECT_DEATH(item.GetInt("Score"),
                 "fwRecordItem referenced invalid memory in table which has since moved or been destroyed.");
    fresh->~fwTable();
}

TEST(fwTableDeathTest, AnIndexPastTheCountIsFatal)
{
    twCrashDirectory crashDirectory;
    fwTable table(crString("Players"), PlayerDefinition());
    for (int i = 0; i < 3; ++i)
        AddPlayer(table, "p", i, 0.0f);
    // The read-only mark comes only from GetConstRecordAt; copies drop it.
    const fwRecordItem constant = table.GetConstRecordAt(2);
    EXPECT_TRUE(constant.IsReadOnly());
    const fwRecordItem copy = constant;
    EXPECT_FALSE(copy.IsReadOnly());
    EXPECT_FALSE(table.GetRecordAt(2).IsReadOnly());
    // The message shows the requested index and the count. With three records the last valid index
    // is 2, so 3 is the first value that has to fail.
    EXPECT_DEATH(table.GetRecordAt(3), "Invalid fwTable \\(Players\\) access: 3 >= 3");
    EXPECT_DEATH(table.GetConstRecordAt(7), "Invalid fwTable \\(Players\\) access: 7 >= 3");
}

TEST(fwTableDeathTest, AnItemThatFoundNothingIsNotRead)
{
    twCrashDirectory crashDirectory;
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "p", 1, 0.0f);
    // A failed search returns an item without a record instead of failing at once, so callers must
    // ask IsValid before they read any data.
    fwRecordItem none = table.FindRecord("nobody");
    EXPECT_FALSE(none.IsValid());
    EXPECT_DEATH(none.GetInt("Score"), "fwRecordItem used without a record.");
}

TEST(fwTableTest, KeysNameAFieldOrUseThePrimaryOne)
{
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "alpha", 0, 1.5f);
    AddPlayer(table, "beta", 12, 2.5f);
    AddPlayer(table, "gamma", -4, -3.0f);
    // The key is split at its first colon, so "Name:gamma:x" looks for the text "gamma:x" and
    // fails. Numbers are read from the start of the value: "12abc" counts as 12, while an empty
    // value or "x" counts as 0 and so matches alpha at index 0. Texts must match in full, which
    // rules out "bet" and "betaa". An unknown field name finds nothing; it does not fall back to
    // the primary field.
    struct Case
    {
        const char* key;
        int32_t index;
    } cases[] = {
        {"beta", 1},          {"Name:beta", 1},   {"Bogus:beta", -1},  {"Score:12", 1},     {"Score:12abc", 1},
        {"Score: -4", 2},     {"Score:", 0},      {"Score:x", 0},      {"Speed:2.5", 1},    {"Speed:-3e0", 2},
        {"Speed:7", -1},      {"delta", -1},      {"", -1},            {"Name:", -1},       {"bet", -1},
        {"Name:gamma:x", -1}, {"betaa", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.FindRecordIndex(c.key), c.index) << c.key;
    fwRecordItem found = table.FindRecord("Name:gamma");
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(found.GetInt("Score"), -4);
}

TEST(fwTableTest, IntegerDefaultFieldReadsTheNumberAtTheStartOfTheKey)
{
    // With an integer as the primary field, a plain key is read as a number. "12abc" gives 12 and
    // finds slot 1, an empty key gives 0 and finds slot 2, and leading spaces and a plus sign are
    // accepted. 99999999999 does not fit into 32 bits and matches none of the stored values.
    fwTable table(crString("Scores"), fwTest_Definition({{"Score", fwFieldType_Integer, 4, false, true, nullptr}}));
    table.AddRecord().SetInt(0u, 7);
    table.AddRecord().SetInt(0u, 12);
    table.AddRecord().SetInt(0u, 0);
    EXPECT_EQ(table.FindRecordIndex("12abc"), 1);
    EXPECT_EQ(table.FindRecordIndex(""), 2);
    EXPECT_EQ(table.FindRecordIndex("  +7"), 0);
    EXPECT_EQ(table.FindRecordIndex("99999999999"), -1);
}

TEST(fwTableTest, ATableWithoutPrimaryFieldMatchesOnlyNamedKeys)
{
    fwTable table(crString("T"), fwTest_Definition({{"A", fwFieldType_Integer, 4, false, false, nullptr}}));
    // The new record holds A = 0, so a key reading as 0 would match if a default field existed.
    // Only the prefixed form finds it.
    table.AddRecord();
    EXPECT_EQ(table.GetDefaultField(), fwField_None);
    EXPECT_EQ(table.FindRecordIndex("0"), -1);
    EXPECT_EQ(table.FindRecordIndex("A:0"), 0);
    // A field name longer than 255 characters names nothing.
    EXPECT_EQ(table.FindRecordIndex((std::string(300, 'A') + ":0").c_str()), -1);
}

TEST(fwTableTest, VectorsAndVariantsMatchEveryPresentRecord)
{
    fwTable table(crString("T"), fwTest_Definition({{"P", fwFieldType_Vector3, 12, false, true, nullptr}}));
    table.AddRecord();
    table.AddRecord();
    // Vector comparisons report equality whatever the key says, so the first record that is still
    // present wins. With slot 0 removed that is slot 1.
    table.RemoveRecord(table.GetRecordAt(0));
    EXPECT_EQ(table.FindRecordIndex("anything"), 1);
}

TEST(fwTableTest, RemovedRecordsKeepTheirSlots)
{
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "a", 1, 0.0f);
    AddPlayer(table, "b", 2, 0.0f);
    AddPlayer(table, "a", 3, 0.0f);
    // Removing by key takes only the first match, slot 0. Its data can still be read by index, so
    // code that walks the slots has to ask IsRecordValid, while key lookups skip the slot by
    // themselves.
    table.RemoveRecord("a");
    EXPECT_EQ(table.GetRecordCount(), 3u);
    EXPECT_FALSE(table.IsRecordValid(0));
    EXPECT_EQ(table.GetRecordAt(0).GetInt("Score"), 1);
    // The next record of that key is found now.
    EXPECT_EQ(table.FindRecordIndex("a"), 2);
    table.RemoveRecord("missing");
    AddPlayer(table, "c", 4, 0.0f);
    EXPECT_EQ(table.GetRecordCount(), 4u);
    // The freed slot 0 is not used again. The new record is appended as slot 3, so the indexes of
    // existing records stay the same.
    EXPECT_EQ(table.FindRecordIndex("c"), 3);
}

TEST(fwTableTest, DuplicatesInUniqueFieldsAreKept)
{
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "same", 1, 0.0f);
    AddPlayer(table, "same", 2, 0.0f);
    EXPECT_EQ(table.GetRecordCount(), 2u);
    // The unique flag does not make the table reject or merge records. Both stay, and a lookup
    // returns the one in the lower slot.
    EXPECT_EQ(table.FindRecord("same").GetInt("Score"), 1);
}

TEST(fwTableTest, CompareFieldValueOrdersByType)
{
    const int32_t five = 5;
    int32_t field = 3;
    // The result is -1, 0 or 1 for a field that is less than, equal to or greater than the value,
    // and the field comes first. The later case of -1 against 5 shows that integers compare as
    // signed; unsigned, it would give 1.
    EXPECT_EQ(fwTable::CompareFieldValue(reinterpret_cast<uint8_t*>(&field), &five, 4, fwFieldType_Integer), -1);
    field = 5;
    EXPECT_EQ(fwTable::CompareFieldValue(reinterpret_cast<uint8_t*>(&field), &five, 4, fwFieldType_Enumeration), 0);
    field = -1;
    EXPECT_EQ(fwTable::CompareFieldValue(reinterpret_cast<uint8_t*>(&field), &five, 4, fwFieldType_Integer), -1);

    const float half = 0.5f;
    float value = 0.75f;
    EXPECT_EQ(fwTable::CompareFieldValue(reinterpret_cast<uint8_t*>(&value), &half, 4, fwFieldType_Float), 1);

    // Texts compare as unsigned bytes over at most the field size.
    uint8_t text[4] = {'a', 0x80, 0, 0};
    // 0x80 is 128 as an unsigned byte and so greater than 0x7F; as a signed char it would be
    // negative and the order would reverse. In the third comparison the field ends where the key
    // still has "z", so the field is the lesser.
    EXPECT_EQ(fwTable::CompareFieldValue(text, "a\x7f", 4, fwFieldType_String), 1);
    EXPECT_EQ(fwTable::CompareFieldValue(text, "a\x80", 4, fwFieldType_String), 0);
    EXPECT_EQ(fwTable::CompareFieldValue(text, "a\x80z", 4, fwFieldType_String), -1);
    uint8_t full[2] = {'a', 'b'};
    // This field has no closing zero. The comparison stops after its 2 bytes, so "ab" equals "abc"
    // and nothing beyond the field is read.
    EXPECT_EQ(fwTable::CompareFieldValue(full, "abc", 2, fwFieldType_String), 0);

    uint8_t vector[12] = {};
    EXPECT_EQ(fwTable::CompareFieldValue(vector, "x", 12, fwFieldType_Vector3), 0);
}

TEST(fwTableTest, SetFieldFromStringConvertsByType)
{
    twReportEveryRepeat everyRepeat;
    twLogCapture log;
    fwTable table(crString("T"), fwTest_Definition({{"I", fwFieldType_Integer, 4, false, false, nullptr},
                                                    {"S", fwFieldType_String, 32, false, false, nullptr},
                                                    {"F", fwFieldType_Float, 4, false, false, nullptr},
                                                    {"V", fwFieldType_Variant, 4, false, false, nullptr},
                                                    {"E", fwFieldType_Enumeration, 4, false, false, "X"}}));
    fwRecordItem item = table.AddRecord();
    // Float and enumeration fields get values beforehand because SetFieldFromString leaves these
    // types alone. The 2.0 and 3 must still be there after the attempts with "9.5" and "1".
    item.SetFloat("F", 2.0f);
    item.SetInt("E", 3);
    item.SetFieldFromString("I", " -17xyz");
    item.SetFieldFromString("F", "9.5");
    item.SetFieldFromString("E", "1");
    item.SetFieldFromString("S", std::string(40, 'x').c_str());
    item.SetFieldFromString("V", "abc");
    EXPECT_EQ(item.GetInt("I"), -17);
    EXPECT_EQ(item.GetFloat("F"), 2.0f);
    EXPECT_EQ(item.GetInt("E"), 3);
    EXPECT_EQ(item.GetStringField("S"), crString(std::string(31, 'x').c_str()));
    EXPECT_STREQ(item.GetStringField(3u).c_str(), "abc");

    const std::string text = log.Text();
    // The 40 characters and the closing zero make 41 bytes for a field of 32, so 31 characters are
    // kept. The message quotes the full text, and the three characters given to the variant fit
    // without a message.
    EXPECT_EQ(twCountOf(text, "Truncating value of field 'S' (41 > 32): '" + std::string(40, 'x') + "'"), 1) << text;
    EXPECT_EQ(twCountOf(text, "Truncating"), 1);
}

TEST(fwTableTest, CutTextsKeepWholeCharacters)
{
    fwTable table(crString("T"), fwTest_Definition({{"S", fwFieldType_String, 4, false, false, nullptr},
                                                    {"V", fwFieldType_Variant, 4, false, false, nullptr}}));
    fwRecordItem item = table.AddRecord();
    // "a", then U+00E9 (two bytes) and U+20AC (three bytes).
    item.SetFieldFromString("S", "a\xC3\xA9\xE2\x82\xAC");
    // Four bytes leave three for text. "a" and the two-byte character fill them exactly, and the
    // three-byte one is dropped whole.
    EXPECT_STREQ(item.GetText("S"), "a\xC3\xA9");
    item.SetFieldFromString("S", "ab\xE2\x82\xAC");
    // One byte is still free after "ab", but the next character needs three. Storing only its
    // first byte would leave invalid UTF-8, so the text ends early.
    EXPECT_STREQ(item.GetText("S"), "ab");
    item.SetFieldFromString("S", "abcdef");
    EXPECT_STREQ(item.GetText("S"), "abc");
    // Variants hold bytes, not characters.
    item.SetFieldFromString("V", "ab\xE2\x82\xAC");
    // The same input in a variant is cut after its third byte, in the middle of the character.
    EXPECT_EQ(item.GetStringField(1u), crString("ab\xE2"));
}

TEST(fwTableTest, VariableStringsOwnTheirTexts)
{
    const fwDataDefinition definition = fwTest_Definition({{"Id", fwFieldType_Integer, 4, false, true, nullptr},
                                                           {"Note", fwFieldType_VariableString, 8, false, false, nullptr}});
    fwTable table(crString("Notes"), definition);
    fwRecordItem first = table.AddRecord();
    first.SetFieldFromString("Note", "first text");
    // The record holds only a pointer, so a text may be far longer than the declared 8 bytes.
    // Setting it again replaces the earlier text.
    first.SetFieldFromString("Note", std::string(500, 'n').c_str());
    EXPECT_EQ(std::strlen(first.GetText("Note")), 500u);
    // The limit on length applies to the field name before the colon; a value of 500 characters is
    // still compared in full.
    const std::string key = "Note:" + std::string(500, 'n');
    EXPECT_EQ(table.FindRecordIndex(key.c_str()), 0);

    fwTable other(crString("Other"), definition);
    fwRecordItem copy = other.AddRecord();
    copy.SetFieldFromString("Note", "to be replaced");
    // The copy must duplicate the text. If both records shared one pointer, changing or destroying
    // one would leave the other pointing at released memory; the differing pointers below confirm
    // that they do not.
    copy.CopyFrom(table.GetRecordAt(0));
    // Each record has its own text: changing one leaves the other.
    table.GetRecordAt(0).SetFieldFromString("Note", "changed");
    EXPECT_EQ(std::string(other.GetRecordAt(0).GetText("Note")), std::string(500, 'n'));
    EXPECT_NE(other.GetRecordAt(0).GetVariableString(1u), table.GetRecordAt(0).GetVariableString(1u));
    EXPECT_EQ(table.FindRecordIndex("Note:changed"), 0);
    // The only record now has the text "changed", so an empty value matches nothing until a record
    // without text is added in slot 1.
    EXPECT_EQ(table.FindRecordIndex("Note:"), -1);
    table.AddRecord();
    // A record without text compares as the empty text.
    EXPECT_EQ(table.FindRecordIndex("Note:"), 1);
}

TEST(fwTableTest, CopyFromDoesNotTurnOtherBytesIntoTextPointers)
{
    fwTable texts(crString("Texts"), fwTest_Definition({{"Note", fwFieldType_VariableString, 8, false, false, nullptr}}));
    fwTable numbers(crString("Numbers"), fwTest_Definition({{"A", fwFieldType_Integer, 4, false, false, nullptr},
                                                            {"B", fwFieldType_Integer, 4, false, false, nullptr}}));
    fwRecordItem number = numbers.AddRecord();
    // Two 4-byte integers cover the same 8 bytes as one text pointer on a 64-bit platform. Copied
    // as raw bytes they would form the pointer 0x4141414141414141, and reading or releasing it
    // would crash. The copy leaves the text field null instead, and its earlier text is gone.
    number.SetInt("A", 0x41414141);
    number.SetInt("B", 0x41414141);
    fwRecordItem text = texts.AddRecord();
    text.SetFieldFromString("Note", "kept?");
    text.CopyFrom(numbers.GetRecordAt(0));
    EXPECT_EQ(texts.GetRecordAt(0).GetVariableString(0u), nullptr);
    // Raw setters leave a text field alone.
    texts.GetRecordAt(0).SetInt(0u, 7);
    EXPECT_EQ(texts.GetRecordAt(0).GetVariableString(0u), nullptr);
}

TEST(fwTableTest, SmallFieldsAreReadAndWrittenWithinTheirBytes)
{
    // The last field is narrower than the value type: nothing past the record is touched.
    fwTable table(crString("T"), fwTest_Definition({{"Tiny", fwFieldType_Integer, 2, false, false, nullptr}}));
    fwRecordItem item = table.AddRecord();
    // Only two bytes are stored. On a little-endian machine these are the low ones, 0x5678, and
    // reading fills the upper half with zeros.
    item.SetInt(0u, 0x12345678);
    EXPECT_EQ(item.GetInt(0u), 0x5678);
    // A Vector4 value is much wider than the field, so again only the first two bytes are written.
    // On reading, y lies beyond the field and comes back as 0.
    item.SetVector4(0u, maVector4D(1, 2, 3, 4));
    EXPECT_EQ(item.GetVector3(0u).y, 0.0f);
}

TEST(fwTableTest, FieldsAsText)
{
    fwTable table(crString("T"), fwTest_Definition({{"I", fwFieldType_Integer, 4, false, false, nullptr},
                                                    {"F", fwFieldType_Float, 4, false, false, nullptr},
                                                    {"V3", fwFieldType_Vector3, 12, false, false, nullptr},
                                                    {"V4", fwFieldType_Vector4, 16, false, false, nullptr},
                                                    {"S", fwFieldType_String, 8, false, false, nullptr},
                                                    {"X", fwFieldType_Variant, 4, false, false, nullptr}}));
    fwRecordItem item = table.AddRecord();
    item.SetInt(0u, -3);
    item.SetFloat(1u, 0.25f);
    item.SetVector3(2u, maVector3D(1.0f, 2.5f, -3.0f));
    item.SetVector4(3u, maVector4D(1.0f, 2.0f, 3.0f, 4.0f));
    item.SetFieldFromString(4u, "hi");
    EXPECT_STREQ(item.GetFieldAsText(0).c_str(), "-3");
    EXPECT_STREQ(item.GetFieldAsText(1).c_str(), "0.250000");
    EXPECT_STREQ(item.GetFieldAsText(2).c_str(), "<1.0000, 2.5000, -3.0000>");
    EXPECT_STREQ(item.GetFieldAsText(3).c_str(), "<1.0000, 2.0000, 3.0000, 4.0000>");
    EXPECT_STREQ(item.GetFieldAsText(4).c_str(), "hi");
    EXPECT_STREQ(item.GetFieldAsText(5).c_str(), "This type not supported.");
    // GetText gives text only where the field type has one; for a number it is empty, unlike
    // GetFieldAsText, which formats the value.
    EXPECT_STREQ(item.GetText(1u), "");

    // The XML form differs from the single-field texts: both vector fields are left out, and the
    // variant appears as a fixed placeholder, so this output does not carry the whole record.
    EXPECT_STREQ(item.WriteXmlText().c_str(),
                 "<record>\n<I>-3</I>\n<F>0.250000</F>\n<S>hi</S>\n<X>[variant]</X>\n</record>\n");
}

TEST(fwTableTest, VariantBytesAreCopiedUpToTheFieldSize)
{
    fwTable table(crString("T"), fwTest_Definition({{"V", fwFieldType_Variant, 4, false, false, nullptr},
                                                    {"After", fwFieldType_Integer, 4, false, false, nullptr}}));
    fwRecordItem item = table.AddRecord();
    item.SetInt("After", 99);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    item.SetVariant(0u, bytes, 6);
    // Only four of the six bytes are taken, and little-endian order makes 1, 2, 3, 4 read as
    // 0x04030201. The neighbouring 99 proves that bytes 5 and 6 did not spill over.
    EXPECT_EQ(item.GetInt(0u), 0x04030201);
    EXPECT_EQ(item.GetInt("After"), 99);
    item.SetVariant(0u, bytes + 4, 1);
    // A shorter source overwrites only its own length: the single byte 5 replaces the lowest byte
    // and the other three stay.
    EXPECT_EQ(item.GetInt(0u), 0x04030205);
}

using fwTableSetTest = fwTestSetFixture;

TEST_F(fwTableSetTest, EnumerationsShowTheReferencedRecordsPrimaryText)
{
    // The two tables are placed in different databases on purpose, because the reference goes by
    // table name through the whole set. Name is the second field here, which shows that the
    // primary flag and not the position decides what is displayed.
    fwTable* planes = Set().GetGameDatabase().CreateTable(
        crString("Planes"), fwTest_Definition({{"Id", fwFieldType_Integer, 4, false, false, nullptr},
                                               {"Name", fwFieldType_String, 16, true, true, nullptr}}));
    planes->AddRecord().SetFieldFromString("Name", "Spitfire");
    planes->AddRecord().SetFieldFromString("Name", "Hurricane");
    fwTable* pilots = Set().GetFirstDatabase().CreateTable(
        crString("Pilots"), fwTest_Definition({{"Plane", fwFieldType_Enumeration, 4, false, false, "Planes"},
                                               {"Other", fwFieldType_Enumeration, 4, false, false, "Missing"}}));
    fwRecordItem pilot = pilots->AddRecord();
    // The stored number is a slot index in Planes: 1 leads to the second record, "Hurricane". An
    // unknown table, an index equal to the count of 2, or a negative one gives an empty text;
    // GetRecordAt would be fatal for such an index, so the range is checked before.
    pilot.SetInt("Plane", 1);
    EXPECT_STREQ(pilot.GetText("Plane"), "Hurricane");
    EXPECT_STREQ(pilot.GetFieldAsText(0).c_str(), "Hurricane");
    EXPECT_STREQ(pilot.GetText("Other"), "");
    pilot.SetInt("Plane", 2);
    EXPECT_STREQ(pilot.GetText("Plane"), "");
    pilot.SetInt("Plane", -1);
    EXPECT_STREQ(pilot.GetText("Plane"), "");
}

TEST_F(fwTableSetTest, EnumerationsThatReferToThemselvesEnd)
{
    fwTable* loop = Set().GetGameDatabase().CreateTable(
        crString("Loop"), fwTest_Definition({{"Next", fwFieldType_Enumeration, 4, false, true, "Loop"}}));
    // Slot 0 refers to slot 1 and slot 1 back to slot 0, and the primary field is itself an
    // enumeration. Following the references without a limit would never end, so the lookup has to
    // give up and return an empty text.
    loop->AddRecord().SetInt(0u, 1);
    loop->AddRecord().SetInt(0u, 0);
    EXPECT_STREQ(loop->GetRecordAt(0).GetText(0u), "");
    EXPECT_STREQ(loop->GetRecordAt(1).GetFieldAsText(0).c_str(), "");
}

TEST_F(fwTableSetTest, FindRecordsCollectsMatchesInSlotOrder)
{
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "x", 1, 0.0f);
    AddPlayer(table, "y", 2, 0.0f);
    AddPlayer(table, "x", 3, 0.0f);
    AddPlayer(table, "x", 4, 0.0f);
    // The records named "x" sit in slots 0, 2, 3 and 4, once the last one is added. Removing slot
    // 2 takes out score 3, which leaves the scores 1, 4 and 5 in that order.
    table.RemoveRecord(table.GetRecordAt(2));
    AddPlayer(table, "x", 5, 0.0f);
    fwRecordSetLinkerPool* pool = fwRecordSetLinkerPool::GetInstance();
    {
        // The inner block ends the set's lifetime before the pool is checked again. Three matches
        // use three of the 256 linkers, so 253 are free while the set exists.
        fwRecordSet set;
        table.FindRecords("x", set);
        EXPECT_EQ(set.GetCount(), 3u);
        EXPECT_EQ(pool->GetFreeCount(), 253u);
        int32_t scores[3] = {};
        int i = 0;
        for (fwRecordSetLinker* linker = set.GetFirst(); linker != nullptr; linker = linker->m_next)
            scores[i++] = linker->m_item.GetInt("Score");
        EXPECT_EQ(scores[0], 1);
        EXPECT_EQ(scores[1], 4);
        EXPECT_EQ(scores[2], 5);
        // Walking forward tested m_next; this steps back from the end, so the links in the other
        // direction are checked too.
        EXPECT_EQ(set.GetLast()->m_previous->m_item.GetInt("Score"), 4);
        EXPECT_EQ(set.GetFirst()->m_previous, nullptr);
    }
    // A set gives its linkers back when it goes.
    EXPECT_EQ(pool->GetFreeCount(), 256u);
    // The low-water mark keeps the smallest number of free linkers seen, so it stays at 253 after
    // all of them have returned.
    EXPECT_EQ(pool->GetLowWaterMark(), 253u);
}

TEST_F(fwTableSetTest, RunningOutOfLinkersIsFatal)
{
    twCrashDirectory crashDirectory;
    fwTable table(crString("Players"), PlayerDefinition());
    AddPlayer(table, "x", 1, 0.0f);
    fwRecordSet set;
    // The same record may be pushed repeatedly, and each push uses a linker of its own. After 256
    // pushes the pool is empty, so the next one ends the program instead of dropping the match
    // silently.
    for (int i = 0; i < 256; ++i)
        set.PushBack(table.GetRecordAt(0));
    EXPECT_EQ(set.GetCount(), 256u);
    EXPECT_DEATH(set.PushBack(table.GetRecordAt(0)),
                 "Ran out of objects while allocating from an object pool \\(fablewood record set linkers\\).");
}
