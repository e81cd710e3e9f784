/*
 * Puts short XML effect texts in place, loads them through a slPrototypeLibrary and checks the
 * built effects, emitters, modules and schedules, the log, and the text a save writes. A test
 * first writes its text with m_files, then calls LoadFile, then looks at the result through
 * GetEffect or the Emitter helper. A slTestWrittenText has to be alive during Save to hold the
 * saved text, and a twLogCapture has to exist before the call whose messages are checked. One text
 * must survive load and save unchanged; others hold older forms, unknown classes, missing values
 * or cut-off markup and pin down what is dropped and which defaults fill the gaps.
 */
#include <gtest/gtest.h>

#include <string>

#include "../Modules/SL_ModuleTestSupport.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "Particles/System/SL_PrototypeFileIO_XML.h"

namespace
{
// Kept in the exact form the saver writes, because the first test compares the saved text with it
// character by character. Whitespace counts: the transform and the Amount lines start at the left
// margin while the elements around them are tabbed, and floats such as 2.000000 carry six
// decimals. A change to the saver's element order, indentation or number format needs the same
// change here.
const char* const kSmallFile =
    "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
    "<slPrototypeLibrary>\n"
    "<description>Test &amp; effects</description>\n"
    "\t<slEffectPrototype name=\"Smoke\">\n"
    "\t\t<description>a puff</description>\n"
    "\t\t<slEffectComponentPrototype class=\"slParticleEmitterPrototype\" name=\"puff\">\n"
    "<transform><I x=\"1.000000\" y=\"0.000000\" z=\"0.000000\" w=\"0.000000\" />"
    "<J x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" w=\"0.000000\" />"
    "<K x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" w=\"0.000000\" />"
    "<L x=\"0.000000\" y=\"2.000000\" z=\"0.000000\" w=\"1.000000\" /></transform>\n"
    "\t\t\t<editor>ed</editor>\n"
    "\t\t\t<description></description>\n"
    "\t\t\t<lodFlags>1</lodFlags>\n"
    "\t\t\t<lodMinDistanceSquared>100</lodMinDistanceSquared>\n"
    "\t\t\t<lodMaxDistanceSquared>40000</lodMaxDistanceSquared>\n"
    "\t\t\t<detail>\n"
    "\t\t\t\t<slParticleData type=\"model\">\n"
    "\t\t\t\t\t<render_hint>2</render_hint>\n"
    "\t\t\t\t\t<model_render_method>1</model_render_method>\n"
    "\t\t\t\t\t<model_blend_state>5</model_blend_state>\n"
    "\t\t\t\t\t<model>crate</model>\n"
    "\t\t\t\t</slParticleData>\n"
    "\t\t\t\t<render_phase>3</render_phase>\n"
    "\t\t\t\t<max_particles>100</max_particles>\n"
    "\t\t\t\t<extension_prerender></extension_prerender>\n"
    "\t\t\t\t<extension_postrender>glow</extension_postrender>\n"
    "\t\t\t</detail>\n"
    "\t\t\t<slParticleModuleRequired>\n"
    "\t\t\t\t<duration>2.000000</duration>\n"
    "\t\t\t\t<emitter_loops>1</emitter_loops>\n"
    "\t\t\t\t<spawn_rate_min_eval>\n"
    "\t\t\t\t\t<eval_method>0</eval_method>\n"
    "\t\t\t\t\t<point data=\"3.500000\" time=\"0.000000\" />\n"
    "\t\t\t\t</spawn_rate_min_eval>\n"
    "\t\t\t\t<spawn_rate_max_eval>\n"
    "\t\t\t\t\t<eval_method>-1</eval_method>\n"
    "\t\t\t\t</spawn_rate_max_eval>\n"
    "\t\t\t</slParticleModuleRequired>\n"
    "\t\t\t<modules>\n"
    "\t\t\t\t<slParticleModule class=\"slParticleModuleLocation\">\n"
    "<Amount>2.000000</Amount>\n"
    "\t\t\t\t</slParticleModule>\n"
    "\t\t\t\t<slParticleModule class=\"slParticleModuleLifetime\">\n"
    "<Amount>1.000000</Amount>\n"
    "\t\t\t\t</slParticleModule>\n"
    "\t\t\t</modules>\n"
    "\t\t</slEffectComponentPrototype>\n"
    "\t\t<slEffectSchedule>\n"
    "\t\t\t<slEffectScheduleItem>\n"
    "\t\t\t\t<emitter>puff</emitter>\n"
    "\t\t\t\t<begin>0.500000</begin>\n"
    "\t\t\t\t<lifetime>2.000000</lifetime>\n"
    "\t\t\t\t<active>1</active>\n"
    "\t\t\t\t<infinite>1</infinite>\n"
    "\t\t\t</slEffectScheduleItem>\n"
    "\t\t\t<slEffectScheduleEvent>\n"
    "\t\t\t\t<time>0.250000</time>\n"
    "\t\t\t\t<eventType>2</eventType>\n"
    "\t\t\t\t<eventString>boom</eventString>\n"
    "\t\t\t</slEffectScheduleEvent>\n"
    "\t\t</slEffectSchedule>\n"
    "\t</slEffectPrototype>\n"
    "</slPrototypeLibrary>\n";

// The base class is constructed before the members and destroyed after them, so the module
// registry outlives the library and the emitters loaded into it. Among the members, m_files comes
// first and is therefore destroyed after library.
class PrototypeFileIOTest : public slTestModuleRegistry
{
protected:
    // The file's text after loading it and saving it again.
    std::string Resave(const char* name, bool createAll)
    {
        slPrototypeFile* file = library.LoadFile(name, createAll);
        EXPECT_NE(file, nullptr) << name;
        // A gtest ASSERT returns without a value and does not compile in a function that returns a
        // string, so a failed load is recorded with EXPECT and left by hand. Without this return
        // the Save below would run on a null pointer.
        if (file == nullptr)
            return "";
        slTestWrittenText out;
        EXPECT_TRUE(file->Save("effects/out.sla"));
        return out.Text();
    }

