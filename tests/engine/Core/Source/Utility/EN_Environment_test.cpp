/*
 * Checks how enEnvironment reads a command line: which arguments are options, what their values
 * are, and how the retail and logging states follow from them. Two tests build environments of
 * their own on the stack, mostly through the Arguments helper. The last test uses the free
 * functions, which share one instance for the whole program and fall back to defaults when there
 * is none. It has to remove the test program's instance first and set one up again at the end.
 */
#include "Utility/EN_Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Offers a list of strings in the form main receives. The pointers lead into this object's own
// strings, so a copy would still point into the original.
struct Arguments
{
    explicit Arguments(std::vector<std::string> list) : strings(std::move(list))
    {
        // Runs once the list is complete, since adding strings later could move them and leave the
        // pointers dangling.
        for (std::string& s : strings)
            pointers.push_back(s.data());
        // Closes the array with a null as argv has it; argc() counts the strings and so leaves it
        // out.
        pointers.push_back(nullptr);
    }
    int32_t argc() const { return int32_t(strings.size()); }
    char** argv() { return pointers.data(); }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};
}  // namespace

TEST(EnEnvironment, OptionLookup)
{
    // Index and value concern the option asked for, while retail and logging follow from the whole
    // command line. In these cases -serve ends the retail state unless -forceretail is present,
    // and -nologging silences logging without bringing retail back.
    struct Case
    {
        std::vector<std::string> arguments;
        const char* option;
        int32_t index;        // FindOption
        const char* value;    // GetOptionValue (null: none)
        bool retail;
        bool logging;         // IsLoggingEnabled without forcing
    } cases[] = {
        {{"tarnwing", "-serve", "host"}, "serve", 1, "host", false, true},
        {{"tarnwing", "--serve", "host"}, "serve", 1, "host", false, true},
        {{"tarnwing", "/serve", "host"}, "serve", 1, "host", false, true},
        {{"tarnwing", "-Serve", "host"}, "serve", -1, nullptr, true, false},
        {{"tarnwing", "-servex", "host"}, "serve", -1, nullptr, true, false},
        {{"tarnwing", "-serve"}, "serve", 1, nullptr, false, true},
        {{"tarnwing", "-serve", "-trace"}, "serve", 1, "-trace", false, true},
        {{"tarnwing", "-serve", "-trace"}, "trace", 2, nullptr, false, true},
        {{"tarnwing", "-serve", "a", "-serve", "b"}, "serve", 1, "a", false, true},
        {{"tarnwing"}, "serve", -1, nullptr, true, false},
        {{"tarnwing", "-serve", "host", "-forceretail"}, "serve", 1, "host", true, false},
        {{"tarnwing", "-serve", "host", "-nologging"}, "nologging", 3, nullptr, false, false},
        {{"tarnwing", "/-serve", "host"}, "-serve", 1, "host", true, false},
        {{"tarnwing", "serve", "host"}, "serve", -1, nullptr, true, false},
        {{"-serve", "host"}, "serve", 0, "host", false, true},  // the first argument is examined too
        {{"tarnwing", "-serve", ""}, "serve", 1, "", false, true},
        {{"tarnwing", "--", "x"}, "", 1, "x", true, false},
    };
    // Names must match whole and in case, and the first match wins. A value is simply the next
    // argument, even one that looks like an option: for "-serve -trace", the value of serve is
    // "-trace". A bare "--" names the empty option.
    for (Case& c : cases)
    {
        Arguments arguments(c.arguments);
        enEnvironment environment(arguments.argc(), arguments.argv());
        std::string label;
        for (const std::string& a : c.arguments)
            label += a + " ";
        label += "? " + std::string(c.option);
        EXPECT_EQ(environment.FindOption(c.option), c.index) << label;
        EXPECT_EQ(environment.HasOption(c.option), c.index >= 0) << label;
        if (c.value == nullptr)
            EXPECT_EQ(environment.GetOptionValue(c.option), nullptr) << label;
        else
            EXPECT_STREQ(environment.GetOptionValue(c.option), c.value) << label;
        EXPECT_EQ(environment.IsRetail(), c.retail) << label;
        EXPECT_EQ(environment.IsLoggingEnabled(), c.logging) << label;
        // The path is the first argument as given, even where that argument is itself an option.
        EXPECT_STREQ(environment.GetExecutablePath(), c.arguments[0].c_str()) << label;
        // Forcing turns logging on in every case.
        environment.SetLoggingForced(true);
        EXPECT_TRUE(environment.IsLoggingEnabled()) << label;
    }
}

