/*
 * Writes database types to XML files and reads such files back into a type manager as proxy types.
 * The writer goes from a type folder call through one file per type down to element functions,
 * each of which emits one element and its children. The reader runs the other way: a directory
 * loop parses each file, the document handler picks a handler by element name, and the handlers
 * call the free functions that check attributes and register the result with the manager. One
 * error handler and one document handler serve a whole folder read, so the per-file state in the
 * error handler is saved and restored around each parse. Enumerations must be read before object
 * types.
 */
#include "Database/DB_XmlTypeFile.h"

#include <cstring>

#include "Database/DB_EnumType.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_ProxyType.h"
#include "Database/DB_Vector.h"
#include "FileIO/FI_Directory.h"
#include "FileIO/FI_DirectoryList.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlReader.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_PathText.h"
#include "Utility/UTL_XmlWriter.h"

namespace
{
const char* const kEnumsFolder = "Enums";
const char* const kObjectsFolder = "Objects";
const char* const kTypeFileSuffix = ".db.xml";
// Counts only the characters taken from the type name; the suffix is appended afterwards and is
// not part of this limit.
constexpr size_t kMaxFileNameLength = 259;

// Makes the directory and those above it; false (with the warning) when it cannot be made.
bool dbXmlType_MakeDirectory(const char* directory)
{
    if (!fiCreateDirectoryTree(directory))
    {
        crLog_Warning("Unable to create directory '%s'.", directory);
        return false;
    }
    return true;
}

// The type name is cleaned before the join, so a slash in it cannot add a directory level: a type
// named "a/b" ends up in the file "a_b.db.xml" directly under the given directory.
void dbXmlType_MakePath(char* path, size_t size, const char* directory, const char* typeName)
{
    char fileName[kMaxFileNameLength + 1];
    dbXmlTypeWriter_MakeFileName(typeName, fileName, sizeof(fileName));
    crPath_Join(path, size, directory, fileName);
    crCStr_Append(path, size, kTypeFileSuffix);
}

// An enumeration registered in the type's own scope rather than a member of it.
bool dbXmlType_IsScopedEnum(const dbObjectType* type, const dbAttributeType* attribute)
{
    return dbAttributeType_IsEnum(attribute) && attribute->GetObjectType() == type;
}

// Treats an attribute that is absent and one that is present but empty alike, so name="" fails the
// required-attribute checks of the reader too.
bool dbXmlType_Has(const char* value)
{
    return value != nullptr && value[0] != '\0';
}
}  // namespace

// ---------------------------------------------------------------------------
// Writer

bool dbXmlTypeWriter_IsForbiddenFileChar(char c)
{
    // Where char is signed, a byte such as 0xC3 would be -61 and pass the "below 32" test as a
    // control character. As unsigned it is 195, so the bytes of non-ASCII names are kept.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':' || c == '*' || c == '/' || c == '?' ||
           c == '\\';
}

// Replaces each forbidden character with an underscore and cuts the name to fit, always leaving a
// terminated string unless size is 0. A null name gives an empty string. With size 4, "a:bcd"
// becomes "a_b": the loop stops at length 3, because 3 + 1 is no longer below 4, and the last byte
// takes the terminator.
void dbXmlTypeWriter_MakeFileName(const char* typeName, char* out, size_t size)
{
    if (size == 0)
        return;
    size_t length = 0;
    for (const char* at = typeName != nullptr ? typeName : ""; *at != '\0' && length < kMaxFileNameLength &&
                                                              length + 1 < size;
         ++at)
        out[length++] = dbXmlTypeWriter_IsForbiddenFileChar(*at) ? '_' : *at;
    out[length] = '\0';
}

// Writes the two sub-folders that dbXmlTypeReader_ReadTypeFolders reads. The manager is resolved
// before either of them, as both writers walk the attributes of its types. Only enumerations held
// by the root type go to the enum folder, the same place where the reader looks for an existing
// one.
void dbXmlTypeWriter_WriteTypeFolders(dbTypeManager* manager, const char* directory)
{
    if (manager == nullptr || directory == nullptr)
        return;
    manager->ResolveAll();
    char enums[fiMaxPath];
    char objects[fiMaxPath];
    crPath_Join(enums, sizeof(enums), directory, kEnumsFolder);
    crPath_Join(objects, sizeof(objects), directory, kObjectsFolder);
    dbXmlTypeWriter_WriteEnum(manager->GetRootType(), enums);
    dbXmlTypeWriter_WriteObjectType(manager, objects);
}

