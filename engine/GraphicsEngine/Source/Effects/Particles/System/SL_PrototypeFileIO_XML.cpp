/*
 * Turns effect XML into prototypes and prototypes back into XML. For reading, Parse or a ParseFile
 * builds a tree and returns the document's first child, from which Load or LoadEffect walks down
 * through effects, components, modules and schedule, while factories from the registry make the
 * objects by class name. For writing, Save opens the output and the _Save methods print nested
 * elements through small helpers that share m_output and m_depth. The tree belongs to this object
 * and is freed by the next parse or the destructor, so no element pointer may be kept longer than
 * that.
 */
#include "Particles/System/SL_PrototypeFileIO_XML.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "Particles/Modules/SL_ModuleProperty.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeFile.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SF_FileFunctionTable.h"
#include "SL_EffectPrototype.h"
#include "SL_Material.h"
#include "System/SL_EffectComponentRegistry.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/UTL_Random.h"

// A macro and not a function, so that __LINE__ is the line of the place that logs. It stands right
// before the log call it belongs to.
#define SL_PROTOTYPE_IO_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_PrototypeFileIO_XML", __LINE__, false)

namespace
{
// Used for a component element without a class attribute.
const char* const kslPrototypeIO_DefaultComponent = "slParticleEmitterPrototype";
// Used for a texture element without a shadersymbol attribute.
const char* const kslPrototypeIO_DefaultSymbol = "m_pmDiffuseTexture";

const utlXmlElement* slPrototypeIO_Child(const utlXmlElement* element, const char* tag)
{
    return element != nullptr ? element->FindChild(tag) : nullptr;
}

// Markup characters of a text or attribute value as entities, so that any name reads back.
std::string slPrototypeIO_Escape(const char* text)
{
    // Each source character is looked at once, so the ampersand of an entity just added is not
    // escaped again. Null gives an empty string. Apostrophes can stay as they are because
    // attributes are written in double quotes.
    std::string out;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c)
        switch (*c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    return out;
}

// A name after its last backslash or slash.
const char* slPrototypeIO_BaseName(const char* name)
{
    // The result points into name and lives no longer than it does. For "fx/smoke\puff.dds" base
    // moves past the slash, then past the backslash, and ends at "puff.dds"; a name ending in a
    // separator gives an empty string.
    const char* base = name != nullptr ? name : "";
    for (const char* c = base; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            base = c + 1;
    return base;
}
}  // namespace

// Null means that the element or the tag is missing. The loaders rely on this to leave a field at
// its present value when the file does not mention it.
const char* slPrototypeFileIO_XML::ChildText(const utlXmlElement* element, const char* tag)
{
    const utlXmlElement* child = slPrototypeIO_Child(element, tag);
    return child != nullptr ? child->GetText() : nullptr;
}

slPrototypeFileIO_XML::~slPrototypeFileIO_XML()
{
    FreeTree();
}

// Makes every element pointer handed out from this tree invalid. Clearing m_document lets the
// destructor and the parse methods call this at any time, also twice in a row.
void slPrototypeFileIO_XML::FreeTree()
{
    if (m_document == nullptr)
        return;
    m_document->Destroy();
    delete m_document;
    m_document = nullptr;
}

const utlXmlElement* slPrototypeFileIO_XML::Parse(const char* text, size_t length, const char* source)
{
    // m_document is the one handle to the old tree, so the tree must go before the pointer is
    // overwritten.
    FreeTree();
    m_document = utlXmlElement::CreateFromBuffer(text, length, source);
    // Null stands for a failed parse as well as for a document without a child, and callers treat
    // both as a failed read.
    return m_document != nullptr ? m_document->GetFirstChild() : nullptr;
}

namespace
{
// Effect file names come with "\\" separators; the file system takes "/".
std::string slPrototypeFileIO_FileName(const char* path)
{
    std::string name(path != nullptr ? path : "");
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}
}  // namespace

const utlXmlElement* slPrototypeFileIO_XML::ParseFile(const char* path)
{
    FreeTree();
    // The tree lives for one read only: it comes from the pool in use.
    const int32_t previousPool = utlXml_TemporaryPool;
    utlXml_TemporaryPool = mem_GetCurrentPool();
    m_document = utlXmlElement::CreateFromFile(crString(slPrototypeFileIO_FileName(path).c_str()));
    // The pool setting is global, so it is put back right after the parse, before other XML work
    // can pick it up.
    utlXml_TemporaryPool = previousPool;
    return m_document != nullptr ? m_document->GetFirstChild() : nullptr;
}

// Besides parsing, this hands the raw bytes to the caller, which slPrototypeFile keeps for effects
// built later. The text is left empty when the file cannot be opened.
const utlXmlElement* slPrototypeFileIO_XML::ParseFile(const char* path, std::string& text)
{
    FreeTree();
    text.clear();
    sfFile* file = sfFile_Open(slPrototypeFileIO_FileName(path).c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    const int32_t size = sfFile_Size(file);
    if (size > 0)
    {
        text.resize(size_t(size));
        // Cuts the text to what was really read: if 900 of 1000 bytes arrive, the 100 zero bytes
        // from the first resize must not reach the parser.
        text.resize(sfFile_Read(text.data(), 1, text.size(), file));
    }
    sfFile_Close(file);
    return Parse(text.data(), text.size(), path);
}

// Adds one entry per effect element, in document order. Without create the entries carry just name
// and description, and slPrototypeFile::GrabEffect builds the prototype later. A root without
// effects still counts as loaded.
bool slPrototypeFileIO_XML::Load(const utlXmlElement* root, bool create)
{
    if (root == nullptr || m_file == nullptr)
        return false;
    if (const char* description = ChildText(root, "description"))
        m_file->SetDescription(description);
    for (const utlXmlElement* element = root->FindChild("slEffectPrototype"); element != nullptr;
         element = element->FindNextSibling("slEffectPrototype"))
    {
        const char* name = element->GetAttribute("name");
        name = name != nullptr ? name : "";
        const char* description = ChildText(element, "description");
        slPrototypeLibrary* library = m_file->GetLibrary();
        // Looks in the library first, then among the entries this file has so far. FindEffect
        // loads its match, so a duplicate name can cause the earlier effect to be built here even
        // without create.
        const bool known =
            (library != nullptr && library->GetEffect(name, false) != nullptr) || m_file->FindEffect(name) != nullptr;
        // A duplicate gets a warning but is still added. FindEffect stops at its first match, so
        // it goes on returning the earlier entry.
        if (known)
        {
            SL_PROTOTYPE_IO_HERE();
            crLog_Warning("Importing a prototype with a name duplicate to an already existing prototype! '%s' in file '%s'",
                          name, m_file->GetPath());
        }
        slEffectPrototype* prototype = nullptr;
        if (create)
        {
            // The prototype is filled and prepared before AddEntry hands it over; from then on the
            // file deletes it.
            prototype = new slEffectPrototype(m_file);
            Effect_Load(element, prototype);
            utlRandom random;
            // Same seed as in slPrototypeFile::GrabEffect, so an effect is prepared from the same
            // random start whether it is built now or on demand.
            utlRandom_Seed(&random, 666);
            prototype->PrepareComponents(&random);
        }
        m_file->AddEntry(name, description != nullptr ? description : "", prototype);
    }
    return true;
}

// Takes the first element whose name matches without regard to case. When it returns false the
// prototype has not been touched, and deleting it is left to the caller.
bool slPrototypeFileIO_XML::LoadEffect(const utlXmlElement* root, const char* name, slEffectPrototype* prototype)
{
    if (root == nullptr || name == nullptr || prototype == nullptr)
        return false;
    for (const utlXmlElement* element = root->FindChild("slEffectPrototype"); element != nullptr;
         element = element->FindNextSibling("slEffectPrototype"))
    {
        const char* own = element->GetAttribute("name");
        if (own != nullptr && strcasecmp(own, name) == 0)
        {
            Effect_Load(element, prototype);
            return true;
        }
    }
    return false;
}

void slPrototypeFileIO_XML::Effect_Load(const utlXmlElement* element, slEffectPrototype* prototype)
{
    if (const char* name = element->GetAttribute("name"))
        prototype->SetName(name);
    if (const char* description = ChildText(element, "description"))
        prototype->SetDescription(description);
    // The tags are handled one after the other, so emitter elements come before generic ones
    // whatever their order in the file: generic A followed by emitter B gives the components B, A.
    // Nothing outside may therefore count on document order; the schedule finds its components by
    // name.
    for (const char* tag : {"slParticleEmitterPrototype", "slEffectComponentPrototype"})
        for (const utlXmlElement* c = element->FindChild(tag); c != nullptr; c = c->FindNextSibling(tag))
            ComponentPrototype_Load(c, prototype);
    // Must come after the components, because schedule items are resolved with FindComponent and
    // an item without a match is dropped.
    if (const utlXmlElement* schedule = element->FindChild("slEffectSchedule"))
        Schedule_Load(schedule, prototype);
}

// Returns null when the element yields no component. Effect_Load ignores the result, so the
// remaining components are still tried.
slEffectComponentPrototype* slPrototypeFileIO_XML::ComponentPrototype_Load(const utlXmlElement* element,
                                                                           slEffectPrototype* prototype)
{
    const char* className = element->GetAttribute("class");
    const char* name = element->GetAttribute("name");
    // This class is left out with a warning while the rest of the effect loads. Schedule items
    // naming it are then skipped too, unless another component has that name.
    if (className != nullptr && std::strcmp(className, "slLightPrototype") == 0)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Warning("Omitting %s '%s' from prototype '%s' - %s is no longer supported", className,
                      name != nullptr ? name : "", prototype->GetName(), className);
        return nullptr;
    }
    // Must precede the registry lookup, so that an element without a class becomes an ordinary
    // emitter.
    if (className == nullptr)
        className = kslPrototypeIO_DefaultComponent;
    slEffectComponentPrototypeTypeFactory* factory = slEffectComponentRegistry::FindComponentFactory(className);
    if (factory == nullptr)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Fatal("slPrototypeFileIO_XML::ComponentPrototype_Load() failed to find required prototype \"%s\" from "
                    "registry. Has required system been started yet?",
                    className);
        return nullptr;
    }
    slEffectComponentPrototype* component = factory->CreatePrototype();
    if (component == nullptr)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Fatal("Type factory for \"%s\" failed to create a component prototype!", factory->GetName());
        return nullptr;
    }
    prototype->AddComponent(component);
    if (name != nullptr)
        component->SetName(name);
    // From here on a missing tag leaves the member as the factory made it, so older or shorter
    // files need not list every value.
    if (const utlXmlElement* transform = element->FindChild("transform"))
        component->transform = slModuleXml_ReadMatrix4x4(transform);
    if (const char* editor = ChildText(element, "editor"))
        component->SetEditor(editor);
    if (const char* description = ChildText(element, "description"))
        component->SetDescription(description);
    // ComponentPrototype_Save prints these three fields as signed numbers, so a mask of 0xFFFFFFFF
    // stands in the file as -1 and the cast turns it back into the full mask.
    if (const char* flags = ChildText(element, "lodFlags"))
        component->lodFlags = uint32_t(slModuleXml_ParseInt(flags));
    if (const char* minimum = ChildText(element, "lodMinDistanceSquared"))
        component->lodMinDistanceSquared = uint32_t(slModuleXml_ParseInt(minimum));
    if (const char* maximum = ChildText(element, "lodMaxDistanceSquared"))
        component->lodMaxDistanceSquared = uint32_t(slModuleXml_ParseInt(maximum));
    // Data specific to the class is left to its factory, which gets this reader along with the
    // element so that it can use the reader's own loading methods.
    factory->LoadClassBlock(component, element, this);
    if (const utlXmlElement* modules = element->FindChild("modules"))
    {
        // Counts the same tag that the loop below visits, so room is made once for all of them.
        component->ReserveModules(int32_t(modules->CountChildrenNamed("slParticleModule")));
        for (const utlXmlElement* m = modules->FindChild("slParticleModule"); m != nullptr;
             m = m->FindNextSibling("slParticleModule"))
            Module_Load(m, component);
    }
    // Comes last so that it sees the class block and all modules already in place.
    component->Finalise();
    return component;
}

