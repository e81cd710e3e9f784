/*
 * Drives saving and loading of a folder of objects in the binary format, and checks what ends up
 * in the file, the object tree and the log. Many tests build the same small world, save it, clear
 * the objects and load the file again, either as written or after its bytes were patched or cut.
 * The later tests put files together with a byte builder, so a file can describe attributes and
 * types that do not match the program's own. After a clear, objects are looked up again by path,
 * because the fixture's pointers belong to the tree before it.
 */
#include "Database/DB_BinaryFile.h"
#include "Database/DB_PointerBinder.h"
#include "DB_FileTestTypes.h"
#include "DB_LittleEndianBytes.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// Writes the bytes as they are: binary mode leaves line ends alone, and the explicit size lets
// zero bytes through. An existing file is emptied first, so one path can serve case after case. A
// failed open ends this helper but not the calling test, because the assertion returns from the
// function it stands in.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A database file written byte by byte as the format lays it out, independent of our writer.
class tdbFileBytes : public tdbLittleEndianBytes<tdbFileBytes>
{
public:
    // Byte order 1, then the version text with its length in front. That makes 1 + 4 + 32 = 37
    // bytes, so the type count written next lands at offset 37.
    tdbFileBytes& Header() { return Byte(1).Text("Database Version $Revision: #4 $"); }
    // Kind, name, offset, owned flag, pointer depth and target type name.
    tdbFileBytes& Attribute(uint32_t kind, const std::string& name, const std::string& target = "")
    {
        // A vector takes several calls in a row, its own description and then that of its element:
        // kind 12 followed by kind 7 is a vector of int. Without a target name an empty text is
        // still written, because the reader expects the field.
        return Word(kind).Text(name).Word(0).Byte(0).Word(0).Text(target);
    }
    // Name, display name, size and base type name; the attribute count and descriptions follow.
    tdbFileBytes& Type(const std::string& name, const std::string& display, uint32_t attributes)
    {
        // The count covers the outermost descriptions only. A vector of vectors of int puts three
        // descriptions in the file but counts as one attribute.
        return Text(name).Text(display).Word(16).Text("").Word(attributes);
    }
};

// Replaces every occurrence of one text by another of the same length.
std::string Patch(std::string bytes, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement is not matched again. Equal
    // lengths keep the stored text lengths right and leave later bytes at their offsets.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    return bytes;
}
}  // namespace

class dbBinaryFileTest : public tdbFixture
{
protected:
    // /world holds an object of every attribute kind, a derived one in a sub-folder that the
    // first one points at (a forward reference), and an object of another type.
    void BuildWorld()
    {
        dbFolder* world = root->CreateFolderPath("world");
        dbFolder* sub = world->CreateFolderPath("sub");
        first = Make<tdbAllKinds>(world, "first");
        other = Make<tdbOther>(world, "other");
        later = Make<tdbDerived>(sub, "later");
        first->Flag = true;
        first->Colour = tdbColour_Blue;
        // These values show up a wrong sign or width on the way through the file: 250 taken as a
        // signed byte would come back as -6, and 65000 as a signed 16-bit number as -536.
        first->Letter = -5;
        first->Byte = 250;
        first->Short = -1234;
        first->Word = 65000;
        first->Count = -123456;
        first->Mask = 0xDEADBEEF;
        first->Speed = 0.0004f;
        first->Precise = 1.0 / 3.0;
        first->Position = {1.5f, -2.25f};
        // A folder's objects are stored before its sub-folders, so "later" does not exist yet when
        // "first" is read. The link has to be bound afterwards.
        first->Link = later;
        first->Numbers = {1, 2, 3};
        // Three elements with room for eight: the file stores both numbers, and different ones
        // show whether the two get mixed up or the room is lost.
        first->Numbers.reserve(8);
        first->Route = {{1, 2}, {3, 4}};
        // One list covers a target that is not loaded yet, the object that is itself being loaded,
        // and no target at all.
        first->Links = {later, first, nullptr};
        first->Words = {crString("alpha"), crString(""), crString("gamma")};
        first->Label = crString("label");
        first->Text = "text with\nline";
        later->Extra = 77;
        later->Count = 5;
        later->Link = first;
        other->Value = 9;
    }

