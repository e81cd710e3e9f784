/*
 * Writes registered types out as XML type files and reads such files back as proxy types, which
 * take the place of compiled classes in a program that lacks them. The largest test saves objects
 * with the compiled types, swaps the registry for one with built-in types alone, loads the same
 * objects through proxies and compares the files byte for byte. The other tests build small type
 * directories by hand and check what the reader registers, logs and returns. The registry is
 * shared state, so objects have to be cleared before their types go, and the object manager has to
 * be connected again afterwards. After a successful read, ResolveAll turns the names that types
 * use for each other into links.
 */
#include "Database/DB_BinaryFile.h"
#include "Database/DB_ProxyType.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/DB_XmlTypeFile.h"
#include "DB_FileTestTypes.h"
#include "DB_TestTypes.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{
// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Creates no directories, so the parent must exist. A failed open is recorded as a test failure
// and leaves this helper alone.
void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Adds the XML declaration, so the tests need to spell out just the root element.
std::string TypeFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n" + body + "\n";
}
}  // namespace

class dbXmlTypeFileTest : public tdbFixture
{
protected:
    // The objects go first, because they are instances of types that the reset removes. Afterwards
    // the tree hooks and the object manager are installed again for the registry that remains.
    void TearDown() override
    {
        objects->Clear();
        // Proxy types read by a test leave with the registry.
        dbTest_ResetRegistry();
        dbObjectManager::InstallTreeHooks();
        dbTypeManager::Instance()->SetObjectManager(objects);
    }

    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }

    // A type directory with the given files ("Enums/x.db.xml" -> text).
    std::string MakeTypeDirectory(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& files, bool withEnums = true)
    {
        // The directories are made before the files, since WriteText does not create them. A file
        // under "Enums/" needs withEnums left on; switching it off produces a directory without
        // that part.
        const std::string directory = Path(name);
        mkdir(directory.c_str(), 0777);
        if (withEnums)
            mkdir((directory + "/Enums").c_str(), 0777);
        mkdir((directory + "/Objects").c_str(), 0777);
        for (const auto& file : files)
            WriteText(directory + "/" + file.first, TypeFile(file.second));
        return directory;
    }

    // Leaves only the built-in types registered, as in a program that has none of the test classes.
    void UseBuiltInTypesOnly()
    {
        // The objects are destroyed while their types still exist. Shutdown then ends the old
        // registry, so the types pointer has to be fetched again before anything uses it.
        objects->Clear();
        dbTypeManager::Shutdown();
        types = dbTypeManager::Instance();
        dbObjectManager::InstallTreeHooks();
        types->SetObjectManager(objects);
    }
};

TEST(dbXmlTypeWriter, FileNamesReplaceCharactersNoFileNameMayHold)
{
    struct Case
    {
        const char* type;
        const char* file;
    };
    // Each character that is not allowed becomes one underscore, so "ns::Type<int>" gets two for
    // the colons and one for each angle bracket. A tab is replaced as well.
    const Case cases[] = {{"plain", "plain"},
                          {"ns::Type<int>", "ns__Type_int_"},
                          {"a/b\\c|d?e*f\"g", "a_b_c_d_e_f_g"},
                          {"tab\there", "tab_here"},
                          {"", ""}};
    for (const Case& c : cases)
    {
        char out[300];
        dbXmlTypeWriter_MakeFileName(c.type, out, sizeof(out));
        EXPECT_STREQ(out, c.file) << c.type;
    }
    // The buffer has room for 299 characters, but the name is cut at 259, so the function has a
    // limit of its own besides the size it is given.
    const std::string longName(400, 'x');
    char out[300];
    dbXmlTypeWriter_MakeFileName(longName.c_str(), out, sizeof(out));
    EXPECT_EQ(std::string(out), std::string(259, 'x'));
    // Four bytes hold three characters and the terminating zero.
    char small[4];
    dbXmlTypeWriter_MakeFileName("abcdef", small, sizeof(small));
    EXPECT_STREQ(small, "abc");
}

