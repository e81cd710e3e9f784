// Landmarks' colour: the material's colour times its diffuse texture at the vertex's texture
// coordinates (the draw binds white where a material names no texture).
uniform vec4 g_modelColour;
uniform sampler2D m_pmDiffuseTexture;
in vec2 v_texCoord;
vec4 lmDiffuse()
{
    return g_modelColour * texture(m_pmDiffuseTexture, v_texCoord);
}
