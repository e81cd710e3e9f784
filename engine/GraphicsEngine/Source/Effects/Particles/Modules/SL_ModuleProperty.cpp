/*
 * Prints property values as XML elements on an sfFile and parses them back from utlXmlElement
 * nodes. The public writers assemble each element from small pieces through the helpers in the
 * unnamed namespace, which all end in sfFile_Write. Scalars become element text; vectors, angles
 * and matrix rows become attributes; curves nest child elements. On the way in, text and
 * attributes pass through slModuleXml_ParseInt or slModuleXml_ParseFloat, whose null handling lets
 * a missing element flow through as zero. Apart from one cached locale, no state is kept between
 * calls.
 */
#include "Particles/Modules/SL_ModuleProperty.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "SF_FileFunctionTable.h"
#include "UTL_XmlElement.h"

namespace
{
// The locale object is built on the first call and kept for the rest of the run, so parsing a
// number never creates another one.
locale_t slModuleXml_CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Writes the characters without the terminating zero and without XML escaping, so names must be
// non-null and already valid as element names.
void slModuleXml_Put(sfFile* file, const char* text)
{
    sfFile_Write(text, 1, std::strlen(text), file);
}

void slModuleXml_Tabs(sfFile* file, int32_t indent)
{
    for (int32_t i = 0; i < indent; ++i)
        sfFile_Write("\t", 1, 1, file);
}

void slModuleXml_Number(sfFile* file, const char* format, double value)
{
    // The longest finite float under "%f" takes 47 characters (sign, 39 digits, point, six
    // decimals), so 64 bytes hold it with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, value);
    slModuleXml_Put(file, buffer);
}

void slModuleXml_Integer(sfFile* file, int32_t indent, const char* name, int32_t value)
{
    char buffer[64];
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    // One format closes the start tag, prints the value and opens the end tag. The lowest int32_t
    // takes 11 characters, 14 with the three around it.
    std::snprintf(buffer, sizeof(buffer), ">%i</", value);
    slModuleXml_Put(file, buffer);
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">");
}

// <name x="..." y="..." ... /> for the given components, no tabs.
void slModuleXml_Attributes(sfFile* file, const char* name, const float* values, const char* letters)
{
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    // The letters set the count: "xyz" reads values[0] to values[2], so the array must hold at
    // least as many floats as there are letters.
    for (int32_t i = 0; letters[i] != '\0'; ++i)
    {
        const char attribute[4] = {' ', letters[i], '=', '\0'};
        slModuleXml_Put(file, attribute);
        slModuleXml_Put(file, "\"");
        // Only six decimals survive: 0.0000001 is written as 0.000000 and reads back as 0.
        slModuleXml_Number(file, "%f", values[i]);
        slModuleXml_Put(file, "\"");
    }
    slModuleXml_Put(file, " />");
}

void slModuleXml_Vector(sfFile* file, int32_t indent, const char* name, const float* values, const char* letters)
{
    slModuleXml_Tabs(file, indent);
    slModuleXml_Attributes(file, name, values, letters);
}

// The null check sits here so that the vector readers can pass on an element that was not found,
// as slModuleXml_ReadMatrix4x4 does for a missing row.
float slModuleXml_Attribute(const utlXmlElement* element, const char* name)
{
    return element != nullptr ? slModuleXml_ParseFloat(element->GetAttribute(name)) : 0.0f;
}

const char* slModuleXml_Text(const utlXmlElement* element)
{
    return element != nullptr ? element->GetText() : nullptr;
}
}  // namespace

int32_t slModuleXml_ParseInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtol clamps to the range of long, then the casts keep the low 32 bits. With a 64-bit long,
    // "4294967295" becomes -1 here, and slModuleXml_ReadUInt32 casts that back to 4294967295.
    return int32_t(uint32_t(uint64_t(std::strtol(text, nullptr, 10))));
}

float slModuleXml_ParseFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    // strtod_l takes its locale as an argument, so "0.5" reads as 0.5 even while the process
    // locale uses a decimal comma.
    return float(strtod_l(text, nullptr, slModuleXml_CLocale()));
}

