// The tools' outputs: written through a temporary file and a rename, never one of the inputs;
// and the script check, which fails on what holds no script.
#include "PK_Packer.h"

#include "TW_TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int RunTool(const std::string& command)
{
    const int result = std::system((command + " > tool.txt 2>&1").c_str());
    return result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
}

size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}
} // namespace

// Every data tool refuses an output that is one of its inputs under another name (a hard link or
// a symbolic link to it): exit 2, the reason naming both, the input unchanged and nothing written
// beside it.
TEST(ToolOutputs, EveryToolRefusesAnOutputThatIsItsInputUnderAnotherName)
{
    twScopedTempDir directory;
    const std::string tools = twBinaryDir() + "/tools/";
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    struct Case
    {
        const char* name;
        const char* input;  // from the project's data, copied into the test's folder
        std::string command; // with IN the copy and OUT the other name of it
        bool symbolic;
    };
    const Case cases[] = {
        {"twanim", "animation/twobone.rgs.txt", "twanim build IN OUT", false},
        {"twbank", "sound/blast.txt", "twbank build IN OUT", true},
        {"twcity", "models/demo.model.txt", "twcity library IN OUT", false},
        {"twclouds", "clouds/fixed_row.txt", "twclouds population IN OUT", true},
        {"twfont", "fonts/Futura.font.txt", "twfont bake IN OUT", false},
        {"twmodel", "models/demo.model.txt", "twmodel build IN OUT", true},
        {"twswarm", "swarms/planes/spitfire.plane.txt", "twswarm high IN OUT", false},
        {"twtex", "textures/checker.png.txt", "twtex build IN OUT", true},
        {"twtexpack", "texpacks/hud/hud.texpack.txt", "twtexpack build IN OUT", false},
        {"twtexpack vram", "texpacks/hud/hud.texpack.txt", "twtexpack build IN pack", false},
        {"twui", "movies/frontend/startscreen.qla.xml", "twui movie build IN OUT", true},
        {"twterrain", "levels/demo/terrain.txt", "twterrain geometryseed IN OUT", false},
        {"twpack toc", "clouds/fixed_row.txt", "twpack toc --add a.txt=IN empty base", false},
        {"twphys", "physics/crate.txt", "twphys build IN OUT", true},
    };
    fs::create_directories("empty");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("case_") + std::to_string(&c - cases);
        fs::create_directories(folder);
        const fs::path from = fs::path(source) / "data" / c.input;
        // The input's folder comes along (descriptions name the files beside them).
        fs::copy(from.parent_path(), folder, fs::copy_options::recursive);
        const std::string input = folder + "/" + from.filename().string();
        std::string output = folder + "/other_name";
        const std::string name = c.name;
        if (name == "twtexpack vram")
            output = folder + "/pack.vram";
        else if (name == "twpack toc")
            output = folder + "/base.toc.w32";
        if (c.symbolic)
            fs::create_symlink(fs::absolute(input), output);
        else
            ASSERT_EQ(link(input.c_str(), output.c_str()), 0);
        std::string command = c.command;
        command.replace(command.find("IN"), 2, input);
        if (command.find("OUT") != std::string::npos)
            command.replace(command.find("OUT"), 3, output);
        if (name == "twtexpack vram")
            command.replace(command.rfind("pack"), 4, folder + "/pack");
        if (name == "twpack toc")
            command.replace(command.rfind("base"), 4, folder + "/base");
        const std::string before = twReadFile(input);
        const size_t files = FilesIn(folder);
        EXPECT_EQ(RunTool(tools + command), 2) << twReadFile("tool.txt");
        const std::string said = twReadFile("tool.txt");
        EXPECT_NE(said.find(": the output "), std::string::npos) << said;
        EXPECT_NE(said.find(" is the input "), std::string::npos) << said;
        EXPECT_NE(said.find("; nothing is written"), std::string::npos) << said;
        EXPECT_EQ(twReadFile(input), before);
        EXPECT_EQ(FilesIn(folder), files) << "no temporary or other output left";
    }
}