TEST_F(dbXmlTypeFileTest, ObjectsSavedThroughProxyTypesMatchTheCompiledTypes)
{
    dbFolder* world = root->CreateFolderPath("world");
    dbFolder* deep = world->CreateFolderPath("sub/deeper");
    tdbAllKinds* first = Make<tdbAllKinds>(world, "first");
    tdbDerived* later = Make<tdbDerived>(deep, "later");
    first->Flag = true;
    first->Colour = tdbColour_Blue;
    // These values show a wrong width or sign: 200 does not fit a signed byte, 60000 is above the
    // signed 16-bit limit of 32767, and 0xdeadbeef would turn negative as a signed 32-bit number.
    first->Letter = -3;
    first->Byte = 200;
    first->Short = -300;
    first->Word = 60000;
    first->Count = -7;
    first->Mask = 0xdeadbeef;
    first->Speed = 0.0004f;
    first->Precise = 0.1;
    first->Position = {0.3f, 1e-7f};
    // The two objects link to each other, so the proxies have to resolve a link in both
    // directions.
    first->Link = later;
    first->Numbers = {4, 5};
    first->Route = {{1, 2}, {5, 6}};
    first->Links = {later, nullptr};
    first->Words = {crString("one"), crString("two\nlines")};
    first->Label = crString("multi\nline");
    first->Text = "\ttabs";
    later->Extra = 3;
    later->Link = first;
    later->Colour = tdbColour_Green;

    const std::string compiledFile = Path("compiled.xml");
    // Both reference files and the type files have to be written now, while the compiled types are
    // registered.
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(world, compiledFile.c_str(), true));
    const std::string binaryFile = Path("compiled.db.w32");
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/world", binaryFile.c_str(), dbByteOrder_Default, -1));
    dbXmlTypeWriter_WriteTypeFolders(types, Path("types").c_str());
    struct stat info;
    ASSERT_EQ(stat(Path("types/Objects/tdbAllKinds.db.xml").c_str(), &info), 0);
    ASSERT_EQ(stat(Path("types/Enums/tdbColour.db.xml").c_str(), &info), 0);
    // The nonzero result of stat means that the file does not exist.
    EXPECT_NE(stat(Path("types/Objects/maVector3D.db.xml").c_str(), &info), 0) << "built-in types are not written";

    // From here first and later dangle, because their objects are cleared along with the compiled
    // types.
    UseBuiltInTypesOnly();
    ASSERT_EQ(types->FindObjectType("tdbAllKinds"), nullptr);
    EXPECT_TRUE(dbXmlTypeReader_ReadTypeFolders(types, Path("types").c_str()));
    // The type files name their base types and attribute types; the links between them are used
    // only after this step.
    types->ResolveAll();
    dbObjectType* allKinds = types->FindObjectType("tdbAllKinds");
    ASSERT_NE(allKinds, nullptr);
    EXPECT_TRUE(dbProxy_IsProxyType(allKinds));
    // The base type is the proxy just read, so the whole chain of derived types is rebuilt without
    // the compiled classes.
    EXPECT_EQ(types->FindObjectType("tdbDerived")->GetBaseType(), allKinds);

    dbFolder* loaded = nullptr;
    EXPECT_TRUE(dbXmlObjectReader_ReadFile(types, root, compiledFile.c_str(), &loaded, false));
    ASSERT_NE(loaded, nullptr);
    dbNamedObject* proxyFirst = objects->FindObjectByPath("world/first");
    // Shows that the loaded object really is a proxy and not an instance of a compiled class.
    ASSERT_NE(dynamic_cast<dbProxyObject*>(proxyFirst), nullptr);
    char text[64];
    // A link is shown as the full path of its target, which proves that it was bound to the object
    // in the sub-folder.
    ASSERT_TRUE(proxyFirst->GetAttributeText("Link", text, sizeof(text)));
    EXPECT_STREQ(text, "/world/sub/deeper/later");

    const std::string proxyFile = Path("proxy.xml");
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(loaded, proxyFile.c_str(), true));
    const std::string compiled = ReadAll(compiledFile);
    // Guards the comparison below: two files that could not be read would both give empty strings
    // and compare equal.
    EXPECT_GT(compiled.size(), 1000u);
    EXPECT_EQ(ReadAll(proxyFile), compiled);

    // A binary database file of the compiled types loads through the proxies too.
    objects->Clear();
    // The same objects come in by the binary route, and writing them as XML has to give the same
    // bytes as before.
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/world", binaryFile.c_str(), dbByteOrder_Default, -1));
    dbFolder* fromBinary = objects->FindObject("world");
    ASSERT_NE(fromBinary, nullptr);
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(fromBinary, Path("binary.xml").c_str(), true));
    EXPECT_EQ(ReadAll(Path("binary.xml")), compiled);

    // The proxies write the same type files again.
    dbXmlTypeWriter_WriteTypeFolders(types, Path("again").c_str());
    // Writing the types from the proxies gives the files they were read from, so nothing the type
    // files hold was lost on the way in.
    EXPECT_EQ(ReadAll(Path("again/Objects/tdbAllKinds.db.xml")), ReadAll(Path("types/Objects/tdbAllKinds.db.xml")));
    EXPECT_EQ(ReadAll(Path("again/Objects/tdbDerived.db.xml")), ReadAll(Path("types/Objects/tdbDerived.db.xml")));
    EXPECT_EQ(ReadAll(Path("again/Enums/tdbColour.db.xml")), ReadAll(Path("types/Enums/tdbColour.db.xml")));
}

