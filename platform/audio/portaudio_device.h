// The sound card through PortAudio: mono 16-bit input at 7200 samples/s from the default input
// device or one chosen by name or index. A device that cannot deliver 7200 samples/s is opened
// at its own default rate and converted to 7200. PortAudio's errors map onto the open failures
// users know ("... BADDEVICEID" and the others); any other failure keeps PortAudio's text.
// PortAudio itself is opened on the first use (portaudio_library.h): where it is not installed,
// the device list is empty and an open fails, both saying so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modem/audio_device.h"
#include "platform/audio/block_assembler.h"
#include "platform/audio/rate_converter.h"

namespace kavrik::platform {

struct PortAudioLibrary;

struct InputDeviceInfo {
    int index;
    std::string name;
    std::string hostApi;
    double defaultRate;
    bool isDefault;
};

// A PortAudio error as an open failure: the kinds users know where one fits (a device in use
// is ALLOCATED, an unsupported channel count, sample format or rate BADFORMAT, ...), else
// Other with PortAudio's own text.
modem::OpenResult MapPortAudioError(int error);

// The input devices PortAudio knows, or an empty list (and `error`) when it cannot start.
std::vector<InputDeviceInfo> ListInputDevices(std::string& error);

// --list-devices: one line per input device on standard output (the default one starred), or
// "<program>: <error>" on standard error. Returns the exit status (0, or 1 when PortAudio
// cannot start).
int PrintInputDevices(const char* program);

class PortAudioDevice : public modem::AudioDevice {
public:
    // `device`: empty for the default input, a number for that device index, or a part of a
    // device name (the first input device whose name contains it).
    explicit PortAudioDevice(std::string device = {});
    ~PortAudioDevice() override;

    modem::OpenResult Open(FilledCallback onFilled) override;
    void Prepare(modem::CaptureHeader& header) override { header.prepared = true; }
    void Unprepare(modem::CaptureHeader& header) override { header.prepared = false; }
    void AddBuffer(modem::CaptureHeader& header) override { assembler_.AddBuffer(header); }
    void Start() override;
    void Stop() override;
    void Reset() override;
    void Close() override;
    std::int64_t SamplesLost() const override { return assembler_.SamplesLost(); }

    // The rate the device was opened at (7200, or the rate converted from).
    double DeviceRate() const { return deviceRate_; }

private:
    static int Callback(const void* input, void* output, unsigned long frames, const void* timeInfo, unsigned long statusFlags,
                        void* self);
    void OnInput(const void* input, unsigned long frames);

    std::string deviceSpec_;
    const PortAudioLibrary* pa_ = nullptr;  // from the first Open on
    bool initialised_ = false;
    void* stream_ = nullptr;
    double deviceRate_ = 0;
    bool converting_ = false;
    BlockAssembler assembler_;
    std::unique_ptr<RateConverter> converter_;
    std::vector<std::int16_t> converted_;
};

}  // namespace kavrik::platform