    slParticleEmitterPrototype* Emitter(const char* effect, int32_t index)
    {
        slEffectPrototype* prototype = library.GetEffect(effect, true);
        // The result is null both for an unknown effect and for a component of another class, so
        // one null check in the caller covers both.
        return prototype != nullptr ? dynamic_cast<slParticleEmitterPrototype*>(prototype->GetComponent(index)) : nullptr;
    }

    pmTestFiles m_files;
    slPrototypeLibrary library;
};
}  // namespace

TEST_F(PrototypeFileIOTest, ReadSaveReadGivesTheSameFile)
{
    m_files.Write("effects/small.sla", kSmallFile);
    // The load uses a backslash where the file was written with a forward slash, so both
    // separators must reach the same file. With createAll false the effect is not asked for at
    // load; Save has to build it before it can write it.
    const std::string saved = Resave("effects\\small.sla", false);
    EXPECT_EQ(saved, kSmallFile);

    // The file spells the name "Smoke"; effect lookup ignores case.
    slParticleEmitterPrototype* puff = Emitter("smoke", 0);
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->GetParticleDataType(), slParticleDataType_Model);
    // The supported module kinds follow from the particle data type: model data gives the general
    // flag plus the model flag.
    EXPECT_EQ(puff->GetModuleSupportFlags(), uint32_t(slModuleSupport_Any | slModuleSupport_Model));
    ASSERT_NE(puff->GetModelData(), nullptr);
    EXPECT_STREQ(puff->GetModelData()->GetModelName(), "crate");
    EXPECT_EQ(puff->GetModelData()->GetModelRenderMethod(), 1u);
    EXPECT_EQ(puff->GetRenderHints(), 2u);
    // The elements I, J, K and L fill matrix rows 0 to 3 and x, y, z, w the columns, so
    // y="2.000000" in L arrives at m[3][1].
    EXPECT_EQ(puff->transform.m[3][1], 2.0f);
    EXPECT_EQ(puff->renderPhase, 3);
    // Method 0 is a constant with a single point at time 0, so a time far past that point still
    // gives 3.5.
    EXPECT_EQ(puff->required.spawnRateMin.Evaluate(9.0f), 3.5f);
    ASSERT_EQ(puff->GetModuleCount(), 2);
    // Modules keep their document order: Location with Amount 2 is module 0 and Lifetime with
    // Amount 1 is module 1. The static_cast is unchecked, so it depends on that order.
    EXPECT_EQ(static_cast<slTestPlainModule<0>*>(puff->GetModule(0))->GetAmount(), 2.0f);
    // Both modules are stored, but just one of the two is listed for updating.
    EXPECT_EQ(puff->GetUpdateModules().size(), 1u);
    const slEffectSchedule& schedule = library.GetEffect("Smoke", true)->GetSchedule();
    ASSERT_EQ(schedule.GetItemCount(), 1);
    // The file's active value is stored inverted, as an Inactive flag. With active 1 and infinite
    // 1 the flags therefore hold Infinite alone.
    EXPECT_EQ(schedule.GetItem(0).flags, uint32_t(slEffectScheduleItem_Infinite));
    // An infinite item still keeps the lifetime given in the file, which the saved text needs in
    // order to match.
    EXPECT_EQ(schedule.GetItem(0).lifetime, 2.0f);
    EXPECT_STREQ(schedule.GetEvent(0).eventString.c_str(), "boom");

    // The saved text read back saves the same again.
    library.RemoveAllFiles();
    m_files.Write("effects/again.sla", saved);
    // This time createAll is true, so the effects are built during the load instead of by Save.
    // Both routes must give the same text.
    EXPECT_EQ(Resave("effects/again.sla", true), saved);
}