// A pair (a texture pack's chunk and its ".vram") is replaced only once both are whole: with a
// folder where the ".vram" goes, the run fails and the old chunk stays.
TEST(ToolOutputs, APairThatCannotBeWrittenWholeLeavesTheOldPair)
{
    twScopedTempDir directory;
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    fs::copy(source + "/data/texpacks/hud", "hud", fs::copy_options::recursive);
    const std::string twtexpack = twBinaryDir() + "/tools/twtexpack build hud/hud.texpack.txt out/hud.chunk";
    ASSERT_EQ(RunTool(twtexpack), 0) << twReadFile("tool.txt");
    const std::string chunk = twReadFile("out/hud.chunk");
    ASSERT_FALSE(chunk.empty());
    fs::remove("out/hud.chunk.vram");
    fs::create_directories("out/hud.chunk.vram");
    WriteText("hud/hud.texpack.txt", twReadFile("hud/hud.texpack.txt") + "texture again hud_arcs.dds.txt\n");
    EXPECT_EQ(RunTool(twtexpack), 1);
    EXPECT_NE(twReadFile("tool.txt").find("it is a folder"), std::string::npos) << twReadFile("tool.txt");
    EXPECT_EQ(twReadFile("out/hud.chunk"), chunk);
    EXPECT_EQ(FilesIn("out"), 1u);
}

// twpack leaves its own output out when it lies inside the folder it packs.
TEST(ToolOutputs, TwpackSkipsItsOwnOutputInsideItsInput)
{
    twScopedTempDir directory;
    WriteText("stage/a.txt", "a");
    WriteText("stage/b.txt", "b");
    const std::string twpack = twBinaryDir() + "/tools/twpack";
    ASSERT_EQ(RunTool(twpack + " wad stage stage/self.wad.w32"), 0) << twReadFile("tool.txt");
    EXPECT_NE(twReadFile("tool.txt").find("2 files"), std::string::npos) << twReadFile("tool.txt");
    ASSERT_EQ(RunTool(twpack + " wad stage stage/self.wad.w32"), 0);
    EXPECT_NE(twReadFile("tool.txt").find("2 files"), std::string::npos) << twReadFile("tool.txt");
}

// twdb and twphys refuse to write over what they read, and leave the old output when the write
// fails; twscript check fails on a folder or file without scripts.
TEST(ToolOutputs, TheToolsRefuseAnOutputThatIsAnInput)
{
    twScopedTempDir directory;
    const std::string tools = twBinaryDir() + "/tools/";
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    const std::string database = source + "/data/missions/demo_dogfight/database";
    fs::copy(database, "db", fs::copy_options::recursive);
    const std::string player = twReadFile("db/entityData/player.db.xml");
    EXPECT_EQ(RunTool(tools + "twdb xml2db /missionData db/entityData/player.db.xml db/entityData/player.db.xml"), 2);
    EXPECT_EQ(twReadFile("db/entityData/player.db.xml"), player);
    EXPECT_EQ(RunTool(tools + "twdb xml2db /missionData db db/inside.db.w32"), 2);
    EXPECT_FALSE(fs::exists("db/inside.db.w32"));
    ASSERT_EQ(RunTool(tools + "twdb xml2db /missionData db mission.db.w32"), 0) << twReadFile("tool.txt");
    EXPECT_EQ(RunTool(tools + "twdb db2xml /missionData mission.db.w32 mission.db.w32"), 2);
    EXPECT_GT(fs::file_size("mission.db.w32"), 0u);
    // A write that fails leaves the old output and no temporary.
    const std::string before = twReadFile("mission.db.w32");
    EXPECT_EQ(RunTool(tools + "twdb xml2db /missionData db/missing mission.db.w32"), 1);
    EXPECT_EQ(twReadFile("mission.db.w32"), before);
    EXPECT_EQ(FilesIn("."), 2u); // mission.db.w32 and tool.txt

    const std::string shape = source + "/data/physics/crate.txt";
    fs::copy_file(shape, "crate.txt");
    const std::string crate = twReadFile("crate.txt");
    EXPECT_EQ(RunTool(tools + "twphys build crate.txt crate.txt"), 2);
    EXPECT_EQ(twReadFile("crate.txt"), crate);
    EXPECT_EQ(RunTool(tools + "twphys build crate.txt crate.phy"), 0) << twReadFile("tool.txt");
    EXPECT_TRUE(fs::exists("crate.phy"));

    fs::create_directories("empty");
    WriteText("notes/readme.md", "no scripts");
    for (const char* path : {"empty", "notes", "notes/readme.md"})
    {
        EXPECT_EQ(RunTool(tools + "twscript check " + path), 1) << path;
        EXPECT_NE(twReadFile("tool.txt").find("holds no script"), std::string::npos) << twReadFile("tool.txt");
    }
    EXPECT_EQ(RunTool(tools + "twscript check " + source + "/data/scripts"), 0) << twReadFile("tool.txt");
}

