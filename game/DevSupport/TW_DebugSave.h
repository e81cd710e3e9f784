#pragma once
// The debug pages' save buttons: database objects written back to their design-source files under
// a root that is a setting (SetDesignSourceRoot, else the "-designsource <dir>" option; empty
// refuses every save with a message). Development runs only; a name holding "/", "\" or ".."
// is refused; each file is written as a whole into memory, then replaces the old one atomically
// (mode 0644).

#include <string>

class dbFolder;
class dbNamedObject;

void twDebugSave_SetDesignSourceRoot(const char* root);
// The root saves write under: the one set, else the option's value, else "".
std::string twDebugSave_GetDesignSourceRoot();
// A name that stays one file name inside its directory.
bool twDebugSave_IsSafeName(const char* name);
// "<root>/<directory>/<object name>.db.xml", the part below the root in lower case as the game's
// file layer reads it; directory is relative with "/" separators (made when missing). False, with a message, when refused or the write failed.
bool twDebugSave_WriteObject(dbNamedObject* object, const char* directory);
// The same under another file name ("<root>/<directory>/<fileName>.db.xml").
bool twDebugSave_WriteObjectAs(dbNamedObject* object, const char* directory, const char* fileName);
// One "<name>.db.xml" per object of the folder and its sub-folders (in sub-directories of the same
// names) under "<root>/<directory>". False when any was refused or failed; the others are written.
bool twDebugSave_WriteFolder(dbFolder* folder, const char* directory);
// The folder with its sub-folders as one "<root>/<directory>/<fileName>.db.xml".
bool twDebugSave_WriteFolderAsFile(dbFolder* folder, const char* directory, const char* fileName);