TEST(EnEnvironment, FlagsAndOddArguments)
{
    Arguments arguments({"tarnwing", "-forcecd", "-serve", "h"});
    enEnvironment environment(arguments.argc(), arguments.argv());
    EXPECT_TRUE(environment.IsForceCD());
    EXPECT_FALSE(environment.IsShuttingDown());
    EXPECT_FALSE(environment.IsLoggingForced());
    environment.SetShuttingDown();
    EXPECT_TRUE(environment.IsShuttingDown());

    // A null entry names no option and is nobody's value.
    char program[] = "tarnwing";
    char option[] = "-x";
    // The count of 3 takes in the null in the middle, so the search has to step over it to find
    // the option at index 2. The closing null lies outside the count.
    char* withNull[] = {program, nullptr, option, nullptr};
    enEnvironment odd(3, withNull);
    EXPECT_EQ(odd.FindOption("x"), 2);
    EXPECT_EQ(odd.GetOptionValue("x"), nullptr);

    // With no arguments the path is an empty string, not null, so callers can use it as text.
    enEnvironment empty(0, nullptr);
    EXPECT_EQ(empty.FindOption("x"), -1);
    EXPECT_STREQ(empty.GetExecutablePath(), "");
    EXPECT_TRUE(empty.IsRetail());
}

TEST(EnEnvironment, StripOptionPrefix)
{
    EXPECT_STREQ(enEnvironment_StripOptionPrefix("-trace"), "trace");
    EXPECT_STREQ(enEnvironment_StripOptionPrefix("--trace"), "trace");
    EXPECT_STREQ(enEnvironment_StripOptionPrefix("/trace"), "trace");
    // A slash is a whole prefix by itself, so the dash after it belongs to the name; only a dash
    // may be followed by a second one that is stripped too.
    EXPECT_STREQ(enEnvironment_StripOptionPrefix("/-trace"), "-trace");
    EXPECT_STREQ(enEnvironment_StripOptionPrefix("-"), "");
    // Null means that the argument is no option at all, unlike the empty name a lone dash gives.
    EXPECT_EQ(enEnvironment_StripOptionPrefix("trace"), nullptr);
    EXPECT_EQ(enEnvironment_StripOptionPrefix(""), nullptr);
    EXPECT_EQ(enEnvironment_StripOptionPrefix(nullptr), nullptr);
}

TEST(EnEnvironment, FreeFunctionsWithAndWithoutAnInstance)
{
    // Take the test program's environment away for the test.
    enEnvironment* saved = enEnvironment_GetInstance();
    ASSERT_NE(saved, nullptr);
    // Both must be fetched before the deletion, after which the saved pointer is no longer valid.
    const int32_t savedArgc = saved->GetArgumentCount();
    char** savedArgv = saved->GetArguments();
    enEnvironment_Delete();

    EXPECT_EQ(enEnvironment_GetInstance(), nullptr);
    // With no instance the free functions answer as for an empty command line.
    EXPECT_TRUE(enEnvironment_IsRetail());
    EXPECT_FALSE(enEnvironment_HasOption("serve"));
    EXPECT_FALSE(enEnvironment_IsLoggingEnabled());
    EXPECT_FALSE(enEnvironment_IsForceCD());
    EXPECT_STREQ(enEnvironment_GetExecutablePath(), "");

    Arguments arguments({"/opt/tw/tarnwing", "-serve", "host", "-forcecd"});
    enEnvironment* created = enEnvironment_Create(arguments.argc(), arguments.argv());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(enEnvironment_GetInstance(), created);
    EXPECT_FALSE(enEnvironment_IsRetail());
    EXPECT_TRUE(enEnvironment_HasOption("serve"));
    EXPECT_TRUE(enEnvironment_IsLoggingEnabled());
    EXPECT_TRUE(enEnvironment_IsForceCD());
    EXPECT_STREQ(enEnvironment_GetExecutablePath(), "/opt/tw/tarnwing");
    enEnvironment_Delete();

    // The same questions again, to show that no answer of the deleted instance lingers.
    EXPECT_EQ(enEnvironment_GetInstance(), nullptr);
    EXPECT_TRUE(enEnvironment_IsRetail());
    EXPECT_FALSE(enEnvironment_HasOption("serve"));
    EXPECT_STREQ(enEnvironment_GetExecutablePath(), "");

    // Later tests in this process get an instance with the former arguments; forcing is set anew
    // because a fresh instance starts without it.
    enEnvironment_Create(savedArgc, savedArgv)->SetLoggingForced(true);
}
