// A SoapySDR device of our own ("driver=kavriktest") for the tests: it plays a CF32 file at its
// rate (or as fast as it is read with pace=fast) and misbehaves as its arguments say:
//
//   file=PATH            the samples to play
//   rate=R               the only rate it offers; readback=R2 makes it report R2 instead
//   pace=fast            no pacing
//   overflow_at=N        at sample N one read returns SOAPY_SDR_OVERFLOW and overflow_skip
//   overflow_skip=K      samples are dropped (the next read's time stamp shows the gap)
//   timeout_at=N         at sample N one read returns SOAPY_SDR_TIMEOUT
//   short=1              every read returns fewer samples than asked, varying
//   error_at=N           from sample N on every read returns SOAPY_SDR_STREAM_ERROR
//   agc=0                no automatic gain
//
// At the end of the file it stops answering: reads wait out their timeout.
#include <SoapySDR/Device.hpp>
#include <SoapySDR/Formats.hpp>
#include <SoapySDR/Registry.hpp>

#include <algorithm>
#include <chrono>
#include <complex>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Looks up `key` and returns `fallback` when it is absent, so the -1 defaults below leave an event
// disarmed; a value that is not a number makes std::stoll throw out of the constructor.
long long Number(const SoapySDR::Kwargs& args, const std::string& key, long long fallback) {
    const auto it = args.find(key);
    return it == args.end() ? fallback : std::stoll(it->second);
}

class TestDevice : public SoapySDR::Device {
public:
    // The whole file is read into memory, and bytes that do not fill a whole complex<float> are
    // dropped: a 20-byte file gives 2 samples. Without `file`, samples_ stays empty, so every read
    // waits out its timeout and the device never answers.
    explicit TestDevice(const SoapySDR::Kwargs& args) : args_(args) {
        const auto file = args.find("file");
        if (file != args.end()) {
            std::ifstream in(file->second, std::ios::binary);
            if (!in) throw std::runtime_error("kavriktest: cannot read " + file->second);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            samples_.resize(bytes.size() / sizeof(std::complex<float>));
            // Only the bytes of whole samples are copied, as raw chars, into the vector's storage.
            std::copy_n(bytes.data(), samples_.size() * sizeof(std::complex<float>), reinterpret_cast<char*>(samples_.data()));
        }
        rate_ = static_cast<double>(Number(args, "rate", 250000));
        readback_ = static_cast<double>(Number(args, "readback", 0));
        // args.at is only reached after count found the key, so it cannot throw.
        fast_ = args.count("pace") != 0 && args.at("pace") == "fast";
        short_ = Number(args, "short", 0) != 0;
        agc_ = Number(args, "agc", 1) != 0;
        overflowAt_ = Number(args, "overflow_at", -1);
        overflowSkip_ = Number(args, "overflow_skip", 0);
        timeoutAt_ = Number(args, "timeout_at", -1);
        errorAt_ = Number(args, "error_at", -1);
    }

    std::string getDriverKey() const override { return "kavriktest"; }
    std::string getHardwareKey() const override { return "kavriktest"; }
    size_t getNumChannels(const int) const override { return 1; }

    std::vector<std::string> listAntennas(const int, const size_t) const override { return {"RX", "TX/RX"}; }
    void setAntenna(const int, const size_t, const std::string& name) override { antenna_ = name; }
    std::string getAntenna(const int, const size_t) const override { return antenna_; }

    SoapySDR::ArgInfoList getSettingInfo() const override {
        SoapySDR::ArgInfo bias;
        bias.key = "biastee";
        bias.type = SoapySDR::ArgInfo::BOOL;
        return {bias};
    }
    // Values are accepted and ignored; the only key advertised is the one from getSettingInfo.
    void writeSetting(const std::string&, const std::string&) override {}

    std::vector<std::string> listGains(const int, const size_t) const override { return {"LNA", "VGA"}; }
    // agc=0 makes this false, so the device reports no automatic gain mode.
    bool hasGainMode(const int, const size_t) const override { return agc_; }
    void setGainMode(const int, const size_t, const bool) override {}
    void setGain(const int, const size_t, const double) override {}
    void setGain(const int, const size_t, const std::string&, const double) override {}
    SoapySDR::Range getGainRange(const int, const size_t, const std::string&) const override { return {0, 40}; }

    bool hasFrequencyCorrection(const int, const size_t) const override { return true; }
    void setFrequencyCorrection(const int, const size_t, const double) override {}
    void setFrequency(const int, const size_t, const double frequency, const SoapySDR::Kwargs&) override {
        frequency_ = frequency;
    }
    double getFrequency(const int, const size_t) const override { return frequency_; }

    // Any rate but rate_ throws, compared exactly; std::to_string prints six decimals, so 2048000
    // appears as "2048000.000000" in the message.
    void setSampleRate(const int, const size_t, const double rate) override {
        if (rate != rate_) throw std::runtime_error("kavriktest: rate " + std::to_string(rate) + " not offered");
    }
    // A positive readback replaces the rate reported back, so a device can accept rate_ yet report
    // another rate, such as readback=8000.
    double getSampleRate(const int, const size_t) const override { return readback_ > 0 ? readback_ : rate_; }
    std::vector<double> listSampleRates(const int, const size_t) const override { return {rate_}; }

