#include "platform/audio/portaudio_library.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/dynamic_library.h"

namespace kavrik::platform {

namespace {

struct OpenedPortAudio {
    DynamicLibrary portAudio{"libportaudio.so.2"};
    std::optional<DynamicLibrary> alsa;
    std::optional<DynamicLibrary> jack;
    PortAudioLibrary functions;
    bool complete = false;

    OpenedPortAudio() {
        DynamicLibrary& pa = portAudio;
        const bool found[] = {
            pa.Resolve("Pa_Initialize", functions.Pa_Initialize),
            pa.Resolve("Pa_Terminate", functions.Pa_Terminate),
            pa.Resolve("Pa_GetErrorText", functions.Pa_GetErrorText),
            pa.Resolve("Pa_GetDeviceCount", functions.Pa_GetDeviceCount),
            pa.Resolve("Pa_GetDefaultInputDevice", functions.Pa_GetDefaultInputDevice),
            pa.Resolve("Pa_GetDeviceInfo", functions.Pa_GetDeviceInfo),
            pa.Resolve("Pa_GetHostApiInfo", functions.Pa_GetHostApiInfo),
            pa.Resolve("Pa_IsFormatSupported", functions.Pa_IsFormatSupported),
            pa.Resolve("Pa_OpenStream", functions.Pa_OpenStream),
            pa.Resolve("Pa_StartStream", functions.Pa_StartStream),
            pa.Resolve("Pa_StopStream", functions.Pa_StopStream),
            pa.Resolve("Pa_CloseStream", functions.Pa_CloseStream),
        };
        complete = std::all_of(std::begin(found), std::end(found), [](bool f) { return f; });
        if (!complete) return;
        // PortAudio has brought in the back ends it was built with: opening them again finds
        // those same copies, whose handlers its calls go through. Without them PortAudio still
        // works, only more talkative.
        alsa.emplace("libasound.so.2");
        alsa->Resolve("snd_lib_error_set_handler", functions.snd_lib_error_set_handler);
        jack.emplace("libjack.so.0");
        jack->Resolve("jack_set_error_function", functions.jack_set_error_function);
        jack->Resolve("jack_set_info_function", functions.jack_set_info_function);
    }
};

}  // namespace

const PortAudioLibrary* OpenPortAudioLibrary(std::string& error) {
    // Made on the first call (thread-safe, as any function-local static) and never destroyed:
    // PortAudio is started and stopped around each use but the library stays, and closing it
    // while static destructors run at exit, in an order nobody chose, could take its code (and
    // its back ends' threads) away from a stream still being closed.
    static const OpenedPortAudio* const opened = new OpenedPortAudio();
    if (!opened->complete) {
        error = opened->portAudio.Error();
        return nullptr;
    }
    return &opened->functions;
}

}  // namespace kavrik::platform
