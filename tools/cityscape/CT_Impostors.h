#pragma once
// Impostor pictures of a building rendered headless: the detailed model seen from the front
// (looking along +z), framed on an impostor sprite (offset to its centre, half width and half
// height) with an orthographic camera, lit from a fixed direction and tinted (damage darkens).

#include <cstdint>
#include <string>
#include <vector>

struct pmRenderControl;

class ctImpostorRenderer
{
public:
    // Opens a surfaceless EGL context of the frame size; a picture is the frame box-filtered
    // down, so its sides divide the frame's (Available tells whether the context opened).
    ctImpostorRenderer(uint32_t maxWidth, uint32_t maxHeight);
    ~ctImpostorRenderer();
    ctImpostorRenderer(const ctImpostorRenderer&) = delete;
    ctImpostorRenderer& operator=(const ctImpostorRenderer&) = delete;

    bool Available() const { return m_control != nullptr; }
    // RGBA, top row first; transparent where the building is not. False with a reason.
    bool Render(const std::vector<uint8_t>& modelFile, const float sprite[5], uint32_t width, uint32_t height,
                float tint, std::vector<uint8_t>* rgba, std::string* error);

private:
    pmRenderControl* m_control = nullptr;
    int32_t m_previousBackEnd = 0;
    uint32_t m_maxWidth, m_maxHeight;
};