    // The named folder is the top of the file: its own name comes first, followed by its objects
    // and sub-folders, and folders outside it are left out.
    bool Save(const char* folder, const std::string& path, int32_t order = dbByteOrder_Default)
    {
        return dbSerialiser_SaveFile(types, objects, folder, path.c_str(), order, -1);
    }
    bool Load(const char* folder, const std::string& path)
    {
        return dbSerialiser_LoadFile(types, objects, folder, path.c_str(), dbByteOrder_Default, -1);
    }

    // Set by BuildWorld. They are good for changing the world before a save or for a load in
    // place, but not after the object manager was cleared.
    tdbAllKinds* first = nullptr;
    tdbOther* other = nullptr;
    tdbDerived* later = nullptr;
};

TEST_F(dbBinaryFileTest, SaveLoadSaveIsByteEqualAndBindsForwardPointers)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("one.db.w32")));
    // Without this the load would fill the objects already there, and the checks below could pass
    // on values that never went through the file.
    objects->Clear();
    ASSERT_TRUE(Load("/world", Path("one.db.w32")));

    tdbAllKinds* loaded = static_cast<tdbAllKinds*>(objects->FindObjectByPath("world/first"));
    tdbDerived* loadedLater = static_cast<tdbDerived*>(objects->FindObjectByPath("world/sub/later"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedLater, nullptr);
    EXPECT_TRUE(loaded->Flag);
    EXPECT_EQ(loaded->Colour, tdbColour_Blue);
    EXPECT_EQ(loaded->Letter, -5);
    EXPECT_EQ(loaded->Byte, 250);
    EXPECT_EQ(loaded->Short, -1234);
    EXPECT_EQ(loaded->Word, 65000);
    EXPECT_EQ(loaded->Count, -123456);
    EXPECT_EQ(loaded->Mask, 0xDEADBEEFu);
    // Compared exactly, without a tolerance: 0.0004 and 1/3 have no exact binary form, so equality
    // shows that the stored bits came back unchanged.
    EXPECT_EQ(loaded->Speed, 0.0004f);
    EXPECT_EQ(loaded->Precise, 1.0 / 3.0);
    EXPECT_EQ(loaded->Position.y, -2.25f);
    EXPECT_EQ(loaded->Link, loadedLater);   // stored after it in the file
    ASSERT_EQ(loaded->Links.size(), 3u);
    EXPECT_EQ(loaded->Links[0], loadedLater);
    EXPECT_EQ(loaded->Links[1], loaded);
    EXPECT_EQ(loaded->Links[2], nullptr);
    EXPECT_EQ(loaded->Numbers, (dbVector<int>{1, 2, 3}));
    EXPECT_EQ(loaded->Numbers.capacity(), 8u);
    ASSERT_EQ(loaded->Route.size(), 2u);
    EXPECT_EQ(loaded->Route[1].x, 3.0f);
    ASSERT_EQ(loaded->Words.size(), 3u);
    EXPECT_STREQ(loaded->Words[2].c_str(), "gamma");
    EXPECT_STREQ(loaded->Label.c_str(), "label");
    EXPECT_EQ(loaded->Text, "text with\nline");
    EXPECT_EQ(loadedLater->Extra, 77);
    EXPECT_EQ(loadedLater->Count, 5);
    EXPECT_EQ(loadedLater->Link, loaded);
    // The binder that resolves pointers is in place during a load only; once the load returns, the
    // manager must hold none.
    EXPECT_EQ(objects->GetPointerBinder(), nullptr);

    // The second file is written from the loaded objects. Byte equality therefore also covers what
    // the checks above pass over, such as the order of types and objects.
    ASSERT_TRUE(Save("/world", Path("two.db.w32")));
    const std::string one = twReadFile(Path("one.db.w32"));
    EXPECT_EQ(one, twReadFile(Path("two.db.w32")));
    // The header: byte order 1, then the version text with its 32-bit count.
    ASSERT_GT(one.size(), 37u);
    EXPECT_EQ(one[0], 1);
    // The length 4 is given because the zero bytes would otherwise end the text after its first
    // character. 0x20 is 32, lowest byte first.
    EXPECT_EQ(one.substr(1, 4), std::string("\x20\0\0\0", 4));
    EXPECT_EQ(one.substr(5, 32), dbSerialiser_VersionText);
}