// Walks the attributes of the holder and writes one file for each that is an enumeration; other
// attributes are passed over. The directory is made first, and nothing is written when that fails.
void dbXmlTypeWriter_WriteEnum(dbObjectType* holder, const char* directory)
{
    if (holder == nullptr || !dbXmlType_MakeDirectory(directory))
        return;
    for (size_t i = 0; i < holder->GetAttributeCount(); ++i)
    {
        dbAttributeType* attribute = holder->GetAttribute(i);
        if (!dbAttributeType_IsEnum(attribute))
            continue;
        char path[fiMaxPath];
        dbXmlType_MakePath(path, sizeof(path), directory, attribute->GetName());
        XmlWriter* writer = XmlWriter_Create(path);
        // One file that cannot be opened costs only this enumeration; the loop goes on with the
        // next.
        if (writer == nullptr)
        {
            crLog_Warning("Unable to write enum '%s' to file '%s'.", attribute->GetName(), path);
            continue;
        }
        dbXmlTypeWriter_WriteEnumElement(writer, static_cast<dbEnumType*>(attribute));
        // XmlWriter_Create hands over ownership, so every writer obtained in the loop has to be
        // deleted before the next one is made.
        delete writer;
    }
}

// Same scheme as the enum writer, but driven by the manager's list of types. Each type is written
// on its own; its base appears in the file by name only.
void dbXmlTypeWriter_WriteObjectType(dbTypeManager* manager, const char* directory)
{
    if (manager == nullptr || !dbXmlType_MakeDirectory(directory))
        return;
    for (size_t i = 0; i < manager->GetObjectTypeCount(); ++i)
    {
        dbObjectType* type = manager->GetObjectType(i);
        // Built-in types belong to the manager itself and are left out, so that reading the folder
        // does not try to create them again.
        if (manager->IsBuiltInType(type))
            continue;
        char path[fiMaxPath];
        dbXmlType_MakePath(path, sizeof(path), directory, type->GetTypeName());
        XmlWriter* writer = XmlWriter_Create(path);
        if (writer == nullptr)
        {
            crLog_Warning("Unable to write object type '%s' to file '%s'.", type->GetTypeName(), path);
            continue;
        }
        dbXmlTypeWriter_WriteObjectTypeElement(writer, type);
        delete writer;
    }
}

// Writes the number of values as "size", which the reader requires, then one child per value with
// its position. Three names give size 3 and the indices 0, 1 and 2. When the name table is null
// the size is still written, but no children follow.
void dbXmlTypeWriter_WriteEnumElement(XmlWriter* writer, dbEnumType* enumeration)
{
    writer->WriteHeader();
    writer->BeginElement("dbEnumType");
    writer->WriteAttribute("name", enumeration->GetName());
    const int32_t count = enumeration->GetValueCount();
    writer->WriteAttributeInt("size", count);
    const char* const* names = enumeration->GetValueNames();
    for (int32_t i = 0; names != nullptr && i < count; ++i)
    {
        writer->BeginElement("dbEnumTypeValue");
        // A null name is written as an empty one, so the entries after it keep their index.
        writer->WriteAttribute("name", names[i] != nullptr ? names[i] : "");
        writer->WriteAttributeInt("index", i);
        writer->EndElement();
    }
    writer->EndElement();
}