void slModuleXml_WriteUInt8(sfFile* file, int32_t indent, const char* name, uint8_t value)
{
    slModuleXml_Integer(file, indent, name, value);
}

void slModuleXml_WriteInt32(sfFile* file, int32_t indent, const char* name, int32_t value)
{
    slModuleXml_Integer(file, indent, name, value);
}

void slModuleXml_WriteUInt32(sfFile* file, int32_t indent, const char* name, uint32_t value)
{
    // Values above 2147483647 go out as negative text: 4294967295 is written as -1.
    // slModuleXml_ReadUInt32 restores them with the opposite cast, so the two must change
    // together.
    slModuleXml_Integer(file, indent, name, int32_t(value));
}

void slModuleXml_WriteFloat(sfFile* file, int32_t indent, const char* name, float value)
{
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">");
    slModuleXml_Number(file, "%f", value);
    slModuleXml_Put(file, "</");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">");
}

void slModuleXml_WriteVector2(sfFile* file, int32_t indent, const char* name, const maVector2D& value)
{
    const float values[2] = {value.x, value.y};
    slModuleXml_Vector(file, indent, name, values, "xy");
}

void slModuleXml_WriteVector3(sfFile* file, int32_t indent, const char* name, const maVector3D& value)
{
    const float values[3] = {value.x, value.y, value.z};
    slModuleXml_Vector(file, indent, name, values, "xyz");
}

void slModuleXml_WriteVector4(sfFile* file, int32_t indent, const char* name, const maVector4D& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    slModuleXml_Vector(file, indent, name, values, "xyzw");
}

void slModuleXml_WriteEulerAngles(sfFile* file, int32_t indent, const char* name, const maEulerAngles& value)
{
    // Picked by member name because the struct stores z first; passing the struct's own memory
    // would write z under the letter x.
    const float values[3] = {value.x, value.y, value.z};
    slModuleXml_Vector(file, indent, name, values, "xyz");
}

void slModuleXml_WriteMatrix4x4(sfFile* file, int32_t indent, const char* name, const maMatrix4x4& value)
{
    static const char* const rows[4] = {"I", "J", "K", "L"};
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">");
    // Each row of m serves as an array of four floats and becomes one child element, all on the
    // line of the opening tag.
    for (int32_t row = 0; row < 4; ++row)
        slModuleXml_Attributes(file, rows[row], value.m[row], "xyzw");
    slModuleXml_Put(file, "</");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">");
}

void slModuleXml_WriteCurve(sfFile* file, int32_t indent, const char* name, const slEvaluator<float>& value)
{
    char buffer[64];
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">\n");
    slModuleXml_Tabs(file, indent + 1);
    std::snprintf(buffer, sizeof(buffer), "<eval_method>%i</eval_method>\n", value.method);
    slModuleXml_Put(file, buffer);
    // The clamp keeps the loop inside the data and time arrays if count is too large. A count of
    // zero or less writes a curve with its method and no points.
    const int32_t count = value.count < slEvaluator<float>::kMaxPoints ? value.count : slEvaluator<float>::kMaxPoints;
    for (int32_t i = 0; i < count; ++i)
    {
        slModuleXml_Tabs(file, indent + 1);
        slModuleXml_Put(file, "<point data=\"");
        slModuleXml_Number(file, "%f", value.data[i]);
        slModuleXml_Put(file, "\" time=\"");
        slModuleXml_Number(file, "%f", value.time[i]);
        slModuleXml_Put(file, "\" />\n");
    }
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "</");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">\n");
}

void slModuleXml_WriteCurve3(sfFile* file, int32_t indent, const char* name, const slEvaluator<maVector3D>& value)
{
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "<");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">\n");
    // Each component is a complete curve one level deeper. slModuleXml_WriteCurve supplies its own
    // tabs and line ends, so none are added between them.
    slModuleXml_WriteCurve(file, indent + 1, "x", value.x);
    slModuleXml_WriteCurve(file, indent + 1, "y", value.y);
    slModuleXml_WriteCurve(file, indent + 1, "z", value.z);
    slModuleXml_Tabs(file, indent);
    slModuleXml_Put(file, "</");
    slModuleXml_Put(file, name);
    slModuleXml_Put(file, ">\n");
}

