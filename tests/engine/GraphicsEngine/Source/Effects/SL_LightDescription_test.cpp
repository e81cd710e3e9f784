// Light descriptions: what each make function stores, the uploaded light-0 constants as the
// symbol table holds them, and the bounding spheres.
#include <gtest/gtest.h>

#include <cmath>

#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "PM_ShaderSymbols.h"
#include "SL_LightDescription.h"

namespace
{
// Starts a new symbol table for each test and shuts it down afterwards, so ids and uploaded values
// don't carry over from one test to the next. A test that restarts the table itself must leave it
// running for TearDown.
class LightDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override { pmShaderSymbols_Startup(64); }
    void TearDown() override { pmShaderSymbols_Shutdown(); }

    // Goes from name to id to stored floats. GetId also gives an id to a name it hasn't met, which
    // the restart test relies on.
    static const float* Symbol(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }

    // A light at (10, 20, 30) turned a quarter about y.
    static maMatrix4x4 Placed()
    {
        // Rows hold the axes and the fourth row the position. The light's x axis becomes world -z
        // and its z axis, the direction it shines in, becomes world +x.
        maMatrix4x4 m = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 20, 30, 1}}};
        return m;
    }
};

// Compares element by element with an absolute tolerance; passing 0 demands equal values.
void ExpectMatrixNear(const maMatrix4x4& expected, const maMatrix4x4& actual, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "element " << r << "," << c;
}

TEST_F(LightDescriptionTest, SpotProjectionIsBiasTimesPerspectiveTimesInverse)
{
    slLightDescription light;
    const float outer = 0.6f, inner = 0.4f, range = 500.0f;
    slLightDescription_MakeSpot(&light, Placed(), maVector3D(1, 0.5f, 0.25f), maVector3D(0.1f, 0.2f, 0.3f), range,
                                outer, inner);
    EXPECT_EQ(slLightType_Spot, light.type);
    EXPECT_FLOAT_EQ(range, light.radius);
    // The angles are in radians and measured from the axis, and only their cosines are kept. The
    // wider angle has the smaller cosine: cos 0.6 is about 0.825, cos 0.4 about 0.921.
    EXPECT_FLOAT_EQ(std::cos(outer), light.outerCosine);
    EXPECT_FLOAT_EQ(std::cos(inner), light.innerCosine);

    // Independently: the light's own frame, a square perspective of twice the inner angle, the bias.
    maMatrix4x4 inverse, perspective, expected;
    maMatrix4x4_Invert(&inverse, Placed());
    // The field of view is the full angle, hence the doubling: 2 * 0.4 = 0.8 radians. The outer
    // angle plays no part in the projection.
    maMatrix4x4_MakePerspectiveFov(&perspective, 2.0f * inner, 1.0f, range);
    maMatrix4x4 clip;
    // The right-hand matrix acts on a point first, so a point goes into the light's frame, then
    // through the perspective, and last through the bias. Swapping the arguments gives another
    // matrix.
    maMatrix4x4_Multiply(&clip, perspective, inverse);
    maMatrix4x4_Multiply(&expected, slLightDescription_TextureBias, clip);
    ExpectMatrixNear(expected, light.projection, 1e-4f);

    // A point on the light's axis lands in the middle of the texture; x and y are divided by w.
    maVector4D onAxis(10.0f + 100.0f, 20.0f, 30.0f, 1.0f), projected;
    // The point lies 100 units along world +x from the light, which is (0, 0, 100) in the light's
    // frame. Its clip x and y are 0, so the bias alone supplies the 0.5 left after the division by
    // w.
    maMatrix4x4_TransformVector4(&projected, light.projection, onAxis);
    EXPECT_NEAR(0.5f, projected.x / projected.w, 1e-5f);
    EXPECT_NEAR(0.5f, projected.y / projected.w, 1e-5f);
}

