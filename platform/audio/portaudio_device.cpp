/*
 * Captures mono 16-bit audio through a PortAudio library loaded at run time, and lists the input
 * devices. Open loads and initialises the library, resolves the requested device and opens a
 * stream at the modem rate. If the device lacks that rate, the stream runs at the device's default
 * rate with float samples and a rate converter. PortAudio's callback enters OnInput, which passes
 * the samples, converted when needed, to the block assembler. Close closes the stream and
 * terminates PortAudio; the destructor calls it.
 */
#include "platform/audio/portaudio_device.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio/portaudio_library.h"

namespace kavrik::platform {

namespace {

constexpr double kRate = modem::kSampleRate;

void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJack(const char*) {}

// Starts PortAudio without the sound libraries' own chatter on the error output (ALSA and JACK
// report every device they probe and cannot use); what matters reaches the user as the open
// failure. A JACK server is used when one runs, never started for us.
PaError InitialisePortAudio(const PortAudioLibrary& pa) {
    // Each hook is installed only when the loaded library provides it.
    if (pa.snd_lib_error_set_handler != nullptr) pa.snd_lib_error_set_handler(&IgnoreAlsa);
    if (pa.jack_set_error_function != nullptr) pa.jack_set_error_function(&IgnoreJack);
    if (pa.jack_set_info_function != nullptr) pa.jack_set_info_function(&IgnoreJack);
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    return pa.Pa_Initialize();
}

// The input device named by the user (an index, or part of its name; empty for the default),
// or paNoDevice.
PaDeviceIndex FindDevice(const PortAudioLibrary& pa, const std::string& wanted) {
    if (wanted.empty()) return pa.Pa_GetDefaultInputDevice();
    char* end = nullptr;
    // A string that parses as a whole number is an index: "3" selects device 3, while "3a" or
    // "USB" is matched against names.
    const long index = std::strtol(wanted.c_str(), &end, 10);
    if (end != wanted.c_str() && *end == '\0') {
        // An index that is out of range, or that names a device without inputs, yields paNoDevice.
        if (index < 0 || index >= pa.Pa_GetDeviceCount()) return paNoDevice;
        const PaDeviceInfo* info = pa.Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(index));
        return info != nullptr && info->maxInputChannels > 0 ? static_cast<PaDeviceIndex>(index) : paNoDevice;
    }
    for (PaDeviceIndex i = 0; i < pa.Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = pa.Pa_GetDeviceInfo(i);
        // The first input device whose name contains the text, compared case-sensitively, is
        // chosen.
        if (info != nullptr && info->maxInputChannels > 0 && std::string(info->name).find(wanted) != std::string::npos) return i;
    }
    return paNoDevice;
}

}  // namespace

modem::OpenResult MapPortAudioError(int error) {
    using modem::OpenError;
    switch (error) {
        case paNoError: return {};
        case paInvalidDevice: return {OpenError::BadDeviceId, {}};
        case paDeviceUnavailable: return {OpenError::Allocated, {}};  // in use by another program
        case paNoDevice:
        case paHostApiNotFound:
        case paInvalidHostApi:
        case paNotInitialized: return {OpenError::NoDriver, {}};
        case paInsufficientMemory: return {OpenError::NoMemory, {}};
        case paInvalidFlag:
        case paBadIODeviceCombination:
        case paBufferTooBig:
        case paBufferTooSmall: return {OpenError::InvalidParam, {}};
        case paInvalidChannelCount:
        case paSampleFormatNotSupported:
        case paInvalidSampleRate: return {OpenError::BadFormat, {}};
        default: {
            // PortAudio is open already whenever it gave the error.
            std::string why;
            const PortAudioLibrary* pa = OpenPortAudioLibrary(why);
            // Codes not listed keep PortAudio's own text, or just the number when the library
            // cannot be loaded.
            return {OpenError::Other, pa != nullptr ? pa->Pa_GetErrorText(error) : "PortAudio error " + std::to_string(error)};
        }
    }
}

std::vector<InputDeviceInfo> ListInputDevices(std::string& error) {
    std::vector<InputDeviceInfo> devices;
    const PortAudioLibrary* pa = OpenPortAudioLibrary(error);
    if (pa == nullptr) return devices;
    // Listing runs its own initialisation and terminates it before returning, apart from any open
    // device.
    const PaError init = InitialisePortAudio(*pa);
    if (init != paNoError) {
        error = pa->Pa_GetErrorText(init);
        return devices;
    }
    const PaDeviceIndex defaultInput = pa->Pa_GetDefaultInputDevice();
    for (PaDeviceIndex i = 0; i < pa->Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = pa->Pa_GetDeviceInfo(i);
        // Devices with no input channels are left out.
        if (info == nullptr || info->maxInputChannels < 1) continue;
        const PaHostApiInfo* api = pa->Pa_GetHostApiInfo(info->hostApi);
        // A device whose host API has no info is listed with an empty API name.
        devices.push_back({i, info->name, api != nullptr ? api->name : "", info->defaultSampleRate, i == defaultInput});
    }
    pa->Pa_Terminate();
    return devices;
}

PortAudioDevice::PortAudioDevice(std::string device) : deviceSpec_(std::move(device)) {}

PortAudioDevice::~PortAudioDevice() { Close(); }