void slPrototypeFileIO_XML::Module_Load(const utlXmlElement* element, slEffectComponentPrototype* component)
{
    const char* className = element->GetAttribute("class");
    slEffectComponentModuleTypeFactory* factory = slEffectComponentRegistry::FindModuleFactory(className);
    if (factory == nullptr)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Fatal("slPrototypeFileIO_XML::Module_Load() failed to find required prototype \"%s\" from registry. Has "
                    "required system been started yet?",
                    className != nullptr ? className : "");
        return;
    }
    slEffectComponentModule* module = factory->CreateModule();
    // A result of -1 means the component did not take the module, so it is still ours to delete.
    // Setting it to null sends this case through the same error branch as a failed CreateModule.
    if (module != nullptr && component->AddModule(module) == -1)
    {
        delete module;
        module = nullptr;
    }
    if (module == nullptr)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Fatal("slPrototypeFileIO_XML::Module_Load() failed to create & add prototype \"%s\"", className);
        return;
    }
    // The module is already part of its component when its own data is read.
    factory->LoadModuleXML(module, element);
}

// Fills the schedule from items, which tie a component to a time span, and then from events. Items
// hold component pointers, so the components must exist before this runs.
void slPrototypeFileIO_XML::Schedule_Load(const utlXmlElement* element, slEffectPrototype* prototype)
{
    slEffectSchedule& schedule = prototype->GetSchedule();
    for (const utlXmlElement* item = element->FindChild("slEffectScheduleItem"); item != nullptr;
         item = item->FindNextSibling("slEffectScheduleItem"))
    {
        const char* emitter = ChildText(item, "emitter");
        const int32_t index = emitter != nullptr ? prototype->FindComponent(emitter) : -1;
        // Without a component an item has nothing to start, so it is left out before AddItem can
        // create an empty one.
        if (index < 0)
            continue;
        const float begin = slModuleXml_ParseFloat(ChildText(item, "begin"));
        const float lifetime = slModuleXml_ParseFloat(ChildText(item, "lifetime"));
        const char* active = ChildText(item, "active");
        const bool infinite = slModuleXml_ParseInt(ChildText(item, "infinite")) != 0;
        slEffectScheduleItem& added = schedule.AddItem();
        added.component = prototype->GetComponent(index);
        added.begin = begin;
        // A negative lifetime is another way to say infinite. For -1 the item gets lifetime 0 and
        // the infinite flag; Schedule_Save then writes 0 with infinite set to 1, which reads back
        // as the same item.
        added.lifetime = lifetime >= 0.0f ? lifetime : 0.0f;
        added.flags = 0;
        if (lifetime < 0.0f || infinite)
            added.flags |= slEffectScheduleItem_Infinite;
        // A missing tag counts as active; an explicit 0 is needed to switch the item off.
        if (active != nullptr && slModuleXml_ParseInt(active) == 0)
            added.flags |= slEffectScheduleItem_Inactive;
    }
    for (const utlXmlElement* event = element->FindChild("slEffectScheduleEvent"); event != nullptr;
         event = event->FindNextSibling("slEffectScheduleEvent"))
    {
        slEffectScheduleEvent& added = schedule.AddEvent();
        // Missing tags leave the values the new event came with.
        if (const char* time = ChildText(event, "time"))
            added.time = slModuleXml_ParseFloat(time);
        if (const char* type = ChildText(event, "eventType"))
            added.eventType = slModuleXml_ParseInt(type);
        if (const char* text = ChildText(event, "eventString"))
            added.eventString = crString(text);
    }
}

