#pragma once
// Object XML files: one object per file ("<name>.db.xml"), a folder in one
// file, or a directory tree with "_.folder.xml" in every directory that stands
// for a folder. Readers build or update objects through element handlers;
// writers go through the XML text writer.

#include <cstddef>
#include <cstdint>
#include <string>

class XmlWriter;
class dbAttributeType;
class dbFolder;
class dbNamedObject;
class dbObjectType;
class dbTypeManager;

// Each reader answers true when no error was reported.
bool dbXmlObjectReader_ReadFile(dbTypeManager* types, dbFolder* folder, const char* path, dbFolder** outFolder,
                                bool createPlaceholders);
bool dbXmlObjectReader_ReadString(dbTypeManager* types, dbFolder* folder, const char* text, dbFolder** outFolder,
                                  bool createPlaceholders);
bool dbXmlObjectReader_ReadDirectory(dbTypeManager* types, dbFolder* folder, const char* directory,
                                     bool createPlaceholders);
// One document, no binder handling.
bool dbXmlObjectReader_ReadFileInto(dbTypeManager* types, dbFolder* folder, const char* path);
bool dbXmlObjectReader_ReadStringInto(dbTypeManager* types, dbFolder* folder, const char* text);
// The top-most directory above (and including) directory that holds "_.folder.xml", climbing
// while the parents hold one too. out may be the directory's own buffer.
bool dbXmlObjectReader_FindFolderRoot(const char* directory, char* out, size_t size);

bool dbXmlObjectWriter_WriteObjectFile(dbNamedObject* object, const char* path);
bool dbXmlObjectWriter_WriteFolderFile(dbFolder* folder, const char* path, bool includeSubFolders);
// The document dbXmlObjectWriter_WriteFolderFile writes, as text (for writers that replace the
// file as a whole).
bool dbXmlObjectWriter_WriteFolderText(dbFolder* folder, std::string* text, bool includeSubFolders);
// Writes "_.folder.xml" and one "<name>.db.xml" per object into the directory; with the flag,
// each sub-folder goes to a sub-directory the same way, all the way down.
bool dbXmlObjectWriter_WriteFolderDirectory(dbFolder* folder, const char* directory, bool includeSubFolders);

void dbXmlObjectWriter_WriteObject(XmlWriter* writer, dbNamedObject* object);
void dbXmlObjectWriter_WriteFolder(XmlWriter* writer, dbFolder* folder, bool includeSubFolders);
void dbXmlObjectWriter_WriteAttributes(XmlWriter* writer, dbObjectType* type, void* data);
void dbXmlObjectWriter_WriteAttribute(XmlWriter* writer, dbAttributeType* attribute, void* data);
void dbXmlObjectWriter_WriteVector(XmlWriter* writer, dbAttributeType* attribute, void* data);
void dbXmlObjectWriter_WriteVectorElement(XmlWriter* writer, dbAttributeType* element, void* elementData);
void dbXmlObjectWriter_WriteValue(XmlWriter* writer, dbAttributeType* attribute, void* data);

// The text form of a value as the writers store it: floats and doubles in the shortest form
// that reads back equal, everything else as the attribute type prints it.
bool dbXmlObjectWriter_GetValueText(dbAttributeType* attribute, void* data, char* buffer, size_t size);