TEST_F(PrototypeFileIOTest, LegacyFormsRead)
{
    // One text gathers the older spellings: another root element, a class name in capitals, an
    // emitter written as its own element, spawn rates as plain numbers, and a component without a
    // class. The schedule adds items with an unlimited, a wrongly cased and a missing emitter
    // entry.
    m_files.Write("effects/old.sla",
                  "<effects>"
                  "<slEffectPrototype name=\"Mixed\">"
                  "<slEffectComponentPrototype class=\"SLPARTICLEEMITTERLITPROTOTYPE\" name=\"lit\">"
                  "<slParticleModuleRequired><spawn_rate_min>3.5</spawn_rate_min><spawn_rate_max>-1</spawn_rate_max>"
                  "</slParticleModuleRequired></slEffectComponentPrototype>"
                  "<slParticleEmitterPrototype name=\"legacy\"><detail><slParticleData type=\"Sprite\"/>"
                  "<max_particles>-5</max_particles></detail>"
                  "<slParticleModuleRequired><spawn_rate_min>2</spawn_rate_min><spawn_rate_min_eval>"
                  "<eval_method>0</eval_method><point data=\"7\" time=\"0\"/></spawn_rate_min_eval>"
                  "</slParticleModuleRequired></slParticleEmitterPrototype>"
                  "<slEffectComponentPrototype class=\"slLightPrototype\" name=\"lamp\"/>"
                  "<slEffectComponentPrototype name=\"plain\"/>"
                  "<slEffectSchedule>"
                  "<slEffectScheduleItem><emitter>lit</emitter><lifetime>-1</lifetime><active>0</active>"
                  "</slEffectScheduleItem>"
                  "<slEffectScheduleItem><emitter>LIT</emitter></slEffectScheduleItem>"
                  "<slEffectScheduleItem><begin>1</begin></slEffectScheduleItem>"
                  "<slEffectScheduleEvent><eventString>bang</eventString><unknown>1</unknown></slEffectScheduleEvent>"
                  "</slEffectSchedule></slEffectPrototype>"
                  "<SLEFFECTPROTOTYPE name=\"Shouting\"/>"
                  "</effects>");
    twLogCapture log;
    slPrototypeFile* file = library.LoadFile("effects/old.sla", true);
    ASSERT_NE(file, nullptr);
    // "Shouting" is not counted, because element names are matched with case, unlike the class
    // attribute, where capitals are accepted.
    EXPECT_EQ(file->GetEffectCount(), 1);
    // A component of a dropped class is left out with a message, and the rest of its effect still
    // loads.
    EXPECT_NE(log.Text().find("Omitting slLightPrototype 'lamp' from prototype 'Mixed' - slLightPrototype is no longer "
                              "supported"),
              std::string::npos);
    EXPECT_NE(log.Text().find("asks for -5 particles"), std::string::npos);

    slEffectPrototype* mixed = library.GetEffect("mixed", true);
    ASSERT_NE(mixed, nullptr);
    // Four components are in the text; without the lamp, three remain.
    ASSERT_EQ(mixed->GetComponentCount(), 3);
    // Legacy elements first, then the current ones in document order.
    const struct
    {
        const char* name;
        // The class name comes back in its registered spelling, even though the file has it in
        // capitals for "lit". A component without a class attribute, such as "plain", becomes a
        // slParticleEmitterPrototype.
        const char* className;
    } order[] = {{"legacy", "slParticleEmitterPrototype"}, {"lit", "slParticleEmitterLitPrototype"},
                 {"plain", "slParticleEmitterPrototype"}};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(mixed->GetComponent(i)->GetName(), order[i].name);
        EXPECT_STREQ(mixed->GetComponent(i)->GetClassName(), order[i].className);
    }
    // Index 0 is "legacy" although it stands second in the text, because of the order checked
    // above.
    auto* legacy = Emitter("Mixed", 0);
    auto* lit = Emitter("Mixed", 1);
    // The type is written "Sprite" with a capital here and gives no data type, while the load
    // itself succeeds.
    EXPECT_EQ(legacy->GetParticleDataType(), slParticleDataType_None);
    // The requested -5 is reported in the log and replaced by 0.
    EXPECT_EQ(legacy->maxParticles, 0);
    // When both forms of a spawn rate are present the evaluator wins: the plain value is 2, the
    // evaluator's point is 7, and 7 is the result.
    EXPECT_EQ(legacy->required.spawnRateMin.Evaluate(0.0f), 7.0f);
    // A plain number turns into a constant evaluator, so 3.5 is returned for whatever time is
    // asked, here 5.
    EXPECT_EQ(lit->required.spawnRateMin.method, slEvaluatorMethod_Constant);
    EXPECT_EQ(lit->required.spawnRateMin.Evaluate(5.0f), 3.5f);
    // A plain -1 does not become a constant of -1; it leaves the evaluator unset.
    EXPECT_TRUE(lit->required.spawnRateMax.IsUnset());

    // Only the item naming "lit" exactly stays: unlimited, inactive, lifetime 0.
    const slEffectSchedule& schedule = mixed->GetSchedule();
    // Three items are in the text. "LIT" is dropped because emitter names, unlike effect names,
    // are matched with case, and the item with just a begin time has no emitter to run.
    ASSERT_EQ(schedule.GetItemCount(), 1);
    EXPECT_EQ(schedule.GetItem(0).component, lit);
    // The lifetime of -1 is the older way to say unlimited: it sets the Infinite flag and is then
    // stored as 0. The active value 0 sets Inactive.
    EXPECT_EQ(schedule.GetItem(0).flags, uint32_t(slEffectScheduleItem_Infinite | slEffectScheduleItem_Inactive));
    EXPECT_EQ(schedule.GetItem(0).lifetime, 0.0f);
    ASSERT_EQ(schedule.GetEventCount(), 1);
    // The event has no time element and gets 0; the unknown element inside it does not stop the
    // event from loading.
    EXPECT_EQ(schedule.GetEvent(0).time, 0.0f);

    // Written back in the current form, each component with its class.
    slTestWrittenText out;
    ASSERT_TRUE(file->Save("effects/new.sla"));
    // The two are "legacy", which came from its own element, and "plain", which had no class
    // attribute in the text.
    EXPECT_EQ(twCountOf(out.Text(), "<slEffectComponentPrototype class=\"slParticleEmitterPrototype\""), 2);
    EXPECT_EQ(twCountOf(out.Text(), "<slEffectComponentPrototype class=\"slParticleEmitterLitPrototype\""), 1);
    // This finds the older element form alone: in the current form a closing quote stands between
    // the class name and " name=".
    EXPECT_EQ(twCountOf(out.Text(), "slParticleEmitterPrototype name="), 0);
    // The plain tag ends right after "min", so spawn_rate_min_eval> does not match this search.
    EXPECT_EQ(twCountOf(out.Text(), "spawn_rate_min>"), 0);
}