// Reads the duration, loops and spawn rates, accepting a spawn rate either as a plain number or as
// a curve.
void slPrototypeFileIO_XML::Required_Load(const utlXmlElement* element, slParticleModuleRequired& required)
{
    if (const char* duration = ChildText(element, "duration"))
        required.duration = slModuleXml_ParseFloat(duration);
    if (const char* loops = ChildText(element, "emitter_loops"))
        required.emitterLoops = slModuleXml_ParseInt(loops);
    // The constant forms of older files.
    const struct
    {
        const char* tag;
        slEvaluator<float>* curve;
    } rates[] = {{"spawn_rate_min", &required.spawnRateMin}, {"spawn_rate_max", &required.spawnRateMax}};
    for (const auto& rate : rates)
        if (const char* text = ChildText(element, rate.tag))
        {
            // A negative constant means that no rate is given: 12.5 becomes a constant curve of
            // 12.5, while -1 becomes an unset curve.
            const float value = slModuleXml_ParseFloat(text);
            *rate.curve = value >= 0.0f ? slEvaluator<float>::Constant(value) : slEvaluator<float>::Unset();
        }
    // Read after the constants so that the curve wins when a file has both forms. Required_Save
    // writes the curve form alone.
    if (const utlXmlElement* curve = slPrototypeIO_Child(element, "spawn_rate_min_eval"))
        required.spawnRateMin = slModuleXml_ReadCurve(curve);
    if (const utlXmlElement* curve = slPrototypeIO_Child(element, "spawn_rate_max_eval"))
        required.spawnRateMax = slModuleXml_ReadCurve(curve);
}