// Writes what the type itself declares. Optional attributes are left out when empty, which the
// reader takes as "no alias" or "no parent". The display name is tested without a null check, so
// GetDisplayName must return a string, if only an empty one.
void dbXmlTypeWriter_WriteObjectTypeElement(XmlWriter* writer, dbObjectType* type)
{
    writer->WriteHeader();
    writer->BeginElement("dbObjectType");
    writer->WriteAttribute("name", type->GetTypeName());
    if (type->GetDisplayName()[0] != '\0')
        writer->WriteAttribute("alias", type->GetDisplayName());
    const char* parent = type->GetBaseTypeName();
    if (parent != nullptr && parent[0] != '\0')
        writer->WriteAttribute("parent", parent);
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
    {
        dbAttributeType* attribute = type->GetAttribute(i);
        // Members that come from a base are described in the file of that base; repeating them
        // here would declare them twice when both files are read. Enumerations scoped to the type
        // are not data members and would not make sense as an attribute element.
        if (!dbXmlType_IsScopedEnum(type, attribute) && !type->HasInheritedAttribute(attribute->GetName()))
            dbXmlTypeWriter_WriteAttributeElement(writer, attribute);
    }
    for (size_t i = 0; i < type->GetMethodCount(); ++i)
    {
        dbMethodType* method = type->GetMethod(i);
        // As with attributes, only methods the type does not inherit are written.
        if (!type->HasInheritedMethod(method))
            dbXmlTypeWriter_WriteMethodElement(writer, method);
    }
    writer->EndElement();
}

// For a vector the element name changes and the type and pointer count are those of its element
// type, while the name remains that of the vector attribute. A vector without an element type is
// written as "Unknown" with a pointer count of 0. No "size" is written, so reading such an element
// leaves the size at its starting value of 0.
void dbXmlTypeWriter_WriteAttributeElement(XmlWriter* writer, dbAttributeType* attribute)
{
    const dbAttributeType* described = attribute;
    if (dbAttributeType_IsVector(attribute))
    {
        writer->BeginElement("dbVectorType");
        described = static_cast<dbVectorType*>(attribute)->GetElementType();
    }
    else
        writer->BeginElement("dbAttributeType");
    writer->WriteAttribute("type", described != nullptr ? described->GetTypeName() : "Unknown");
    writer->WriteAttributeInt("pointerCount", described != nullptr ? described->GetPointerDepth() : 0);
    writer->WriteAttribute("name", attribute->GetName());
    writer->EndElement();
}

// The argument count goes on the method element, ahead of the arguments, because the reader
// creates the method with that count before it sees the first argument.
void dbXmlTypeWriter_WriteMethodElement(XmlWriter* writer, dbMethodType* method)
{
    writer->BeginElement("dbMethodType");
    writer->WriteAttribute("name", method->GetName());
    const int32_t count = method->GetParameterCount();
    writer->WriteAttributeInt("argumentCount", count);
    for (int32_t i = 0; i < count; ++i)
    {
        writer->BeginElement("dbMethodArgument");
        writer->WriteAttributeInt("index", i);
        // Parameters are stored by the name of their kind; dbXmlTypeReader_SetArgument turns that
        // name back into a kind.
        writer->WriteAttribute("type", dbAttributeKind_GetName(method->GetParameterType(i)));
        writer->EndElement();
    }
    writer->EndElement();
}

// ---------------------------------------------------------------------------
// Reader: element handlers