uint8_t slModuleXml_ReadUInt8(const utlXmlElement* element)
{
    // Only the low eight bits are kept: "300" reads as 44 and "-1" as 255.
    return uint8_t(slModuleXml_ParseInt(slModuleXml_Text(element)));
}

int32_t slModuleXml_ReadInt32(const utlXmlElement* element)
{
    return slModuleXml_ParseInt(slModuleXml_Text(element));
}

uint32_t slModuleXml_ReadUInt32(const utlXmlElement* element)
{
    return uint32_t(slModuleXml_ParseInt(slModuleXml_Text(element)));
}

float slModuleXml_ReadFloat(const utlXmlElement* element)
{
    return slModuleXml_ParseFloat(slModuleXml_Text(element));
}

maVector2D slModuleXml_ReadVector2(const utlXmlElement* element)
{
    return maVector2D(slModuleXml_Attribute(element, "x"), slModuleXml_Attribute(element, "y"));
}

maVector3D slModuleXml_ReadVector3(const utlXmlElement* element)
{
    return maVector3D(slModuleXml_Attribute(element, "x"), slModuleXml_Attribute(element, "y"),
                      slModuleXml_Attribute(element, "z"));
}

maVector4D slModuleXml_ReadVector4(const utlXmlElement* element)
{
    return maVector4D(slModuleXml_Attribute(element, "x"), slModuleXml_Attribute(element, "y"),
                      slModuleXml_Attribute(element, "z"), slModuleXml_Attribute(element, "w"));
}

maEulerAngles slModuleXml_ReadEulerAngles(const utlXmlElement* element)
{
    // Assigned by name, since a braced list would fill the members in memory order z, x, y.
    maEulerAngles angles;
    angles.x = slModuleXml_Attribute(element, "x");
    angles.y = slModuleXml_Attribute(element, "y");
    angles.z = slModuleXml_Attribute(element, "z");
    return angles;
}

maMatrix4x4 slModuleXml_ReadMatrix4x4(const utlXmlElement* element)
{
    static const char* const rows[4] = {"I", "J", "K", "L"};
    maMatrix4x4 matrix;
    for (int32_t row = 0; row < 4; ++row)
    {
        // A missing row, or a null element, hands slModuleXml_ReadVector4 a null, so its four
        // cells become zero; there is no fallback to an identity matrix.
        const maVector4D v = slModuleXml_ReadVector4(element != nullptr ? element->FindChild(rows[row]) : nullptr);
        matrix.m[row][0] = v.x;
        matrix.m[row][1] = v.y;
        matrix.m[row][2] = v.z;
        matrix.m[row][3] = v.w;
    }
    return matrix;
}

slEvaluator<float> slModuleXml_ReadCurve(const utlXmlElement* element)
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    if (element == nullptr)
        return curve;
    // The method has to be set before the first AddPoint, because an unset curve takes no points.
    // It is looked up by name, so its place among the children does not matter.
    if (const utlXmlElement* method = element->FindChild("eval_method"))
        curve.SetMethod(slModuleXml_ParseInt(method->GetText()));
    // Points are added in document order, which is the order slModuleXml_WriteCurve wrote them in.
    // A point without a "time" attribute is offered at time 0.
    for (const utlXmlElement* point = element->FindChild("point"); point != nullptr;
         point = point->FindNextSibling("point"))
        curve.AddPoint(slModuleXml_Attribute(point, "data"), slModuleXml_Attribute(point, "time"));
    return curve;
}

slEvaluator<maVector3D> slModuleXml_ReadCurve3(const utlXmlElement* element)
{
    slEvaluator<maVector3D> curve = slEvaluator<maVector3D>::Unset();
    if (element == nullptr)
        return curve;
    if (const utlXmlElement* x = element->FindChild("x"))
        curve.x = slModuleXml_ReadCurve(x);
    if (const utlXmlElement* y = element->FindChild("y"))
        curve.y = slModuleXml_ReadCurve(y);
    if (const utlXmlElement* z = element->FindChild("z"))
        curve.z = slModuleXml_ReadCurve(z);
    return curve;
}