namespace
{
// Sets a load root for the scope's life when the library names one (a path slot), then puts the
// previous one back.
class slPrototypeIO_LoadRoot
{
public:
    // The previous root is fetched in the initialiser list, before the body can set the new one.
    // Get and set must be the pair for the same kind of resource.
    slPrototypeIO_LoadRoot(int32_t slot, int32_t (*get)(), void (*set)(int32_t)) : m_set(set), m_previous(get())
    {
        // Slot 0 is a valid slot; a negative one means there is nothing to change, and the
        // destructor then leaves the root alone as well.
        m_changed = slot >= 0;
        if (m_changed)
            m_set(slot);
    }
    // Runs on every way out of the scope, so an early return cannot leave the global root changed.
    ~slPrototypeIO_LoadRoot()
    {
        if (m_changed)
            m_set(m_previous);
    }
    // A copy would put the previous root back a second time, possibly over a newer one.
    slPrototypeIO_LoadRoot(const slPrototypeIO_LoadRoot&) = delete;
    slPrototypeIO_LoadRoot& operator=(const slPrototypeIO_LoadRoot&) = delete;

private:
    void (*m_set)(int32_t);
    int32_t m_previous;
    bool m_changed;
};
}  // namespace

// Null comes back for a null or empty name, without touching the load root.
pmTexture* slPrototypeFileIO_XML::LoadTexture(const char* name, const slPrototypeLibrary* library)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // A named object and not a temporary, so the root stays set until pmTexture_Load has returned.
    slPrototypeIO_LoadRoot root(library != nullptr ? library->GetTextureDirectory() : -1, &pmTexture_GetLoadRoot,
                                &pmTexture_SetLoadRoot);
    return pmTexture_Load(name);
}

