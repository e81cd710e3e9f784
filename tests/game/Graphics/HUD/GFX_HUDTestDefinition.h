#pragma once
// A HUD element definition of the test's own in "global/hud": a class name and a layout size
// (percent of the screen, both layouts) and floats; the database is emptied first. Tests clear
// it after.
#include <cstdio>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"

inline bool gfxTest_DefineHUDElement(const char* name, const char* className, float widthPercent, float heightPercent,
                                     const std::vector<float>& floats = {})
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    char size[160];
    std::snprintf(size, sizeof(size), R"(<dbAttribute name="x" value="%g" /><dbAttribute name="y" value="%g" />)",
                  double(widthPercent), double(heightPercent));
    std::string xml = std::string(R"(<dbNamedObject name=")") + name + R"(" type="gfxHUDElementDef">)" +
                            R"(<dbAttribute name="ClassName" value=")" + className + R"(" />)" +
                            R"(<dbAttribute name="Size_Normal">)" + size + "</dbAttribute>" +
                            R"(<dbAttribute name="Size_Widescreen">)" + size + "</dbAttribute>" +
                            R"(<dbVector name="Floats" size=")" + std::to_string(floats.size()) + R"(">)";
    for (float value : floats)
    {
        char element[64];
        std::snprintf(element, sizeof(element), R"(<dbVectorElement value="%.9g" />)", double(value));
        xml += element;
    }
    xml += "</dbVector></dbNamedObject>";
    dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    return dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml.c_str());
}
