// I/Q from an SDR through SoapySDR. The device is set up from the options (rate, tuning, gain,
// antenna, settings) and read as a stream of complex float. It never stops silently: timeouts
// are waited out, overflows counted and handed on as lost samples, and a device that stops
// answering or fails its stream is closed and opened again, with a line each time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/iq/iq_options.h"
#include "platform/iq/iq_source.h"

namespace SoapySDR {
class Device;
class Stream;
}  // namespace SoapySDR

namespace kavrik::iq {

struct SoapyOptions {
    std::string device;                                        // "driver=airspyhf", "driver=rtlsdr,serial=..."
    double sampleRate = 0.0;                                   // asked for; the device's own is read back
    double centerHz = 0.0;                                     // the band's middle on the air
    std::optional<double> gainDb;                              // --gain
    std::vector<std::pair<std::string, double>> gainElements;  // --gain-elements
    double freqCorrectionPpm = 0.0;
    double freqOffsetKhz = 0.0;  // an upconverter's: the device tunes centerHz + this
    std::string antenna;
    KeyValues settings;  // --device-settings
    // Without a sample this long the device counts as no longer answering.
    double silenceSeconds = 5.0;
    double reopenDelaySeconds = 1.0;
    int maxReopens = -1;  // attempts in a row before giving up; -1: never give up
};

class SoapySource : public IqSource {
public:
    using Report = std::function<void(const std::string&)>;  // one line, no newline

    // Opens and starts the device. Null with `error` set when it cannot be opened or set up as
    // asked (no such device, gain element, antenna or setting; no automatic gain to fall back on).
    static std::unique_ptr<SoapySource> Open(const SoapyOptions& options, Report report, std::string& error);
    ~SoapySource() override;
    SoapySource(const SoapySource&) = delete;
    SoapySource& operator=(const SoapySource&) = delete;

    double SampleRate() const override { return rate_; }
    IqRead Read(std::span<Cf> out) override;
    const std::string& Error() const override { return error_; }

    // Ends the current and every later Read; from any thread.
    void Stop() { stop_ = true; }
    std::uint64_t Overflows() const { return overflows_; }
    std::uint64_t LostSamples() const { return lostTotal_; }
    int Reopenings() const { return reopenings_; }

private:
    using Clock = std::chrono::steady_clock;
    SoapySource(SoapyOptions options, Report report) : options_(std::move(options)), report_(std::move(report)) {}
    bool Setup(std::string& error);
    void Close();
    bool Reopen();
    bool Pause(double seconds);  // false when stopped meanwhile
    void ReportLost(std::uint64_t lost);

    SoapyOptions options_;
    Report report_;
    SoapySDR::Device* device_ = nullptr;
    SoapySDR::Stream* stream_ = nullptr;
    double rate_ = 0.0;
    std::atomic<bool> stop_{false};
    std::string error_;
    Clock::time_point lastSamples_{};
    Clock::time_point streamStart_{};
    std::uint64_t delivered_ = 0;  // samples since the stream started, lost ones included
    long long nextTimeNs_ = 0;
    bool haveTime_ = false;
    bool overflowed_ = false;
    std::uint64_t overflows_ = 0;
    std::uint64_t lostTotal_ = 0;
    int reopenings_ = 0;
    int failedReopens_ = 0;
};

// One line per SoapySDR device found ("driver=..., label=..."); empty with `error` set when the
// search failed.
std::vector<std::string> ListSoapyDevices(std::string& error);

}  // namespace kavrik::iq
