#pragma once
// The HUD element base and its database definition ("global/hud/<name>"): colours, tuning
// floats, images and texts, and the element's rectangle in percent of the screen for the
// normal and the widescreen layout.

#include <cstdint>
#include <string>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "UTL_ObjectFactory.h"

class gfxHUDImage;
class dbObjectType;

class gfxHUDElementDef : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    crString ClassName;
    uint32_t Type = 0;
    maVector2D Position_Normal = maVector2D(0.0f, 0.0f);
    maVector2D Position_Widescreen = maVector2D(0.0f, 0.0f);
    maVector2D Size_Normal = maVector2D(0.0f, 0.0f);
    maVector2D Size_Widescreen = maVector2D(0.0f, 0.0f);
    dbVector<crString> Colors;
    dbVector<float> Floats;
    dbVector<crString> Images;
    dbVector<crString> Strings;
};

// What a live edit of any definition's colours or floats calls (the HUD re-reads its settings).
void gfxHUDElementDef_SetSettingsChangedHook(void (*hook)());

// The colour of a definition text: "0x" and hexadecimal RGBA digits, at least 4 characters in
// all; reading stops at the first non-digit and saturates at 32 bits. False when rejected.
bool gfxHUD_ParseColour(const char* text, uint32_t* colour);

// The root under which SaveToSource writes "database/global/hud/<name>.db.xml"; empty (the
// default) refuses every write.
void gfxHUDElement_SetDesignSourceRoot(const char* root);
// Restarts the occurrence counts of the out-of-range warnings (tests).
void gfxHUDElement_ResetWarningCounts();

class gfxHUDElement : public utlObject
{
public:
    // Reads the definition of the name in "global/hud" (none: empty lists).
    explicit gfxHUDElement(const char* name);
    ~gfxHUDElement() override;

    virtual void Reset() {}
    virtual void Init() {}
    virtual void Update(float frameTime);
    virtual void Render() {}
    virtual float GetFloatMin(int32_t) const { return 0.0f; }
    virtual float GetFloatMax(int32_t) const { return 100.0f; }
    virtual float GetFloatStep(int32_t) const { return 1.0f; }
    virtual crString GetFloatLabel(int32_t index) const;
    virtual crString GetColorLabel(int32_t index) const;
    // Bit 0 pass 1, bit 1 pass 2.
    virtual uint32_t GetRenderPassMask() const { return 1; }

    const char* GetName() const { return m_name.c_str(); }
    gfxHUDElementDef* GetDefinition() const { return m_definition; }
    int32_t GetLayoutMode() const { return m_layoutMode; }
    void SetLayoutMode(int32_t mode) { m_layoutMode = mode; }
    // The definition's "Type" (0 without one); the group is that & 31.
    uint32_t GetGroup() const;
    bool IsAlwaysDraw() const { return m_alwaysDraw; }
    void SetAlwaysDraw(bool on) { m_alwaysDraw = on; }
    // Set while the HUD editor edits the element: it is drawn whatever its group, and all of its
    // images with it (RenderAllImages).
    uint8_t GetEditFlag() const { return m_editFlag; }
    void SetEditFlag(uint8_t flag) { m_editFlag = flag; }
    // Every image of the element side by side across its rectangle, each centred in its own
    // column, in the first colour (white without one); nothing without images.
    void RenderAllImages() const;

    // Out of range: white / 0.0 and a warning thinned by the repeat rule.
    uint32_t GetColor(int32_t index) const;
    float GetFloat(int32_t index) const;
    int32_t GetColorCount() const { return int32_t(m_colours.size()); }
    int32_t GetFloatCount() const { return int32_t(m_floats.size()); }
    // In range only; an element without a definition grows its float list (the records the
    // simulation keeps on elements that have no drawing form yet).
    void SetColor(int32_t index, uint32_t colour);
    void SetFloat(int32_t index, float value);
    gfxHUDImage* GetImage(int32_t index) const;
    crString GetString(int32_t index) const;
    int32_t GetStringCount() const;
    // Fractions of the screen, for the layout mode (widescreen at mode 1).
    maVector2D GetPosition() const;
    maVector2D GetSize() const;
    void SetPosition(const maVector2D& fraction);
    void SetSize(const maVector2D& fraction);
    // Colours and floats from the definition again.
    void ReadSettings();
    // Writes the definition back to its design source; false when refused or not written.
    bool SaveToSource();
    // The current colours and floats into the definition (what SaveToSource writes).
    void StoreSettings();

    // --- Records of elements without a drawing form yet (counted or stored for their callers).
    uint32_t GetUpdateCount() const { return m_updates; }
    void Hide() { m_hidden = true; }
    bool IsHidden() const { return m_hidden; }
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetFadeValue(float value) { m_fade = value; }
    float GetFadeValue() const { return m_fade; }
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }
    void RecomputeImpactPoint() { ++m_recomputes; }
    uint32_t GetRecomputeCount() const { return m_recomputes; }

private:
    gfxHUDElement(const gfxHUDElement&) = delete;
    gfxHUDElement& operator=(const gfxHUDElement&) = delete;

    crString m_name;
    int32_t m_layoutMode = 0;
    gfxHUDElementDef* m_definition = nullptr;
    std::vector<gfxHUDImage*> m_images;
    std::vector<uint32_t> m_colours;
    std::vector<float> m_floats;
    bool m_alwaysDraw = false;
    uint8_t m_editFlag = 0;

    uint32_t m_updates = 0;
    bool m_hidden = false;
    bool m_active = false;
    bool m_enabled = false;
    float m_fade = 0.0f;
    bool m_changed = false;
    uint32_t m_recomputes = 0;
};
