/*
 * Opens the default SDL microphone and copies what it records into a ring that the voice code
 * reads by position. SDL's audio thread writes the ring through Callback, while the other methods
 * serve the caller's side. Open has to succeed before GetReadPosition or Copy give data, and
 * registering the maker lets the voice input code create the device.
 */
#include "Network/Linux/NG_SdlVoiceCapture.h"

#include <SDL.h>

#include <cstring>

namespace
{
class ngSdlVoiceCapture : public ngVoiceCaptureDevice
{
public:
    // The device is closed before the members are destroyed, so the callback cannot write to a
    // ring that is gone.
    ~ngSdlVoiceCapture() override { Close(); }

    bool Open() override
    {
        if (m_device != 0)
            return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        // Set before the checks below, so that Close on a failure path also releases the audio
        // subsystem.
        m_subsystem = true;
        // SDL's dummy and disk drivers capture silence from no microphone: no device.
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0 ||
            SDL_GetNumAudioDevices(1) <= 0)
        {
            Close();
            return false;
        }
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof(want));
        want.freq = 8000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 256;
        want.callback = &ngSdlVoiceCapture::Callback;
        want.userdata = this;
        // The ring is emptied before the device exists, since from then on the audio thread may
        // write to it.
        m_ring.Reset();
        // With 0 allowed changes SDL converts to the requested format, so Callback can rely on
        // 16-bit mono samples.
        m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &m_have, 0);
        if (m_device == 0)
        {
            Close();
            return false;
        }
        // SDL opens a device paused; the callback delivers nothing until this call.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    // Works on a half-opened device and when called twice, as each part is released only if held.
    void Close() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        m_device = 0;
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }

    void GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const override
    {
        flags = 0;
        formats = 1;
        channels = 1;
    }

    bool GetReadPosition(uint32_t& position) override
    {
        if (m_device == 0)
            return false;
        position = m_ring.GetPosition();
        return true;
    }

    bool Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result) override
    {
        if (m_device == 0)
        {
            result = 1;
            return false;
        }
        m_ring.Copy(offset, destination, length);
        result = 0;
        return true;
    }

private:
    // On SDL's audio thread: the captured samples into the ring.
    static void Callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<ngSdlVoiceCapture*>(user);
        int16_t samples[512];
        while (length >= 2)
        {
            // Cuts the block to the local buffer: 2050 bytes are 1025 samples, written as 512, 512
            // and 1. An odd last byte is dropped.
            const int count = length / 2 < 512 ? length / 2 : 512;
            std::memcpy(samples, stream, size_t(count) * 2);
            self->m_ring.Write(samples, uint32_t(count));
            stream += count * 2;
            length -= count * 2;
        }
    }

    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_have = {};
    bool m_subsystem = false;
    ngVoiceCaptureRing m_ring;
};
}  // namespace

std::unique_ptr<ngVoiceCaptureDevice> ngSdlVoiceCapture_Make()
{
    return std::make_unique<ngSdlVoiceCapture>();
}

void ngSdlVoiceCapture_Register()
{
    ngVoiceInput_SetDeviceMaker(&ngSdlVoiceCapture_Make);
}
