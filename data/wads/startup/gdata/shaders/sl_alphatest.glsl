// The alpha test of the blend record in force, set by the material that applied it:
// x enabled (0 or 1), y reference (0..255), z compare function (0 never, 1 less, 2 equal,
// 3 less-equal, 4 greater, 5 not-equal, 6 greater-equal, 7 always). Fragments that fail are
// discarded; the alpha is compared as the 8-bit value a target would store.
uniform vec4 g_slAlphaTest;
void slAlphaTest(float alpha)
{
    if (g_slAlphaTest.x == 0.0)
        return;
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float r = g_slAlphaTest.y;
    int f = int(g_slAlphaTest.z + 0.5);
    bool pass = f == 1 ? a < r : f == 2 ? a == r : f == 3 ? a <= r : f == 4 ? a > r : f == 5 ? a != r
              : f == 6 ? a >= r : f != 0;
    if (!pass)
        discard;
}
