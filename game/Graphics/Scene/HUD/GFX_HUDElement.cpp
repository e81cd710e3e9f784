/*
 * Binds a named HUD element to its definition in the object database and gives callers checked
 * access to its settings. Construction looks the definition up, copies its colours and floats into
 * the element and resolves its image names to pointers. Colour and float edits stay in those
 * copies until StoreSettings writes them back, while position and size are read from and written
 * to the definition directly. SaveToSource stores the copies first and then writes the definition
 * out as XML. Without a definition the element still works, with empty lists and a zero rectangle.
 */
#include "Graphics/Scene/HUD/GFX_HUDElement.h"

#include <cstdio>
#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
std::string s_designSourceRoot;

// Occurrence counts shared by all elements, so the repeat rule thins the warnings across the whole
// HUD and not per element.
int32_t s_colourWarnings = 0;
int32_t s_floatWarnings = 0;

// Null when any step of the lookup fails. The name itself must not be null, since its first
// character is read; the constructor turns a null name into an empty one.
gfxHUDElementDef* gfxHUDElement_FindDefinition(const char* name)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder("global/hud") : nullptr;
    dbNamedObject* object = folder != nullptr && name[0] != '\0' ? folder->FindObject(name) : nullptr;
    // The folder can hold objects of other types, so the type is checked before the static_cast
    // below, which checks nothing itself.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxHUDElementDef::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxHUDElementDef*>(object);
}

// A name that stays inside the folder it is written to.
bool gfxHUDElement_IsSafeFileName(const char* name)
{
    // An empty name is refused too, and ".." is refused anywhere, so "a..b" fails as well.
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}
} // namespace

// Digits fill from the low end without padding: "0xFF" gives 0x000000FF, which is black with full
// alpha. On false the output is left untouched, so the caller supplies the fallback.
bool gfxHUD_ParseColour(const char* text, uint32_t* colour)
{
    if (text == nullptr || std::strlen(text) < 4 || text[0] != '0' || text[1] != 'x')
        return false;
    uint64_t value = 0;
    for (const char* c = text + 2; *c != '\0'; ++c)
    {
        uint32_t digit;
        if (*c >= '0' && *c <= '9')
            digit = uint32_t(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
            digit = uint32_t(*c - 'a' + 10);
        else if (*c >= 'A' && *c <= 'F')
            digit = uint32_t(*c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
        // Clamping after each digit keeps the 64-bit value from overflowing however long the text
        // is: "0x100000000" ends as 0xFFFFFFFF, and further digits leave it there.
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
    }
    *colour = uint32_t(value);
    return true;
}

void gfxHUDElement_ResetWarningCounts()
{
    s_colourWarnings = 0;
    s_floatWarnings = 0;
}

void gfxHUDElement_SetDesignSourceRoot(const char* root) { s_designSourceRoot = root != nullptr ? root : ""; }

gfxHUDElement::gfxHUDElement(const char* name) : m_name(name != nullptr ? name : "")
{
    // Must come before ReadSettings, which copies from the definition found here.
    m_definition = gfxHUDElement_FindDefinition(m_name.c_str());
    ReadSettings();
    if (m_definition == nullptr)
        return;
    const gfxHUDImageRegistry* registry = gfxHUDImageRegistry::GetInstance();
    m_images.reserve(m_definition->Images.size());
    // An image that can't be resolved still takes an entry, so indices stay in step with the
    // definition's list. ReadSettings doesn't repeat this step.
    for (const crString& image : m_definition->Images)
        m_images.push_back(registry != nullptr ? registry->FindImage(image) : nullptr);
}

gfxHUDElement::~gfxHUDElement() = default;

void gfxHUDElement::Update(float) { ++m_updates; }

crString gfxHUDElement::GetFloatLabel(int32_t index) const
{
    char text[32];
    std::snprintf(text, sizeof(text), "Float %d", index);
    return crString(text);
}

crString gfxHUDElement::GetColorLabel(int32_t index) const
{
    char text[32];
    std::snprintf(text, sizeof(text), "Color %d", index);
    return crString(text);
}

// Only the low five bits count: a Type of 37 gives group 5.
uint32_t gfxHUDElement::GetGroup() const { return m_definition != nullptr ? m_definition->Type & 31u : 0u; }

uint32_t gfxHUDElement::GetColor(int32_t index) const
{
    if (index >= 0 && size_t(index) < m_colours.size())
        return m_colours[size_t(index)];
    crLog_WarningRepeated(++s_colourWarnings, "gfxHUDElement::GetColor index [%d] out of range for element [%s]",
                          index, m_name.c_str());
    return 0xFFFFFFFFu;
}

float gfxHUDElement::GetFloat(int32_t index) const
{
    if (index >= 0 && size_t(index) < m_floats.size())
        return m_floats[size_t(index)];
    crLog_WarningRepeated(++s_floatWarnings, "gfxHUDElement::GetFloat index [%d] out of range for element [%s]",
                          index, m_name.c_str());
    return 0.0f;
}

void gfxHUDElement::SetColor(int32_t index, uint32_t colour)
{
    if (index >= 0 && size_t(index) < m_colours.size())
        m_colours[size_t(index)] = colour;
}

// Without a definition, setting index 4 on an empty list makes five floats, the first four 0.0.
// With one, the definition fixes the length and an index beyond it is ignored.
void gfxHUDElement::SetFloat(int32_t index, float value)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_floats.size())
    {
        if (m_definition != nullptr)
            return;
        m_floats.resize(size_t(index) + 1, 0.0f);
    }
    m_floats[size_t(index)] = value;
}