TEST_F(dbBinaryFileTest, RefusesOtherByteOrdersAndVersions)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    const std::string good = twReadFile(Path("good.db.w32"));
    struct Case
    {
        const char* name;
        bool badOrder;
        bool badVersion;
    };
    const Case cases[] = {{"order", true, false}, {"version", false, true}, {"both", true, true}};
    for (const Case& c : cases)
    {
        // Starts from the good bytes again, so the damage of one case does not carry over to the
        // next.
        std::string bytes = good;
        if (c.badOrder)
            bytes[0] = 2;
        if (c.badVersion)
            bytes = Patch(bytes, "#4", "#3");
        WriteFile(Path("bad.db.w32"), bytes);
        objects->Clear();
        twLogCapture log;
        EXPECT_FALSE(Load("/world", Path("bad.db.w32"))) << c.name;
        const std::string text = log.Text();
        // Comparing with the flag checks both ways: the message must be there when the order is
        // wrong and absent when it is not. The "both" case needs both messages, so the loader may
        // not stop at the first mismatch.
        EXPECT_EQ(text.find("dbSerialiser endian mismatch.") != std::string::npos, c.badOrder) << c.name;
        EXPECT_EQ(text.find("dbSerialiser version string mismatch, file: \"Database Version $Revision: #3 $\" "
                            "expected: \"Database Version $Revision: #4 $\"") != std::string::npos,
                  c.badVersion)
            << c.name;
        // A refused header must leave the tree as the clear left it, without even an empty
        // "world".
        EXPECT_EQ(root->FindFolder("world"), nullptr) << c.name;
    }
}

TEST_F(dbBinaryFileTest, ReversedByteOrderIsWrittenButNotLoaded)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("native.db.w32")));
    ASSERT_TRUE(Save("/world", Path("reversed.db.w32"), dbByteOrder_Reversed));
    const std::string native = twReadFile(Path("native.db.w32"));
    const std::string reversed = twReadFile(Path("reversed.db.w32"));
    ASSERT_EQ(native.size(), reversed.size());
    EXPECT_EQ(reversed[0], 2);
    // The length 32 now has its highest byte first. In the check that follows, the reverse
    // iterators start size - 41 steps from the end, at index 40, and stop before index 36. They
    // yield bytes 40, 39, 38 and 37, which is the native type count backwards.
    EXPECT_EQ(reversed.substr(1, 4), std::string("\0\0\0\x20", 4));
    // The type count after the header is reversed too.
    EXPECT_EQ(reversed.substr(37, 4), std::string(native.rbegin() + int(native.size() - 41),
                                                  native.rbegin() + int(native.size() - 37)));
    objects->Clear();
    twLogCapture log;
    EXPECT_FALSE(Load("/world", Path("reversed.db.w32")));
    EXPECT_NE(log.Text().find("endian mismatch"), std::string::npos);
}

TEST_F(dbBinaryFileTest, UnknownTypesAreSkippedAndTheRestLoads)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    // The new name has the same length and replaces the old one both in the type description and
    // in the object record. The file stays well formed and merely speaks of a type that the
    // program does not have.
    WriteFile(Path("unknown.db.w32"), Patch(twReadFile(Path("good.db.w32")), "tdbOther", "tdbOthex"));
    objects->Clear();
    twLogCapture log;
    EXPECT_TRUE(Load("/world", Path("unknown.db.w32")));
    EXPECT_NE(log.Text().find("Unable to find object type \"tdbOthex\", have you got this class in your code?"),
              std::string::npos);
    EXPECT_EQ(objects->FindObjectByPath("world/other"), nullptr);
    EXPECT_NE(objects->FindObjectByPath("world/first"), nullptr);
    // This one is stored after the skipped object. It is found only if the loader stepped over
    // exactly the bytes of that record.
    EXPECT_NE(objects->FindObjectByPath("world/sub/later"), nullptr);
}