TEST_F(dbXmlTypeFileTest, DerivedTypeFileHoldsOnlyItsOwnMembers)
{
    dbXmlTypeWriter_WriteTypeFolders(types, Path("types").c_str());
    const std::string derived = ReadAll(Path("types/Objects/tdbDerived.db.xml"));
    // The base type is given by name in the parent attribute, and its members are left to its own
    // file: Count belongs to tdbAllKinds and must not appear here.
    EXPECT_NE(derived.find("<dbObjectType name=\"tdbDerived\" parent=\"tdbAllKinds\">"), std::string::npos) << derived;
    EXPECT_NE(derived.find("<dbAttributeType type=\"int\" pointerCount=\"0\" name=\"Extra\" />"), std::string::npos)
        << derived;
    EXPECT_EQ(derived.find("name=\"Count\""), std::string::npos) << derived;

    const std::string base = ReadAll(Path("types/Objects/tdbAllKinds.db.xml"));
    // For a vector the pointer count describes the elements, so a vector of object pointers has 1.
    EXPECT_NE(base.find("<dbVectorType type=\"tdbAllKinds\" pointerCount=\"1\" name=\"Links\" />"), std::string::npos)
        << base;
    EXPECT_NE(base.find("<dbAttributeType type=\"tdbColour\" pointerCount=\"0\" name=\"Colour\" />"), std::string::npos)
        << base;
    EXPECT_NE(base.find("<dbAttributeType type=\"StdString\" pointerCount=\"0\" name=\"Text\" />"), std::string::npos)
        << base;

    const std::string other = ReadAll(Path("types/Objects/tdbOther.db.xml"));
    // A method is written with its argument count, and each argument with its index and type.
    EXPECT_NE(other.find("<dbMethodType name=\"Poke\" argumentCount=\"1\">"), std::string::npos) << other;
    EXPECT_NE(other.find("<dbMethodArgument index=\"0\" type=\"int\" />"), std::string::npos) << other;

    const std::string colour = ReadAll(Path("types/Enums/tdbColour.db.xml"));
    // The size is the number of names, and the index of a value is its position, so the third name
    // has index 2.
    EXPECT_NE(colour.find("<dbEnumType name=\"tdbColour\" size=\"3\">"), std::string::npos) << colour;
    EXPECT_NE(colour.find("<dbEnumTypeValue name=\"Blue\" index=\"2\" />"), std::string::npos) << colour;
}

TEST_F(dbXmlTypeFileTest, RegisteredTypeIsSkippedWhole)
{
    // The first file uses a registered name itself; the second has a new name but an alias that is
    // taken. Either one is enough to refuse the type, and the message gives both name and alias.
    const std::string directory = MakeTypeDirectory(
        "types", {{"Objects/tdbOther.db.xml",
                   "<dbObjectType name=\"tdbOther\"><dbAttributeType type=\"int\" pointerCount=\"0\" name=\"Bogus\" />"
                   "</dbObjectType>"},
                  {"Objects/alias.db.xml", "<dbObjectType name=\"tpxNew\" alias=\"tdbOther\" />"}});
    twLogCapture log;
    EXPECT_FALSE(dbXmlTypeReader_ReadTypeFolders(types, directory.c_str()));
    const std::string text = log.Text();
    EXPECT_NE(text.find("The database type 'tdbOther' or '' already exists. Skipping."), std::string::npos) << text;
    EXPECT_NE(text.find("The database type 'tpxNew' or 'tdbOther' already exists. Skipping."), std::string::npos) << text;
    // The existing type is left as it was: the new attribute is not merged into it.
    EXPECT_EQ(types->FindObjectType("tdbOther")->FindAttribute("Bogus"), nullptr);
    EXPECT_EQ(types->FindObjectType("tpxNew"), nullptr);
}

