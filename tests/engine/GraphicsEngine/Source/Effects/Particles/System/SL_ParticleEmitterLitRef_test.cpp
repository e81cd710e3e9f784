// Lit references: effects naming a lit emitter's effect, read from "common\effects\" into the
// factory's own library, share one instance of it (made by the first reference, stopped and
// given back once by the last); a reference to anything else shows the unit box.
#include <gtest/gtest.h>

#include <string>

#include "../../SL_EffectTestSupport.h"
#include "../Modules/SL_ModuleTestSupport.h"
#include "PM_TestSupport.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleEmitterLitRef.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeLibrary.h"

namespace
{
// Builds the text of one effect with a single component named c. The schedule's emitter entry has
// to repeat that name, as this is what ties the component to its lifetime of 100. detail is pasted
// in as it stands, so it must be empty or well-formed markup.
std::string slLitRefTest_Effect(const char* name, const char* componentClass, const char* detail)
{
    return std::string("<slEffectPrototype name=\"") + name + "\"><slEffectComponentPrototype class=\"" +
           componentClass + "\" name=\"c\">" + detail +
           "</slEffectComponentPrototype><slEffectSchedule><slEffectScheduleItem><emitter>c</emitter>"
           "<lifetime>100</lifetime></slEffectScheduleItem></slEffectSchedule></slEffectPrototype>";
}

// An effect whose one component refers to target. Its render phase of 4 differs from the 1 that a
// newly made reference has, so reading 4 back shows that the detail block was parsed.
std::string slLitRefTest_User(const char* name, const char* target)
{
    // The joined string is a temporary that lives until the end of the return statement, so its
    // c_str() stays valid while slLitRefTest_Effect copies it.
    return slLitRefTest_Effect(name, "slParticleEmitterLitRefPrototype",
                               (std::string("<detail><effectName>") + target +
                                "</effectName><render_phase>4</render_phase></detail>")
                                   .c_str());
}

// Writes the effect files and starts the particle renderer before each test. The referenced
// effects and their users are in separate files, because a test loads users.sla itself and the
// references must find the rest.
class LitRefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file bears the name of the effect inside it, since a reference has just the effect's
        // name to look for. users.sla needs no such match, because the tests load it by path.
        m_files.Write("common/effects/litfx.sla",
                      "<slPrototypeLibrary>" + slLitRefTest_Effect("litfx", "slParticleEmitterLitPrototype", "") +
                          "</slPrototypeLibrary>");
        // The same shape with an ordinary emitter: a reference to it finds an effect but no lit
        // emitter in it.
        m_files.Write("common/effects/plainfx.sla",
                      "<slPrototypeLibrary>" + slLitRefTest_Effect("plainfx", "slParticleEmitterPrototype", "") +
                          "</slPrototypeLibrary>");
        // userA and userB name the same target so that sharing can be observed; plainUser covers
        // the fallback.
        m_files.Write("effects/users.sla", "<slPrototypeLibrary>" + slLitRefTest_User("userA", "litfx") +
                                               slLitRefTest_User("userB", "litfx") +
                                               slLitRefTest_User("plainUser", "plainfx") + "</slPrototypeLibrary>");
        // A fatal failure here makes the framework skip the test body, so no test runs without the
        // renderer.
        ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    }
    void TearDown() override
    {
        // m_library is a member and outlives TearDown. Without this call its files would still be
        // loaded while the renderer shuts down.
        m_library.RemoveAllFiles();
        slParticleRender::Shutdown();
    }
    // Gives null both for a missing effect and for a first component of another class, so a caller
    // can check for either with one assertion.
    static slParticleEmitterLitRefPrototype* Reference(slEffectPrototype* effect)
    {
        return effect != nullptr ? dynamic_cast<slParticleEmitterLitRefPrototype*>(effect->GetComponent(0)) : nullptr;
    }

    // Declared before m_library and therefore destroyed after it: the files stay in place for as
    // long as the library exists.
    pmTestFiles m_files;
    slPrototypeLibrary m_library;
};
}  // namespace