TEST_F(dbBinaryFileTest, AttributesTheFileLacksKeepTheirValuesAndOnesTheProgramLacksAreDropped)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    // The file's "Value" is an attribute the program does not have; the program's "Value" is
    // one the file does not carry.
    WriteFile(Path("renamed.db.w32"), Patch(twReadFile(Path("good.db.w32")), "Value", "Valux"));
    // Changed after the save, so the file's values can be told from the ones in memory: Value is
    // 41 here and 9 in the file, Count is 1 here and -123456 there. The objects are not cleared,
    // because the test is about loading into them.
    other->Value = 41;
    first->Count = 1;
    EXPECT_TRUE(Load("/world", Path("renamed.db.w32")));
    // Loaded in place: same objects, values from the file, Value untouched.
    EXPECT_EQ(objects->FindObjectByPath("world/other"), other);
    EXPECT_EQ(other->Value, 41);
    EXPECT_EQ(first->Count, -123456);
}

TEST_F(dbBinaryFileTest, AnObjectOfAnotherTypeIsReplacedAndLogged)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    objects->Clear();
    dbFolder* world = root->CreateFolderPath("world");
    // Takes the name under which the file holds a tdbAllKinds, so the existing object cannot be
    // filled in place.
    Make<tdbOther>(world, "first");
    twLogCapture log;
    EXPECT_TRUE(Load("/world", Path("good.db.w32")));
    EXPECT_NE(log.Text().find("Replacing '/world/first' of type 'tdbOther' with one of type 'tdbAllKinds'."),
              std::string::npos);
    dbNamedObject* replaced = world->FindObject("first");
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced->GetObjectType()->GetTypeName(), "tdbAllKinds");
    // "first" and "other": the old object is gone rather than kept beside the new one. The folder
    // "sub" does not count as an object.
    EXPECT_EQ(world->GetObjectCount(), 2u);
}

TEST_F(dbBinaryFileTest, InvalidObjectsAreNotWritten)
{
    BuildWorld();
    Make<tdbInvalid>(root->FindFolder("world"), "ghost");
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    objects->Clear();
    ASSERT_TRUE(Load("/world", Path("good.db.w32")));
    EXPECT_EQ(objects->FindObjectByPath("world/ghost"), nullptr);
    // Only "first" and "other" come back. The count would also show the invalid object if it
    // returned under another name.
    EXPECT_EQ(root->FindFolder("world")->GetObjectCount(), 2u);
}

TEST_F(dbBinaryFileTest, SavingOverALongerFileLeavesNoTail)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("small.db.w32")));
    const std::string small = twReadFile(Path("small.db.w32"));
    // Three times as long as the result, so a save that overwrote without cutting the file would
    // leave two thirds of it as "x".
    WriteFile(Path("target.db.w32"), std::string(small.size() * 3, 'x'));
    ASSERT_TRUE(Save("/world", Path("target.db.w32")));
    EXPECT_EQ(twReadFile(Path("target.db.w32")), small);
}

TEST_F(dbBinaryFileTest, MissingTargetsAreLoggedOnceAndLeftNull)
{
    BuildWorld();
    dbFolder* elsewhere = root->CreateFolderPath("elsewhere");
    // The target lies outside "/world". It is not part of the saved file and is gone after the
    // clear, so the stored path leads nowhere.
    first->Link = Make<tdbDerived>(elsewhere, "target");
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    objects->Clear();
    twLogCapture log;
    // An unbound pointer does not fail the load: the object stays, with its link null and one
    // message in the log.
    EXPECT_TRUE(Load("/world", Path("good.db.w32")));
    tdbAllKinds* loaded = static_cast<tdbAllKinds*>(objects->FindObjectByPath("world/first"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Link, nullptr);
    EXPECT_EQ(twCountOf(log.Text(), "Unable to bind pointer attribute 'Link' to '/elsewhere/target'"), 1);
}

TEST_F(dbBinaryFileTest, LoadsIntoTheFolderThePathNames)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world/sub", Path("sub.db.w32")));
    objects->Clear();
    // The receiving folder is missing: nothing is loaded.
    EXPECT_FALSE(Load("/nowhere/sub", Path("sub.db.w32")));
    root->CreateFolderPath("nowhere");
    // Only the parent has to exist; the load creates "sub" itself. The link of "later" to
    // "/world/first" has no target here, and the load succeeds all the same.
    EXPECT_TRUE(Load("/nowhere/sub", Path("sub.db.w32")));
    EXPECT_NE(objects->FindObjectByPath("nowhere/sub/later"), nullptr);
    EXPECT_FALSE(Load("/world", Path("missing.db.w32")));
}

