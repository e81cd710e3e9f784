#pragma once
// Rule-driven text translation: terse hand-written text files are turned into
// XML line by line. Each rule is a regular expression that a line must match
// at its start and a template that receives the matched pieces ("%N" is
// capture N, 0 the whole match); a rule may open a block that runs to a
// closing line, whose lines are translated in turn and followed by a closing
// template.
//
// Rule file: blocks separated by an empty line, each field on its own line:
//   Rule: <pattern>                       Rule: <pattern>
//   Definition: <template>                Definition: <template>
//   Closed By: <pattern>
//   Close: <template>
// or "SpecialParameterType: <pattern>" with a "Definition": a capture that the
// pattern matches is put in through that template. A line holding a semicolon
// followed by more text is a comment.
//
// Texts are std::string: expansions and outputs have no length limit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

class utlRegularExpression
{
public:
    // Compile options.
    static constexpr uint32_t kMultiLine = 2;
    static constexpr uint32_t kDotAll = 4;
    static constexpr uint32_t kAnchored = 16;
    // Limits on one match, so that no pattern can hang the program.
    static constexpr uint32_t kMatchLimit = 1000000;
    static constexpr uint32_t kDepthLimit = 10000;
    static constexpr uint32_t kHeapLimitKiB = 16 * 1024;

    utlRegularExpression();
    ~utlRegularExpression() { Free(); }
    utlRegularExpression(utlRegularExpression&& other) noexcept;
    utlRegularExpression& operator=(utlRegularExpression&& other) noexcept;

    // False (with the library's message logged) when the pattern does not
    // compile; such an expression never matches.
    bool Compile(const char* pattern, uint32_t options);
    bool IsCompiled() const { return m_code != nullptr; }
    // Forgets the old captures; on a match keeps the whole match and each group
    // (an unset group is empty).
    bool Match(const char* text, size_t length);
    bool Match(const std::string& text) { return Match(text.data(), text.size()); }
    // Empty for a capture that does not exist.
    const std::string& GetCapture(int32_t index) const;
    int32_t GetCaptureCount() const { return int32_t(m_captures.size()); }
    const std::string& GetSubject() const { return m_subject; }
    void Free();

private:
    utlRegularExpression(const utlRegularExpression&) = delete;
    utlRegularExpression& operator=(const utlRegularExpression&) = delete;

    pcre2_real_code_8* m_code;
    pcre2_real_match_data_8* m_matchData;
    pcre2_real_match_context_8* m_context;
    std::string m_subject;
    std::vector<std::string> m_captures;
};

class utlTextRule
{
public:
    utlTextRule() = default;
    utlTextRule(const std::string& pattern, const std::string& definition, const std::string& closedBy = std::string(),
                const std::string& close = std::string());
    utlTextRule(utlTextRule&&) = default;
    utlTextRule& operator=(utlTextRule&&) = default;

    // Compiles the patterns (anchored); false, with the library's message
    // logged, when one does not compile.
    bool Prepare();
    // Matches the line at its start; on success the output and close output
    // hold the expanded templates. Captures that a special type matches are put
    // in through that type's template.
    bool Apply(const std::string& line, std::vector<utlTextRule>* specials);
    bool IsClosedBy(const std::string& line);
    bool HasClose() const { return !m_closeOutput.empty(); }

    const std::string& GetPattern() const { return m_pattern; }
    const std::string& GetDefinition() const { return m_definition; }
    const std::string& GetClosedBy() const { return m_closedBy; }
    const std::string& GetClose() const { return m_close; }
    const std::string& GetOutput() const { return m_output; }
    const std::string& GetCloseOutput() const { return m_closeOutput; }

private:
    void Expand(const std::string& text, std::vector<utlTextRule>* specials, std::string& out);

    std::string m_pattern;
    std::string m_definition;
    std::string m_closedBy;
    std::string m_close;
    std::string m_closeOutput;
    std::string m_output;
    utlRegularExpression m_expression;
    utlRegularExpression m_closedByExpression;
    bool m_prepared = false;
    bool m_usable = false;
};

class utlTextTranslator
{
public:
    // Blocks nested deeper than this are copied untranslated.
    static constexpr int32_t kMaxNesting = 64;

    // Reads the rules of a rule file; false when the file cannot be read.
    bool LoadRules(const char* path);
    bool LoadRulesFromText(const char* text, size_t length);
    void AddRule(utlTextRule&& rule);
    void AddSpecialParameterType(utlTextRule&& type);
    void Clear();

    std::string& Translate(std::string& output, const char* text, size_t length);
    // Empty output when the file cannot be read.
    std::string& TranslateFile(std::string& output, const char* path);

    const std::vector<utlTextRule>& GetRules() const { return m_rules; }
    const std::vector<utlTextRule>& GetSpecialParameterTypes() const { return m_specials; }

private:
    void TranslateAt(std::string& output, const char* text, size_t length, int32_t nesting);

    std::vector<utlTextRule> m_rules;
    std::vector<utlTextRule> m_specials;
    std::string m_sourceName;  // for messages while rules are read
};
