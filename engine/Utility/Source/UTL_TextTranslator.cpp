/*
 * Turns text into other text line by line, under rules read from a rule file. Loading gathers
 * lines into blocks, and a block that fits one of three forms becomes a rule or a special
 * parameter type, compiled before it is kept. Translating tries the rules on each line, and the
 * first match writes its template with the captures put in; a line without a match is copied. A
 * rule with a close text gathers the lines up to its closing line and has them translated by
 * recursion. Rules hold the result of their last match, so one translator must serve one
 * translation at a time.
 */
#include "UTL_TextTranslator.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_Archive.h"
#include "Tracing/CR_Log.h"
#include "UTL_TextReader.h"

// Must stand before the include: it makes the library's unsuffixed names mean the 8-bit ones, such
// as the pcre2_real_code_8 that the header declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <utility>

namespace
{
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

uint32_t ToLibraryOptions(uint32_t options)
{
    uint32_t flags = 0;
    if (options & utlRegularExpression::kMultiLine)
        flags |= PCRE2_MULTILINE;
    if (options & utlRegularExpression::kDotAll)
        flags |= PCRE2_DOTALL;
    if (options & utlRegularExpression::kAnchored)
        flags |= PCRE2_ANCHORED;
    return flags;
}

// Falls back to the bare number when the library has no text for the code or the text does not fit
// the buffer.
std::string LibraryMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof(buffer)) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}
}  // namespace

// ---------------------------------------------------------------------------
// utlRegularExpression

utlRegularExpression::utlRegularExpression() : m_code(nullptr), m_matchData(nullptr), m_context(nullptr)
{
}

utlRegularExpression::utlRegularExpression(utlRegularExpression&& other) noexcept
    : m_code(other.m_code),
      m_matchData(other.m_matchData),
      m_context(other.m_context),
      m_subject(std::move(other.m_subject)),
      m_captures(std::move(other.m_captures))
{
    // The source must let go of the three objects, or its destructor would free them a second
    // time.
    other.m_code = nullptr;
    other.m_matchData = nullptr;
    other.m_context = nullptr;
}

utlRegularExpression& utlRegularExpression::operator=(utlRegularExpression&& other) noexcept
{
    if (this != &other)
    {
        Free();
        std::swap(m_code, other.m_code);
        std::swap(m_matchData, other.m_matchData);
        std::swap(m_context, other.m_context);
        m_subject = std::move(other.m_subject);
        m_captures = std::move(other.m_captures);
    }
    return *this;
}

void utlRegularExpression::Free()
{
    pcre2_match_data_free(m_matchData);
    pcre2_match_context_free(m_context);
    pcre2_code_free(m_code);
    m_matchData = nullptr;
    m_context = nullptr;
    m_code = nullptr;
    m_captures.clear();
    m_subject.clear();
}

bool utlRegularExpression::Compile(const char* pattern, uint32_t options)
{
    Free();
    if (pattern == nullptr)
        return false;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, ToLibraryOptions(options),
                           &error, &offset, nullptr);
    if (m_code == nullptr)
    {
        crLog_Error("utlRegularExpression: '%s' does not compile: %s (at offset %zu).\n", pattern,
                    LibraryMessage(error).c_str(), size_t(offset));
        return false;
    }
    // Sized from the pattern, so that there is room for every group: two groups give three offset
    // pairs, the whole match first.
    m_matchData = pcre2_match_data_create_from_pattern(m_code, nullptr);
    m_context = pcre2_match_context_create(nullptr);
    if (m_matchData == nullptr || m_context == nullptr)
    {
        crLog_Error("utlRegularExpression: out of memory for '%s'.\n", pattern);
        Free();
        return false;
    }
    // A match that passes one of these limits ends with an error code, which Match logs and
    // reports as no match.
    pcre2_set_match_limit(m_context, kMatchLimit);
    pcre2_set_depth_limit(m_context, kDepthLimit);
    pcre2_set_heap_limit(m_context, kHeapLimitKiB);
    return true;
}

bool utlRegularExpression::Match(const char* text, size_t length)
{
    // The old captures go before text is copied, so text must not be one of this expression's own
    // captures.
    m_captures.clear();
    m_subject.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
    if (m_code == nullptr)
        return false;
    const int result = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(m_subject.data()), m_subject.size(), 0, 0,
                                   m_matchData, m_context);
    if (result < 0)
    {
        if (result != PCRE2_ERROR_NOMATCH)
            crLog_Warning("utlRegularExpression: a match was given up: %s.\n", LibraryMessage(result).c_str());
        return false;
    }
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(m_matchData);
    // Every group of the pattern, so that "%N" of an unset group is empty.
    const uint32_t groups = pcre2_get_ovector_count(m_matchData);
    for (uint32_t i = 0; i < groups; ++i)
    {
        const PCRE2_SIZE start = offsets[2 * i];
        const PCRE2_SIZE end = offsets[2 * i + 1];
        // An unset group carries PCRE2_UNSET; a start past its end would make the unsigned length
        // wrap. Both become an empty capture, so the indices of later groups stay right.
        if (start == PCRE2_UNSET || end < start)
            m_captures.emplace_back();
        else
            m_captures.emplace_back(m_subject, start, end - start);
    }
    return true;
}