void slPrototypeFileIO_XML::Material_Load(const utlXmlElement* element, slMaterial& material,
                                          const slPrototypeLibrary* library)
{
    for (const utlXmlElement* texture = element->FindChild("texture"); texture != nullptr;
         texture = texture->FindNextSibling("texture"))
    {
        const char* symbol = texture->GetAttribute("shadersymbol");
        // Lives for one pass of the loop, so the texture root is back to its previous value before
        // the shader is handled.
        slPrototypeIO_LoadRoot root(library != nullptr ? library->GetTextureDirectory() : -1, &pmTexture_GetLoadRoot,
                                    &pmTexture_SetLoadRoot);
        material.SetTexture(symbol != nullptr ? symbol : kslPrototypeIO_DefaultSymbol, texture->GetText());
    }
    if (const char* shader = ChildText(element, "shader"))
    {
        // Shaders have a load root of their own, separate from the one for textures.
        slPrototypeIO_LoadRoot root(library != nullptr ? library->GetShaderDirectory() : -1, &pmShader_GetLoadRoot,
                                    &pmShader_SetLoadRoot);
        material.SetShader(shader);
    }
    // Without the tag the material keeps the blend mode it has.
    if (const char* blend = ChildText(element, "blend_state"))
        material.SetBlendMode(uint32_t(slModuleXml_ParseInt(blend)));
}

