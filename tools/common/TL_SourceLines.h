#pragma once
// The lines of a data tool's text source: '#' starts a comment, blank lines are skipped, and each
// line is handed over as its first word and a stream of the rest, with its number for messages.

#include <sstream>
#include <string>

class tlSourceLines
{
public:
    explicit tlSourceLines(const std::string& text) : m_lines(text) {}

    // The next line that holds a word: false at the end of the text.
    bool Next(std::string* word)
    {
        std::string line;
        while (std::getline(m_lines, line))
        {
            ++m_number;
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.resize(hash);
            m_rest.clear();
            m_rest.str(line);
            if (m_rest >> *word)
                return true;
        }
        return false;
    }
    // What follows the word on the current line.
    std::istringstream& Rest() { return m_rest; }
    // The current line's number, counting from 1.
    int Number() const { return m_number; }

private:
    std::istringstream m_lines;
    std::istringstream m_rest;
    int m_number = 0;
};