TEST_F(PrototypeFileIOTest, EffectsLoadByNameAndSavingLoadsThemAll)
{
    m_files.Write("effects/two.sla", "<slPrototypeLibrary><slEffectPrototype name=\"Flak\"/>"
                                     "<slEffectPrototype name=\"smoke\"><description>grey</description>"
                                     "</slEffectPrototype></slPrototypeLibrary>");
    slPrototypeFile* file = library.LoadFile("effects/two.sla", false);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsEffectLoaded(0));
    // The description can be read while the effect is still unbuilt, as the check two lines down
    // confirms.
    EXPECT_STREQ(file->GetEffectDescription(1), "grey");
    EXPECT_NE(library.GetEffect("FLAK", true), nullptr);
    // Asking for "Flak" builds that effect alone and leaves its neighbour in the same file
    // untouched.
    EXPECT_FALSE(file->IsEffectLoaded(1));
    slTestWrittenText out;
    // Save also accepts null in place of a file name.
    ASSERT_TRUE(file->Save(nullptr));
    // Saving writes from built effects, so it first loads those still waiting. If it skipped them,
    // "smoke" would be lost from the output.
    EXPECT_TRUE(file->IsEffectLoaded(1));
    EXPECT_NE(out.Text().find("\t<slEffectPrototype name=\"smoke\">\n\t\t<description>grey</description>\n"),
              std::string::npos);
}