// Every prefix of a good file, and files whose counts, lengths or kinds point past their end,
// are refused with an error and leave nothing behind.
TEST_F(dbBinaryFileTest, MalformedFilesAreRefusedCleanly)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    const std::string good = twReadFile(Path("good.db.w32"));
    objects->Clear();
    // Runs from the empty file up to one byte short of the whole. The full length is left out
    // because that file would load.
    for (size_t length = 0; length < good.size(); ++length)
    {
        WriteFile(Path("cut.db.w32"), good.substr(0, length));
        twLogCapture log;
        EXPECT_FALSE(Load("/world", Path("cut.db.w32"))) << length;
        // "world" was missing before the load, so a failed load has to take away the folder it
        // made, even when the cut comes after complete objects.
        EXPECT_EQ(root->FindFolder("world"), nullptr) << length;
        EXPECT_EQ(root->GetObjectCount(), 0u) << length;
    }

    struct Case
    {
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // Offset 37: the type count; 41: the first type name's length.
    const Case cases[] = {
        {37, 0x7FFFFFFFu, "type count 2147483647 is more than the file holds"},
        {41, 0xFFFFFFF0u, "text length 4294967280 is more than the file holds"},
    };
    for (const Case& c : cases)
    {
        std::string bytes = good;
        // Overwrites one 32-bit field in place. The huge text length tests the range check: added
        // in 32 bits to the text's start at 45, 4294967280 would wrap round to 29 and look as if
        // it fitted.
        std::memcpy(&bytes[c.offset], &c.value, 4);
        WriteFile(Path("bad.db.w32"), bytes);
        twLogCapture log;
        EXPECT_FALSE(Load("/world", Path("bad.db.w32")));
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_EQ(root->FindFolder("world"), nullptr);
    }

    // Kind 0 makes no attribute type: the kind of the first attribute described.
    {
        std::string bytes = good;
        // Reads the lowest byte of the length only, which is enough for names shorter than 256
        // characters. With a name of 11 characters and empty display and base names, the steps
        // below go 56, 60, 64, 68 and end at the first kind at 72.
        const size_t nameLength = size_t(uint8_t(bytes[41]));
        size_t at = 41 + 4 + nameLength;                                 // display name
        at += 4 + size_t(uint8_t(bytes[at]));                            // size
        at += 4;                                                         // base name
        at += 4 + size_t(uint8_t(bytes[at]));                            // attribute count
        at += 4;                                                         // first kind
        const uint32_t kind = 0;
        std::memcpy(&bytes[at], &kind, 4);
        WriteFile(Path("kind.db.w32"), bytes);
        twLogCapture log;
        EXPECT_FALSE(Load("/world", Path("kind.db.w32")));
        EXPECT_NE(log.Text().find("bad description of attribute 0"), std::string::npos) << log.Text();
    }
    // Refused loads, too, must leave no binder behind in the manager.
    EXPECT_EQ(objects->GetPointerBinder(), nullptr);
}

