/*
 * Checks how particle module properties are written to XML, read back and evaluated over arrays of
 * times. The text tests compare a module's saved output with one fixed string, then call the
 * readers and writers directly with odd input such as missing attributes, words in place of
 * numbers, unordered points and extreme values. Parsed text comes from slTestXml and written text
 * is collected in slTestWrittenText, which is cleared between checks. The evaluation tests use
 * Evaluate as the reference for EvaluateArray and prefill the output, so that any stray write
 * shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "SL_ModuleTestSupport.h"

namespace
{
// Exact text that a default slTestAllForms saves at depth 0, tabs and blank lines included. It
// also serves as load input, so a change to the defaults or the layout must be made here too. The
// y curve of Push shows the empty form: method -1 and no points.
const char* const kAllFormsText =
    "<Rows>3</Rows>\n"
    "<Index>-2</Index>\n"
    "<CoordinateSpace>1</CoordinateSpace>\n"
    "<Strength>0.500000</Strength>\n"
    "<Point x=\"1.000000\" y=\"2.000000\" z=\"3.000000\" />\n"
    "<Plane x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" w=\"-4.000000\" />\n"
    "<Spin x=\"0.500000\" y=\"0.750000\" z=\"0.250000\" />\n"
    "<Fade>\n"
    "\t<eval_method>2</eval_method>\n"
    "\t<point data=\"1.000000\" time=\"0.000000\" />\n"
    "\t<point data=\"0.000000\" time=\"1.000000\" />\n"
    "</Fade>\n"
    "\n"
    "<Push>\n"
    "\t<x>\n"
    "\t\t<eval_method>2</eval_method>\n"
    "\t\t<point data=\"1.000000\" time=\"0.000000\" />\n"
    "\t\t<point data=\"2.000000\" time=\"1.000000\" />\n"
    "\t</x>\n"
    "\t<y>\n"
    "\t\t<eval_method>-1</eval_method>\n"
    "\t</y>\n"
    "\t<z>\n"
    "\t\t<eval_method>0</eval_method>\n"
    "\t\t<point data=\"-3.000000\" time=\"0.000000\" />\n"
    "\t</z>\n"
    "</Push>\n"
    "\n";

// Compares only the first count entries, so whatever lies in the slots beyond them cannot make two
// curves differ. Floats are compared exactly, which suits the values used here because both sides
// come from the same decimal numbers.
bool SameCurve(const slEvaluator<float>& a, const slEvaluator<float>& b)
{
    if (a.method != b.method || a.count != b.count)
        return false;
    for (int32_t i = 0; i < a.count; ++i)
        if (a.data[i] != b.data[i] || a.time[i] != b.time[i])
            return false;
    return true;
}

// The parsed document lives only for this call, so callers examine the returned curve after its
// source text is gone.
slEvaluator<float> ReadCurve(const std::string& text)
{
    slTestXml xml(text);
    return slModuleXml_ReadCurve(xml.Root());
}
}  // namespace

TEST(SlModuleProperty, SavesEveryFormByteForByteAndReadsItBack)
{
    slTestAllForms module;
    slTestWrittenText out;
    module.SaveXML(out.File(), 0);
    EXPECT_EQ(out.Text(), kAllFormsText);

    // Read into a module whose every property differs: the text restores all of them.
    slTestAllForms other;
    other.SetRows(0);
    other.SetIndex(0);
    other.SetCoordinateSpace(0);
    other.SetStrength(0);
    other.SetPoint(maVector3D(0, 0, 0));
    other.SetPlane(maVector4D(0, 0, 0, 0));
    other.SetSpin(maEulerAngles{0, 0, 0});
    other.SetFade(slEvaluator<float>::Unset());
    other.SetPush(slEvaluator<maVector3D>::Unset());
    // The saved properties are siblings, and an XML document needs a single root, so an enclosing
    // element is added before parsing.
    slTestXml xml(std::string("<slParticleModule class=\"slParticleModuleSizeOverVelocity\">") + kAllFormsText +
                  "</slParticleModule>");
    other.LoadXML(xml.Root());
    // Without this the second save would follow the first in the buffer and the comparison would
    // fail.
    out.Clear();
    other.SaveXML(out.File(), 0);
    EXPECT_EQ(out.Text(), kAllFormsText);
    // The text comparison alone would still pass if x and z were swapped in both the writer and
    // the reader. Checking the fields ties each angle to its own attribute.
    EXPECT_EQ(other.GetSpin().z, 0.25f);
    EXPECT_EQ(other.GetSpin().x, 0.5f);
    EXPECT_TRUE(SameCurve(other.GetPush().y, slEvaluator<float>::Unset()));
}

TEST(SlModuleProperty, WritersIndentAndPrintAsStated)
{
    maMatrix4x4 m;
    // Each cell gets a distinct value, so a transposed or shifted matrix changes the text: row 1,
    // column 2 holds 6 and must appear as z of J.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = float(r * 4 + c);
    slTestWrittenText out;
    slModuleXml_WriteMatrix4x4(out.File(), 1, "transform", m);
    EXPECT_EQ(out.Text(),
              "\t<transform>"
              "<I x=\"0.000000\" y=\"1.000000\" z=\"2.000000\" w=\"3.000000\" />"
              "<J x=\"4.000000\" y=\"5.000000\" z=\"6.000000\" w=\"7.000000\" />"
              "<K x=\"8.000000\" y=\"9.000000\" z=\"10.000000\" w=\"11.000000\" />"
              "<L x=\"12.000000\" y=\"13.000000\" z=\"14.000000\" w=\"15.000000\" />"
              "</transform>");
    out.Clear();
    // The 32-bit pattern is printed as a signed number, so 0x80000000 becomes -2147483648. The
    // expected text also shows that these writers add no line break: the two elements run
    // together.
    slModuleXml_WriteUInt32(out.File(), 2, "Mask", 0x80000000u);
    slModuleXml_WriteVector2(out.File(), 0, "UV", maVector2D(0.5f, -1.0f));
    EXPECT_EQ(out.Text(), "\t\t<Mask>-2147483648</Mask><UV x=\"0.500000\" y=\"-1.000000\" />");

    // The largest float still fits the writer's buffer.
    out.Clear();
    // The number takes 47 characters: a sign, 39 digits, the point and six decimals.
    slModuleXml_WriteFloat(out.File(), 0, "Big", -3.4028235e38f);
    EXPECT_EQ(out.Text(), "<Big>-340282346638528859811704183484516925440.000000</Big>");

    // A matrix read back from its own text.
    out.Clear();
    slModuleXml_WriteMatrix4x4(out.File(), 0, "transform", m);
    slTestXml xml(out.Text());
    const maMatrix4x4 back = slModuleXml_ReadMatrix4x4(xml.Root());
    // A bitwise match is possible because small whole numbers lose nothing when printed with six
    // decimals.
    EXPECT_EQ(std::memcmp(&back, &m, sizeof(m)), 0);
}

TEST(SlModuleProperty, ReadersTakeNumbersLikeAtoiAndAtof)
{
    // Each text goes through both readers. For 2.75e1 the integer reader stops at the point and
    // gives 2, while the float reader takes the exponent and gives 27.5.
    const struct
    {
        const char* text;
        int32_t asInt;
        float asFloat;
    } cases[] = {
        {"<v>260</v>", 260, 260.0f},
        {"<v>  -17xyz</v>", -17, -17.0f},
        {"<v>+8</v>", 8, 8.0f},
        {"<v>2.75e1</v>", 2, 27.5f},
        {"<v>seven</v>", 0, 0.0f},
        {"<v></v>", 0, 0.0f},
        {"<v>0.1</v>", 0, 0.1f},
    };
    for (const auto& c : cases)
    {
        slTestXml xml(c.text);
        ASSERT_NE(xml.Root(), nullptr) << c.text;
        EXPECT_EQ(slModuleXml_ReadInt32(xml.Root()), c.asInt) << c.text;
        EXPECT_EQ(slModuleXml_ReadFloat(xml.Root()), c.asFloat) << c.text;
    }
    // An 8-bit property keeps the low byte; an unsigned one the 32-bit pattern.
    slTestXml byte("<v>260</v>");
    // 260 is 256 + 4, so 4 remains.
    EXPECT_EQ(slModuleXml_ReadUInt8(byte.Root()), 4);
    slTestXml negative("<v>-1</v>");
    EXPECT_EQ(slModuleXml_ReadUInt32(negative.Root()), 0xFFFFFFFFu);
}

TEST(SlModuleProperty, MissingAttributesAndRowsReadZero)
{
    // Here y and w are absent and z is not a number; both cases must give zero.
    slTestXml vector("<v x=\"1.5\" z=\"oops\" />");
    const maVector4D v = slModuleXml_ReadVector4(vector.Root());
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);

    slTestXml euler("<v y=\"2\" />");
    const maEulerAngles e = slModuleXml_ReadEulerAngles(euler.Root());
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 2.0f);

    // Rows are found by name, not by position: J is the only child, yet its values belong in row
    // 1.
    slTestXml matrix("<m><J x=\"1\" y=\"2\" z=\"3\" w=\"4\" /></m>");
    const maMatrix4x4 m = slModuleXml_ReadMatrix4x4(matrix.Root());
    EXPECT_EQ(m.m[0][0], 0.0f);
    EXPECT_EQ(m.m[1][3], 4.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    // A point without its time is at time 0.
    const slEvaluator<float> curve = ReadCurve("<c><eval_method>2</eval_method><point data=\"3\" /></c>");
    EXPECT_EQ(curve.count, 1);
    EXPECT_EQ(curve.data[0], 3.0f);
    EXPECT_EQ(curve.time[0], 0.0f);
}

TEST(SlModuleProperty, CurveReadingKeepsOrderedPointsUpToEight)
{
    // Data and time both rise with i, so no point is out of order and only the limit of eight can
    // drop the last two.
    std::string ten = "<c><eval_method>2</eval_method>";
    for (int i = 0; i < 10; ++i)
        ten += "<point data=\"" + std::to_string(i) + "\" time=\"" + std::to_string(i) + "\" />";
    ten += "</c>";

    // In the first case 0.2 is dropped because it follows 0.5, while 0.7 is kept because it is
    // later than 0.5, the last point kept.
    const struct
    {
        const char* what;
        std::string text;
        slEvaluator<float> want;
    } cases[] = {
        {"out-of-order point dropped",
         "<c><eval_method>2</eval_method><point data=\"1\" time=\"0\" /><point data=\"2\" time=\"0.5\" />"
         "<point data=\"3\" time=\"0.2\" /><point data=\"4\" time=\"0.7\" /></c>",
         slTest_Curve(2, {{1, 0}, {2, 0.5f}, {4, 0.7f}})},
        {"ten points keep eight", ten,
         slTest_Curve(2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}})},
        {"no eval_method reads unset", "<c><point data=\"1\" time=\"0\" /></c>", slEvaluator<float>::Unset()},
        {"eval_method -1 takes no points", "<c><eval_method>-1</eval_method><point data=\"1\" time=\"0\" /></c>",
         slEvaluator<float>::Unset()},
        {"unknown method keeps points", "<c><eval_method>7</eval_method><point data=\"5\" time=\"0\" /></c>",
         slTest_Curve(7, {{5, 0}})},
        {"other children ignored",
         "<c><colour>red</colour><eval_method>1</eval_method><pt data=\"9\" /><point data=\"2\" time=\"0\" /></c>",
         slTest_Curve(1, {{2, 0}})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameCurve(ReadCurve(c.text), c.want)) << c.what;

    // Missing components of a vector curve are unset.
    slTestXml vector("<v><y><eval_method>0</eval_method><point data=\"4\" time=\"0\" /></y></v>");
    const slEvaluator<maVector3D> v = slModuleXml_ReadCurve3(vector.Root());
    EXPECT_TRUE(SameCurve(v.x, slEvaluator<float>::Unset()));
    EXPECT_TRUE(SameCurve(v.y, slTest_Curve(0, {{4, 0}})));
    EXPECT_TRUE(SameCurve(v.z, slEvaluator<float>::Unset()));
}

TEST(SlModuleProperty, ModuleLoadKeepsWhatTheElementLacks)
{
    slTestAllForms module;
    slTestXml xml("<m><Strength>2</Strength><Unknown>9</Unknown><Index>many</Index></m>");
    module.LoadXML(xml.Root());
    EXPECT_EQ(module.GetStrength(), 2.0f);
    // The element is present but holds no number, so the old -2 is replaced by 0. Rows has no
    // element and keeps its 3.
    EXPECT_EQ(module.GetIndex(), 0);
    EXPECT_EQ(module.GetRows(), 3);
    EXPECT_EQ(module.GetPoint().y, 2.0f);
    // A null element must be accepted and leave the module as it was.
    module.LoadXML(nullptr);
    EXPECT_EQ(module.GetStrength(), 2.0f);
}

// EvaluateArray against a loop of Evaluate, bit for bit, for every method, odd lengths and strides.
TEST(SlModuleProperty, EvaluateArrayGivesTheSingleEvaluationsResults)
{
    // The fixed seed repeats the same sequence on every run, so a failing curve can be reproduced.
    std::mt19937 random(119);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    // Ages reach beyond 0 to 1 on both sides, which covers times before the first point and after
    // the last.
    std::uniform_real_distribution<float> age(-0.5f, 1.5f);
    std::vector<float> times(103);
    for (float& t : times)
        t = age(random);
    // The special times sit at low indices so that short runs meet them too: a count of 7 already
    // includes the NaN and 0.
    times[5] = NAN;
    times[6] = 0.0f;
    times[7] = 1.0f;

    std::vector<slEvaluator<float>> curves = {
        slTest_Curve(0, {{2.5f, 0}}),
        slTest_Curve(5, {{-1.0f, 0}, {3.0f, 1}}),
        slTest_Curve(1, {{1, 0}, {0, 0}, {-1, 0}}),
        slTest_Curve(1, {{4, 0}}),
        slTest_Curve(2, {{5, 0.5f}}),
        slTest_Curve(2, {{1, 0}, {1, 0}, {3, 0.5f}, {3, 0.5f}, {0, 1}}),
    };
    for (int n = 0; n < 40; ++n)
    {
        slEvaluator<float> curve = slEvaluator<float>::Unset();
        // Methods alternate while the point count cycles through 1 to 8, so method 1 gets odd
        // counts and method 2 even ones.
        curve.SetMethod(1 + n % 2);
        const int points = 1 + n % 8;
        float t = 0.0f;
        for (int i = 0; i < points; ++i)
        {
            curve.AddPoint(value(random), t);
            // Some neighbouring points share a time: eight points fall at 0, 0, 0.25, 0.5, 0.5,
            // 0.75, 1 and 1.
            t += (i % 3 == 0) ? 0.0f : 0.25f;
        }
        curves.push_back(curve);
    }
    for (size_t c = 0; c < curves.size(); ++c)
        for (uint32_t stride : {1u, 3u, 4u})
            for (uint32_t n : {0u, 1u, 4u, 7u, 103u})
            {
                // One extra float at the end acts as a guard. For 7 results at stride 3 there are
                // 22 floats, and index 21 must stay -99. A count of 0 leaves just the guard.
                std::vector<float> got(size_t(n) * stride + 1, -99.0f);
                curves[c].EvaluateArray(times.data(), got.data(), n, stride);
                for (uint32_t i = 0; i < n; ++i)
                {
                    const float want = curves[c].Evaluate(times[i]);
                    const float have = got[size_t(i) * stride];
                    // Comparing bytes lets identical NaN results match, which == would reject, and
                    // tells 0 from -0.
                    EXPECT_TRUE(std::memcmp(&want, &have, sizeof(float)) == 0)
                        << "curve " << c << " stride " << stride << " i " << i << ": " << have << " != " << want;
                }
                EXPECT_EQ(got.back(), -99.0f);
                // Only every stride-th float is written: with stride 4 (a colour's alpha from
                // offset 3) the other three of each element are spared.
                for (size_t k = 0; k + 1 < got.size(); ++k)
                {
                    if (k % stride != 0)
                    {
                        EXPECT_EQ(got[k], -99.0f) << "stride " << stride << " k " << k;
                    }
                }
            }
}

TEST(SlModuleProperty, EvaluateArrayOfEmptyCurvesWritesNothing)
{
    const float times[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    // Room for five vectors of three floats. The scalar call below is given only five times, but
    // all 15 floats are checked.
    float out[15];
    std::fill(std::begin(out), std::end(out), 7.0f);
    slEvaluator<float>::Unset().EvaluateArray(times, out, 5, 1);
    for (float f : out)
        EXPECT_EQ(f, 7.0f);

    // A vector curve fills only the components that have points.
    slTest_VectorCurve().EvaluateArray(times, out, 5);
    for (int i = 0; i < 5; ++i)
    {
        // Components are interleaved, with component c of element i at 3 * i + c. For time 0.25 at
        // i = 1, x is 1.25 in out[3], y keeps the 7 in out[4] and z is -3 in out[5].
        EXPECT_EQ(out[3 * i], 1.0f + times[i]);
        EXPECT_EQ(out[3 * i + 1], 7.0f);
        EXPECT_EQ(out[3 * i + 2], -3.0f);
    }
}
