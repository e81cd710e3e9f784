#pragma once
// The player's settings files in the configuration folder ("GraphicsSettings.ini",
// "network.ini"): a header line, then one "key","value" line a setting (blanks and one pair of
// double quotes around either are dropped). A file larger than kMaxFileBytes is refused; a line
// longer than kMaxLineLength, one without a comma and one whose key the reader does not know are
// skipped and counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meSettingsFile
{
constexpr size_t kMaxLineLength = 256;
constexpr size_t kMaxFileBytes = 64 * 1024;

// The file's bytes; false, logged as the owner's ("<owner> - ... ; <fallback>"), when the file is
// missing (information), unreadable or too large (errors).
bool Load(const char* owner, const std::string& path, const char* fallback, std::vector<char>& text);

struct Skipped
{
    uint32_t longLines = 0;
    uint32_t unknownLines = 0;
};
// Calls take(context, key, value, line number) for each line with a comma after the header;
// take answers false for a key it does not know (counted as unknown).
using Take = bool (*)(void* context, std::string_view key, std::string_view value, uint32_t line);
Skipped ForEachSetting(const char* text, size_t length, Take take, void* context);
// Logs the skipped lines' counts as the owner's warnings (nothing when none were skipped).
void LogSkipped(const char* owner, const Skipped& skipped);

// A decimal integer with an optional sign and nothing else (at most ten digits).
bool ParseInteger(std::string_view text, int64_t* value);
} // namespace meSettingsFile