TEST_F(dbBinaryFileTest, AFailedRecordInAnExistingFolderLeavesNoHalfFilledNewObject)
{
    BuildWorld();
    ASSERT_TRUE(Save("/world", Path("good.db.w32")));
    const std::string good = twReadFile(Path("good.db.w32"));
    // Cut inside the first object's values: the folder "world" already exists and stays.
    objects->Clear();
    dbFolder* world = root->CreateFolderPath("world");
    // From the start of the name, the record holds 5 bytes of name, 4 + 11 of type name and 4 of
    // attribute count, 24 in all. A cut at 40 leaves 16 bytes of values, so the object has been
    // begun but cannot be completed.
    const size_t cut = good.find("first") + 40;
    WriteFile(Path("cut.db.w32"), good.substr(0, cut));
    EXPECT_FALSE(Load("/world", Path("cut.db.w32")));
    // The same folder as before, not a new one: a failed load removes what it made itself, not
    // what was there.
    EXPECT_EQ(root->FindFolder("world"), world);
    EXPECT_EQ(world->FindObject("first"), nullptr);
}

// Attributes that the program's type lacks are read by their own descriptions and dropped,
// whatever their kind; the values around them and the objects after them load.
TEST_F(dbBinaryFileTest, AttributesTheProgramLacksAreSkippedWhateverTheirKind)
{
    struct Case
    {
        const char* name;
        std::function<void(tdbFileBytes&)> describe;  // one attribute description
        std::function<void(tdbFileBytes&)> value;     // its value in an object record
    };
    // A vector's value is its count, its capacity and then its elements. "Grid" reads as count 2
    // and capacity 4, an inner vector 2, 2 with 10 and 11, and an inner one with count 0 and
    // capacity 3. A kind the program does not know has no value bytes, so even a count of 100000
    // such elements is followed by nothing.
    const Case cases[] = {
        {"vector of vectors of int",
         [](tdbFileBytes& f) { f.Attribute(12, "Grid").Attribute(12, "Grid").Attribute(7, "Grid"); },
         [](tdbFileBytes& f) { f.Word(2).Word(4).Word(2).Word(2).Word(10).Word(11).Word(0).Word(3); }},
        {"vector of bool", [](tdbFileBytes& f) { f.Attribute(12, "Flags").Attribute(1, "Flags"); },
         [](tdbFileBytes& f) { f.Word(3).Word(3).Byte(1).Byte(0).Byte(1); }},
        {"kind the program does not know", [](tdbFileBytes& f) { f.Attribute(99, "Mystery"); },
         [](tdbFileBytes&) {}},
        {"vector of an unknown kind", [](tdbFileBytes& f) { f.Attribute(12, "Many").Attribute(40, "Many"); },
         [](tdbFileBytes& f) { f.Word(100000).Word(100000); }},
        {"vector of enumerations", [](tdbFileBytes& f) { f.Attribute(12, "Modes").Attribute(2, "Modes"); },
         [](tdbFileBytes& f) { f.Word(1).Word(1).Word(7); }},
        {"vector of texts", [](tdbFileBytes& f) { f.Attribute(12, "Names").Attribute(13, "Names"); },
         [](tdbFileBytes& f) { f.Word(2).Word(2).Text("a").Text(""); }},
    };
    for (const Case& c : cases)
    {
        // Adds the case name to each failure reported in this pass, including those from the
        // assertions that print nothing themselves.
        SCOPED_TRACE(c.name);
        objects->Clear();
        root->CreateFolderPath("world");
        tdbFileBytes f;
        // The odd attribute between two that the program has not ("Lead") and has ("Value").
        f.Header().Word(1).Type("tdbOther", "", 3).Attribute(7, "Lead");
        c.describe(f);
        f.Attribute(7, "Value");
        // Top folder "world": two objects, no sub-folders.
        f.Text("world").Byte(0).Word(2);
        // After the two names come the number of values, 3, and the value of "Lead", 1. The odd
        // value and then "Value" follow.
        f.Text("one").Text("tdbOther").Word(3).Word(1);
        c.value(f);
        // Read as 5 only if the odd value was skipped to the byte; one byte too many or too few
        // would also spoil the second record.
        f.Word(5);
        f.Text("two").Text("tdbOther").Word(3).Word(2);
        c.value(f);
        f.Word(6);
        f.Word(0);
        WriteFile(Path("extra.db.w32"), f.Bytes());
        twLogCapture log;
        ASSERT_TRUE(Load("/world", Path("extra.db.w32"))) << log.Text();
        tdbOther* one = static_cast<tdbOther*>(objects->FindObjectByPath("world/one"));
        tdbOther* two = static_cast<tdbOther*>(objects->FindObjectByPath("world/two"));
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(one->Value, 5);
        EXPECT_EQ(two->Value, 6);
    }
}

