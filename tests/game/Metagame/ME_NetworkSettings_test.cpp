/*
 * Checks how the online server settings get from text to the lobby. Text is parsed over built-in
 * defaults, the same parsing is then checked through a file under a temporary configuration
 * folder, and last the lobby's own held copy is set and read back. The folder is found through an
 * environment variable and the lobby's copy is static, so both outlast a test and are put back at
 * its end.
 */
#include "Metagame/ME_NetworkSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Network/Lobby/NG_OstrelLobby.h"
#include "TW_TestSupport.h"

namespace
{
// The first line of the text is passed over whatever it holds, so the case bodies go after this
// one; without it the first setting of a body would be lost.
const std::string k_header = "\"key\",\"value\"\n";

struct Expected
{
    const char* host;
    unsigned port;
    const char* first;
    const char* second;
};

void ExpectSettings(const ngLobbyServerSettings& settings, const Expected& expected)
{
    EXPECT_STREQ(settings.host, expected.host);
    EXPECT_EQ(settings.port, expected.port);
    EXPECT_STREQ(settings.firstCredential, expected.first);
    EXPECT_STREQ(settings.secondCredential, expected.second);
}
} // namespace

// Each key is taken on its own; a missing or unusable one keeps its default (no host, 30960, the
// game's credentials); unknown and overlong lines are skipped; a credential's value is never logged.
TEST(meNetworkSettings, KeysOverTheDefaults)
{
    const std::string longText(64, 'x');
    // Declared outside the table because the "63 characters" row keeps just the c_str() pointer,
    // which needs this string to live as long as the rows.
    const std::string fullText(63, 'y');
    const std::string longLine = "\"ServerHost\",\"" + std::string(300, 'h') + "\"";
    struct Case
    {
        const char* name;
        std::string body;
        Expected expected;
    };
    // Ports from 1 to 65535 are taken. 0, 65536 and 30x leave 30960 in place: nothing is clamped,
    // and 30x is not read as 30. Blanks and the carriage return around an unquoted value are
    // dropped, so " kit.example \r" gives kit.example.
    const Case cases[] = {
        {"empty", "", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"all four",
         "\"ServerHost\",\"127.0.0.1\"\n\"ServerPort\",\"4000\"\n\"FirstCredential\",\"alpha\"\n"
         "\"SecondCredential\",\"beta\"\n",
         {"127.0.0.1", 4000, "alpha", "beta"}},
        {"unquoted, blanks, CRLF", " ServerHost , kit.example \r\nServerPort,  65535\r\n", {"kit.example", 65535, "Q8tWm4R", "r3kwmpzoqla"}},
        {"port 0", "ServerPort,0\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"port 65536", "ServerPort,65536\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"port not a number", "ServerPort,30x\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"credential too long", "FirstCredential," + longText + "\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"host with a control character", "ServerHost,a\tb\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"63 characters", "SecondCredential," + fullText + "\n", {"", 30960, "Q8tWm4R", fullText.c_str()}},
        {"overlong line and unknown key", longLine + "\nColour,blue\nno comma\n", {"", 30960, "Q8tWm4R", "r3kwmpzoqla"}},
        {"later value wins", "ServerPort,1\nServerPort,2\n", {"", 2, "Q8tWm4R", "r3kwmpzoqla"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = k_header + c.body;
        twLogCapture capture;
        ExpectSettings(meNetworkSettings::ReadText(text.data(), text.size()), c.expected);
        // Matters for the row with the 64-character credential, the one place where this text is
        // fed in: refusing it may be logged, but without the value.
        EXPECT_EQ(capture.Text().find(longText), std::string::npos) << "a credential in the log";
    }
    // The header line is no setting.
    const std::string headerOnly = "ServerPort,7\n";
    EXPECT_EQ(meNetworkSettings::ReadText(headerOnly.data(), headerOnly.size()).port, 30960);
}

// The file in the configuration folder: missing or larger than the limit gives the defaults;
// otherwise its keys. The log names the host and port only.
TEST(meNetworkSettings, TheFileBesideTheGraphicsSettings)
{
    twScopedTempDir directory;
    // The value is copied into a string before setenv, which may invalidate the pointer from
    // getenv.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", directory.Path().c_str(), 1);
    EXPECT_EQ(meNetworkSettings::GetFilePath(), directory.Path() + "/Tarnwing2/network.ini");
    // The temporary folder has no Tarnwing2 folder yet, so this is the missing-file case.
    ExpectSettings(meNetworkSettings::Read(), {"", 30960, "Q8tWm4R", "r3kwmpzoqla"});
    // An ofstream creates no folders, so this one must exist before the file is opened.
    mkdir((directory.Path() + "/Tarnwing2").c_str(), 0700);
    // The temporary stream closes at the end of the statement, so the text is on disk before Read
    // opens the file.
    std::ofstream(meNetworkSettings::GetFilePath(), std::ios::binary)
        << k_header << "ServerHost,127.0.0.1\nServerPort,5000\nFirstCredential,s3cretOne\nSecondCredential,s3cretTwo\n";
    {
        twLogCapture capture;
        ExpectSettings(meNetworkSettings::Read(), {"127.0.0.1", 5000, "s3cretOne", "s3cretTwo"});
        EXPECT_NE(capture.Text().find("online server \"127.0.0.1\" port 5000"), std::string::npos);
        EXPECT_EQ(capture.Text().find("s3cret"), std::string::npos);
    }
    // Opening again empties the old file. The host line at the top is well formed, yet the default
    // host is expected: a file over the limit is dropped whole, not read up to the limit.
    std::ofstream(meNetworkSettings::GetFilePath(), std::ios::binary)
        << k_header << "ServerHost,127.0.0.1\n" << std::string(70000, '#');
    ExpectSettings(meNetworkSettings::Read(), {"", 30960, "Q8tWm4R", "r3kwmpzoqla"});
    if (saved.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// The held set takes texts of up to 63 characters; a longer one (here one with no terminator in
// its 64 bytes) is refused, never cut, and the held set stays.
TEST(meNetworkSettings, TheOnlineLobbyHoldsTheSettings)
{
    ngLobbyServerSettings settings = meNetworkSettings::GetDefaults();
    // Fills 63 of the 64 bytes and leaves the last one as the terminator.
    std::memset(settings.host, 'h', sizeof(settings.host) - 1);
    settings.port = 1234;
    ASSERT_TRUE(ngOstrelLobby::SetServerSettings(settings));
    EXPECT_EQ(std::string(ngOstrelLobby::GetServerSettings().host), std::string(63, 'h'));
    EXPECT_EQ(ngOstrelLobby::GetServerSettings().port, 1234);
    EXPECT_STREQ(ngOstrelLobby::GetServerSettings().firstCredential, "Q8tWm4R");
    ngLobbyServerSettings unterminated = settings;
    std::memset(unterminated.host, 'x', sizeof(unterminated.host));
    // A different port as well, so that a refused set copied in part would show in the checks
    // below.
    unterminated.port = 99;
    EXPECT_FALSE(ngOstrelLobby::SetServerSettings(unterminated));
    EXPECT_EQ(std::string(ngOstrelLobby::GetServerSettings().host), std::string(63, 'h'));
    EXPECT_EQ(ngOstrelLobby::GetServerSettings().port, 1234);
    ngOstrelLobby::ResetServerSettings();
}