const std::string& utlRegularExpression::GetCapture(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_captures.size()))
        return EmptyText();
    return m_captures[size_t(index)];
}

// ---------------------------------------------------------------------------
// utlTextRule

utlTextRule::utlTextRule(const std::string& pattern, const std::string& definition, const std::string& closedBy,
                         const std::string& close)
    : m_pattern(pattern), m_definition(definition), m_closedBy(closedBy), m_close(close)
{
}

bool utlTextRule::Prepare()
{
    if (!m_prepared)
    {
        // Set before compiling, so that a pattern that fails is reported once and not compiled
        // again for each line.
        m_prepared = true;
        m_usable = m_expression.Compile(m_pattern.c_str(), utlRegularExpression::kAnchored);
        if (m_usable && !m_closedBy.empty())
            m_usable = m_closedByExpression.Compile(m_closedBy.c_str(), utlRegularExpression::kAnchored);
    }
    return m_usable;
}

bool utlTextRule::Apply(const std::string& line, std::vector<utlTextRule>* specials)
{
    // Cleared first: after a failed match both outputs are empty and HasClose is false.
    m_output.clear();
    m_closeOutput.clear();
    if (!Prepare() || !m_expression.Match(line))
        return false;
    Expand(m_definition, specials, m_output);
    // The close text takes the captures as they are, without special types.
    Expand(m_close, nullptr, m_closeOutput);
    return true;
}

bool utlTextRule::IsClosedBy(const std::string& line)
{
    return Prepare() && !m_closedBy.empty() && m_closedByExpression.Match(line);
}

// Copies the template and replaces each "%N" by capture N: with "door" as capture 1, "name=%1;"
// gives "name=door;". All digits after the percent sign belong to the number, so "%12" is capture
// 12 and not capture 1 followed by "2".
void utlTextRule::Expand(const std::string& text, std::vector<utlTextRule>* specials, std::string& out)
{
    size_t at = 0;
    while (at < text.size())
    {
        const size_t percent = text.find('%', at);
        if (percent == std::string::npos)
        {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, percent - at);
        size_t digits = percent + 1;
        int64_t number = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        {
            // The number stops growing once it reaches INT32_MAX, but its digits are still
            // consumed: "%99999999999" stops at 9999999999, becomes index -1 and puts in nothing.
            if (number < INT32_MAX)
                number = number * 10 + (text[digits] - '0');
            ++digits;
        }
        if (digits == percent + 1)
        {
            // A "%" without a number stands for itself.
            out.push_back('%');
            at = percent + 1;
            continue;
        }
        // A number beyond the captures puts in nothing.
        const std::string& capture = m_expression.GetCapture(number > INT32_MAX ? -1 : int32_t(number));
        const std::string* value = &capture;
        if (specials != nullptr)
        {
            for (utlTextRule& special : *specials)
            {
                // The first special type that matches the start of the capture wins. It is applied
                // with no special types of its own, so this goes one level deep. It must be
                // another rule, since matching this one again would overwrite the captures being
                // read here.
                if (&special != this && special.Apply(capture, nullptr))
                {
                    value = &special.m_output;
                    break;
                }
            }
        }
        out.append(*value);
        at = digits;
    }
}

// ---------------------------------------------------------------------------
// utlTextTranslator

void utlTextTranslator::Clear()
{
    m_rules.clear();
    m_specials.clear();
}

void utlTextTranslator::AddRule(utlTextRule&& rule)
{
    if (!rule.Prepare())
    {
        crLog_Error("utlTextTranslator: %s: the rule '%s' is skipped.\n", m_sourceName.c_str(),
                    rule.GetPattern().c_str());
        return;
    }
    // Rules are tried in list order, so an earlier rule wins over a later one that matches the
    // same line.
    m_rules.push_back(std::move(rule));
}

void utlTextTranslator::AddSpecialParameterType(utlTextRule&& type)
{
    if (!type.Prepare())
    {
        crLog_Error("utlTextTranslator: %s: the special parameter type '%s' is skipped.\n", m_sourceName.c_str(),
                    type.GetPattern().c_str());
        return;
    }
    m_specials.push_back(std::move(type));
}

// Adds to the rules already held; Clear removes them. True means that the file was read, even when
// some of its blocks were skipped with a message.
bool utlTextTranslator::LoadRules(const char* path)
{
    uint32_t size = 0;
    void* data = sfLoadFileIntoAllocation_Aligned(&size, path, 0, 0);
    if (data == nullptr)
        return false;
    m_sourceName = path;
    LoadRulesFromText(static_cast<const char*>(data), size);
    mem_Free(data);
    return true;
}

