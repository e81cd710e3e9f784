#pragma once
// The script check of the data build: every script text is compiled once, as the game
// compiles it at mission load, so that a broken script stops the build and not the game.

#include <cstddef>
#include <cstdint>
#include <string>

// Compiles the text as a Lua chunk under the name; false with the compiler's message (binary
// chunks are refused like the game refuses them).
bool scScript_Compile(const char* name, const char* text, size_t length, std::string* error);

// Whether an element tag of mission XML or an attribute name of a mission database object
// holds a script text.
bool scScript_IsScriptElement(const char* tag);
bool scScript_IsScriptAttribute(const char* name);

// Checks one file: a ".lua" file is one script; an ".xml" file holds script texts in its
// script elements and in "dbAttribute" elements whose name is a hook. The count of scripts
// compiled, or -1 (the reasons appended to errors) when the file cannot be read or parsed or
// a script does not compile.
int32_t scScript_CheckFile(const char* path, std::string* errors);

// twscript check <file or folder>...: 0 when everything compiles.
int scScript_Main(int argc, char** argv);