TEST_F(dbXmlTypeFileTest, EnumerationsAreReadBeforeTheTypesThatUseThem)
{
    // In order of file names the pilot comes first, though its parent and the target of its
    // pointer are in the last file, so a type may be used before it is read. The method lists
    // argument 1 before argument 0, which shows that the index decides the position.
    const std::string directory = MakeTypeDirectory(
        "types",
        {{"Enums/mood.db.xml", "<dbEnumType name=\"tpxMood\" size=\"2\"><dbEnumTypeValue name=\"Calm\" index=\"0\" />"
                               "<dbEnumTypeValue name=\"Angry\" index=\"1\" /></dbEnumType>"},
         {"Objects/aaa.db.xml",
          "<dbObjectType name=\"tpxPilot\" alias=\"Pilot\" parent=\"tpxPerson\">"
          "<dbAttributeType type=\"tpxMood\" pointerCount=\"0\" name=\"Mood\" />"
          "<dbVectorType type=\"tpxMood\" pointerCount=\"0\" name=\"Moods\" />"
          "<dbAttributeType type=\"tpxPerson\" pointerCount=\"1\" name=\"Wingman\" />"
          "<dbMethodType name=\"Salute\" argumentCount=\"2\"><dbMethodArgument index=\"1\" type=\"float\" />"
          "<dbMethodArgument index=\"0\" type=\"crString\" /></dbMethodType></dbObjectType>"},
         {"Objects/zzz.db.xml", "<dbObjectType name=\"tpxPerson\"><dbAttributeType type=\"StdString\" "
                                "pointerCount=\"0\" name=\"Name\" /></dbObjectType>"}});
    EXPECT_TRUE(dbXmlTypeReader_ReadTypeFolders(types, directory.c_str()));
    types->ResolveAll();
    // The type is found by its alias here, while its parent is found by its name.
    dbObjectType* pilot = types->FindObjectType("Pilot");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->GetBaseType(), types->FindObjectType("tpxPerson"));
    dbAttributeType* mood = pilot->FindAttribute("Mood");
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(mood->GetKind(), dbAttributeKind_Enum);
    ASSERT_NE(pilot->FindAttribute("Wingman"), nullptr);
    // The attribute points to another object, so its depth is 1; Mood holds its value directly.
    EXPECT_EQ(pilot->FindAttribute("Wingman")->GetPointerDepth(), 1);
    dbMethodType* salute = pilot->FindMethod("Salute");
    ASSERT_NE(salute, nullptr);
    EXPECT_EQ(salute->GetParameterCount(), 2);
    EXPECT_EQ(salute->GetParameterType(0), dbAttributeKind_CrString);
    EXPECT_EQ(salute->GetParameterType(1), dbAttributeKind_Float);

    dbNamedObject* object = types->CreateObject("Pilot", "ace");
    root->AddObject(object, false);
    EXPECT_TRUE(object->SetAttributeText("Mood", "Angry"));
    EXPECT_TRUE(object->SetAttributeText("Name", "Biggles"));
    // Reserves one place in the proxy's vector before index 0 is set by text.
    static_cast<dbVectorType*>(pilot->FindAttribute("Moods"))->Reserve(object->GetData(), 1);
    EXPECT_TRUE(object->SetAttributeText("Moods[0]", "Calm"));
    char text[64];
    object->GetAttributeText("Mood", text, sizeof(text));
    EXPECT_STREQ(text, "Angry");
    object->GetAttributeText("Name", text, sizeof(text));
    EXPECT_STREQ(text, "Biggles");
    object->GetAttributeText("Moods[0]", text, sizeof(text));
    EXPECT_STREQ(text, "Calm");
}