TEST_F(PrototypeFileIOTest, MalformedFilesSkipWhatTheyCannotUse)
{
    // The unusable parts sit before and between good ones, so the checks also show that loading
    // goes on after each of them.
    m_files.Write("effects/bad.sla",
                  "<slPrototypeLibrary><slEffectPrototype name=\"Odd\">"
                  "<slEffectComponentPrototype class=\"slNoSuchEmitter\" name=\"ghost\"/>"
                  "<slEffectComponentPrototype name=\"e\"><transform><I x=\"2\"/></transform>"
                  "<lodFlags>many</lodFlags><modules><slParticleModule class=\"slParticleModuleNothing\"/>"
                  "<slParticleModule class=\"slparticlemodulegravity\"><Amount>3</Amount></slParticleModule>"
                  "<slParticleModule class=\"slParticleModuleVelocity\"><Amount>4</Amount></slParticleModule>"
                  "<slParticleModule class=\"slParticleModuleGravity\"><Amount>x</Amount></slParticleModule>"
                  "</modules></slEffectComponentPrototype></slEffectPrototype></slPrototypeLibrary>");
    m_files.Write("effects/cut.sla", "<slPrototypeLibrary><slEffectPrototype name=\"Cut\">");
    slTestFatalScope fatal;
    twLogCapture log;
    // Markup that ends before its elements are closed fails the whole file, whereas bad.sla, which
    // is well formed but has unusable content, still gives a file.
    EXPECT_EQ(library.LoadFile("effects/cut.sla", true), nullptr);
    ASSERT_NE(library.LoadFile("effects/bad.sla", true), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("ComponentPrototype_Load() failed to find required prototype \"slNoSuchEmitter\""),
              std::string::npos);
    EXPECT_NE(text.find("Module_Load() failed to find required prototype \"slParticleModuleNothing\""), std::string::npos);
    // Gravity needs a Velocity before it.
    EXPECT_NE(text.find("Module_Load() failed to create & add prototype \"slparticlemodulegravity\""), std::string::npos);

    // "ghost" was skipped and takes no index, so "e" is component 0.
    slParticleEmitterPrototype* e = Emitter("Odd", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->transform.m[0][0], 2.0f);
    EXPECT_EQ(e->transform.m[0][1], 0.0f);
    // Missing parts of a transform are read as 0 and not taken from an identity matrix: with just
    // x="2" in I, even m[3][3] is 0.
    EXPECT_EQ(e->transform.m[3][3], 0.0f);
    // Text that is not a number reads as 0, both here and for the second Gravity's Amount of "x".
    EXPECT_EQ(e->lodFlags, 0u);
    // Four modules are in the text: the unknown class and the first Gravity are refused, then
    // Velocity and the second Gravity are accepted.
    ASSERT_EQ(e->GetModuleCount(), 2);
    // The ID is checked before the cast in the next line, because slTestPlainModule<27> is the
    // right type for a module with ID 27 alone.
    EXPECT_EQ(static_cast<slParticleModule*>(e->GetModule(1))->GetClassID(), 27);
    EXPECT_EQ(static_cast<slTestPlainModule<27>*>(e->GetModule(1))->GetAmount(), 0.0f);
}