bool utlTextTranslator::LoadRulesFromText(const char* text, size_t length)
{
    if (m_sourceName.empty())
        m_sourceName = "rule text";
    utlRegularExpression closing, simple, special, comment;
    // With kDotAll a dot also takes line feeds, so a definition can span several lines.
    const uint32_t block = utlRegularExpression::kMultiLine | utlRegularExpression::kDotAll;
    // The three block forms end in two line feeds, which the accumulator gets when an empty line
    // arrives.
    closing.Compile("Rule *: *(.+)\\nDefinition *:[ \\n]*?(.+)\\nClosed By *: *(.+)\\nClose *:[ \\n]*(.+)\\n\\n", block);
    simple.Compile("Rule *: *(.+)\\nDefinition *:[ \\n]*?(.+)\\n\\n", block);
    special.Compile("SpecialParameterType *: *(.+)\\nDefinition *:[ \\n]*(.+)\\n\\n", block);
    comment.Compile("\\s*;.+", 0);

    // Tests the lines gathered so far against the three block forms; a block
    // that ends (an empty line) without forming one is reported and dropped, so
    // that it cannot run into the next block.
    std::string accumulator;
    int32_t lineNumber = 0;
    auto tryBlock = [&](bool blockEnds) {
        // The form with a closing line is tested first, because the simple form would match its
        // block too and take the closing fields into the definition.
        if (closing.Match(accumulator))
            AddRule(utlTextRule(closing.GetCapture(1), closing.GetCapture(2), closing.GetCapture(3),
                                closing.GetCapture(4)));
        else if (simple.Match(accumulator))
            AddRule(utlTextRule(simple.GetCapture(1), simple.GetCapture(2)));
        else if (special.Match(accumulator))
            AddSpecialParameterType(utlTextRule(special.GetCapture(1), special.GetCapture(2)));
        else if (!blockEnds)
            return;
        else if (accumulator.find_first_not_of(" \t\n") != std::string::npos)
            crLog_Error("utlTextTranslator: %s: the block ending at line %d is not a rule; it is skipped.\n",
                        m_sourceName.c_str(), lineNumber);
        accumulator.clear();
    };

    std::string line;
    const char* cursor = text;
    const char* end = text + (text != nullptr ? length : 0);
    while (cursor < end)
    {
        utlText_ReadLineFromBuffer(line, cursor, end);
        ++lineNumber;
        // A skipped comment line counts for the line number but does not end the block it stands
        // in.
        if (comment.Match(line))
            continue;
        accumulator += line;
        accumulator += '\n';
        tryBlock(line.empty());
    }
    if (!accumulator.empty())
    {
        // Supplies the empty line that a last block at the end of the text may lack.
        accumulator += "\n\n";
        tryBlock(true);
    }
    m_sourceName.clear();
    return true;
}

// text must not lie in output, which is cleared before text is read. Each line of the result ends
// with a line feed, even when the last input line has none.
std::string& utlTextTranslator::Translate(std::string& output, const char* text, size_t length)
{
    output.clear();
    TranslateAt(output, text, text != nullptr ? length : 0, 0);
    return output;
}

void utlTextTranslator::TranslateAt(std::string& output, const char* text, size_t length, int32_t nesting)
{
    std::string line;
    const char* cursor = text;
    const char* end = text + length;
    while (cursor < end)
    {
        utlText_ReadLineFromBuffer(line, cursor, end);
        utlTextRule* matched = nullptr;
        for (utlTextRule& rule : m_rules)
        {
            if (rule.Apply(line, &m_specials))
            {
                matched = &rule;
                break;
            }
        }
        if (matched == nullptr)
        {
            output += line;
            output += '\n';
            continue;
        }
        output += matched->GetOutput();
        output += '\n';
        // Judged by the expanded close text: a close that expands to nothing opens no block.
        if (!matched->HasClose())
            continue;

        // The block runs to its closing line, which is left for the loop to read;
        // blocks of the same rule inside it are skipped over with their own closing lines.
        const std::string close = matched->GetCloseOutput();
        std::string lines;
        std::string inner;
        // Take the lines open, open, x, end, end, with the first one already read: the second open
        // raises depth to 1, the first end lowers it to 0 and the last end stops the scan. The
        // block is then open, x, end. Without a closing line it runs to the end of the text.
        int32_t depth = 0;
        while (cursor < end)
        {
            const char* lineStart = cursor;
            utlText_ReadLineFromBuffer(inner, cursor, end);
            if (matched->IsClosedBy(inner))
            {
                if (depth == 0)
                {
                    cursor = lineStart;
                    break;
                }
                --depth;
            }
            else if (matched->Apply(inner, nullptr) && matched->HasClose())
                ++depth;
            lines += inner;
            lines += '\n';
        }
        // The scan overwrote the rule's outputs: only the kept close text is used below.
        if (nesting + 1 >= kMaxNesting)
        {
            crLog_Error("utlTextTranslator: blocks nested deeper than %d are copied untranslated.\n", kMaxNesting);
            output += lines;
        }
        else
            TranslateAt(output, lines.data(), lines.size(), nesting + 1);
        output += close;
        output += '\n';
    }
}

std::string& utlTextTranslator::TranslateFile(std::string& output, const char* path)
{
    output.clear();
    uint32_t size = 0;
    void* data = sfLoadFileIntoAllocation_Aligned(&size, path, 0, 0);
    if (data == nullptr)
        return output;
    Translate(output, static_cast<const char*>(data), size);
    mem_Free(data);
    return output;
}
