/*
 * Reads and writes database objects as XML: a document file, a string, or a directory tree with
 * one file per object. On reading, nested element handlers follow the document; they find or
 * create folders and objects, resolve attributes by name and convert text at the end tag. The
 * readers that hold a pointer binder bind references after the parse, when the objects of the
 * whole read exist. On writing, the type descriptions drive the walk from folder to object,
 * attribute and vector element. The writers must keep to the element names, attributes and file
 * names the readers look for.
 */
#include "Database/DB_XmlObjectFile.h"

#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_PointerBinder.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "Database/DB_XmlHandler.h"
#include "FileIO/FI_Directory.h"
#include "FileIO/FI_DirectoryList.h"
#include "FileIO/FI_File.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlReader.h"
#include "Utility/CR_CStr.h"
#include "Utility/CR_PathText.h"
#include "Utility/UTL_XmlWriter.h"

#include <charconv>
#include <cstring>
#include <string>

namespace
{
const char* const kFolderFileName = "_.folder.xml";
const char* const kObjectFileSuffix = ".db.xml";
// A vector's "size" reserves at most this many bytes of elements, and a held-object element at an
// index past the end grows the vector no further.
constexpr uint64_t kMaxReservedBytes = uint64_t(64) << 20;

// Falls back to the global instance when the type manager is null or has no object manager.
// Callers use the result without a check, so one of the two must exist before a read that needs a
// binder.
dbObjectManager* dbXml_GetObjectManager(dbTypeManager* types)
{
    dbObjectManager* manager = types != nullptr ? types->GetObjectManager() : nullptr;
    return manager != nullptr ? manager : dbObjectManager::Instance();
}

// A value the attribute refuses is logged and skipped (the value keeps what it held): it does not
// make the read fail. A pointer whose target is not loaded stays null, as the binder leaves
// unbound references.
void dbXml_ReportSetFailure(const dbAttributeType* attribute, const char* name, const char* text)
{
    if (dbAttributeType_IsObjectPointer(attribute))
        crLog_Warning("Unable to bind pointer attribute '%s' to '%s'", name, text);
    else
        crLog_Warning("Unable to set attribute '%s' from the text '%s'.", name, text);
}

// Whether a CDATA section of an us-ascii document holds the text as it stands.
bool dbXml_FitsCData(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        // Tab (9) and line feed (10) pass; vertical tab (11) and bytes from 0x80 up do not. The
        // bytes are read as unsigned because a signed char would make the upper ones negative, and
        // the first test would miss them.
        if (*p >= 0x80 || (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r'))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Element handlers

class dbAttributeElementContentHandler : public dbXmlElementContentHandler
{
public:
    // The data pointer is what the attribute type takes as its object, not the address of the
    // value. The text starts with the value attribute, if there is one, and CDATA text is appended
    // to it.
    dbAttributeElementContentHandler(utlXmlErrorHandler* errors, dbAttributeType* attribute, void* data,
                                     const char* value)
        : m_errors(errors), m_attribute(attribute), m_data(data), m_text(value)
    {
    }
    void Characters(const char* text, int32_t length, bool insideCData) override
    {
        m_text.Add(text, length, insideCData);
    }
    // The value is set at the end tag because Characters may be called several times for one
    // element.
    void End() override
    {
        // A pointer target that does not fit goes to the error handler and makes the read return
        // false. Text the attribute refuses is logged as a warning and leaves the result alone.
        if (!dbPointerBinder_IsFitTarget(m_attribute, m_text.GetValue().c_str()))
            dbXmlReportError(m_errors, "Attribute '%s' cannot point to '%s'.", m_attribute->GetName(),
                             m_text.GetValue().c_str());
        else if (!m_attribute->SetFromText(m_data, m_text.GetValue().c_str(), nullptr))
            dbXml_ReportSetFailure(m_attribute, m_attribute->GetName(), m_text.GetValue().c_str());
    }

private:
    utlXmlErrorHandler* m_errors;
    dbAttributeType* m_attribute;
    void* m_data;
    dbXmlTextCollector m_text;
};

class dbVectorElementElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbVectorElementElementContentHandler(utlXmlErrorHandler* errors, dbVectorType* vector, void* data, int32_t index,
                                         const char* value)
        : m_errors(errors), m_vector(vector), m_data(data), m_index(index), m_text(value)
    {
    }
    void Characters(const char* text, int32_t length, bool insideCData) override
    {
        m_text.Add(text, length, insideCData);
    }
    void End() override
    {
        const char* value = m_text.GetValue().c_str();
        // The limit is the capacity, not the size: room was reserved when the vector's start tag
        // was read, so an element set here never makes the storage reallocate. With capacity 4,
        // indexes 0 to 3 are accepted and 4 is reported.
        if (m_index < 0 || m_index >= m_vector->GetCapacity(m_data))
        {
            dbXmlReportError(m_errors,
                             "dbVector unexpectedly exceeded capacity. This is usually caused by an incorrect vector "
                             "capacity value, or multiple dbObjects with the same name and path. The current value "
                             "is `%s'.",
                             value);
            return;
        }
        if (!dbPointerBinder_IsFitTarget(m_vector->GetElementType(), value))
            dbXmlReportError(m_errors, "Element %d of '%s' cannot point to '%s'.", m_index, m_vector->GetName(), value);
        else if (!m_vector->SetElementFromText(m_data, m_index, value))
            dbXml_ReportSetFailure(m_vector->GetElementType(), m_vector->GetName(), value);
    }

private:
    utlXmlErrorHandler* m_errors;
    dbVectorType* m_vector;
    void* m_data;
    int32_t m_index;
    dbXmlTextCollector m_text;
};

class dbVectorElementContentHandler : public dbXmlElementContentHandler
{
public:
    // Reserves room at the start tag, because elements read as text are refused beyond the
    // capacity. The size is left alone: it grows as elements arrive, and elements the vector
    // already holds stay in place.
    dbVectorElementContentHandler(utlXmlErrorHandler* errors, dbVectorType* vector, void* data, uint32_t reserve)
        : m_errors(errors), m_vector(vector), m_data(data)
    {
        dbVectorBase* storage = vector->GetVector(data);
        const uint64_t elementSize = uint64_t(storage->GetElementSize() > 0 ? storage->GetElementSize() : 1);
        // The first test keeps the casts to int32_t below in range, and the product is taken in 64
        // bits so that it cannot wrap. With elements of 16 bytes, a size of 4194304 is still
        // accepted and 4194305 is reported.
        if (reserve > uint32_t(INT32_MAX) || uint64_t(reserve) * elementSize > kMaxReservedBytes)
            dbXmlReportError(errors, "dbVector '%s' size %u is too large.", vector->GetName(), reserve);
        else if (int32_t(reserve) > storage->GetCapacity())
            storage->Reserve(int32_t(reserve));
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override;

private:
    utlXmlErrorHandler* m_errors;
    dbVectorType* m_vector;
    void* m_data;
};

class dbNamedObjectElementContentHandler : public dbXmlElementContentHandler
{
public:
    dbNamedObjectElementContentHandler(utlXmlErrorHandler* errors, dbObjectType* type, void* data)
        : m_errors(errors), m_type(type), m_data(data)
    {
    }
    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override
    {
        // Any other tag is an error and makes the read return false, although the parse goes on
        // after the skipped element.
        if (std::strcmp(name, "dbAttribute") != 0 && std::strcmp(name, "dbVector") != 0)
        {
            dbXmlReportError(m_errors, "Unknown element '<%s>' as child of '<dbNamedObject>'.", name);
            return nullptr;
        }
        const char* attributeName = attributes.GetValue("name");
        if (attributeName == nullptr)
        {
            dbXmlReportError(m_errors, "Element '<%s>' missing required attribute '%s'.", name, "name");
            return nullptr;
        }
        // Without a type or an instance no name can be resolved; returning null makes the handler
        // stack ignore the child and its contents.
        if (m_type == nullptr || m_data == nullptr)
            return nullptr;
        dbAttributeType* attribute = m_type->FindAttribute(attributeName);
        // The value's own address: a path may lead through members and elements.
        void* address = attribute != nullptr ? m_type->GetAttributeAddress(m_data, attributeName) : nullptr;
        // A name the type does not know is skipped without an error, so a document may carry
        // attributes that this type lacks.
        if (attribute == nullptr || address == nullptr)
            return nullptr;
        // What the attribute type takes as its object: types that keep values by name (not at
        // an offset) find them through it.
        void* data = m_type->GetAttributeOwner(m_data, attributeName);
        if (data == nullptr)
            return nullptr;
        // The attribute's type decides how the element is read, not its tag: a vector attribute
        // opened as dbAttribute still gets the vector handler.
        if (dbAttributeType_IsVector(attribute))
        {
            // The starting value of 0 reserves nothing, since no capacity is below it.
            uint32_t size = 0;
            attributes.GetUnsigned("size", &size);
            return new dbVectorElementContentHandler(m_errors, static_cast<dbVectorType*>(attribute), data, size);
        }
        // An embedded object is read like an object of its own, from its own address, so these
        // handlers nest as deeply as the objects do. The vector and plain value handlers get the
        // owner instead and let the attribute type find the value from there.
        if (dbAttributeType_IsEmbeddedObject(attribute))
            return new dbNamedObjectElementContentHandler(m_errors, attribute->GetObjectType(), address);
        // A missing value attribute gives null, which the collector takes as an empty start for
        // CDATA text.
        return new dbAttributeElementContentHandler(m_errors, attribute, data, attributes.GetValue("value"));
    }

private:
    utlXmlErrorHandler* m_errors;
    dbObjectType* m_type;
    void* m_data;
};

dbXmlElementContentHandler* dbVectorElementContentHandler::StartChild(const char* name,
                                                                      const utlXmlAttributes& attributes)
{
    if (std::strcmp(name, "dbVectorElement") != 0)
        return nullptr;
    // An element without an index is appended: with 3 elements present it goes to index 3. The
    // index is fixed at the start tag, before the element's text is known.
    int32_t index = m_vector->GetSize(m_data);
    if (attributes.GetValue("index") != nullptr)
        attributes.GetInt("index", &index);
    dbAttributeType* element = m_vector->GetElementType();
    if (element == nullptr)
        return nullptr;
    // The report makes the read return false; the remaining elements are still visited.
    if (dbAttributeType_IsVector(element))
    {
        dbXmlReportError(m_errors, "Vectors of vectors are not supported!");
        return nullptr;
    }
    if (dbAttributeType_IsEmbeddedObject(element))
    {
        // An index at or past the end grows the vector to index + 1 elements, within the bytes a
        // "size" may reserve: a stray index cannot make a huge vector.
        dbVectorBase* storage = m_vector->GetVector(m_data);
        const uint64_t elementSize = uint64_t(storage->GetElementSize() > 0 ? storage->GetElementSize() : 1);
        // The sign must be tested first: as an unsigned 64-bit number -1 plus 1 wraps to 0, and
        // the byte test would let it through. With elements of 1024 bytes the highest accepted
        // index is 65535, as 65536 * 1024 is exactly the limit.
        if (index < 0 || (uint64_t(index) + 1) * elementSize > kMaxReservedBytes)
        {
            dbXmlReportError(m_errors, "dbVector '%s' element index %d is outside what the vector may hold.",
                             m_vector->GetName(), index);
            return nullptr;
        }
        // An embedded object must exist before its attributes can be read, so the vector grows at
        // the start tag here, while an element read as text grows it at the end tag.
        if (index >= storage->GetSize())
            m_vector->ResizeVector(storage, index + 1);
        // The address is taken after the resize, which may move the elements. The handler keeps it
        // until the end tag, so the vector must not grow in the meantime; a sibling element starts
        // only after that.
        return new dbNamedObjectElementContentHandler(m_errors, element->GetObjectType(),
                                                      m_vector->GetElementAddress(m_data, index));
    }
    return new dbVectorElementElementContentHandler(m_errors, m_vector, m_data, index, attributes.GetValue("value"));
}

class dbDocumentElementContentHandler : public dbXmlElementContentHandler
{
public:
    // One handler serves the document's top level and each dbFolder element below it. Its folder
    // is the place where the names of child objects and folders are looked up.
    dbDocumentElementContentHandler(utlXmlErrorHandler* errors, dbTypeManager* types, dbFolder* folder)
        : m_errors(errors), m_types(types), m_folder(folder)
    {
    }

    dbXmlElementContentHandler* StartChild(const char* name, const utlXmlAttributes& attributes) override
    {
        if (std::strcmp(name, "dbNamedObject") == 0)
        {
            const char* objectName = attributes.GetValue("name");
            const char* typeName = attributes.GetValue("type");
            if (objectName == nullptr || typeName == nullptr)
            {
                dbXmlReportError(m_errors, "Missing required attribute '%s' or '%s' on element <%s>.", "name", "type",
                                 "dbNamedObject");
                return nullptr;
            }
            // An object that is already there is updated in place, so reading a document twice
            // changes values instead of adding a second object. Its own type then decides how the
            // attributes are read, and the type attribute serves only to create a new object.
            dbNamedObject* object = m_folder->FindObjectByPath(objectName);
            if (object == nullptr)
            {
                object = m_types != nullptr ? m_types->CreateObject(typeName, objectName) : nullptr;
                if (object == nullptr)
                {
                    dbXmlReportError(m_errors, "Unknown object type '%s', skipping over object with name '%s'.",
                                     typeName, objectName);
                    // Null skips the object with all its contents, while the objects after it are
                    // still read.
                    return nullptr;
                }
                // The object joins the folder at its start tag, before its attributes are read.
                m_folder->AddObject(object, false);
            }
            // Each object replaces the one before, so this ends up as the last object directly in
            // this folder; objects of a nested folder are recorded by that folder's own handler.
            m_lastObject = object;
            return new dbNamedObjectElementContentHandler(m_errors, object->GetObjectType(), object->GetData());
        }
        if (std::strcmp(name, "dbFolder") == 0)
        {
            const char* folderName = attributes.GetValue("name");
            if (folderName == nullptr)
            {
                dbXmlReportError(m_errors, "Missing required attribute '%s' on element <%s>.", "name", "dbFolder");
                return nullptr;
            }
            // An existing folder is reused, so a document can add to a folder tree that is already
            // loaded.
            dbFolder* folder = m_folder->FindFolder(folderName);
            if (folder == nullptr)
                folder = m_folder->CreateFolderPath(folderName);
            if (folder == nullptr)
            {
                dbXmlReportError(m_errors, "Failed to create folder '%s', skipping over folder.", folderName);
                return nullptr;
            }
            m_lastFolder = folder;
            return new dbDocumentElementContentHandler(m_errors, m_types, folder);
        }
        return nullptr;
    }

    // Runs for dbFolder elements. The handler stack never ends its first entry, so the top-level
    // handler's last object is left to the caller of the parse.
    void End() override
    {
        if (m_lastObject != nullptr)
            m_lastObject->NotifyChanged();
    }

    dbNamedObject* GetLastObject() const { return m_lastObject; }
    dbFolder* GetLastFolder() const { return m_lastFolder; }

private:
    utlXmlErrorHandler* m_errors;
    dbTypeManager* m_types;
    dbFolder* m_folder;
    dbNamedObject* m_lastObject = nullptr;
    dbFolder* m_lastFolder = nullptr;
};

// Parses one document (a file when isFile, else text) into the folder. The document's handler
// is returned through its last object and folder.
bool dbXml_Parse(dbTypeManager* types, dbFolder* folder, const char* source, bool isFile, dbFolder** lastFolder,
                 dbNamedObject** lastObject)
{
    dbXmlErrorHandler errors;
    // For a string there is no file to name, and the messages go out without a prefix.
    errors.source = isFile ? source : nullptr;
    dbDocumentElementContentHandler document(&errors, types, folder);
    {
        // The stack lives in an inner block so that handlers left open by a broken document are
        // deleted while the error handler and the document handler they refer to still exist. The
        // document handler must outlive the block because its results are read below.
        dbXmlDocumentContentHandler content(&document);
        utlXmlReader reader;
        reader.SetErrorHandler(&errors);
        reader.SetContentHandler(&content);
        if (isFile)
            reader.ParseFile(source);
        else
            reader.ParseString(source);
    }
    if (lastFolder != nullptr)
        *lastFolder = document.GetLastFolder();
    if (lastObject != nullptr)
        *lastObject = document.GetLastObject();
    // One reported error is enough for false, even if it only skipped a single element. Nothing is
    // rolled back: objects and values read up to then stay in the folder.
    return !errors.errorSeen;
}

bool dbXml_CanOpen(const char* path)
{
    // The file is opened only as a test; the parse opens it again by its path.
    fiFile file(path, fiOpen_Existing, fiKind_Read);
    return file.IsOpen();
}

// Reads one document with a fresh pointer binder around it.
bool dbXml_ReadWithBinder(dbTypeManager* types, dbFolder* folder, const char* source, bool isFile, dbFolder** outFolder,
                          bool createPlaceholders)
{
    dbObjectManager* manager = dbXml_GetObjectManager(types);
    dbPointerBinder* binder = manager->CreatePointerBinder();
    binder->createPlaceholders = createPlaceholders;
    // The count is raised for the whole parse and lowered just before Bind, so that a reference to
    // an object further down the document is bound when that object exists.
    ++binder->suspendCount;
    bool ok = false;
    dbFolder* lastFolder = nullptr;
    if (isFile && !dbXml_CanOpen(source))
        crLog_Error("Failed to find/open file '%s' for read.", source != nullptr ? source : "");
    else if (folder != nullptr)
    {
        ok = dbXml_Parse(types, folder, source, isFile, &lastFolder, nullptr);
        if (ok && lastFolder != nullptr)
            lastFolder->NotifyChanged();
    }
    // Set on failure too: a parse with errors may return false together with the last top-level
    // folder it reached. Null means that no such folder was read.
    if (outFolder != nullptr)
        *outFolder = lastFolder;
    // Binding also follows a failed parse, as objects may have been created by then. The order
    // matters: lower the count, bind, and destroy the binder last.
    --binder->suspendCount;
    binder->Bind();
    manager->DestroyPointerBinder();
    return ok;
}

// Creates no binder, so that a directory read can pass many files through here under the single
// binder of its caller.
bool dbXml_ReadInto(dbTypeManager* types, dbFolder* folder, const char* source, bool isFile)
{
    if (folder == nullptr)
        return false;
    // A file that cannot be opened counts as nothing to read and gives true, whereas
    // dbXml_ReadWithBinder logs an error and returns false for it.
    if (isFile && !dbXml_CanOpen(source))
        return true;
    dbNamedObject* lastObject = nullptr;
    const bool ok = dbXml_Parse(types, folder, source, isFile, nullptr, &lastObject);
    // Stands in for the End call that the top-level handler never receives, and is left out when
    // the parse reported an error.
    if (ok && lastObject != nullptr)
        lastObject->NotifyChanged();
    return ok;
}

// Reads the object files of one directory into the folder and calls itself for marked
// subdirectories. An entry that fails is logged and the loop moves on to the next. Binding is left
// to the caller, since references may lead to files that are read later.
bool dbXml_ReadDirectoryInto(dbTypeManager* types, dbFolder* folder, const char* directory, int32_t depth)
{
    std::vector<fiDirectoryEntry> entries;
    if (!fiListDirectory(directory, &entries))
    {
        crLog_Error("Error enumerating directory '%s'", directory);
        return false;
    }
    bool ok = true;
    // One file per object: each is looked up by name in the folder.
    folder->BeginIndexedLookups();
    for (const fiDirectoryEntry& entry : entries)
    {
        char path[fiMaxPath];
        crPath_Join(path, sizeof(path), directory, entry.name.c_str());
        if (entry.isDirectory)
        {
            char marker[fiMaxPath];
            crPath_Join(marker, sizeof(marker), path, kFolderFileName);
            // A directory without the marker is passed over without an error, so unrelated
            // directories may lie among the folders.
            if (!fiFileExists(marker))
                continue;
            // Bounds the recursion, where each level keeps its own path buffers on the stack. The
            // starting directory has depth 0; directories down to depth 256 are read and those
            // below are refused.
            if (depth >= 256)
            {
                crLog_Error("Error enumerating directory '%s': folders nest too deep", path);
                ok = false;
                continue;
            }
            // The directory's name is the folder's name as it stands (dots included).
            dbFolder* sub = folder->FindSubFolder(entry.name.c_str());
            // A result that is the folder itself counts as not found: reading into it would put
            // the subdirectory's objects one level too high.
            if (sub == nullptr || sub == folder)
            {
                sub = new dbFolder(entry.name.c_str());
                folder->AddSubFolder(sub);
                // The parent link tells whether the folder was accepted. A refused one still
                // belongs to this function and is deleted here.
                if (sub->GetFolder() != folder)
                {
                    delete sub;
                    continue;
                }
            }
            dbXml_ReadDirectoryInto(types, sub, path, depth + 1);
            continue;
        }
        // Files with another ending are ignored, the folder marker among them.
        if (!crCStr_EndsWith(entry.name.c_str(), kObjectFileSuffix))
            continue;
        if (!dbXml_ReadInto(types, folder, path, true))
        {
            crLog_Error("Error reading file '%s'", path);
            ok = false;
        }
    }
    // Closes the indexed lookups begun before the loop. The loop has no return, and one added
    // there would have to make this call first.
    folder->EndIndexedLookups();
    return ok;
}
}  // namespace

// ---------------------------------------------------------------------------
// Readers

bool dbXmlObjectReader_ReadFile(dbTypeManager* types, dbFolder* folder, const char* path, dbFolder** outFolder,
                                bool createPlaceholders)
{
    return dbXml_ReadWithBinder(types, folder, path, true, outFolder, createPlaceholders);
}

bool dbXmlObjectReader_ReadString(dbTypeManager* types, dbFolder* folder, const char* text, dbFolder** outFolder,
                                  bool createPlaceholders)
{
    return dbXml_ReadWithBinder(types, folder, text, false, outFolder, createPlaceholders);
}

bool dbXmlObjectReader_ReadFileInto(dbTypeManager* types, dbFolder* folder, const char* path)
{
    return dbXml_ReadInto(types, folder, path, true);
}

bool dbXmlObjectReader_ReadStringInto(dbTypeManager* types, dbFolder* folder, const char* text)
{
    return dbXml_ReadInto(types, folder, text, false);
}

bool dbXmlObjectReader_ReadDirectory(dbTypeManager* types, dbFolder* folder, const char* directory,
                                     bool createPlaceholders)
{
    if (folder == nullptr || directory == nullptr)
        return false;
    dbObjectManager* manager = dbXml_GetObjectManager(types);
    dbPointerBinder* binder = manager->GetPointerBinder();
    // A binder that already exists is shared, so references from this directory are collected
    // together with those of the surrounding read. The createPlaceholders argument applies only to
    // a binder created here; a shared one keeps its own setting.
    const bool ownBinder = binder == nullptr;
    if (ownBinder)
    {
        binder = manager->CreatePointerBinder();
        binder->createPlaceholders = createPlaceholders;
    }
    ++binder->suspendCount;
    const bool ok = dbXml_ReadDirectoryInto(types, folder, directory, 0);
    // A count is used, not a flag, because a shared binder may have been suspended by an outer
    // read as well; taking back one step leaves that suspension in force.
    --binder->suspendCount;
    binder->Bind();
    // A shared binder stays with the code that created it.
    if (ownBinder)
        manager->DestroyPointerBinder();
    return ok;
}

// Climbs from the directory as long as the parent holds a folder marker, and returns the topmost
// directory reached. With markers in "data/x/y" and "data/x" but none in "data", the result for
// "data/x/y" is "data/x". The starting directory must be marked itself, otherwise the result is
// false and out is left untouched.
bool dbXmlObjectReader_FindFolderRoot(const char* directory, char* out, size_t size)
{
    if (directory == nullptr || out == nullptr || size == 0)
        return false;
    char current[fiMaxPath];
    crCStr_Copy(current, directory, sizeof(current));
    char marker[fiMaxPath];
    crPath_Join(marker, sizeof(marker), current, kFolderFileName);
    if (!fiFileExists(marker))
        return false;
    for (;;)
    {
        char parent[fiMaxPath];
        crCStr_Copy(parent, current, sizeof(parent));
        // Trailing separators must go first: in "data/x/" the last separator is the final
        // character, and cutting there would give the same directory again instead of its parent.
        crPath_StripTrailingSeparators(parent);
        int last = crCStr_FindLastOf(parent, "/\\");
        // Position 0 is a leading separator, as in "/data", where the cut would leave an empty
        // path. The climb also ends when no separator is left.
        if (last <= 0)
            break;
        parent[last] = '\0';
        crPath_Join(marker, sizeof(marker), parent, kFolderFileName);
        if (!fiFileExists(marker))
            break;
        crCStr_Copy(current, parent, sizeof(current));
    }
    crCStr_Copy(out, current, size);
    return true;
}

// ---------------------------------------------------------------------------
// Writers

bool dbXmlObjectWriter_GetValueText(dbAttributeType* attribute, void* data, char* buffer, size_t size)
{
    if (size == 0)
        return false;
    // The early returns below then leave an empty string instead of old contents.
    buffer[0] = '\0';
    // Plain floating-point values go through std::to_chars, which gives the shortest text that
    // reads back to the same value and ignores the locale, so the decimal point is never a comma.
    // Pointers to such values are left to GetAsText.
    if (attribute->GetPointerDepth() == 0 &&
        (attribute->GetKind() == dbAttributeKind_Float || attribute->GetKind() == dbAttributeKind_Double))
    {
        std::to_chars_result result;
        if (attribute->GetKind() == dbAttributeKind_Float)
        {
            // A float is formatted as a float, not widened first: 0.1f gives "0.1", while the same
            // value as a double would give "0.10000000149011612".
            float value = 0.0f;
            if (!attribute->GetFloat(data, &value))
                return false;
            // One byte is held back for the terminator, which std::to_chars does not write.
            result = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general);
        }
        else
        {
            double value = 0.0;
            if (!attribute->GetDouble(data, &value))
                return false;
            result = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general);
        }
        if (result.ec != std::errc())
            return false;
        *result.ptr = '\0';
        return true;
    }
    return attribute->GetAsText(data, buffer, size);
}

void dbXmlObjectWriter_WriteValue(XmlWriter* writer, dbAttributeType* attribute, void* data)
{
    // A plain string that is not empty is written straight from its own memory, so its length is
    // not bound by the 1024-byte buffer used for other values further down.
    if (dbAttributeKind_IsString(attribute->GetKind()) && attribute->GetPointerDepth() == 0 &&
        !attribute->IsEmptyString(data))
    {
        const char* text = nullptr;
        if (attribute->GetCString(data, &text) && text != nullptr)
        {
            // Line breaks go into a CDATA section when every character can stand in one (the
            // document is us-ascii); any other text, whole, into the value attribute, whose
            // escaping keeps line breaks and other characters.
            if (std::strpbrk(text, "\r\n\v\a\b\f") != nullptr && dbXml_FitsCData(text))
                writer->WriteCData(text);
            else
                writer->WriteAttribute("value", text);
            return;
        }
    }
    char text[1024];
    dbXmlObjectWriter_GetValueText(attribute, data, text, sizeof(text));
    writer->WriteAttribute("value", text);
}

// One element; an index of 0 or more is written too, so that a vector the object's constructor
// already filled is read back element for element instead of growing.
static void dbXmlObjectWriter_WriteElementAt(XmlWriter* writer, dbAttributeType* element, void* elementData,
                                             int32_t index)
{
    writer->BeginElement("dbVectorElement");
    if (index >= 0)
        writer->WriteAttributeInt("index", index);
    // The element's address serves as the data in both cases because an element type has offset 0.
    if (dbAttributeType_IsEmbeddedObject(element))
        dbXmlObjectWriter_WriteAttributes(writer, element->GetObjectType(), elementData);
    else
        dbXmlObjectWriter_WriteValue(writer, element, elementData);
    writer->EndElement();
}

void dbXmlObjectWriter_WriteVectorElement(XmlWriter* writer, dbAttributeType* element, void* elementData)
{
    // The index -1 leaves the attribute out, and a reader then appends the element at the vector's
    // current size.
    dbXmlObjectWriter_WriteElementAt(writer, element, elementData, -1);
}

void dbXmlObjectWriter_WriteVector(XmlWriter* writer, dbAttributeType* attribute, void* data)
{
    // The cast is unchecked: callers must pass a vector attribute, as
    // dbXmlObjectWriter_WriteAttribute does after its test.
    dbVectorType* vector = static_cast<dbVectorType*>(attribute);
    dbAttributeType* element = vector->GetElementType();
    const int32_t size = vector->GetSize(data);
    writer->BeginElement("dbVector");
    writer->WriteAttribute("name", attribute->GetName());
    // The reader needs the size at the start tag to reserve room; without it, elements read as
    // text would be refused once they pass the existing capacity.
    writer->WriteAttributeInt("size", size);
    for (int32_t i = 0; element != nullptr && i < size; ++i)
        dbXmlObjectWriter_WriteElementAt(writer, element, vector->GetElementAddress(data, i), i);
    writer->EndElement();
}

void dbXmlObjectWriter_WriteAttribute(XmlWriter* writer, dbAttributeType* attribute, void* data)
{
    if (dbAttributeType_IsVector(attribute))
    {
        dbXmlObjectWriter_WriteVector(writer, attribute, data);
        return;
    }
    writer->BeginElement("dbAttribute");
    writer->WriteAttribute("name", attribute->GetName());
    // An embedded object's attributes count their offsets from the object itself, so its own
    // address is passed on. A plain value gets the owner's data, from which the attribute type
    // finds the value.
    if (dbAttributeType_IsEmbeddedObject(attribute))
        dbXmlObjectWriter_WriteAttributes(writer, attribute->GetObjectType(), attribute->GetAddress(data));
    else
        dbXmlObjectWriter_WriteValue(writer, attribute, data);
    writer->EndElement();
}

void dbXmlObjectWriter_WriteAttributes(XmlWriter* writer, dbObjectType* type, void* data)
{
    // Writes the attributes of the object's own type, then those of each base type up the chain,
    // all with the same data address. The reader looks attributes up by name and does not depend
    // on this order.
    for (; type != nullptr; type = type->GetBaseType())
    {
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            dbXmlObjectWriter_WriteAttribute(writer, type->GetAttribute(i), data);
    }
}

void dbXmlObjectWriter_WriteObject(XmlWriter* writer, dbNamedObject* object)
{
    // A null or invalid object is left out without an error, and no empty element is written for
    // it.
    if (object == nullptr || !object->IsValid())
        return;
    dbObjectType* type = object->GetObjectType();
    writer->BeginElement("dbNamedObject");
    writer->WriteAttribute("name", object->GetName());
    // The reader passes this name to CreateObject when the folder does not hold the object yet.
    writer->WriteAttribute("type", type != nullptr ? type->GetTypeName() : "");
    dbXmlObjectWriter_WriteAttributes(writer, type, object->GetData());
    writer->EndElement();
}

void dbXmlObjectWriter_WriteFolder(XmlWriter* writer, dbFolder* folder, bool includeSubFolders)
{
    writer->BeginElement("dbFolder");
    writer->WriteAttribute("name", folder->GetName());
    if (includeSubFolders)
    {
        // Subfolders come before the folder's own objects. The reader chooses by tag, so either
        // order can be read.
        for (dbFolder* sub : dbFolder::FolderList(folder->GetSubFolders()))
            dbXmlObjectWriter_WriteFolder(writer, sub, includeSubFolders);
    }
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        dbXmlObjectWriter_WriteObject(writer, *it);
    writer->EndElement();
}

bool dbXmlObjectWriter_WriteObjectFile(dbNamedObject* object, const char* path)
{
    XmlWriter* writer = XmlWriter_Create(path);
    if (writer == nullptr)
        return false;
    writer->WriteHeader();
    dbXmlObjectWriter_WriteObject(writer, object);
    // The writer from XmlWriter_Create belongs to this function and is deleted before it reports
    // success.
    delete writer;
    return true;
}

bool dbXmlObjectWriter_WriteFolderFile(dbFolder* folder, const char* path, bool includeSubFolders)
{
    if (folder == nullptr)
        return false;
    XmlWriter* writer = XmlWriter_Create(path);
    if (writer == nullptr)
        return false;
    writer->WriteHeader();
    dbXmlObjectWriter_WriteFolder(writer, folder, includeSubFolders);
    delete writer;
    return true;
}

bool dbXmlObjectWriter_WriteFolderText(dbFolder* folder, std::string* text, bool includeSubFolders)
{
    if (folder == nullptr || text == nullptr)
        return false;
    // This writer appends to the caller's string and needs no file; the text can be read again
    // with dbXmlObjectReader_ReadString.
    XmlWriter writer(text);
    writer.WriteHeader();
    dbXmlObjectWriter_WriteFolder(&writer, folder, includeSubFolders);
    return true;
}

namespace
{
// A name that is one file or directory name inside the target directory, never a way out of it.
bool dbXml_IsSafeFileName(const char* name)
{
    // Only the exact names "." and ".." are refused for their dots, so "a.b" and "..x" pass. Both
    // kinds of separator are refused on every platform.
    return name != nullptr && name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}
}  // namespace

// Writes the layout that the directory reader expects: a marker file, one directory for each
// subfolder and one file for each object. The given directory is not created here, only those of
// subfolders. A failure is noted in the result and the remaining entries are still written.
bool dbXmlObjectWriter_WriteFolderDirectory(dbFolder* folder, const char* directory, bool includeSubFolders)
{
    if (folder == nullptr || directory == nullptr)
        return false;
    bool ok = true;
    // The marker that makes the reader take the directory for a folder.
    char path[fiMaxPath];
    crPath_Join(path, sizeof(path), directory, kFolderFileName);
    if (XmlWriter* writer = XmlWriter_Create(path))
    {
        writer->WriteHeader();
        // The directory reader only tests that this file exists and takes the folder's name from
        // the directory, so the content is not needed for reading the tree back.
        writer->BeginElement("dbFolder");
        writer->WriteAttribute("name", folder->GetName());
        writer->EndElement();
        delete writer;
    }
    else
    {
        crLog_Error("Unable to write '%s'", path);
        ok = false;
    }
    if (includeSubFolders)
    {
        for (dbFolder* sub : dbFolder::FolderList(folder->GetSubFolders()))
        {
            // The name is checked before it becomes part of a path, as a separator or ".." in it
            // would lead outside the directory.
            if (!dbXml_IsSafeFileName(sub->GetName()))
            {
                crLog_Error("Folder name '%s' cannot be a directory name; folder not written", sub->GetName());
                ok = false;
                continue;
            }
            crPath_Join(path, sizeof(path), directory, sub->GetName());
            // The recursion runs only if the directory could be created. It builds its paths in
            // its own buffer, so the one passed as its directory stays unchanged until it returns.
            if (!fiCreateDirectoryTree(path) || !dbXmlObjectWriter_WriteFolderDirectory(sub, path, includeSubFolders))
                ok = false;
        }
    }
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbNamedObject* object = *it;
        // Checked here because dbXmlObjectWriter_WriteObjectFile would otherwise create a file
        // with a header and no object in it.
        if (!object->IsValid())
            continue;
        if (!dbXml_IsSafeFileName(object->GetName()))
        {
            crLog_Error("Object name '%s' cannot be a file name; object not written", object->GetName());
            ok = false;
            continue;
        }
        crPath_Join(path, sizeof(path), directory, object->GetName());
        // An object named "door" ends up in "door.db.xml", the ending by which the reader picks
        // out object files.
        crCStr_Append(path, sizeof(path), kObjectFileSuffix);
        if (!dbXmlObjectWriter_WriteObjectFile(object, path))
        {
            crLog_Error("Unable to write '%s'", path);
            ok = false;
        }
    }
    return ok;
}