namespace
{
// Fills an enumeration that has already been created with the values found below its element. The
// pointers are borrowed and must outlive the handler. A value has no children of interest, so
// StartChild returns null on every path.
class dbEnumTypeElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbEnumTypeElementContentHandler(utlXmlErrorHandler* errors, dbProxyEnumType* enumeration)
        : m_errors(errors), m_enumeration(enumeration)
    {
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override
    {
        if (std::strcmp(name, "dbEnumTypeValue") != 0)
            return nullptr;
        const char* valueName = attributes.GetValue("name");
        // Tests only that both attributes have text, not that the index is a number. A bad value
        // is reported and dropped; the others of the enumeration are still read.
        if (!dbXmlType_Has(valueName) || !dbXmlType_Has(attributes.GetValue("index")))
        {
            dbXmlReportError(m_errors, "Missing required attribute '%s' or '%s' on <%s> element.", "name", "index",
                             "dbEnumTypeValue");
            return nullptr;
        }
        uint32_t index = 0;
        attributes.GetUnsigned("index", &index);
        // The position comes from the file, not from the order of the elements, so values may be
        // listed in any order.
        m_enumeration->InsertValueName(index, valueName);
        return nullptr;
    }

private:
    utlXmlErrorHandler* m_errors;
    dbProxyEnumType* m_enumeration;
};

// Lives for the duration of one method element and passes each argument to
// dbXmlTypeReader_SetArgument, which writes into the method that is already attached to its type.
class dbMethodTypeElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbMethodTypeElementContentHandler(dbTypeManager* manager, utlXmlErrorHandler* errors, dbProxyMethodType* method)
        : m_manager(manager), m_errors(errors), m_method(method)
    {
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override
    {
        if (std::strcmp(name, "dbMethodArgument") == 0)
            dbXmlTypeReader_SetArgument(m_manager, m_errors, m_method, attributes);
        return nullptr;
    }

private:
    dbTypeManager* m_manager;
    utlXmlErrorHandler* m_errors;
    dbProxyMethodType* m_method;
};

// Adds members to a type that is already registered, in the order the file lists them. Only a
// method needs a handler of its own, for its arguments; attributes and vectors are complete after
// their own element.
class dbObjectTypeElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbObjectTypeElementContentHandler(dbTypeManager* manager, utlXmlErrorHandler* errors, dbObjectType* type)
        : m_manager(manager), m_errors(errors), m_type(type)
    {
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override
    {
        if (std::strcmp(name, "dbAttributeType") == 0)
            dbXmlTypeReader_AddAttribute(m_manager, m_errors, m_type, attributes);
        else if (std::strcmp(name, "dbVectorType") == 0)
            dbXmlTypeReader_AddVectorAttribute(m_manager, m_errors, m_type, attributes);
        else if (std::strcmp(name, "dbMethodType") == 0)
        {
            dbProxyMethodType* method = dbXmlTypeReader_CreateMethod(m_errors, m_type, attributes);
            // The new handler is handed to the caller, and this code never deletes it. When the
            // method was refused, null is returned instead, so its arguments have nothing to be
            // written to.
            if (method != nullptr)
                return new dbMethodTypeElementContentHandler(m_manager, m_errors, method);
        }
        return nullptr;
    }

private:
    dbTypeManager* m_manager;
    utlXmlErrorHandler* m_errors;
    dbObjectType* m_type;
};

// True when some type of the chain from type up keeps attributes at byte offsets.
bool dbXmlType_HasCompiledAttributes(dbTypeManager* manager, dbObjectType* type)
{
    // Has to come before the walk, which follows GetBaseType from type to type.
    manager->ResolveBaseTypes(type);
    // Bounds the walk in case the bases form a loop: with 3 registered types at most 4 steps are
    // taken, enough for any chain without a repeat.
    size_t steps = manager->GetObjectTypeCount() + 1;
    for (dbObjectType* at = type; at != nullptr && steps-- > 0; at = at->GetBaseType())
    {
        // Pending attributes count as well, as a type may have members announced but not yet
        // resolved. A proxy type is passed over, yet the walk continues to its base, so a compiled
        // type further up is still found.
        if (!dbProxy_IsProxyType(at) && (at->GetAttributeCount() > 0 || at->GetPendingAttributeCount() > 0))
            return true;
    }
    return false;
}
}  // namespace