TEST_F(LitRefTest, TwoReferencesShareOneInstanceReleasedOnce)
{
    ASSERT_NE(m_library.LoadFile("effects/users.sla", true), nullptr);
    slParticleEmitterLitRefPrototype* refA = Reference(m_library.GetEffect("userA", true));
    ASSERT_NE(refA, nullptr);
    EXPECT_STREQ(refA->GetEffectName(), "litfx");
    EXPECT_EQ(refA->renderPhase, 4);
    ASSERT_NE(refA->GetReferencedEffect(), nullptr);  // read from common\effects\litfx.sla
    // The lit emitter belongs to the referenced effect's prototype and is available before any
    // instance exists.
    slParticleEmitterLitPrototype* lit = refA->GetLitEmitter();
    ASSERT_NE(lit, nullptr);
    // Both users reach the same prototype object. The reference count and the shared instance are
    // kept there, which is what makes the sharing possible.
    EXPECT_EQ(Reference(m_library.GetEffect("userB", true))->GetLitEmitter(), lit);

    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 16, 16});
    slEffectInstance* a = system.CreateInstance(m_library.GetEffect("userA", true), nullptr);
    slEffectInstance* b = system.CreateInstance(m_library.GetEffect("userB", true), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The counts below are read after a frame has run, by which time both users have taken their
    // reference.
    slTest_Frame(system, 1.0f / 30.0f);
    EXPECT_EQ(lit->GetReferenceCount(), 2);
    slEffectInstance* shared = lit->GetSharedInstance();
    ASSERT_NE(shared, nullptr);
    // The two users plus the one shared instance; without sharing there would be four.
    EXPECT_EQ(system.GetInstanceCount(), 3u);
    auto* shown = dynamic_cast<slParticleEmitterLitRefInstance*>(a->GetComponent(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetLitEmitter(), lit);
    EXPECT_EQ(shown->GetState(), slEffectComponentState_Active);

    system.ReleaseInstance(a);
    // A release takes effect as the system runs its frames, so the count is looked at after some
    // have passed.
    for (int f = 0; f < 3; ++f)
        slTest_Frame(system, 1.0f / 30.0f);
    EXPECT_EQ(lit->GetReferenceCount(), 1);
    // The same pointer as before: while userB still refers to it, the shared instance is neither
    // stopped nor made again.
    EXPECT_EQ(lit->GetSharedInstance(), shared);
    system.ReleaseInstance(b);
    // The last release has more to clear away: once the reference is gone, the shared instance is
    // itself handed back and must be released in turn.
    for (int f = 0; f < 4; ++f)
        slTest_Frame(system, 1.0f / 30.0f);
    EXPECT_EQ(lit->GetReferenceCount(), 0);
    EXPECT_EQ(lit->GetSharedInstance(), nullptr);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
}

// The fallback applies when the named effect exists but holds no lit emitter. The user must still
// be created, run and released normally.
TEST_F(LitRefTest, AReferenceToAPlainEmitterShowsTheUnitBox)
{
    ASSERT_NE(m_library.LoadFile("effects/users.sla", true), nullptr);
    slParticleEmitterLitRefPrototype* plain = Reference(m_library.GetEffect("plainUser", true));
    ASSERT_NE(plain, nullptr);
    // The effect itself was found, so the null lit emitter below comes from the emitter's class
    // and not from a missing file.
    ASSERT_NE(plain->GetReferencedEffect(), nullptr);
    EXPECT_EQ(plain->GetLitEmitter(), nullptr);
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 16, 16});
    slEffectInstance* user = system.CreateInstance(m_library.GetEffect("plainUser", true), nullptr);
    ASSERT_NE(user, nullptr);
    // Moved away from the origin to show that the fallback box ignores the position; shifted, it
    // would read 5, 6, 7, 6, 7, 8.
    user->SetPosition(5.0f, 6.0f, 7.0f);
    slTest_Frame(system, 1.0f / 30.0f);
    auto* shown = dynamic_cast<slParticleEmitterLitRefInstance*>(user->GetComponent(0));
    ASSERT_NE(shown, nullptr);
    float box[6];
    shown->GetBox(box);
    // Two opposite corners, three floats each.
    const float unit[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], unit[i]) << i;
    system.ReleaseInstance(user);
    slTest_Frame(system, 1.0f / 30.0f);
}

// Covers a reference used by itself, outside any effect: when its name is looked up, and what
// remains after a failed lookup.
TEST_F(LitRefTest, MissingEffectsAreReportedAndNewNamesResolveAtOnce)
{
    slParticleEmitterLitRefPrototype reference;
    EXPECT_EQ(reference.renderPhase, 1);
    reference.SetEffectName("nothere");
    EXPECT_EQ(reference.GetReferencedEffect(), nullptr);  // not finalised: nothing resolved yet
    {
        // The capture surrounds just Finalise, so the message must come from there and not from
        // SetEffectName above.
        twLogCapture log;
        reference.Finalise();
        EXPECT_NE(log.Text().find("Could not get effect nothere"), std::string::npos);
    }
    // A failed lookup does not stop the reference from being finalised; it simply has no effect.
    EXPECT_TRUE(reference.IsFinalised());
    EXPECT_EQ(reference.GetReferencedEffect(), nullptr);
    reference.SetEffectName("litfx");  // finalised: its file is read at once
    ASSERT_NE(reference.GetReferencedEffect(), nullptr);
    // The earlier failure leaves no trace: a new name replaces it, and the lit emitter is looked
    // up along with the effect.
    EXPECT_NE(reference.GetLitEmitter(), nullptr);
}