gfxHUDImage* gfxHUDElement::GetImage(int32_t index) const
{
    return index >= 0 && size_t(index) < m_images.size() ? m_images[size_t(index)] : nullptr;
}

crString gfxHUDElement::GetString(int32_t index) const
{
    if (m_definition == nullptr || index < 0 || size_t(index) >= m_definition->Strings.size())
        return crString();
    return m_definition->Strings[size_t(index)];
}

int32_t gfxHUDElement::GetStringCount() const
{
    return m_definition != nullptr ? int32_t(m_definition->Strings.size()) : 0;
}

maVector2D gfxHUDElement::GetPosition() const
{
    if (m_definition == nullptr)
        return maVector2D(0.0f, 0.0f);
    // Any mode other than 1 selects the normal layout. Stored values are percent, so 25 comes back
    // as 0.25.
    const maVector2D& p = m_layoutMode == 1 ? m_definition->Position_Widescreen : m_definition->Position_Normal;
    return maVector2D(p.x / 100.0f, p.y / 100.0f);
}

maVector2D gfxHUDElement::GetSize() const
{
    if (m_definition == nullptr)
        return maVector2D(0.0f, 0.0f);
    const maVector2D& s = m_layoutMode == 1 ? m_definition->Size_Widescreen : m_definition->Size_Normal;
    return maVector2D(s.x / 100.0f, s.y / 100.0f);
}

// Changes the definition at once, for the current layout mode only; StoreSettings isn't needed.
void gfxHUDElement::SetPosition(const maVector2D& fraction)
{
    if (m_definition == nullptr)
        return;
    maVector2D& p = m_layoutMode == 1 ? m_definition->Position_Widescreen : m_definition->Position_Normal;
    p = maVector2D(fraction.x * 100.0f, fraction.y * 100.0f);
}

void gfxHUDElement::SetSize(const maVector2D& fraction)
{
    if (m_definition == nullptr)
        return;
    maVector2D& s = m_layoutMode == 1 ? m_definition->Size_Widescreen : m_definition->Size_Normal;
    s = maVector2D(fraction.x * 100.0f, fraction.y * 100.0f);
}

// Replaces the element's copies, so edits not yet stored are lost. Without a definition it returns
// early and keeps floats grown by SetFloat.
void gfxHUDElement::ReadSettings()
{
    if (m_definition == nullptr)
        return;
    m_colours.resize(m_definition->Colors.size());
    for (size_t i = 0; i < m_colours.size(); ++i)
    {
        const char* text = m_definition->Colors[i].c_str();
        if (!gfxHUD_ParseColour(text, &m_colours[i]))
        {
            crLog_Info("Failed to parse color string [%s] for hud element [%s]\n", text, m_name.c_str());
            // The failed parse wrote nothing, so opaque white is set here.
            m_colours[i] = 0xFFFFFFFFu;
        }
    }
    m_floats.assign(m_definition->Floats.begin(), m_definition->Floats.end());
}

void gfxHUDElement::StoreSettings()
{
    if (m_definition == nullptr)
        return;
    // Bounded by both lists, since the definition's may have changed length after the copy was
    // made; entries are overwritten, never added.
    for (size_t i = 0; i < m_colours.size() && i < m_definition->Colors.size(); ++i)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%x", m_colours[i]);
        m_definition->Colors[i] = crString(text);
    }
    for (size_t i = 0; i < m_floats.size() && i < m_definition->Floats.size(); ++i)
        m_definition->Floats[i] = m_floats[i];
}

bool gfxHUDElement::SaveToSource()
{
    if (m_definition == nullptr)
        return false;
    // Checked before StoreSettings, so a refused save leaves the definition unchanged; a failed
    // write further down leaves it already updated.
    if (enEnvironment_IsRetail() || s_designSourceRoot.empty() || !gfxHUDElement_IsSafeFileName(m_name.c_str()))
    {
        crLog_Error("Refused to write the HUD element [%s] to its design source\n", m_name.c_str());
        return false;
    }
    StoreSettings();
    const std::string path = s_designSourceRoot + "/database/global/hud/" + m_name.c_str() + ".db.xml";
    crLog_Info("Writing database source file: %s", path.c_str());
    if (!dbXmlObjectWriter_WriteObjectFile(m_definition, path.c_str()))
    {
        dsReportError("db", "Failed to write %s, is it open for edit?\n", path.c_str());
        crLog_Error("Failed to write %s, is it open for edit?", path.c_str());
        return false;
    }
    return true;
}

void gfxHUDElement::RenderAllImages() const
{
    if (m_images.empty())
        return;
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    const float column = size.x / float(m_images.size());
    const uint32_t colour = m_colours.empty() ? 0xFFFFFFFFu : m_colours[0];
    // The half step centres each image in its column: with a width of 0.4 and four images, the
    // centres lie 0.05, 0.15, 0.25 and 0.35 right of the position. The size check above keeps the
    // column division from dividing by zero.
    for (size_t i = 0; i < m_images.size(); ++i)
        gfxHUD_DrawImageCentred(position.x + column * (float(i) + 0.5f), position.y + size.y * 0.5f, column, size.y,
                                m_images[i], colour);
}