// Entry point for the top element of a document. The type is created here, from the attributes of
// the element, and the returned handler then fills it from the children. Null is returned for an
// unknown element and for a type that was refused, so the children of a refused type never reach
// an existing one.
dbXmlElementContentHandler* dbTypeDocumentElementContentHandler::StartChild(const char* name,
                                                                            const utlXmlAttributes& attributes)
{
    if (std::strcmp(name, "dbEnumType") == 0)
    {
        dbProxyEnumType* enumeration = dbXmlTypeReader_CreateEnumType(m_manager, m_errors, attributes);
        return enumeration != nullptr ? new dbEnumTypeElementContentHandler(m_errors, enumeration) : nullptr;
    }
    if (std::strcmp(name, "dbObjectType") == 0)
    {
        dbObjectType* type = dbXmlTypeReader_CreateObjectType(m_manager, m_errors, attributes);
        return type != nullptr ? new dbObjectTypeElementContentHandler(m_manager, m_errors, type) : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reader: element work

dbProxyEnumType* dbXmlTypeReader_CreateEnumType(dbTypeManager* manager, utlXmlErrorHandler* errors,
                                                const utlXmlAttributes& attributes)
{
    const char* name = attributes.GetValue("name");
    if (!dbXmlType_Has(name) || !dbXmlType_Has(attributes.GetValue("size")))
    {
        dbXmlReportError(errors, "Missing required attribute '%s' or '%s' on element <%s>.", "name", "size",
                         "dbEnumType");
        return nullptr;
    }
    // A second enumeration of a registered name would never be found; the registered one stays.
    if (dbAttributeType_IsEnum(manager->GetRootType()->FindAttribute(name)))
    {
        crLog_Warning("The database enumeration '%s' already exists. Skipping.", name);
        return nullptr;
    }
    uint32_t size = 0;
    attributes.GetUnsigned("size", &size);
    return dbProxy_CreateEnumType(manager, name, size);
}

// Checks the name, then duplicates, then the parent, and creates the proxy type only when all
// pass. Every refusal is reported and returns null, and nothing has been registered by then.
dbObjectType* dbXmlTypeReader_CreateObjectType(dbTypeManager* manager, utlXmlErrorHandler* errors,
                                               const utlXmlAttributes& attributes)
{
    const char* name = attributes.GetValue("name");
    if (!dbXmlType_Has(name))
    {
        dbXmlReportError(errors, "Missing required attribute '%s' on <%s> element. Skipping.", "name",
                         "dbObjectType");
        return nullptr;
    }
    const char* alias = attributes.GetValue("alias");
    const char* parent = attributes.GetValue("parent");
    uint32_t size = 0;
    attributes.GetUnsigned("size", &size);
    // The name and the alias are both looked up, since either could already lead to another type.
    // An empty or absent alias is not looked up.
    if (manager->FindObjectType(name) != nullptr || (dbXmlType_Has(alias) && manager->FindObjectType(alias) != nullptr))
    {
        dbXmlReportError(errors, "The database type '%s' or '%s' already exists. Skipping.", name,
                         alias != nullptr ? alias : "");
        return nullptr;
    }
    // Proxy objects keep their values by name: attributes of a compiled base, found at byte
    // offsets, would write into the proxy object's own fields.
    dbObjectType* base = dbXmlType_Has(parent) ? manager->FindObjectType(parent) : nullptr;
    // A parent that is not registered yet gives a null base and is no error here; its name is
    // still handed to dbProxy_CreateObjectType, so a derived type may be read before its parent.
    if (base != nullptr && dbXmlType_HasCompiledAttributes(manager, base))
    {
        dbXmlReportError(errors, "The database type '%s' cannot derive from the compiled type '%s'. Skipping.", name,
                         parent);
        return nullptr;
    }
    return dbProxy_CreateObjectType(manager, name, size, alias, parent);
}

// Returns a copy of the manager's entry when one matches, so that a type it already knows keeps
// its stored description. Otherwise a pointer type is added to the manager, while a plain type is
// returned as built here, without being added.
dbTypeInfo dbXmlTypeReader_MakeTypeInfo(dbTypeManager* manager, const char* typeName, uint32_t size,
                                        uint32_t pointerDepth)
{
    // Values beyond the int32_t range become 0 instead of turning negative: a size of 3000000000
    // is stored as 0. The pointer depth is treated the same way.
    dbTypeInfo info(typeName, int32_t(size <= uint32_t(INT32_MAX) ? size : 0), false);
    info.pointerDepth = int32_t(pointerDepth <= uint32_t(INT32_MAX) ? pointerDepth : 0);
    if (const dbTypeInfo* stored = manager->FindTypeInfo(info))
        return *stored;
    if (info.pointerDepth != 0)
        return *manager->AddTypeInfo(info);
    return info;
}

namespace
{
// The fields shared by attribute and vector elements; false (reported) when a required one is missing.
bool dbXmlType_ReadMember(utlXmlErrorHandler* errors, const char* element, const utlXmlAttributes& attributes,
                          const char** name, const char** typeName, uint32_t* pointerDepth, uint32_t* size)
{
    *name = attributes.GetValue("name");
    *typeName = attributes.GetValue("type");
    // The two output strings are set even on failure and may then be null, so callers must return
    // without using them. The numbers are optional and keep what the caller put in, which is 0 in
    // both callers.
    if (!dbXmlType_Has(*name) || !dbXmlType_Has(*typeName))
    {
        dbXmlReportError(errors, "Missing required attribute '%s' on '%s' element. Skipping.", "name", element);
        return false;
    }
    attributes.GetUnsigned("pointerCount", pointerDepth);
    attributes.GetUnsigned("size", size);
    return true;
}

// Keeps the conversion to a signed value from going negative: 2147483647 passes unchanged,
// 2147483648 gives 0.
int32_t dbXmlType_Offset(uint32_t size)
{
    return size <= uint32_t(INT32_MAX) ? int32_t(size) : 0;
}
}  // namespace

void dbXmlTypeReader_AddAttribute(dbTypeManager* manager, utlXmlErrorHandler* errors, dbObjectType* type,
                                  const utlXmlAttributes& attributes)
{
    const char* name;
    const char* typeName;
    uint32_t depth = 0, size = 0;
    if (!dbXmlType_ReadMember(errors, "dbAttributeType", attributes, &name, &typeName, &depth, &size))
        return;
    // A string type may be named in the file differently from how this manager has it registered.
    // The name is swapped for the registered one before the type info is built, because the lookup
    // in dbXmlTypeReader_MakeTypeInfo goes by that name.
    const int32_t kind = dbAttributeKind_FromName(manager, typeName);
    if (dbAttributeKind_IsString(kind))
        typeName = dbAttributeKind_GetRegisteredName(manager, kind);
    const dbTypeInfo info = dbXmlTypeReader_MakeTypeInfo(manager, typeName, size, depth);
    type->AddAttribute(name, &info, dbXmlType_Offset(size), nullptr);
}

// Unlike a plain attribute, a vector has its type info added to the manager whenever no match is
// found, whatever the pointer depth. The type name and depth describe the element, mirroring what
// the writer stores.
void dbXmlTypeReader_AddVectorAttribute(dbTypeManager* manager, utlXmlErrorHandler* errors, dbObjectType* type,
                                        const utlXmlAttributes& attributes)
{
    const char* name;
    const char* typeName;
    uint32_t depth = 0, size = 0;
    if (!dbXmlType_ReadMember(errors, "dbVectorType", attributes, &name, &typeName, &depth, &size))
        return;
    const dbTypeInfo wanted(true, int32_t(depth <= uint32_t(INT32_MAX) ? depth : 0), dbXmlType_Offset(size), nullptr,
                            typeName);
    const dbTypeInfo* info = manager->FindTypeInfo(wanted);
    if (info == nullptr)
        info = manager->AddTypeInfo(wanted);
    type->AddAttribute(name, info, dbXmlType_Offset(size), nullptr);
}

// Creates the method and attaches it to the type before any argument is known. The same object is
// returned for the argument handler to fill, so it must stay alive and in place after AddMethod.
dbProxyMethodType* dbXmlTypeReader_CreateMethod(utlXmlErrorHandler* errors, dbObjectType* type,
                                                const utlXmlAttributes& attributes)
{
    const char* name = attributes.GetValue("name");
    if (!dbXmlType_Has(name) || !dbXmlType_Has(attributes.GetValue("argumentCount")))
    {
        dbXmlReportError(errors, "Missing required attribute '%s' or '%s' on element <%s>.", "name", "argumentCount",
                         "dbMethodType");
        return nullptr;
    }
    int32_t count = 0;
    attributes.GetInt("argumentCount", &count);
    dbProxyMethodType* method = new dbProxyMethodType(name, count);
    if (method != nullptr)
        type->AddMethod(method);
    return method;
}

void dbXmlTypeReader_SetArgument(dbTypeManager* manager, utlXmlErrorHandler* errors, dbProxyMethodType* method,
                                 const utlXmlAttributes& attributes)
{
    const char* typeName = attributes.GetValue("type");
    if (!dbXmlType_Has(typeName) || !dbXmlType_Has(attributes.GetValue("index")))
    {
        dbXmlReportError(errors, "Missing required attribute '%s' or '%s' on element <%s>.", "type", "index",
                         "dbMethodArgument");
        return;
    }
    int32_t index = 0;
    attributes.GetInt("index", &index);
    // The argument is placed by the index in the file, so the order of the argument elements does
    // not matter.
    method->SetParameterType(index, dbAttributeKind_FromName(manager, typeName));
}

// ---------------------------------------------------------------------------
// Reader: files and directories

bool dbXmlTypeReader_ReadFile(const char* path, dbXmlElementContentHandler* document, dbXmlErrorHandler* errors)
{
    {
        // A probe only: the inner scope ends it before the parser opens the same path itself. A
        // file that cannot be opened counts as success, with nothing read and no error reported.
        fiFile file(path, fiOpen_Existing, fiKind_Read);
        if (!file.IsOpen())
            return true;
    }
    // Only errors of this file count against it.
    const bool earlier = errors->errorSeen;
    const char* previousSource = errors->source;
    // Cleared so that the flag after the parse speaks for this file alone. If an earlier file
    // failed and this one parses without errors, the function returns true, yet errorSeen goes
    // back to true for the caller.
    errors->errorSeen = false;
    errors->source = path;
    {
        dbXmlDocumentContentHandler content(document);
        utlXmlReader reader;
        reader.SetErrorHandler(errors);
        reader.SetContentHandler(&content);
        reader.ParseFile(path);
    }
    const bool failed = errors->errorSeen;
    errors->errorSeen = earlier || failed;
    // The path may be a buffer that the caller is about to reuse or drop, as in
    // dbXmlTypeReader_ReadDirectory, so the handler must not keep pointing at it.
    errors->source = previousSource;
    return !failed;
}

// Reads the matching files of this one directory, without descending into sub-directories. A
// failing file is logged and makes the result false, but the remaining files are still read, so
// the types of the good ones get registered. A directory with no matching files gives true.
bool dbXmlTypeReader_ReadDirectory(dbXmlElementContentHandler* document, const char* directory,
                                   dbXmlErrorHandler* errors)
{
    std::vector<fiDirectoryEntry> entries;
    if (directory == nullptr || !fiListDirectory(directory, &entries))
    {
        crLog_Error("Error enumerating directory '%s'", directory != nullptr ? directory : "");
        return false;
    }
    bool ok = true;
    for (const fiDirectoryEntry& entry : entries)
    {
        // Uses the same suffix as the writer, so other files may lie in the folder without being
        // parsed.
        if (entry.isDirectory || !crCStr_EndsWith(entry.name.c_str(), kTypeFileSuffix))
            continue;
        char path[fiMaxPath];
        crPath_Join(path, sizeof(path), directory, entry.name.c_str());
        if (!dbXmlTypeReader_ReadFile(path, document, errors))
        {
            crLog_Error("Error parsing file: %s", path);
            ok = false;
        }
    }
    return ok;
}

// Reads the folders made by dbXmlTypeWriter_WriteTypeFolders into the manager. The result is false
// if either folder could not be listed or any error was seen; types registered up to then remain
// in the manager.
bool dbXmlTypeReader_ReadTypeFolders(dbTypeManager* manager, const char* directory)
{
    if (manager == nullptr || directory == nullptr)
        return false;
    dbXmlErrorHandler errors;
    dbTypeDocumentElementContentHandler document(&errors, manager);
    char path[fiMaxPath];
    // Enumerations first, so that the object types find those they name.
    crPath_Join(path, sizeof(path), directory, kEnumsFolder);
    // Both results are stored before they are combined, so a failure among the enumerations does
    // not keep the object types from being read.
    const bool enums = dbXmlTypeReader_ReadDirectory(&document, path, &errors);
    crPath_Join(path, sizeof(path), directory, kObjectsFolder);
    const bool objects = dbXmlTypeReader_ReadDirectory(&document, path, &errors);
    return enums && objects && !errors.errorSeen;
}