// Destroys the instances while references are still held, instead of releasing them one by one,
// and checks that neither a count nor a pointer to the shared instance is left.
TEST_F(LitRefTest, DestroyingEverythingWithReferencesAliveLeavesNoneBehind)
{
    ASSERT_NE(m_library.LoadFile("effects/users.sla", true), nullptr);
    slParticleEmitterLitPrototype* lit = Reference(m_library.GetEffect("userA", true))->GetLitEmitter();
    ASSERT_NE(lit, nullptr);
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 16, 16});
    // userA appears twice because references are counted per instance, not per prototype: two
    // prototypes give three references.
    for (const char* name : {"userA", "userB", "userA"})
        ASSERT_NE(system.CreateInstance(m_library.GetEffect(name, true), nullptr), nullptr);
    slTest_Frame(system, 1.0f / 30.0f);
    ASSERT_EQ(lit->GetReferenceCount(), 3);
    // Three users and the one instance they share.
    EXPECT_EQ(system.GetInstanceCount(), 4u);
    // The references give the shared instance back while the walk destroys it too.
    system.DestroyAll();
    EXPECT_EQ(lit->GetReferenceCount(), 0);
    // The prototype outlives the instances, so a pointer left here would refer to a destroyed one
    // and be handed to the next reference.
    EXPECT_EQ(lit->GetSharedInstance(), nullptr);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    // The system works on afterwards.
    ASSERT_NE(system.CreateInstance(m_library.GetEffect("userA", true), nullptr), nullptr);
    slTest_Frame(system, 1.0f / 30.0f);
    // Exactly 1 shows that the count restarted from zero, with nothing left over and nothing taken
    // away twice.
    EXPECT_EQ(lit->GetReferenceCount(), 1);
    system.DestroyAll();
    EXPECT_EQ(lit->GetReferenceCount(), 0);
}