modem::OpenResult PortAudioDevice::Open(FilledCallback onFilled) {
    std::string unavailable;
    pa_ = OpenPortAudioLibrary(unavailable);
    // A library that cannot be loaded is reported with its loader's message.
    if (pa_ == nullptr) return {modem::OpenError::Other, unavailable};
    const PaError init = InitialisePortAudio(*pa_);
    if (init != paNoError) return MapPortAudioError(init);
    // From here on Close terminates PortAudio, so every later failed return is undone by Close or
    // the destructor.
    initialised_ = true;

    const PaDeviceIndex index = FindDevice(*pa_, deviceSpec_);
    if (index == paNoDevice) {
        // No input at all is a missing driver; a device asked for and not found a bad id.
        return {deviceSpec_.empty() ? modem::OpenError::NoDriver : modem::OpenError::BadDeviceId, {}};
    }
    const PaDeviceInfo* info = pa_->Pa_GetDeviceInfo(index);
    PaStreamParameters params{};
    params.device = index;
    params.channelCount = 1;
    params.sampleFormat = paInt16;
    params.suggestedLatency = info->defaultLowInputLatency;

    deviceRate_ = kRate;
    converting_ = false;
    // If mono 16-bit input at 7200 samples/s is refused, a device that defaults to 48000, for
    // example, runs at 48000 in float, and RateConverter brings that down to 7200.
    if (pa_->Pa_IsFormatSupported(&params, nullptr, kRate) != paFormatIsSupported) {
        // Open at the device's own rate and convert.
        deviceRate_ = info->defaultSampleRate;
        params.sampleFormat = paFloat32;
        converting_ = true;
        // Any exception from building the converter is reported as a bad format.
        try {
            converter_ = std::make_unique<RateConverter>(deviceRate_, kRate, ConversionQuality::Fast);
        } catch (const std::exception&) {
            return {modem::OpenError::BadFormat, {}};
        }
    }
    // The assembler's callback is set before the stream opens, so it is in place for the first
    // input.
    assembler_.SetCallback(std::move(onFilled));
    PaStream* stream = nullptr;
    // paClipOff turns off PortAudio's clipping, and the cast fits the static member to PortAudio's
    // callback type.
    const PaError opened = pa_->Pa_OpenStream(&stream, &params, nullptr, deviceRate_, paFramesPerBufferUnspecified, paClipOff,
                                              reinterpret_cast<PaStreamCallback*>(&PortAudioDevice::Callback), this);
    if (opened != paNoError) return MapPortAudioError(opened);
    // stream_ is set only on success, so Start, Stop and Close skip the stream after a failed
    // open.
    stream_ = stream;
    return {};
}

int PortAudioDevice::Callback(const void* input, void*, unsigned long frames, const void*, unsigned long, void* self) {
    static_cast<PortAudioDevice*>(self)->OnInput(input, frames);
    // Returning paContinue keeps the stream running after every buffer.
    return paContinue;
}

void PortAudioDevice::OnInput(const void* input, unsigned long frames) {
    // A call without an input buffer is ignored.
    if (input == nullptr) return;
    if (!converting_) {
        assembler_.Push(std::span<const std::int16_t>(static_cast<const std::int16_t*>(input), frames));
        return;
    }
    converter_->Process(std::span<const float>(static_cast<const float*>(input), frames), false, [&](std::span<const float> out) {
        std::int16_t pcm[256];
        // Converted samples go to the assembler in chunks of at most 256; for example, 600 outputs
        // become 256, 256 and 88.
        for (std::size_t at = 0; at < out.size(); at += 256) {
            const std::size_t n = std::min<std::size_t>(256, out.size() - at);
            for (std::size_t i = 0; i < n; ++i) pcm[i] = FloatToPcm16(out[at + i]);
            assembler_.Push(std::span<const std::int16_t>(pcm, n));
        }
    });
}

void PortAudioDevice::Start() {
    // Start and Stop do nothing when no stream is open.
    if (stream_ != nullptr) pa_->Pa_StartStream(static_cast<PaStream*>(stream_));
}

void PortAudioDevice::Stop() {
    if (stream_ != nullptr) pa_->Pa_StopStream(static_cast<PaStream*>(stream_));
}

// Only the assembler's buffers are forgotten; the stream itself is untouched.
void PortAudioDevice::Reset() { assembler_.Reset(); }

void PortAudioDevice::Close() {
    if (stream_ != nullptr) {
        pa_->Pa_CloseStream(static_cast<PaStream*>(stream_));
        stream_ = nullptr;
    }
    // PortAudio is terminated only if this device initialised it, so a second Close does nothing
    // more.
    if (initialised_) {
        pa_->Pa_Terminate();
        initialised_ = false;
    }
}

// Returns 1 with the message on the error output when PortAudio cannot be loaded or initialised;
// otherwise it prints each input device, with an asterisk on the default, and returns 0.
int PrintInputDevices(const char* program) {
    std::string error;
    const auto devices = ListInputDevices(error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    if (devices.empty()) std::printf("no input devices\n");
    for (const auto& d : devices)
        std::printf("%3d %s %s (%s, %.0f samples/s)\n", d.index, d.isDefault ? "*" : " ", d.name.c_str(), d.hostApi.c_str(),
                    d.defaultRate);
    return 0;
}

}  // namespace kavrik::platform