    std::vector<std::string> getStreamFormats(const int, const size_t) const override { return {SOAPY_SDR_CF32}; }
    SoapySDR::Stream* setupStream(const int, const std::string& format, const std::vector<size_t>&,
                                  const SoapySDR::Kwargs&) override {
        if (format != SOAPY_SDR_CF32) throw std::runtime_error("kavriktest: CF32 only");
        // The device itself serves as the opaque stream handle, and the other stream calls ignore
        // it, so there is one stream state per device.
        return reinterpret_cast<SoapySDR::Stream*>(this);
    }
    void closeStream(SoapySDR::Stream*) override {}
    size_t getStreamMTU(SoapySDR::Stream*) const override { return 16384; }
    // Pacing in readStream counts from this time, so a new activation restarts the clock but
    // leaves position_ where it was.
    int activateStream(SoapySDR::Stream*, const int, const long long, const size_t) override {
        start_ = std::chrono::steady_clock::now();
        return 0;
    }
    int deactivateStream(SoapySDR::Stream*, const int, const long long) override { return 0; }

    int readStream(SoapySDR::Stream*, void* const* buffs, const size_t numElems, int& flags, long long& timeNs,
                   const long timeoutUs) override {
        flags = 0;
        const auto at = static_cast<long long>(position_);
        // Checked first and never disarmed, so once position_ reaches errorAt_ every later read
        // fails; error_at=0 fails the very first read.
        if (errorAt_ >= 0 && at >= errorAt_) return SOAPY_SDR_STREAM_ERROR;
        // One-shot: the trigger is cleared, position_ jumps by overflowSkip_ (clamped to the end)
        // and no samples are returned, so the next read's time stamp shows the gap; 5000 skipped
        // at 250000/s is 20 ms.
        if (overflowAt_ >= 0 && at >= overflowAt_) {
            overflowAt_ = -1;
            position_ = std::min(samples_.size(), position_ + static_cast<std::size_t>(overflowSkip_));
            return SOAPY_SDR_OVERFLOW;
        }
        // One-shot like the overflow, but no samples are skipped.
        if (timeoutAt_ >= 0 && at >= timeoutAt_) {
            timeoutAt_ = -1;
            return SOAPY_SDR_TIMEOUT;
        }
        // Past the end, a read sleeps out the full timeout and then reports a timeout, like a
        // silent radio.
        if (position_ >= samples_.size()) {
            std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs));
            return SOAPY_SDR_TIMEOUT;
        }
        std::size_t count = std::min(numElems, samples_.size() - position_);
        // The pattern gives 1 + (reads_ * 7919) % 1021, so between 1 and 1021 samples: 1 on the
        // first read and 773 on the second.
        if (short_) count = std::min(count, std::size_t{1} + (reads_ * 7919) % 1021);
        // Cuts the read short before any armed stop still ahead, so each event fires exactly at
        // its sample on the next read: reading from 900 with errorAt_ 1000 returns at most 100.
        // Stops already passed and -1 are ignored.
        for (long long stop : {overflowAt_, timeoutAt_, errorAt_})
            if (stop > at) count = std::min(count, static_cast<std::size_t>(stop - at));
        if (!fast_) {
            // Sleeps until the last returned sample would have arrived, that is (position_ +
            // count) / rate_ seconds after activation.
            const auto due = start_ + std::chrono::duration<double>(static_cast<double>(position_ + count) / rate_);
            std::this_thread::sleep_until(due);
        }
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), count,
                    static_cast<std::complex<float>*>(buffs[0]));
        flags = SOAPY_SDR_HAS_TIME;
        // The stamp is taken at position_ before it advances and uses rate_, not readback_:
        // position 250000 gives 1e9 ns.
        timeNs = static_cast<long long>(static_cast<double>(position_) * 1e9 / rate_);
        position_ += count;
        ++reads_;
        return static_cast<int>(count);
    }

private:
    SoapySDR::Kwargs args_;
    std::vector<std::complex<float>> samples_;
    std::size_t position_ = 0;
    // Counts only reads that returned samples, and only steers the short-read pattern.
    std::size_t reads_ = 0;
    double rate_ = 0.0, readback_ = 0.0, frequency_ = 0.0;
    bool fast_ = false, short_ = false, agc_ = true;
    long long overflowAt_ = -1, overflowSkip_ = 0, timeoutAt_ = -1, errorAt_ = -1;
    std::string antenna_ = "RX";
    std::chrono::steady_clock::time_point start_{};
};

// Lists nothing when another driver is asked for; otherwise it echoes the arguments with driver
// and label set, so a search without a driver key still finds this device.
SoapySDR::KwargsList Find(const SoapySDR::Kwargs& args) {
    const auto driver = args.find("driver");
    if (driver != args.end() && driver->second != "kavriktest") return {};
    SoapySDR::Kwargs found = args;
    found["driver"] = "kavriktest";
    found["label"] = "kavrik test device";
    return {found};
}

// Each call builds a new TestDevice, with position 0 and its one-shot events armed again.
SoapySDR::Device* Make(const SoapySDR::Kwargs& args) { return new TestDevice(args); }

// Registers the factory when the module is loaded, under the driver name and the ABI version the
// module was built against.
const SoapySDR::Registry registration("kavriktest", &Find, &Make, SOAPY_SDR_ABI_VERSION);

}  // namespace