// Follows who is primary and who is registered with the buffer manager, first with a lit instance
// made directly, then with a reference beside it, and lastly after both are released.
TEST_F(LitRefTest, LitInstancesOfOtherEffectsDrawThroughBuffersAndTheSharedOneIsPrimary)
{
    ASSERT_NE(m_library.LoadFile("effects/users.sla", true), nullptr);
    slParticleEmitterLitRefPrototype* refA = Reference(m_library.GetEffect("userA", true));
    slParticleEmitterLitPrototype* lit = refA->GetLitEmitter();
    ASSERT_NE(lit, nullptr);
    slParticleBufferManager* manager = slParticleBufferManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // Looks an instance up by address. The parameter has the base type, so a derived pointer is
    // converted before the comparison and matches the entry in the list.
    auto registered = [manager](const slParticleBufferInstance* instance) {
        for (const slParticleBufferInstance* r : manager->GetRegistered())
            if (r == instance)
                return true;
        return false;
    };

    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 16, 16});
    // The lit effect itself, made before any reference: its instance is the first, so primary.
    slEffectInstance* own = system.CreateInstance(refA->GetReferencedEffect(), nullptr);
    ASSERT_NE(own, nullptr);
    slTest_Frame(system, 1.0f / 30.0f);
    auto* direct = dynamic_cast<slParticleEmitterLitInstance*>(own->GetComponent(0));
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->IsBufferRegistered());
    EXPECT_TRUE(registered(direct));
    // With no shared instance yet, the directly made one fills the role.
    EXPECT_EQ(lit->GetPrimaryInstance(), direct);
    // The lit emitter is itself the buffer prototype; the cast brings both sides to the same base
    // pointer type.
    EXPECT_EQ(direct->GetBufferPrototype(), static_cast<slParticleBufferPrototype*>(lit));
    EXPECT_TRUE(lit->HasCurrentInstance());

    // A reference makes the shared instance, whose lit instance takes over as primary and is not
    // drawn through a buffer; the reference is.
    slEffectInstance* user = system.CreateInstance(m_library.GetEffect("userA", true), nullptr);
    ASSERT_NE(user, nullptr);
    user->SetPosition(5.0f, 6.0f, 7.0f);
    for (int f = 0; f < 2; ++f)
        slTest_Frame(system, 1.0f / 30.0f);
    ASSERT_NE(lit->GetSharedInstance(), nullptr);
    auto* primary = dynamic_cast<slParticleEmitterLitInstance*>(lit->GetSharedInstance()->GetComponent(0));
    ASSERT_NE(primary, nullptr);
    EXPECT_FALSE(primary->IsBufferRegistered());
    EXPECT_FALSE(registered(primary));
    // The role changes hands although direct is still alive, so code must not keep the primary
    // from an earlier frame.
    EXPECT_EQ(lit->GetPrimaryInstance(), primary);
    auto* shown = dynamic_cast<slParticleEmitterLitRefInstance*>(user->GetComponent(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(registered(shown));
    // The reference has no buffer prototype of its own: it answers with the lit emitter's, the
    // same one direct uses.
    EXPECT_EQ(shown->GetBufferPrototype(), static_cast<slParticleBufferPrototype*>(lit));
    // The primary's box moved to the reference's position.
    float box[6];
    shown->GetBox(box);
    const float* primaryBox = primary->GetBoundingBox();
    const float at[3] = {5.0f, 6.0f, 7.0f};
    // i % 3 runs x, y, z for each corner, so index 4, the second corner's y, must be the primary's
    // value plus 6.
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(box[i], primaryBox[i] + at[i % 3]) << i;
    float current[6];
    // The prototype reports the primary's box as it is, without the 5, 6, 7 of the user.
    lit->GetCurrentBoundingBox(current);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(current[i], primaryBox[i]) << i;

    // Without a buffer assigned this frame, the lighting pass and the reference draw nothing.
    EXPECT_EQ(lit->assignedBuffer, nullptr);
    // These two calls have no expectation of their own; what counts is that they return with no
    // buffer assigned.
    direct->DrawBufferLighting();
    shown->Render(maMatrix4x4_Identity);

    system.ReleaseInstance(user);
    system.ReleaseInstance(own);
    // Enough frames for both released instances and for the shared one, which follows its last
    // reference.
    for (int f = 0; f < 4; ++f)
        slTest_Frame(system, 1.0f / 30.0f);
    EXPECT_EQ(system.GetInstanceCount(), 0u);
    // The manager lists instances by pointer, so each must have left the list before it is
    // destroyed.
    EXPECT_TRUE(manager->GetRegistered().empty());
    EXPECT_EQ(lit->GetPrimaryInstance(), nullptr);
    EXPECT_FALSE(lit->HasCurrentInstance());
}

// Sets colours and brightnesses on the prototype, then reads the products through the interface
// that the primary and the reference have in common.
TEST_F(LitRefTest, LightingIsColourTimesBrightnessAndTheToneTextureIsShown)
{
    ASSERT_NE(m_library.LoadFile("effects/users.sla", true), nullptr);
    slParticleEmitterLitPrototype* lit = Reference(m_library.GetEffect("userA", true))->GetLitEmitter();
    ASSERT_NE(lit, nullptr);
    // Halves and quarters multiply exactly in binary. Ambient gives 0.5 * 2 = 1 and, for w, 1 * 2
    // = 2; diffuse gives 0.25 * 0.5 = 0.125 for x.
    lit->SetAmbientColour(maVector4D(0.5f, 0.5f, 0.5f, 1.0f));
    lit->SetAmbientBrightness(2.0f);
    lit->SetDiffuseColour(maVector4D(0.25f, 0.5f, 1.0f, 0.5f));
    lit->SetDiffuseBrightness(0.5f);
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 16, 16});
    slEffectInstance* user = system.CreateInstance(m_library.GetEffect("userA", true), nullptr);
    ASSERT_NE(user, nullptr);
    slTest_Frame(system, 1.0f / 30.0f);
    // The primary and the reference must report the same light, so that a reference looks like the
    // emitter it stands for.
    for (const slParticleBufferInstance* face :
         {static_cast<const slParticleBufferInstance*>(lit->GetPrimaryInstance()),
          static_cast<const slParticleBufferInstance*>(
              dynamic_cast<slParticleEmitterLitRefInstance*>(user->GetComponent(0)))})
    {
        // A failed dynamic_cast arrives here as null, and a null primary stays null through the
        // cast, so this check covers both.
        ASSERT_NE(face, nullptr);
        const maVector4D ambient = face->GetAmbientColour();
        EXPECT_FLOAT_EQ(ambient.x, 1.0f);
        EXPECT_FLOAT_EQ(ambient.y, 1.0f);
        EXPECT_FLOAT_EQ(ambient.z, 1.0f);
        // The fourth component is scaled as well, and the result is not limited to 1.
        EXPECT_FLOAT_EQ(ambient.w, 2.0f);
        const maVector4D diffuse = face->GetDiffuseColour();
        EXPECT_FLOAT_EQ(diffuse.x, 0.125f);
        EXPECT_FLOAT_EQ(diffuse.y, 0.25f);
        EXPECT_FLOAT_EQ(diffuse.z, 0.5f);
        EXPECT_FLOAT_EQ(diffuse.w, 0.25f);
        EXPECT_EQ(face->GetDiffuseToneTexture(), lit->GetToneTexture());
    }
    system.DestroyAll();
}

