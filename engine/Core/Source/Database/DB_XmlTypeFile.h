#pragma once
// Type XML files: every registered object type and enumeration written as one file each
// ("<type>.db.xml" in the "Objects" and "Enums" sub-directories of a type directory), and
// such files read back, registering the types the program lacks as proxy types.

#include <cstddef>
#include <cstdint>

#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlHandler.h"

class XmlWriter;
class dbAttributeType;
class dbEnumType;
class dbMethodType;
class dbObjectType;
class dbProxyEnumType;
class dbProxyMethodType;

// ---------------------------------------------------------------------------
// Writer

// Resolves the types, then writes "<directory>/Enums" and "<directory>/Objects".
void dbXmlTypeWriter_WriteTypeFolders(dbTypeManager* manager, const char* directory);
// One file per enumeration held by the type (the root type holds the global ones).
void dbXmlTypeWriter_WriteEnum(dbObjectType* holder, const char* directory);
// One file per registered type that is not built in.
void dbXmlTypeWriter_WriteObjectType(dbTypeManager* manager, const char* directory);
void dbXmlTypeWriter_WriteEnumElement(XmlWriter* writer, dbEnumType* enumeration);
void dbXmlTypeWriter_WriteObjectTypeElement(XmlWriter* writer, dbObjectType* type);
void dbXmlTypeWriter_WriteAttributeElement(XmlWriter* writer, dbAttributeType* attribute);
void dbXmlTypeWriter_WriteMethodElement(XmlWriter* writer, dbMethodType* method);
bool dbXmlTypeWriter_IsForbiddenFileChar(char c);
// The type name cut to 259 characters with the characters no file name may hold made "_".
void dbXmlTypeWriter_MakeFileName(const char* typeName, char* out, size_t size);

// ---------------------------------------------------------------------------
// Reader

// The element handler of a type file's root element.
class dbTypeDocumentElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbTypeDocumentElementContentHandler(utlXmlErrorHandler* errors, dbTypeManager* manager)
        : m_errors(errors), m_manager(manager)
    {
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override;

private:
    utlXmlErrorHandler* m_errors;
    dbTypeManager* m_manager;
};

// Reads "<directory>/Enums", then "<directory>/Objects"; true when both were read without error.
bool dbXmlTypeReader_ReadTypeFolders(dbTypeManager* manager, const char* directory);
// Reads every "*.db.xml" file of the directory; true when each was read without error.
bool dbXmlTypeReader_ReadDirectory(dbXmlElementContentHandler* document, const char* directory,
                                   dbXmlErrorHandler* errors);
// True when the file was parsed without an error of its own (a file that cannot be opened is passed over).
bool dbXmlTypeReader_ReadFile(const char* path, dbXmlElementContentHandler* document, dbXmlErrorHandler* errors);

dbProxyEnumType* dbXmlTypeReader_CreateEnumType(dbTypeManager* manager, utlXmlErrorHandler* errors,
                                                const utlXmlAttributes& attributes);
dbObjectType* dbXmlTypeReader_CreateObjectType(dbTypeManager* manager, utlXmlErrorHandler* errors,
                                               const utlXmlAttributes& attributes);
void dbXmlTypeReader_AddAttribute(dbTypeManager* manager, utlXmlErrorHandler* errors, dbObjectType* type,
                                  const utlXmlAttributes& attributes);
void dbXmlTypeReader_AddVectorAttribute(dbTypeManager* manager, utlXmlErrorHandler* errors, dbObjectType* type,
                                        const utlXmlAttributes& attributes);
dbProxyMethodType* dbXmlTypeReader_CreateMethod(utlXmlErrorHandler* errors, dbObjectType* type,
                                                const utlXmlAttributes& attributes);
void dbXmlTypeReader_SetArgument(dbTypeManager* manager, utlXmlErrorHandler* errors, dbProxyMethodType* method,
                                 const utlXmlAttributes& attributes);
// The stored record for (name, depth, not a vector); else a stored new one for a pointer; else
// one made on the spot from name and size.
dbTypeInfo dbXmlTypeReader_MakeTypeInfo(dbTypeManager* manager, const char* typeName, uint32_t size,
                                        uint32_t pointerDepth);