TEST_F(dbXmlTypeFileTest, BrokenFilesAndElementsAreReportedAndTheRestIsRead)
{
    // Each file fails at a different level. The broken one ends inside a tag, so it cannot be
    // parsed; the partial one has four faulty elements ahead of a good attribute; the nameless
    // type and the enumeration without a size are refused as a whole. The enumeration with the
    // huge size has one value without an index and one good value.
    const std::string directory = MakeTypeDirectory(
        "types", {{"Objects/good.db.xml", "<dbObjectType name=\"tpxGood\"><dbAttributeType type=\"int\" "
                                          "pointerCount=\"0\" name=\"Value\" /></dbObjectType>"},
                  {"Objects/broken.db.xml", "<dbObjectType name=\"tpxBroken\"><dbAttributeType"},
                  {"Objects/partial.db.xml",
                   "<dbObjectType name=\"tpxPartial\"><dbAttributeType type=\"int\" pointerCount=\"0\" />"
                   "<dbVectorType name=\"NoType\" /><dbMethodType name=\"NoCount\" />"
                   "<dbMethodType name=\"Go\" argumentCount=\"1\"><dbMethodArgument index=\"0\" /></dbMethodType>"
                   "<dbAttributeType type=\"float\" pointerCount=\"0\" name=\"Kept\" /></dbObjectType>"},
                  {"Objects/nameless.db.xml", "<dbObjectType alias=\"x\" />"},
                  {"Enums/bad.db.xml", "<dbEnumType name=\"tpxBadEnum\" />"},
                  {"Enums/values.db.xml", "<dbEnumType name=\"tpxValues\" size=\"4000000000\">"
                                          "<dbEnumTypeValue name=\"A\" /><dbEnumTypeValue name=\"B\" index=\"0\" />"
                                          "</dbEnumType>"},
                  {"Objects/ignored.txt", "not a type file"}});
    twLogCapture log;
    // One faulty element or file is enough to make the result false, even though the rest is
    // registered.
    EXPECT_FALSE(dbXmlTypeReader_ReadTypeFolders(types, directory.c_str()));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error parsing file: " + directory + "/Objects/broken.db.xml"), std::string::npos) << text;
    // The parse error must name the broken file and not the good one beside it.
    EXPECT_EQ(text.find("Error parsing file: " + directory + "/Objects/good.db.xml"), std::string::npos) << text;
    for (const char* message : {"Missing required attribute 'name' on 'dbAttributeType' element. Skipping.",
                                "Missing required attribute 'name' on 'dbVectorType' element. Skipping.",
                                "Missing required attribute 'name' or 'argumentCount' on element <dbMethodType>.",
                                "Missing required attribute 'type' or 'index' on element <dbMethodArgument>.",
                                "Missing required attribute 'name' on <dbObjectType> element. Skipping.",
                                "Missing required attribute 'name' or 'size' on element <dbEnumType>.",
                                "Missing required attribute 'name' or 'index' on <dbEnumTypeValue> element."})
        EXPECT_NE(text.find(message), std::string::npos) << message;
    types->ResolveAll();
    ASSERT_NE(types->FindObjectType("tpxGood"), nullptr);
    EXPECT_NE(types->FindObjectType("tpxGood")->FindAttribute("Value"), nullptr);
    dbObjectType* partial = types->FindObjectType("tpxPartial");
    ASSERT_NE(partial, nullptr);
    EXPECT_NE(partial->FindAttribute("Kept"), nullptr);
    // A faulty argument does not cost the method its place in the type, but a method without an
    // argument count is not registered at all.
    ASSERT_NE(partial->FindMethod("Go"), nullptr);
    EXPECT_EQ(partial->FindMethod("NoCount"), nullptr);
    // Enumerations are registered as attributes of the root type, so that is where one is looked
    // up by name.
    dbEnumType* values = static_cast<dbEnumType*>(types->GetRootType()->FindAttribute("tpxValues"));
    ASSERT_NE(values, nullptr);
    // The count follows the values that were read, not the declared size: "A" was dropped for its
    // missing index, so "B" at index 0 is the only name.
    ASSERT_EQ(values->GetValueCount(), 1);
    EXPECT_STREQ(values->GetValueName(0), "B");
}

TEST_F(dbXmlTypeFileTest, MissingDirectoryFailsTheRead)
{
    // The last argument leaves out the "Enums" directory. Its absence is logged and makes the
    // result false, but "Objects" is still read.
    const std::string directory = MakeTypeDirectory(
        "types", {{"Objects/good.db.xml", "<dbObjectType name=\"tpxGood\" />"}}, false);
    twLogCapture log;
    EXPECT_FALSE(dbXmlTypeReader_ReadTypeFolders(types, directory.c_str()));
    EXPECT_NE(log.Text().find("Error enumerating directory '" + directory + "/Enums'"), std::string::npos);
    EXPECT_NE(types->FindObjectType("tpxGood"), nullptr);
}

TEST_F(dbXmlTypeFileTest, ProxyTypeMayNotDeriveFromACompiledTypeWithAttributes)
{
    // Both parents are compiled types. tdbAllKinds has attributes and is refused as a parent for a
    // proxy, so the type is not registered; dbNamedObject is accepted.
    const std::string directory = MakeTypeDirectory(
        "types", {{"Objects/a.db.xml", "<dbObjectType name=\"tpxOnCompiled\" parent=\"tdbAllKinds\" />"},
                  {"Objects/b.db.xml", "<dbObjectType name=\"tpxOnNamed\" parent=\"dbNamedObject\" />"}});
    twLogCapture log;
    EXPECT_FALSE(dbXmlTypeReader_ReadTypeFolders(types, directory.c_str()));
    EXPECT_NE(log.Text().find("The database type 'tpxOnCompiled' cannot derive from the compiled type 'tdbAllKinds'"),
              std::string::npos);
    EXPECT_EQ(types->FindObjectType("tpxOnCompiled"), nullptr);
    EXPECT_NE(types->FindObjectType("tpxOnNamed"), nullptr);
}