// Vector descriptions nested beyond any real type are a broken file, refused without recursing on.
TEST_F(dbBinaryFileTest, VectorDescriptionsNestOnlySoDeep)
{
    root->CreateFolderPath("world");
    tdbFileBytes f;
    // One attribute, since the nested descriptions below are not counted.
    f.Header().Word(1).Type("tdbOther", "", 1);
    for (int i = 0; i < 10000; ++i)
        f.Attribute(12, "Deep");
    // Ends the chain with an int, so the descriptions are complete and the nesting depth is what
    // the loader has to refuse.
    f.Attribute(7, "Deep");
    f.Text("world").Byte(0).Word(0).Word(0);
    WriteFile(Path("deep.db.w32"), f.Bytes());
    twLogCapture log;
    EXPECT_FALSE(Load("/world", Path("deep.db.w32")));
}

TEST_F(dbBinaryFileTest, AnObjectRecordMayNameItsTypeByTheDisplayName)
{
    root->CreateFolderPath("world");
    tdbFileBytes f;
    f.Header().Word(1).Type("tdbOther", "Other Thing", 1).Attribute(7, "Value");
    f.Text("world").Byte(0).Word(1);
    // The record gives "Other Thing" where the type name usually stands, then one value, 42. The
    // loader has to match it against the display name in the type description.
    f.Text("shown").Text("Other Thing").Word(1).Word(42);
    f.Word(0);
    WriteFile(Path("display.db.w32"), f.Bytes());
    twLogCapture log;
    ASSERT_TRUE(Load("/world", Path("display.db.w32"))) << log.Text();
    dbNamedObject* shown = objects->FindObjectByPath("world/shown");
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->GetObjectType()->GetTypeName(), "tdbOther");
    EXPECT_EQ(static_cast<tdbOther*>(shown)->Value, 42);
}

// A zero byte inside a stored text ends that text; the rest of the object and the file load.
TEST_F(dbBinaryFileTest, AZeroByteInATextCutsOnlyThatText)
{
    root->CreateFolderPath("world");
    tdbFileBytes f;
    f.Header().Word(1).Type("tdbAllKinds", "", 3).Attribute(13, "Label").Attribute(14, "Text").Attribute(7, "Count");
    f.Text("world").Byte(0).Word(2);
    // The lengths 5 and 3 are given so that the zero bytes and what follows them get into the
    // file. The reader keeps "ab" but must still pass all five bytes; stopping at the zero would
    // leave it at "cd", and Count would not be 9.
    f.Text("first").Text("tdbAllKinds").Word(3).Text(std::string("ab\0cd", 5)).Text(std::string("x\0y", 3)).Word(9);
    f.Text("second").Text("tdbAllKinds").Word(3).Text("plain").Text("text").Word(10);
    f.Word(0);
    WriteFile(Path("zero.db.w32"), f.Bytes());
    twLogCapture log;
    ASSERT_TRUE(Load("/world", Path("zero.db.w32"))) << log.Text();
    tdbAllKinds* first = static_cast<tdbAllKinds*>(objects->FindObjectByPath("world/first"));
    tdbAllKinds* second = static_cast<tdbAllKinds*>(objects->FindObjectByPath("world/second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->Label.c_str(), "ab");
    // Compares the whole string, so a text that kept the zero byte and the "y" would fail here,
    // while a comparison of C strings would let it pass.
    EXPECT_EQ(first->Text, "x");
    EXPECT_EQ(first->Count, 9);
    EXPECT_STREQ(second->Label.c_str(), "plain");
    EXPECT_EQ(second->Count, 10);
    EXPECT_NE(log.Text().find("zero byte"), std::string::npos);
}
