/*
 * Builds the online server's settings by laying the keys of a text over the defaults. Read loads
 * the file and hands its text to ReadText, which gives the shared settings reader the callback
 * Take and a pointer to the settings. Take picks the field by name and checks the value before
 * writing it, so a bad line costs only its own key. No state is kept between calls: each read
 * starts from the defaults again.
 */
#include "Metagame/ME_NetworkSettings.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "FileIO/FI_UserFolders.h"
#include "Metagame/ME_SettingsFile.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr const char* kOwner = "meNetworkSettings";

// The caller must have checked the length: the array has one place more than MaxTextLength, so a
// text of exactly that length still leaves room for the terminator, which a string_view does not
// bring along.
void CopyText(char (&to)[ngLobbyServerSettings::MaxTextLength + 1], std::string_view text)
{
    std::memcpy(to, text.data(), text.size());
    to[text.size()] = '\0';
}

// A text key: at most the limit and no control character; the credentials' values are never shown.
bool TakeText(char (&to)[ngLobbyServerSettings::MaxTextLength + 1], std::string_view name, std::string_view text,
              uint32_t line, bool secret)
{
    bool usable = text.size() <= ngLobbyServerSettings::MaxTextLength;
    // The cast keeps bytes from 0x80 up usable; as negative chars they would compare below 0x20
    // and be refused.
    for (const char c : text)
        usable = usable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    if (!usable)
    {
        if (secret)
            crLog_Warning("%s - line %u: \"%.*s\" is no text of at most %zu characters; the default stays\n", kOwner,
                          line, int(name.size()), name.data(), ngLobbyServerSettings::MaxTextLength);
        else
            crLog_Warning("%s - line %u: \"%.*s\" has the value \"%.*s\", no text of at most %zu characters; the "
                          "default stays\n",
                          kOwner, line, int(name.size()), name.data(), int(text.size() > 80 ? 80 : text.size()),
                          text.data(), ngLobbyServerSettings::MaxTextLength);
        // True although the value was refused, because the name was known; false is kept for names
        // Take does not know.
        return true;
    }
    CopyText(to, text);
    return true;
}

bool Take(void* context, std::string_view name, std::string_view text, uint32_t line)
{
    auto& settings = *static_cast<ngLobbyServerSettings*>(context);
    if (name == "ServerHost")
        return TakeText(settings.host, name, text, line, false);
    if (name == "FirstCredential")
        return TakeText(settings.firstCredential, name, text, line, true);
    if (name == "SecondCredential")
        return TakeText(settings.secondCredential, name, text, line, true);
    if (name != "ServerPort")
        return false;
    int64_t port = 0;
    // The range is checked on the 64-bit value, before narrowing: 65536 is refused here, where the
    // cast to uint16_t would turn it into 0.
    if (!meSettingsFile::ParseInteger(text, &port) || port < 1 || port > 65535)
    {
        crLog_Warning("%s - line %u: \"ServerPort\" has the value \"%.*s\", not a whole number from 1 to 65535; the "
                      "default stays\n",
                      kOwner, line, int(text.size() > 80 ? 80 : text.size()), text.data());
        return true;
    }
    settings.port = uint16_t(port);
    return true;
}
} // namespace

namespace meNetworkSettings
{
ngLobbyServerSettings GetDefaults()
{
    ngLobbyServerSettings settings;
    settings.port = kDefaultPort;
    ngLobbyServerSettings::Copy(settings.firstCredential, "Q8tWm4R");
    ngLobbyServerSettings::Copy(settings.secondCredential, "r3kwmpzoqla");
    return settings;
}

ngLobbyServerSettings ReadText(const char* text, size_t length)
{
    ngLobbyServerSettings settings = GetDefaults();
    meSettingsFile::LogSkipped(kOwner, meSettingsFile::ForEachSetting(text, length, &Take, &settings));
    return settings;
}

std::string GetFilePath()
{
    const std::string folder = fiUserFolder_GetConfig();
    // An empty folder stays empty instead of becoming "/network.ini", and Read takes that as
    // having no file.
    return folder.empty() ? folder : folder + "/" + kFileName;
}

ngLobbyServerSettings Read()
{
    const std::string path = GetFilePath();
    std::vector<char> text;
    const ngLobbyServerSettings settings =
        !path.empty() && meSettingsFile::Load(kOwner, path, "the defaults stay", text)
            ? ReadText(text.data(), text.size())
            : GetDefaults();
    crLog_Info("%s - online server \"%s\" port %u\n", kOwner, settings.host, unsigned(settings.port));
    return settings;
}
} // namespace meNetworkSettings