bool slPrototypeFileIO_XML::Save(const char* path)
{
    if (m_file == nullptr || path == nullptr)
        return false;
    // All effects are built before the output is opened, because "wb" empties the file. When
    // saving over the source with no text kept, an effect not yet built could no longer be read
    // from it.
    for (int32_t i = 0; i < m_file->GetEffectCount(); ++i)
        m_file->GrabEffect(i);
    m_depth = 0;
    m_output = sfFile_Open(path, "wb");
    if (m_output == nullptr)
    {
        SL_PROTOTYPE_IO_HERE();
        crLog_Error("slPrototypeFileIO_XML::Save could not open '%s' for writing", path);
        return false;
    }
    WriteText("<?xml version=\"1.0\" standalone=\"no\" ?>\n<slPrototypeLibrary>\n");
    // The root tag is written by hand and not with BeginElement, so the depth is set by hand too.
    // From here effects stand one tab in, their components two, the modules block three and each
    // module four.
    m_depth = 1;
    WriteText("<description>");
    WriteText(slPrototypeIO_Escape(m_file->GetDescription()).c_str());
    WriteText("</description>\n");
    for (int32_t i = 0; i < m_file->GetEffectCount(); ++i)
        if (const slEffectPrototype* prototype = m_file->GetEntry(i).prototype)
            Effect_Save(prototype);
    m_depth = 0;
    WriteText("</slPrototypeLibrary>\n");
    sfFile_Close(m_output);
    // With the handle cleared, WriteText does nothing, so a stray write cannot reach the closed
    // file.
    m_output = nullptr;
    return true;
}

void slPrototypeFileIO_XML::Effect_Save(const slEffectPrototype* prototype)
{
    BeginElement("slEffectPrototype", "name", prototype->GetName());
    WriteTextLine("description", prototype->GetDescription());
    for (int32_t i = 0; i < prototype->GetComponentCount(); ++i)
    {
        const slEffectComponentPrototype* component = prototype->GetComponent(i);
        if (component == nullptr)
        {
            SL_PROTOTYPE_IO_HERE();
            crLog_Error("slPrototypeFileIO_XML::Effect_Save failed. Unknown ParticlePrototype class type, dont know how "
                        "to save.");
            // Leaves just the component loop; the schedule and the closing tag are still written,
            // so the element stays well formed.
            break;
        }
        ComponentPrototype_Save(component);
    }
    Schedule_Save(prototype->GetSchedule());
    EndElement("slEffectPrototype");
}

