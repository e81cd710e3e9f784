#pragma once
// The effect file reader and writer ("<slPrototypeLibrary>" files): a file's description and
// effects; each effect's components (the class block read and written by the component's type
// factory), their modules (properties by the module's type factory) and the schedule. Legacy
// forms read: components as "slParticleEmitterPrototype" elements and without a class, the
// constant spawn rates, and "slLightPrototype" components, skipped with a warning. Files are
// written in the current form only. Made on the stack for one operation.

#include <cstdint>
#include <string>

#include "String/CR_String.h"

struct sfFile;
class slEffectComponentModule;
class slEffectComponentPrototype;
class slEffectPrototype;
class slEffectSchedule;
class slMaterial;
class slPrototypeLibrary;
class slPrototypeFile;
class utlXmlElement;
struct pmTexture;
struct slParticleModuleRequired;

class slPrototypeFileIO_XML
{
public:
    explicit slPrototypeFileIO_XML(slPrototypeFile* file = nullptr) : m_file(file) {}
    ~slPrototypeFileIO_XML();
    slPrototypeFileIO_XML(const slPrototypeFileIO_XML&) = delete;
    slPrototypeFileIO_XML& operator=(const slPrototypeFileIO_XML&) = delete;

    // The root element of the text (any tag), or null when it does not parse; the tree lives
    // until the next parse or the end of the object.
    const utlXmlElement* Parse(const char* text, size_t length, const char* source = nullptr);
    const utlXmlElement* ParseFile(const char* path);
    // The same, keeping the file's bytes in `text` (emptied when the file cannot be read).
    const utlXmlElement* ParseFile(const char* path, std::string& text);

    // Lists the root's effects in the file (made at once with create); false without a root.
    bool Load(const utlXmlElement* root, bool create);
    // Reads the effect of that name (case ignored) into the prototype; false when none has it.
    bool LoadEffect(const utlXmlElement* root, const char* name, slEffectPrototype* prototype);
    // Writes every effect of the file (each loaded first); false (with an error) when the path
    // cannot be opened.
    bool Save(const char* path);

    void Effect_Load(const utlXmlElement* element, slEffectPrototype* prototype);
    slEffectComponentPrototype* ComponentPrototype_Load(const utlXmlElement* element, slEffectPrototype* prototype);
    void Module_Load(const utlXmlElement* element, slEffectComponentPrototype* component);
    void Schedule_Load(const utlXmlElement* element, slEffectPrototype* prototype);
    void Effect_Save(const slEffectPrototype* prototype);
    void ComponentPrototype_Save(const slEffectComponentPrototype* component);
    void Module_Save(const slEffectComponentModule* module);
    void Schedule_Save(const slEffectSchedule& schedule);

    // The text of the element's first child of that tag; null without one.
    static const char* ChildText(const utlXmlElement* element, const char* tag);

    // Blocks that the component type factories share.
    static void Required_Load(const utlXmlElement* element, slParticleModuleRequired& required);
    void Required_Save(const slParticleModuleRequired& required);
    // Textures and the shader load below the library's texture and shader directories (when it
    // has them).
    static void Material_Load(const utlXmlElement* element, slMaterial& material,
                              const slPrototypeLibrary* library = nullptr);
    void Material_Save(const slMaterial& material);
    // A texture by name loaded below the library's texture directory (when it has one); the load
    // root is put back afterwards.
    static pmTexture* LoadTexture(const char* name, const slPrototypeLibrary* library);

    // Writing primitives: text goes to the output as it stands.
    void WriteIndent();
    void WriteText(const char* text);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteNewline();
    void BeginBlock();  // a newline, one level deeper
    void EndBlock();
    // One indented line "<name>value</name>".
    void WriteTextLine(const char* name, const char* text);
    void WriteIntLine(const char* name, int32_t value);
    void WriteFloatLine(const char* name, float value);
    // An indented start tag with up to two attributes (those named), then one level deeper.
    void BeginElement(const char* tag, const char* attribute = nullptr, const char* value = nullptr,
                      const char* attribute2 = nullptr, const char* value2 = nullptr);
    void EndElement(const char* tag);

    sfFile* GetOutput() const { return m_output; }
    void SetOutput(sfFile* output) { m_output = output; }
    slPrototypeFile* GetFile() const { return m_file; }
    uint8_t GetDepth() const { return m_depth; }

private:
    void FreeTree();

    slPrototypeFile* m_file;
    sfFile* m_output = nullptr;
    utlXmlElement* m_document = nullptr;
    uint8_t m_depth = 0;
};