TEST_F(PrototypeFileIOTest, SavingToAPlaceThatCannotBeOpenedFails)
{
    m_files.Write("effects/one.sla", "<slPrototypeLibrary><slEffectPrototype name=\"One\"/></slPrototypeLibrary>");
    slPrototypeFile* file = library.LoadFile("effects/one.sla", true);
    ASSERT_NE(file, nullptr);
    // Passing false makes opening the output fail, so the test does not depend on a real folder's
    // permissions.
    slTestWrittenText closed(false);
    twLogCapture log;
    EXPECT_FALSE(file->Save("read-only/one.sla"));
    EXPECT_NE(log.Text().find("could not open 'read-only/one.sla'"), std::string::npos);
    EXPECT_TRUE(closed.Text().empty());
}

namespace
{
// Kept at namespace scope because the hook below is a lambda without captures and cannot reach the
// test's locals. It stays -2 if the hook is never called.
int32_t g_slTestTextureRoot = -2;
}

// A material's textures load below the library's texture directory; the root is put back after.
TEST_F(PrototypeFileIOTest, MaterialTexturesLoadBelowTheLibrarysTextureDirectory)
{
    m_files.Write("effects/textured.sla",
                  "<slPrototypeLibrary><slEffectPrototype name=\"puff\">"
                  "<slEffectComponentPrototype class=\"slParticleEmitterPrototype\" name=\"p\"><detail>"
                  "<slParticleData type=\"sprite\"><texture>smoke</texture></slParticleData>"
                  "</detail></slEffectComponentPrototype></slEffectPrototype></slPrototypeLibrary>");
    library.SetTextureDirectory("fx/textures/");
    const int32_t before = pmTexture_GetLoadRoot();
    // The two roots must differ at the start, or the checks at the end could not tell a switched
    // root from an unchanged one.
    ASSERT_NE(before, library.GetTextureDirectory());
    const pmTextureNameRemapHook saved = pmTexture_GetNameRemapHook();
    // The hook is used as a probe: it returns the name unchanged and notes which root is set while
    // the texture is being loaded.
    pmTexture_SetNameRemapHook([](const char* name) {
        g_slTestTextureRoot = pmTexture_GetLoadRoot();
        return name;
    });
    // EXPECT rather than ASSERT, so that a failed load still goes on to put the earlier hook back
    // and does not affect later tests.
    EXPECT_NE(library.LoadFile("effects/textured.sla", true), nullptr);
    pmTexture_SetNameRemapHook(saved);
    EXPECT_EQ(g_slTestTextureRoot, library.GetTextureDirectory());
    EXPECT_EQ(pmTexture_GetLoadRoot(), before);
}