// The lit emitter's lighting block: read after the emitter's blocks (the tone texture below the
// library's texture directory), written with the four values on one line and the texture's name
// after its last slash, and read back the same.
TEST_F(LitRefTest, TheLightingBlockReadsAndWritesBack)
{
    // The doubled backslash is one character in the text, so the name read is tones\warm, a
    // texture in a subdirectory.
    const std::string lighting =
        "<lighting>"
        "<ambient_color x=\"0.25\" y=\"0.5\" z=\"0.75\" w=\"1\" /><ambient_brightness>2</ambient_brightness>"
        "<diffuse_color x=\"1\" y=\"0.5\" z=\"0\" w=\"0.5\" /><diffuse_brightness>0.5</diffuse_brightness>"
        "<diffuse_tone_texture_name>tones\\warm</diffuse_tone_texture_name></lighting>";
    m_files.Write("effects/lit.sla", "<slPrototypeLibrary>" +
                                         slLitRefTest_Effect("lit", "slParticleEmitterLitPrototype", lighting.c_str()) +
                                         "</slPrototypeLibrary>");
    slPrototypeFile* file = m_library.LoadFile("effects/lit.sla", true);
    ASSERT_NE(file, nullptr);
    slEffectPrototype* effect = m_library.GetEffect("lit", true);
    ASSERT_NE(effect, nullptr);
    auto* lit = dynamic_cast<slParticleEmitterLitPrototype*>(effect->GetComponent(0));
    ASSERT_NE(lit, nullptr);
    EXPECT_FLOAT_EQ(lit->GetAmbientColour().y, 0.5f);
    EXPECT_FLOAT_EQ(lit->GetAmbientColour().z, 0.75f);
    EXPECT_FLOAT_EQ(lit->GetAmbientBrightness(), 2.0f);
    EXPECT_FLOAT_EQ(lit->GetDiffuseColour().x, 1.0f);
    EXPECT_FLOAT_EQ(lit->GetDiffuseColour().w, 0.5f);
    EXPECT_FLOAT_EQ(lit->GetDiffuseBrightness(), 0.5f);
    ASSERT_NE(lit->GetToneTexture(), nullptr);

    std::string saved;
    {
        // The capture ends with this block and its text is copied out first, which leaves the
        // second save below with a capture of its own.
        slTestWrittenText out;
        ASSERT_TRUE(file->Save("effects/out.sla"));
        saved = out.Text();
    }
    // The later searches start from this position, so a match earlier in the file cannot satisfy
    // them.
    const size_t at = saved.find("<lighting>\n");
    ASSERT_NE(at, std::string::npos) << saved;
    // Numbers are written with six decimals, so 0.25 becomes 0.250000. The line breaks at both
    // ends of the pattern prove that the four values share one line.
    EXPECT_NE(saved.find("\n<ambient_color x=\"0.250000\" y=\"0.500000\" z=\"0.750000\" w=\"1.000000\" />"
                         "<ambient_brightness>2.000000</ambient_brightness><diffuse_color x=\"1.000000\" "
                         "y=\"0.500000\" z=\"0.000000\" w=\"0.500000\" />"
                         "<diffuse_brightness>0.500000</diffuse_brightness>\n",
                         at),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<diffuse_tone_texture_name>warm</diffuse_tone_texture_name>\n", at), std::string::npos)
        << saved;
    // If the required block were missing, its find would return npos, the largest value, and the
    // comparison would fail; so this checks its presence as well as the order.
    EXPECT_GT(saved.find("<lighting>"), saved.find("</slParticleModuleRequired>"));

    // Read back, it saves the same again.
    m_library.RemoveAllFiles();
    // again.sla defines the effect lit a second time, which is why the library is emptied first.
    // The effect and lit pointers above belong to the removed file and are not used from here on.
    m_files.Write("effects/again.sla", saved);
    slPrototypeFile* again = m_library.LoadFile("effects/again.sla", true);
    ASSERT_NE(again, nullptr);
    slTestWrittenText out;
    ASSERT_TRUE(again->Save("effects/out.sla"));
    // The first save turned tones\warm into warm and padded the numbers; the second has nothing
    // left to change, so the texts must be identical.
    EXPECT_EQ(out.Text(), saved);
}
