#pragma once
// Checks of a log's order: texts that must appear one after another.

#include <string>
#include <vector>

// Each text after the one before it; the first missing one is named ("" when all are, in order).
inline std::string twFirstMissingInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return line;
        at = found + line.size();
    }
    return "";
}