// Writes every component under the generic tag and lets the class attribute tell the kinds apart.
// A file saved this way keeps the component order, which the two tags accepted by Effect_Load may
// not.
void slPrototypeFileIO_XML::ComponentPrototype_Save(const slEffectComponentPrototype* component)
{
    slEffectComponentPrototypeTypeFactory* factory = component->GetTypeFactory();
    // The factory's name is preferred because loading looks the factory up by exactly this
    // attribute.
    BeginElement("slEffectComponentPrototype", "class", factory != nullptr ? factory->GetName() : component->GetClassName(),
                 "name", component->GetName());
    slModuleXml_WriteMatrix4x4(m_output, 0, "transform", component->transform);
    WriteNewline();
    WriteTextLine("editor", component->GetEditor());
    WriteTextLine("description", component->GetDescription());
    WriteIntLine("lodFlags", int32_t(component->lodFlags));
    WriteIntLine("lodMinDistanceSquared", int32_t(component->lodMinDistanceSquared));
    WriteIntLine("lodMaxDistanceSquared", int32_t(component->lodMaxDistanceSquared));
    if (factory != nullptr)
        factory->SaveClassBlock(component, this);
    // Written even without modules; on reading, an empty block simply adds none.
    BeginElement("modules");
    for (int32_t i = 0; i < component->GetModuleCount(); ++i)
        Module_Save(component->GetModule(i));
    EndElement("modules");
    EndElement("slEffectComponentPrototype");
}

void slPrototypeFileIO_XML::Module_Save(const slEffectComponentModule* module)
{
    slEffectComponentModuleTypeFactory* factory = module->GetTypeFactory();
    BeginElement("slParticleModule", "class", factory != nullptr ? factory->GetName() : "");
    if (factory != nullptr)
        factory->SaveModuleXML(module, m_output);
    EndElement("slParticleModule");
}

// Mirror of Schedule_Load. Pointers cannot be stored, so an item names its component, and that
// name is what finds it again on reading.
void slPrototypeFileIO_XML::Schedule_Save(const slEffectSchedule& schedule)
{
    BeginElement("slEffectSchedule");
    for (int32_t i = 0; i < schedule.GetItemCount(); ++i)
    {
        const slEffectScheduleItem& item = schedule.GetItem(i);
        BeginElement("slEffectScheduleItem");
        WriteTextLine("emitter", item.component != nullptr ? item.component->GetName() : "");
        WriteFloatLine("begin", item.begin);
        WriteFloatLine("lifetime", item.lifetime);
        // The file stores active while the item stores inactive, so the flag is turned round here
        // and again on loading.
        WriteIntLine("active", (item.flags & slEffectScheduleItem_Inactive) != 0 ? 0 : 1);
        WriteIntLine("infinite", (item.flags & slEffectScheduleItem_Infinite) != 0 ? 1 : 0);
        EndElement("slEffectScheduleItem");
    }
    for (int32_t i = 0; i < schedule.GetEventCount(); ++i)
    {
        const slEffectScheduleEvent& event = schedule.GetEvent(i);
        BeginElement("slEffectScheduleEvent");
        WriteFloatLine("time", event.time);
        WriteIntLine("eventType", event.eventType);
        WriteTextLine("eventString", event.eventString.c_str());
        EndElement("slEffectScheduleEvent");
    }
    EndElement("slEffectSchedule");
}

// The spawn rates go out as curves even when they were read as constants; the names ending in
// _eval are the ones Required_Load lets win.
void slPrototypeFileIO_XML::Required_Save(const slParticleModuleRequired& required)
{
    BeginElement("slParticleModuleRequired");
    WriteFloatLine("duration", required.duration);
    WriteIntLine("emitter_loops", required.emitterLoops);
    // The curve writer gets the handle and the depth because it does not go through this object's
    // helpers.
    slModuleXml_WriteCurve(m_output, m_depth, "spawn_rate_min_eval", required.spawnRateMin);
    slModuleXml_WriteCurve(m_output, m_depth, "spawn_rate_max_eval", required.spawnRateMax);
    EndElement("slParticleModuleRequired");
}

