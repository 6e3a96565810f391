// PortAudio for the sound card, opened on its first use. Linked, it would be mapped in every run
// with ALSA, JACK and Berkeley DB, some 0.8 MB of resident pages that decoding a recording
// never touches.
#pragma once

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <string>

namespace kavrik::platform {

// The functions the sound card calls, typed by the libraries' own headers.
struct PortAudioLibrary {
    decltype(&::Pa_Initialize) Pa_Initialize = nullptr;
    decltype(&::Pa_Terminate) Pa_Terminate = nullptr;
    decltype(&::Pa_GetErrorText) Pa_GetErrorText = nullptr;
    decltype(&::Pa_GetDeviceCount) Pa_GetDeviceCount = nullptr;
    decltype(&::Pa_GetDefaultInputDevice) Pa_GetDefaultInputDevice = nullptr;
    decltype(&::Pa_GetDeviceInfo) Pa_GetDeviceInfo = nullptr;
    decltype(&::Pa_GetHostApiInfo) Pa_GetHostApiInfo = nullptr;
    decltype(&::Pa_IsFormatSupported) Pa_IsFormatSupported = nullptr;
    decltype(&::Pa_OpenStream) Pa_OpenStream = nullptr;
    decltype(&::Pa_StartStream) Pa_StartStream = nullptr;
    decltype(&::Pa_StopStream) Pa_StopStream = nullptr;
    decltype(&::Pa_CloseStream) Pa_CloseStream = nullptr;
    // PortAudio's back ends, only to keep their own reports off the error output; each null
    // when its library (libasound.so.2, libjack.so.0) is not there, and then left to speak.
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler = nullptr;
    decltype(&::jack_set_error_function) jack_set_error_function = nullptr;
    decltype(&::jack_set_info_function) jack_set_info_function = nullptr;
};

// libportaudio.so.2 with the two back ends, opened by the first call and kept open to the end of
// the process; every later call gets the same table, or the same failure. Null, with `error`
// naming the library and saying why, when PortAudio cannot be opened or lacks one of its
// functions. Any thread.
const PortAudioLibrary* OpenPortAudioLibrary(std::string& error);

}  // namespace kavrik::platform