// A database written as one folder file reads back into the same folders, its pointers bound;
// a file naming objects that are not there is refused and nothing is written.
TEST(ToolOutputs, TwdbSingleFileRoundTripKeepsFolderPathsAndPointers)
{
    twScopedTempDir directory;
    const std::string twdb = twBinaryDir() + "/tools/twdb";
    const std::string source = std::getenv("TW_SOURCE_DIR") != nullptr ? std::getenv("TW_SOURCE_DIR")
                                                                         : twBinaryDir() + "/../..";
    const struct
    {
        const char* folder;
        const char* input;
    } cases[] = {
        {"/global", "/data/databases/global"},
        {"/missionData", "/data/missions/demo_dogfight/database"},
        {"/cutscenes/Ace_Kill/AceKill", "/data/cutscenes/ace_kill/AceKill"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.folder);
        const std::string folder = test.folder;
        ASSERT_EQ(RunTool(twdb + " xml2db " + folder + " " + source + test.input + " first.db.w32"), 0)
            << twReadFile("tool.txt");
        ASSERT_EQ(RunTool(twdb + " dump " + folder + " first.db.w32"), 0);
        const std::string first = twReadFile("tool.txt");
        ASSERT_EQ(RunTool(twdb + " db2xml " + folder + " first.db.w32 whole.xml"), 0) << twReadFile("tool.txt");
        ASSERT_EQ(RunTool(twdb + " xml2db " + folder + " whole.xml second.db.w32"), 0) << twReadFile("tool.txt");
        EXPECT_EQ(twReadFile("tool.txt").find("Unable to bind"), std::string::npos) << twReadFile("tool.txt");
        ASSERT_EQ(RunTool(twdb + " dump " + folder + " second.db.w32"), 0);
        EXPECT_EQ(twReadFile("tool.txt"), first);
    }

    // A pointer to an object the file does not hold.
    ASSERT_EQ(RunTool(twdb + " xml2db /global " + source + "/data/databases/global global.db.w32"), 0);
    ASSERT_EQ(RunTool(twdb + " db2xml /global global.db.w32 global.xml"), 0);
    std::string text = twReadFile("global.xml");
    const std::string target = "value=\"/global/weapons/MG17\"";
    const size_t at = text.find(target);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, target.size(), "value=\"/global/weapons/Nothing\"");
    WriteText("./broken.xml", text);
    const std::string before = twReadFile("global.db.w32");
    EXPECT_EQ(RunTool(twdb + " xml2db /global broken.xml global.db.w32"), 1);
    EXPECT_NE(twReadFile("tool.txt").find("1 pointer(s) in"), std::string::npos) << twReadFile("tool.txt");
    EXPECT_EQ(twReadFile("global.db.w32"), before) << "the old output is kept";

    // A file of a sub-folder that does not read fails the conversion too.
    fs::copy(source + "/data/missions/demo_dogfight/database", "db", fs::copy_options::recursive);
    WriteText("db/entityData/player.db.xml", "<dbNamedObject name=\"player\" type=\"aiPlayerAircraftEntity\">");
    EXPECT_EQ(RunTool(twdb + " xml2db /missionData db mission.db.w32"), 1) << twReadFile("tool.txt");
    EXPECT_FALSE(fs::exists("mission.db.w32"));
}