void slPrototypeFileIO_XML::Material_Save(const slMaterial& material)
{
    for (uint32_t i = 0; i < material.GetTextureCount(); ++i)
    {
        // Empty slots are left out. Textures are tied to shader symbols and not to slot numbers,
        // so a gap loses nothing that reading needs.
        if (material.GetTexture(i) == nullptr)
            continue;
        // Put together by hand because an attribute and text on one line fit neither BeginElement
        // nor WriteTextLine.
        WriteIndent();
        WriteText("<texture shadersymbol=\"");
        WriteText(slPrototypeIO_Escape(material.GetTextureSymbolName(i)).c_str());
        WriteText("\">");
        // The directory is dropped, so "fx/textures/smoke.dds" is written as "smoke.dds". On
        // reading, the load root named by the library takes its place.
        WriteText(slPrototypeIO_Escape(slPrototypeIO_BaseName(material.GetTextureName(i))).c_str());
        WriteText("</texture>");
        WriteNewline();
    }
    // No tag is written without a shader, and Material_Load then leaves the shader unset by this
    // file.
    if (material.GetShader() != nullptr)
        WriteTextLine("shader", slPrototypeIO_BaseName(material.GetShaderName()));
    WriteIntLine("blend_state", int32_t(material.GetBlendMode()));
}

void slPrototypeFileIO_XML::WriteIndent()
{
    for (uint8_t i = 0; i < m_depth; ++i)
        WriteText("\t");
}

// The helpers send their text through here, so this one check covers a closed output and null text
// for them all.
void slPrototypeFileIO_XML::WriteText(const char* text)
{
    if (m_output != nullptr && text != nullptr)
        sfFile_Write(text, 1, std::strlen(text), m_output);
}

void slPrototypeFileIO_XML::WriteInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    WriteText(buffer);
}

void slPrototypeFileIO_XML::WriteFloat(float value)
{
    // With %f the largest float has 39 digits before the point; sign, point and six decimals make
    // 47 characters, which fits. 1.5 is written as 1.500000.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", double(value));
    WriteText(buffer);
}

void slPrototypeFileIO_XML::WriteNewline()
{
    WriteText("\n");
}

// Ends the line of the opening tag before going one level deeper; EndBlock undoes the level.
void slPrototypeFileIO_XML::BeginBlock()
{
    WriteNewline();
    ++m_depth;
}

void slPrototypeFileIO_XML::EndBlock()
{
    // Keeps an unmatched end from taking the depth below zero, which would wrap round if the
    // counter is unsigned.
    if (m_depth > 0)
        --m_depth;
}

// Puts one value on a line of its own. The text is escaped but the tag name is not, so name must
// be a plain XML name.
void slPrototypeFileIO_XML::WriteTextLine(const char* name, const char* text)
{
    WriteIndent();
    WriteText("<");
    WriteText(name);
    WriteText(">");
    WriteText(slPrototypeIO_Escape(text).c_str());
    WriteText("</");
    WriteText(name);
    WriteText(">");
    WriteNewline();
}

void slPrototypeFileIO_XML::WriteIntLine(const char* name, int32_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    WriteTextLine(name, buffer);
}

void slPrototypeFileIO_XML::WriteFloatLine(const char* name, float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", double(value));
    WriteTextLine(name, buffer);
}

// Opens an element and goes one level deeper, so it needs a matching EndElement with the same tag.
// A pair with a null attribute name is left out, while a null value for a given attribute is
// written as an empty string.
void slPrototypeFileIO_XML::BeginElement(const char* tag, const char* attribute, const char* value,
                                         const char* attribute2, const char* value2)
{
    WriteIndent();
    WriteText("<");
    WriteText(tag);
    const char* const pairs[2][2] = {{attribute, value}, {attribute2, value2}};
    for (const auto& pair : pairs)
        if (pair[0] != nullptr)
        {
            WriteText(" ");
            WriteText(pair[0]);
            WriteText("=\"");
            WriteText(slPrototypeIO_Escape(pair[1]).c_str());
            WriteText("\"");
        }
    WriteText(">");
    BeginBlock();
}

void slPrototypeFileIO_XML::EndElement(const char* tag)
{
    // The level is dropped before indenting, so the closing tag lines up with its opening one:
    // opened at two tabs, contents at three, closed at two.
    EndBlock();
    WriteIndent();
    WriteText("</");
    WriteText(tag);
    WriteText(">");
    WriteNewline();
}