TEST_F(LightDescriptionTest, PointProjectionIsTheMirroredInverse)
{
    slLightDescription light;
    slLightDescription_MakePoint(&light, Placed(), maVector3D(1, 1, 1), maVector3D(0, 0, 0), 40.0f, 7.0f);
    EXPECT_EQ(slLightType_Point, light.type);
    maMatrix4x4 inverse, expected;
    maMatrix4x4_InvertOrthonormal(&inverse, Placed());
    // The mirror has to follow the inverse. Applied first, it would flip the world position and
    // the light would no longer land on the origin.
    maMatrix4x4_Multiply(&expected, slLightDescription_Mirror, inverse);
    ExpectMatrixNear(expected, light.projection);
    // The light's own position goes to the origin, a point on its x axis to negative x.
    maVector3D p;
    maMatrix4x4_TransformPoint(&p, light.projection, maVector3D(10, 20, 30));
    EXPECT_NEAR(0.0f, maVector3D::Length(p), 1e-5f);
    // The offset from the light is (0, 0, -1), which the inverse turns into (1, 0, 0) and the
    // mirror into (-1, 0, 0).
    maMatrix4x4_TransformPoint(&p, light.projection, maVector3D(10, 20, 29)); // the transform's x axis is -z
    EXPECT_NEAR(-1.0f, p.x, 1e-5f);

    slLightDescription extended;
    slLightDescription_MakePointExtended(&extended, Placed(), maVector3D(1, 1, 1), maVector3D(0, 0, 0), 3.0f, 40.0f,
                                         7.0f, 0.25f);
    EXPECT_EQ(slLightType_PointExtended, extended.type);
    // The extra radius and the reflectivity don't enter the projection, so it must equal the plain
    // point light's exactly.
    ExpectMatrixNear(light.projection, extended.projection, 0.0f);
    EXPECT_FLOAT_EQ(3.0f, extended.extraRadius);
    EXPECT_FLOAT_EQ(0.25f, extended.reflectivity);
}

