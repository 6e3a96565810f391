/*
 * Opens a SoapySDR receiver, sets it up from SoapyOptions and hands out its stream through Read.
 * Setup opens and configures the device and is run both by Open and by each Reopen; Close undoes
 * it and may be called any number of times. Read loops until it has samples or is stopped: it
 * waits out timeouts, marks overflows, and closes and reopens the device on errors or long
 * silence. Loss is worked out from the device's time stamps when there are any, else from the wall
 * clock against the samples delivered. stop_ is the only member that another thread may touch.
 */
#include "platform/iq/soapy_source.h"

#include <SoapySDR/Device.hpp>
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <thread>

namespace kavrik::iq {

namespace {

// Each readStream waits at most 100 ms, so a Stop is seen within about that time even when no
// samples come.
constexpr long kReadTimeoutUs = 100000;

// Gives "none" for an empty list, so a reason never ends in "(it has: )".
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

std::unique_ptr<SoapySource> SoapySource::Open(const SoapyOptions& options, Report report, std::string& error) {
    // Without a report function, lines go to standard error.
    if (!report) report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    std::unique_ptr<SoapySource> self(new SoapySource(options, std::move(report)));
    // On failure the half-built object is destroyed here, and its destructor closes the device.
    if (!self->Setup(error)) return nullptr;
    return self;
}

SoapySource::~SoapySource() { Close(); }

// Steps run in a fixed order: antenna, settings, sample rate, frequency correction, tuning, gain,
// then the stream. Every failure after the device is made calls Close, so a false return leaves no
// device open.
bool SoapySource::Setup(std::string& error) {
    const std::string& name = options_.device;
    try {
        device_ = SoapySDR::Device::make(name);
    } catch (const std::exception& e) {
        device_ = nullptr;
        error = "cannot open SDR device \"" + name + "\": " + e.what();
        return false;
    }
    if (device_ == nullptr) {
        error = "cannot open SDR device \"" + name + "\"";
        return false;
    }
    try {
        SoapySDR::Device& d = *device_;
        const int rx = SOAPY_SDR_RX;
        if (!options_.antenna.empty()) {
            const auto antennas = d.listAntennas(rx, 0);
            if (!Contains(antennas, options_.antenna)) {
                error = name + " has no antenna \"" + options_.antenna + "\" (it has: " + Join(antennas) + ")";
                Close();
                return false;
            }
            d.setAntenna(rx, 0, options_.antenna);
        }
        if (!options_.settings.empty()) {
            std::vector<std::string> keys;
            for (const auto& info : d.getSettingInfo()) keys.push_back(info.key);
            for (const auto& [key, value] : options_.settings) {
                if (!Contains(keys, key)) {
                    error = name + " has no setting \"" + key + "\" (it has: " + Join(keys) + ")";
                    Close();
                    return false;
                }
                d.writeSetting(key, value);
            }
        }
        d.setSampleRate(rx, 0, options_.sampleRate);
        const double rate = d.getSampleRate(rx, 0);
        // rate_ is 0 only on the first Setup, and then any rate read back is taken. On a reopen
        // the device must come back at the same rate as before, or the sample counts would no
        // longer line up with time.
        if (rate_ != 0.0 && rate != rate_) {
            std::ostringstream why;
            why << name << " came back at " << rate << " samples/s instead of " << rate_;
            error = why.str();
            Close();
            return false;
        }
        rate_ = rate;
        if (options_.freqCorrectionPpm != 0.0) {
            if (!d.hasFrequencyCorrection(rx, 0)) {
                error = name + " cannot correct its frequency (--freq-correction)";
                Close();
                return false;
            }
            d.setFrequencyCorrection(rx, 0, options_.freqCorrectionPpm);
        }
        // The device tunes to the band's middle plus the offset: 10e6 Hz with 120000 kHz tunes to
        // 130e6 Hz.
        d.setFrequency(rx, 0, options_.centerHz + options_.freqOffsetKhz * 1000.0);
        // Gain elements come first, then one overall gain, and only then automatic gain; manual
        // settings turn automatic gain off where the device has it.
        if (!options_.gainElements.empty()) {
            const auto gains = d.listGains(rx, 0);
            if (d.hasGainMode(rx, 0)) d.setGainMode(rx, 0, false);
            for (const auto& [element, db] : options_.gainElements) {
                if (!Contains(gains, element)) {
                    error = name + " has no gain element \"" + element + "\" (it has: " + Join(gains) + ")";
                    Close();
                    return false;
                }
                d.setGain(rx, 0, element, db);
            }
        } else if (options_.gainDb) {
            if (d.hasGainMode(rx, 0)) d.setGainMode(rx, 0, false);
            d.setGain(rx, 0, *options_.gainDb);
        } else if (d.hasGainMode(rx, 0)) {
            d.setGainMode(rx, 0, true);
        } else {
            error = name + " has no automatic gain: give --gain DB or --gain-elements NAME=DB,...";
            Close();
            return false;
        }
        stream_ = d.setupStream(rx, SOAPY_SDR_CF32, {0});
        if (stream_ == nullptr || d.activateStream(stream_) != 0) {
            error = name + ": its stream does not start";
            Close();
            return false;
        }
    } catch (const std::exception& e) {
        error = name + ": " + e.what();
        Close();
        return false;
    }
    // Each new stream starts its own count: the wall-clock estimate begins again, and the first
    // time stamp after a reopen does not count the gap as lost.
    streamStart_ = lastSamples_ = Clock::now();
    delivered_ = 0;
    haveTime_ = false;
    overflowed_ = false;
    return true;
}

void SoapySource::Close() {
    // Returns at once when there is no device, which makes repeated calls harmless.
    if (device_ == nullptr) return;
    try {
        if (stream_ != nullptr) {
            device_->deactivateStream(stream_);
            device_->closeStream(stream_);
        }
    } catch (const std::exception&) {
        // A failing device may fail its own closing too; it is unmade below all the same.
    }
    stream_ = nullptr;
    try {
        SoapySDR::Device::unmake(device_);
    } catch (const std::exception&) {}
    device_ = nullptr;
}

// Sleeps in 20 ms steps so that a Stop ends the wait early.
bool SoapySource::Pause(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (stop_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !stop_;
}

bool SoapySource::Reopen() {
    Close();
    while (!stop_) {
        // failedReopens_ counts attempts since the last samples arrived, since Read sets it back
        // to 0 on each delivery; a maxReopens of -1 never gives up.
        if (options_.maxReopens >= 0 && failedReopens_ >= options_.maxReopens) {
            // Only giving up sets error_; a stop during reopening ends the samples with no reason
            // given.
            error_ = options_.device + ": given up after " + std::to_string(failedReopens_) + " attempts to open it again";
            report_(error_);
            return false;
        }
        if (!Pause(options_.reopenDelaySeconds)) return false;
        ++failedReopens_;
        std::string why;
        if (Setup(why)) {
            ++reopenings_;
            report_(options_.device + ": opened again");
            return true;
        }
        report_("cannot open " + options_.device + " again: " + why);
    }
    return false;
}

void SoapySource::ReportLost(std::uint64_t lost) {
    lostTotal_ += lost;
    report_(options_.device + ": overflow, " + std::to_string(lost) + " samples lost (" + std::to_string(overflows_) +
            " overflows, " + std::to_string(lostTotal_) + " samples lost in all)");
}

IqRead SoapySource::Read(std::span<Cf> out) {
    IqRead result;
    while (!stop_) {
        if (device_ == nullptr && !Reopen()) break;
        void* buffers[] = {out.data()};
        int flags = 0;
        long long timeNs = 0;
        int got = 0;
        try {
            got = device_->readStream(stream_, buffers, out.size(), flags, timeNs, kReadTimeoutUs);
        } catch (const std::exception& e) {
            report_(options_.device + ": " + e.what() + "; closing it and opening it again");
            if (!Reopen()) break;
            continue;
        }
        const auto now = Clock::now();
        if (got > 0) {
            lastSamples_ = now;
            failedReopens_ = 0;
            std::uint64_t lost = 0;
            const bool timed = (flags & SOAPY_SDR_HAS_TIME) != 0;
            // The loss is the gap between the stamp and where the last block should have ended: at
            // 2e6 samples/s, a gap of 1e6 ns gives 2000 lost samples.
            if (timed && haveTime_ && timeNs > nextTimeNs_) {
                lost = static_cast<std::uint64_t>(std::llround(static_cast<double>(timeNs - nextTimeNs_) * rate_ / 1e9));
            } else if (overflowed_ && !timed) {
                // Without time stamps the loss is what the wall clock says is missing.
                const double expected = std::chrono::duration<double>(now - streamStart_).count() * rate_;
                // Example: after 10 s at 1e6 samples/s, 1e7 are expected; with 9500000 delivered
                // and 4096 read, 495904 count as lost.
                const double missing = expected - static_cast<double>(delivered_) - got;
                lost = missing > 0.0 ? static_cast<std::uint64_t>(missing) : 0;
            }
            if (timed) {
                // The next block is expected right after this one: 4096 samples at 2e6 samples/s
                // move it on by 2048000 ns.
                nextTimeNs_ = timeNs + static_cast<long long>(std::llround(got * 1e9 / rate_));
                haveTime_ = true;
            }
            // After an overflow a line is reported even when no loss can be measured, so each
            // overflow is seen.
            if (overflowed_ || lost > 0) ReportLost(lost);
            overflowed_ = false;
            // Lost samples are counted as delivered, so the wall-clock estimate does not count the
            // same loss again.
            delivered_ += lost + static_cast<std::uint64_t>(got);
            result.count = static_cast<std::size_t>(got);
            result.lost = lost;
            return result;
        }
        if (got == SOAPY_SDR_TIMEOUT || got == 0) {
            const double silent = std::chrono::duration<double>(now - lastSamples_).count();
            // lastSamples_ is reset by Setup, so a reopened device gets its own full silence
            // period.
            if (silent >= options_.silenceSeconds) {
                std::ostringstream line;
                line << options_.device << ": no samples for more than " << options_.silenceSeconds
                     << " s; closing it and opening it again";
                report_(line.str());
                if (!Reopen()) break;
            }
            continue;
        }
        // An overflow returns no samples; the loss is worked out and reported with the next
        // samples that arrive.
        if (got == SOAPY_SDR_OVERFLOW) {
            ++overflows_;
            overflowed_ = true;
            continue;
        }
        report_(options_.device + ": stream error (" + SoapySDR::errToStr(got) + "); closing it and opening it again");
        if (!Reopen()) break;
    }
    // Reached only when stopped or when reopening failed or gave up.
    result.ended = true;
    return result;
}

std::vector<std::string> ListSoapyDevices(std::string& error) {
    std::vector<std::string> lines;
    try {
        for (const SoapySDR::Kwargs& args : SoapySDR::Device::enumerate()) {
            std::string line;
            // Each device's arguments become one "key=value, key=value" line.
            for (const auto& [key, value] : args) line += (line.empty() ? "" : ", ") + key + "=" + value;
            lines.push_back(line);
        }
    } catch (const std::exception& e) {
        error = std::string("cannot list SDR devices: ") + e.what();
    }
    return lines;
}

}  // namespace kavrik::iq
