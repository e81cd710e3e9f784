// The SSAO record: its registered type and defaults, the look-up order, the fatal miss, and
// the parameter index rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "SL_SSAOConfig.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"

namespace
{
// Answers false for every message, so a fatal miss is written to the log and the test can go on to
// check the null it returned.
bool SsaoTest_NeverFatal(int32_t) { return false; }

void ExpectVector(const maVector4D& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

// An object manager with an empty "global/ssao/" folder; fatal messages do not stop the test.
class SlSSAOConfigTest : public ::testing::Test
{
protected:
    // The previous fatal test is saved by the same call that replaces it, and the destructor puts
    // it back, so the replacement lasts for one test only.
    SlSSAOConfigTest() : m_previousFatal(crLog_SetFatalTest(crLog_GetInstance(), SsaoTest_NeverFatal))
    {
        // The object manager is one shared instance, so records from an earlier test could satisfy
        // a look-up here. Clearing has to come before the folder is created, or it would take the
        // new folder away too.
        dbObjectManager::Instance()->Clear();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/ssao");
    }
    ~SlSSAOConfigTest() override
    {
        dbObjectManager::Instance()->Clear();
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    // The record is named before it joins the folder, because the look-up goes by name. The
    // returned pointer lets a test check which record came back, not just that one did.
    slSSAOConfig* Add(const char* name)
    {
        auto* record = new slSSAOConfig();
        record->SetName(name);
        m_folder->AddObject(record, false);
        return record;
    }

    crLogFatalTest m_previousFatal;
    dbFolder* m_folder = nullptr;
    twLogCapture m_log;
};

TEST_F(SlSSAOConfigTest, LookUpPrefersPlatformNameThenNameThenDefault)
{
    slSSAOConfig* platform = Add("alps.w32");
    slSSAOConfig* plain = Add("alps");
    slSSAOConfig* fallback = Add("default");
    slSSAOConfig* dunes = Add("dunes");
    struct Case
    {
        const char* name;
        slSSAOConfig* expected;
    };
    // "alps" exists with and without the ".w32" suffix and the suffixed record wins. "dunes" has
    // only the plain name, "fjords" has neither and falls to "default", as do the empty and null
    // names. "alps.w32" has no record with a second suffix, so it matches as a plain name.
    const Case cases[] = {{"alps", platform}, {"dunes", dunes}, {"fjords", fallback}, {"", fallback},
                          {"alps.w32", platform}, {nullptr, fallback}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(slSSAOConfig_Load("global/ssao/", c.name), c.expected);
    }
    // Taking the record out before deleting it keeps the folder from holding a dangling pointer.
    // With it gone, the same name falls through to the plain record.
    m_folder->RemoveObject(platform);
    delete platform;
    EXPECT_EQ(slSSAOConfig_Load("global/ssao/", "alps"), plain);
    // A trailing slash or none names the same folder; another folder's "default" is not this one's.
    EXPECT_EQ(slSSAOConfig_Load("global/ssao", "fjords"), fallback);
    EXPECT_EQ(slSSAOConfig_Load("global/other/", "alps"), nullptr);
    EXPECT_NE(m_log.Text().find("Failed to load default SSAO config object"), std::string::npos);
}

TEST_F(SlSSAOConfigTest, NoDefaultIsFatalAndGivesNull)
{
    // A record of another type under the name does not count.
    auto* other = new dbFolder("default");
    m_folder->AddObject(other, false);
    EXPECT_EQ(slSSAOConfig_Load("global/ssao/", "alps"), nullptr);
    const std::string log = m_log.Text();
    EXPECT_NE(log.find("Failed to load default SSAO config object"), std::string::npos) << log;
    EXPECT_NE(log.find("FATAL"), std::string::npos) << log;
}

TEST_F(SlSSAOConfigTest, RegisteredTypeCreatesRecordsWithTheDefaults)
{
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("slSSAOConfig");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject");
    for (const char* attribute : {"SSAOParams", "SSAOParams2", "SSAOEnabled"})
        EXPECT_NE(type->FindAttribute(attribute), nullptr) << attribute;

    // The caller owns the created instance, hence the unique_ptr. The cast below proves that the
    // registered type builds this class and not just some named object.
    std::unique_ptr<dbNamedObject> created(type->CreateInstance("fresh", nullptr, nullptr));
    auto* record = dynamic_cast<slSSAOConfig*>(created.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetObjectType(), type);
    EXPECT_FALSE(record->IsEnabled());
    ExpectVector(record->SSAOParams, 0.5f, 0.95f, 1.5f, 1.0f);
    ExpectVector(record->SSAOParams2, 0.0f, 0.0f, 0.0f, 0.0f);

    // Values written through the type land in the members.
    EXPECT_TRUE(type->SetAttributeText(record->GetData(), "SSAOEnabled", "true"));
    // A dotted name addresses one component of the vector. Four different values make a swapped or
    // shared offset show up.
    const char* const values[][2] = {{"SSAOParams2.x", "1"}, {"SSAOParams2.y", "2"}, {"SSAOParams2.z", "3"},
                                     {"SSAOParams2.w", "4"}};
    for (const auto& value : values)
        EXPECT_TRUE(type->SetAttributeText(record->GetData(), value[0], value[1])) << value[0];
    EXPECT_TRUE(record->IsEnabled());
    ExpectVector(record->SSAOParams2, 1.0f, 2.0f, 3.0f, 4.0f);
}

TEST(SlSSAOConfig, IndexOneGivesTheSecondVectorAnyOtherTheFirst)
{
    slSSAOConfig record;
    record.SSAOParams = maVector4D(1.0f, 2.0f, 3.0f, 4.0f);
    record.SSAOParams2 = maVector4D(5.0f, 6.0f, 7.0f, 8.0f);
    // Indices outside the two vectors, negative ones included, still give the first vector, so a
    // caller needs no range check.
    for (int32_t index : {0, 2, -1, 100})
        ExpectVector(record.GetParams(index), 1.0f, 2.0f, 3.0f, 4.0f);
    ExpectVector(record.GetParams(1), 5.0f, 6.0f, 7.0f, 8.0f);
}

// The global database of the data build: the demo mission's record under its platform name, the
// default for any other mission.
TEST_F(SlSSAOConfigTest, TheBuiltGlobalDatabaseHoldsTheDefaultAndTheDemoMissionsRecords)
{
    pmTestFiles files;
    dbObjectManager* objects = dbObjectManager::Instance();
    // Drops the fixture's empty folder, so only records from the file can answer the look-ups
    // below. m_folder is not used after this.
    objects->Clear();
    const std::string database = twBinaryDir() + "/data/stage/startup/gdata/database/global.db.w32";
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), objects, "/global", database.c_str(),
                                      dbByteOrder_Default, -1))
        << "the data build writes " << database << "\n" << m_log.Text();
    const slSSAOConfig* demo = slSSAOConfig_Load("global/ssao/", "demo_dogfight");
    ASSERT_NE(demo, nullptr);
    EXPECT_STREQ(demo->GetName(), "demo_dogfight.w32");
    EXPECT_TRUE(demo->IsEnabled());
    ExpectVector(demo->GetParams(0), 0.6f, 0.95f, 1.5f, 1.0f);
    ExpectVector(demo->GetParams(1), 0.25f, 0.0f, 0.0f, 0.0f);
    const slSSAOConfig* other = slSSAOConfig_Load("global/ssao/", "escort");
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetName(), "default");
    EXPECT_FALSE(other->IsEnabled());
    ExpectVector(other->GetParams(0), 0.5f, 0.95f, 1.5f, 1.0f);
    // The message of a fatal miss contains "SSAO", so its absence shows that both look-ups ended
    // on a real record.
    EXPECT_EQ(m_log.Text().find("SSAO"), std::string::npos) << m_log.Text();
}
} // namespace