TEST_F(LightDescriptionTest, DirectionalLightKeepsItsDirectionAndAmbients)
{
    slLightDescription light;
    // A spot first: the make function must clear what it left.
    slLightDescription_MakeSpot(&light, Placed(), maVector3D(1, 1, 1), maVector3D(1, 1, 1), 10.0f, 0.5f, 0.3f);
    slLightDescription_MakeDirectional(&light, maVector3D(0, -1, 0), maVector3D(0.1f, 0.2f, 0.3f),
                                       maVector3D(0.4f, 0.5f, 0.6f), maVector3D(1, 0.9f, 0.8f), maVector3D(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(slLightType_Directional, light.type);
    ExpectMatrixNear(maMatrix4x4_Identity, light.projection, 0.0f);
    // The direction goes into the third row while the other rows stay those of the identity. With
    // this direction the second and third rows are opposite, so the matrix is no rotation and has
    // no inverse.
    const maMatrix4x4 transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    ExpectMatrixNear(transform, light.transform, 0.0f);
    // The spot had left 10 here. A radius of 0 doesn't mean a light without reach: the bounding
    // sphere of a directional light is still the largest float.
    EXPECT_EQ(0.0f, light.radius);
    EXPECT_EQ(0.0f, light.outerCosine);
    EXPECT_FLOAT_EQ(0.6f, light.ambientColor2.z);
}

TEST_F(LightDescriptionTest, UploadWritesTheLightZeroConstants)
{
    slLightDescription light;
    slLightDescription_MakeSpot(&light, Placed(), maVector3D(1, 0.5f, 0.25f), maVector3D(0.1f, 0.2f, 0.3f), 500.0f,
                                0.6f, 0.4f);
    // MakeSpot takes none of these five values, so they are set by hand. Their differing numbers
    // expose a field uploaded to the wrong place.
    light.ambientColor = maVector3D(0.01f, 0.02f, 0.03f);
    light.ambientColor2 = maVector3D(0.04f, 0.05f, 0.06f);
    light.secondRadius = 9.0f;
    light.extraRadius = 4.0f;
    light.reflectivity = 0.75f;
    slLightDescription_Upload(light, 0);

    struct Case
    {
        const char* name;
        float expected[4];
    };
    // Direction and position are the third and fourth rows of the transform, with w 0 and 1. The
    // radius constant packs radius, second radius and extra radius. The angle constant holds the
    // outer cosine minus the inner one, about 0.825 - 0.921 = -0.096, and then the inner cosine.
    const Case cases[] = {
        {"g_pmLightDirection0", {1, 0, 0, 0}},
        {"g_pmLightPosition0", {10, 20, 30, 1}},
        {"g_pmAmbientColor", {0.01f, 0.02f, 0.03f, 0}},
        {"g_pmAmbientColor2", {0.04f, 0.05f, 0.06f, 0}},
        {"g_pmLightColor0", {1, 0.5f, 0.25f, 0}},
        {"g_pmLightSpecular0", {0.1f, 0.2f, 0.3f, 0}},
        {"g_pmLightRadius0", {500, 9, 4, 0}},
        {"g_pmLightAngles0", {std::cos(0.6f) - std::cos(0.4f), std::cos(0.4f), 0, 0}},
        {"g_pmLightReflectivity", {0.75f, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const float* value = Symbol(c.name);
        // Four floats are read through this pointer next, so a null must end the test here.
        ASSERT_NE(nullptr, value) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], value[i]) << c.name << " component " << i;
    }
    const float* projection = Symbol("g_pmLightProjectionMatrix");
    ASSERT_NE(nullptr, projection);
    // The matrix is stored row by row without transposing: float 7, for example, is m[1][3].
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(light.projection.m[i / 4][i % 4], projection[i]) << i;
}

TEST_F(LightDescriptionTest, UploadFindsTheSymbolsAgainAfterARestart)
{
    slLightDescription light;
    slLightDescription_MakePoint(&light, Placed(), maVector3D(0.5f, 0.5f, 0.5f), maVector3D(0, 0, 0), 40.0f, 7.0f);
    // This first upload gives the light's symbols their ids in the old table.
    slLightDescription_Upload(light, 0);
    pmShaderSymbols_Shutdown();
    pmShaderSymbols_Startup(64);
    pmShaderSymbols_GetId("g_someoneElsesSymbol"); // takes the first id the light's symbols had
    // Ids from before the restart are stale. An upload that reused them would write into the other
    // symbol, which is expected to remain 0 below.
    slLightDescription_Upload(light, 0);
    EXPECT_FLOAT_EQ(0.5f, Symbol("g_pmLightColor0")[0]);
    EXPECT_FLOAT_EQ(40.0f, Symbol("g_pmLightRadius0")[0]);
    EXPECT_EQ(0.0f, Symbol("g_someoneElsesSymbol")[0]);
}

TEST_F(LightDescriptionTest, BoundingSpheres)
{
    // A spot is bounded by the whole sphere around its position, whatever its cone angles, and an
    // extended point light by its radius of 60, not by its extra radius of 2.
    slLightDescription point, spot, extended, directional;
    slLightDescription_MakePoint(&point, Placed(), maVector3D(1, 1, 1), maVector3D(0, 0, 0), 40.0f, 7.0f);
    slLightDescription_MakeSpot(&spot, Placed(), maVector3D(1, 1, 1), maVector3D(0, 0, 0), 300.0f, 0.5f, 0.3f);
    slLightDescription_MakePointExtended(&extended, Placed(), maVector3D(1, 1, 1), maVector3D(0, 0, 0), 2.0f, 60.0f,
                                         7.0f, 0.0f);
    slLightDescription_MakeDirectional(&directional, maVector3D(0, -1, 0), maVector3D(0, 0, 0), maVector3D(0, 0, 0),
                                       maVector3D(1, 1, 1), maVector3D(0, 0, 0));
    struct Case
    {
        const slLightDescription* light;
        maVector3D centre;
        float radius;
    };
    const Case cases[] = {
        {&point, maVector3D(10, 20, 30), 40.0f},
        {&spot, maVector3D(10, 20, 30), 300.0f},
        {&extended, maVector3D(10, 20, 30), 60.0f},
        {&directional, maVector3D(0, 0, 0), 3.4028235e38f},
    };
    for (const Case& c : cases)
    {
        // The expected values are the inputs themselves, so they are compared without tolerance.
        const maBoundingSphere sphere = slLightDescription_GetBoundingSphere(*c.light);
        EXPECT_EQ(c.centre.x, sphere.centre.x) << c.light->type;
        EXPECT_EQ(c.centre.y, sphere.centre.y) << c.light->type;
        EXPECT_EQ(c.centre.z, sphere.centre.z) << c.light->type;
        EXPECT_EQ(c.radius, sphere.radius) << c.light->type;
    }
    EXPECT_EQ(maFloatMax, slLightDescription_GetBoundingSphere(directional).radius);
}
} // namespace
