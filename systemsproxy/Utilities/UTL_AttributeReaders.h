#pragma once
// Reading named settings from XML: a setting is a child element whose text is the value
// (a few values are XML attributes of the element itself). A setting is absent when there
// is no child of that tag; numeric and short-vector settings also when their text is empty,
// boolean, text, name-table, quaternion and string settings when their text is exactly
// "Default". An absent setting gives the default; names compare exactly, and only the truth
// value "true" ignores case. Nothing here reports: malformed numbers are what atof and atoi
// make of them.

#include "Database/DB_Vector.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

#include <cstdint>

class utlXmlElement;

typedef crVector<int32_t> utlIntList;
typedef crVector<crString> utlStringList;
typedef crVector<utlXmlElement*> utlElementList;

// ---------------------------------------------------------------------------
// Conversions the readers are built from.
bool utlParseBool(const char* text);
float utlParseFloat(const char* text);
inline const char* utlParseText(const char* text)
{
    return text;
}
// Comma-separated floats (runs of commas count as one; texts are cut at 255 characters;
// a token that is no number gives 0): missing components are 0, for the quaternion (w, x, y, z)
// 1, 0, 0, 0, and for the last form the default's.
maVector2D utlParseVector2(const char* text);
maVector3D utlParseVector3(const char* text);
maVector4D utlParseVector4(const char* text);
maQuaternion utlParseQuaternion(const char* text);
maVector3D utlParseVector3OrDefault(const char* text, const maVector3D& fallback);
// Appends the comma-separated integers (texts cut at 4095 characters).
void utlParseIntList(const char* text, utlIntList& list);
// Appends every token between separator characters; the number appended.
uint32_t utlSplitString(const crString& text, utlStringList& list, const char* separators);
bool utlIsNameInList(const utlStringList& names, const crString& name);

// ---------------------------------------------------------------------------
// Child-element settings.
float utlReadAttributeFloat(const utlXmlElement* element, const crString& name, float fallback);
int32_t utlReadAttributeInt(const utlXmlElement* element, const crString& name, int32_t fallback);
uint32_t utlReadAttributeUnsigned(const utlXmlElement* element, const crString& name, uint32_t fallback);
bool utlReadAttributeBool(const utlXmlElement* element, const crString& name, bool fallback);
const char* utlReadAttributeText(const utlXmlElement* element, const crString& name, const char* fallback);
// The index of the first of count names equal to the setting's text (the empty text when the
// setting is absent or "Default"), else the default.
int32_t utlReadAttributeEnum(const utlXmlElement* element, const crString& name, const char* const* names,
                             int32_t count, int32_t fallback);
maVector2D utlReadAttributeVector2(const utlXmlElement* element, const crString& name, const maVector2D& fallback);
maVector3D utlReadAttributeVector3(const utlXmlElement* element, const crString& name, const maVector3D& fallback);
maQuaternion utlReadAttributeQuaternion(const utlXmlElement* element, const crString& name,
                                        const maQuaternion& fallback);
crString utlReadAttributeString(const utlXmlElement* element, const crString& name, const crString& fallback);
// Appends the child's integers when it exists.
void utlReadAttributeIntList(const utlXmlElement* element, const crString& name, utlIntList& list);

// ---------------------------------------------------------------------------
// XML attributes of the element itself (present with an empty value: 0 / empty, not the default).
float utlReadXmlAttributeFloat(const utlXmlElement* element, const crString& name, float fallback);
int32_t utlReadXmlAttributeInt(const utlXmlElement* element, const crString& name, int32_t fallback);
crString utlReadXmlAttributeString(const utlXmlElement* element, const crString& name, const crString& fallback);

// The colour of an element's "r", "g", "b", "a" (0 .. 255) as 0 .. 1 (all 0 without element); the
// vector of its "X", "Y" (, "Z", "W") less an offset (all 0 without element).
void utlReadColour(const utlXmlElement* element, float out[4]);
maVector2D utlReadVector2D(const utlXmlElement* element, const maVector2D& offset);
maVector3D utlReadVector3D(const utlXmlElement* element, const maVector3D& offset);
maVector4D utlReadVector4D(const utlXmlElement* element, const maVector4D& offset);

// ---------------------------------------------------------------------------
// Finding elements.
// The first child with an attribute of that name whose value equals value exactly.
utlXmlElement* utlFindChildWithAttribute(const utlXmlElement* element, const crString& attributeName,
                                         const crString& value);
// Appends the children whose tag is in tags, in document order; recursive: depth first,
// descending into every child whether it matched or not.
void utlCollectElementsByTag(const utlXmlElement* element, const utlStringList& tags, utlElementList& result,
                             bool recursive);
// The same with the tags given as one text split at "|"; count receives the result's size.
void utlFindElementsByTags(const utlXmlElement* element, const crString& tagText, uint32_t* count,
                           utlElementList& result, bool recursive);
