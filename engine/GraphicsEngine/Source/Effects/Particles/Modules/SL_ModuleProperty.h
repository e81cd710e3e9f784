#pragma once
// The value forms of module properties in effect files: one writer and one reader per form. The
// writers put n tabs first and print numbers with "%i" and "%f"; none of the scalar, vector or
// matrix forms ends its line, a curve ends every line it writes. The readers take numbers as the
// C library's atoi and atof do, in the "C" locale: no number reads 0, and so does a missing
// attribute or row.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Particles/System/SL_Evaluator.h"

struct sfFile;
class utlXmlElement;

using crUInt8 = uint8_t;
using crInt32 = int32_t;
using crUInt32 = uint32_t;
using crFloat32 = float;

// Three rotation angles; effect files name them x, y and z, memory holds them as z, x, y.
struct maEulerAngles
{
    float z, x, y;
};

// atoi and atof in the "C" locale; null reads 0.
int32_t slModuleXml_ParseInt(const char* text);
float slModuleXml_ParseFloat(const char* text);

void slModuleXml_WriteUInt8(sfFile* file, int32_t indent, const char* name, uint8_t value);
void slModuleXml_WriteInt32(sfFile* file, int32_t indent, const char* name, int32_t value);
void slModuleXml_WriteUInt32(sfFile* file, int32_t indent, const char* name, uint32_t value);
void slModuleXml_WriteFloat(sfFile* file, int32_t indent, const char* name, float value);
void slModuleXml_WriteVector2(sfFile* file, int32_t indent, const char* name, const maVector2D& value);
void slModuleXml_WriteVector3(sfFile* file, int32_t indent, const char* name, const maVector3D& value);
void slModuleXml_WriteVector4(sfFile* file, int32_t indent, const char* name, const maVector4D& value);
void slModuleXml_WriteEulerAngles(sfFile* file, int32_t indent, const char* name, const maEulerAngles& value);
void slModuleXml_WriteMatrix4x4(sfFile* file, int32_t indent, const char* name, const maMatrix4x4& value);
void slModuleXml_WriteCurve(sfFile* file, int32_t indent, const char* name, const slEvaluator<float>& value);
void slModuleXml_WriteCurve3(sfFile* file, int32_t indent, const char* name, const slEvaluator<maVector3D>& value);

uint8_t slModuleXml_ReadUInt8(const utlXmlElement* element);
int32_t slModuleXml_ReadInt32(const utlXmlElement* element);
uint32_t slModuleXml_ReadUInt32(const utlXmlElement* element);
float slModuleXml_ReadFloat(const utlXmlElement* element);
maVector2D slModuleXml_ReadVector2(const utlXmlElement* element);
maVector3D slModuleXml_ReadVector3(const utlXmlElement* element);
maVector4D slModuleXml_ReadVector4(const utlXmlElement* element);
maEulerAngles slModuleXml_ReadEulerAngles(const utlXmlElement* element);
maMatrix4x4 slModuleXml_ReadMatrix4x4(const utlXmlElement* element);
// Unset without "eval_method"; points of an unset curve, past the eighth or out of order drop.
slEvaluator<float> slModuleXml_ReadCurve(const utlXmlElement* element);
// Components without their child "x", "y" or "z" are unset.
slEvaluator<maVector3D> slModuleXml_ReadCurve3(const utlXmlElement* element);

// The forms by property type, for the generated module members.
#define SL_MODULE_PROPERTY_FORM(Type, Text, Writer, Reader)                                                  \
    inline const char* slModuleProperty_TypeText(const Type*) { return Text; }                               \
    inline void slModuleProperty_Write(sfFile* f, int32_t n, const char* name, const Type& v) { Writer(f, n, name, v); } \
    inline void slModuleProperty_Read(const utlXmlElement* e, Type& v) { v = Reader(e); }
SL_MODULE_PROPERTY_FORM(crUInt8, "crUInt8", slModuleXml_WriteUInt8, slModuleXml_ReadUInt8)
SL_MODULE_PROPERTY_FORM(crInt32, "crInt32", slModuleXml_WriteInt32, slModuleXml_ReadInt32)
SL_MODULE_PROPERTY_FORM(crUInt32, "crUInt32", slModuleXml_WriteUInt32, slModuleXml_ReadUInt32)
SL_MODULE_PROPERTY_FORM(crFloat32, "crFloat32", slModuleXml_WriteFloat, slModuleXml_ReadFloat)
SL_MODULE_PROPERTY_FORM(maVector3D, "maVector3D", slModuleXml_WriteVector3, slModuleXml_ReadVector3)
SL_MODULE_PROPERTY_FORM(maVector4D, "maVector4D", slModuleXml_WriteVector4, slModuleXml_ReadVector4)
SL_MODULE_PROPERTY_FORM(maEulerAngles, "maEulerAngles", slModuleXml_WriteEulerAngles, slModuleXml_ReadEulerAngles)
SL_MODULE_PROPERTY_FORM(slEvaluator<crFloat32>, "slEvaluator<crFloat32>", slModuleXml_WriteCurve, slModuleXml_ReadCurve)
SL_MODULE_PROPERTY_FORM(slEvaluator<maVector3D>, "slEvaluator<maVector3D>", slModuleXml_WriteCurve3,
                        slModuleXml_ReadCurve3)
#undef SL_MODULE_PROPERTY_FORM
