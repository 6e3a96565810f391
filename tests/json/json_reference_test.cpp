// Our JSON lines against the lines of the established decoder for the same audio (the files in
// the shared test data, with how they were made): the same units in the same order, the same
// keys and values, except the measurements and the environment, which must be there with the
// right types. Where the two decoders differ for a known reason, the difference is counted under
// that reason and printed; anything else fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kReferences = fs::path(KAVRIK_SHARED_TESTDATA) / "json";

std::vector<Json> ReadLines(std::istream& in) {
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("{\"hfdl\"", 0) == 0) lines.push_back(Json::parse(line));
    }
    return lines;
}

std::vector<Json> Decode(const fs::path& wav) {
    const fs::path work = fs::temp_directory_path() / ("kavrik-json-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string command =
        std::string(KAVRIK_PROGRAM) + " --input " + wav.string() + " --workdir " + work.string() +
        " --fixed-clock '2026-12-12 12:00:00' --frequency 100 --station-id XX-KAVRIK-TEST --output-mpdus --output json:stdout";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    fs::remove_all(work);
    std::istringstream in(out);
    return ReadLines(in);
}

// The fields that are measurements or environment: present, of the right type, then removed.
// freq_skew is the reference's own measurement, not ours to match (on the demo it is about half
// of our FREQ ERR, burst by burst); that ours equals our text is checked in
// json_frequency_test.cpp.
void CheckAndStripEnvironment(Json& line, bool ours) {
    Json& h = line.at("hfdl");
    ASSERT_TRUE(h.at("app").at("name").is_string());
    ASSERT_TRUE(h.at("app").at("ver").is_string());
    if (ours) {
        EXPECT_EQ(h["app"]["name"], "kavrik");
    }
    ASSERT_TRUE(h.at("t").at("sec").is_number_integer());
    ASSERT_TRUE(h.at("t").at("usec").is_number_integer());
    ASSERT_TRUE(h.at("freq").is_number_integer());
    if (ours) {
        EXPECT_EQ(h["freq"], 100000);
        EXPECT_EQ(h.at("station"), "XX-KAVRIK-TEST");
    }
    for (const char* key : {"sig_level", "noise_level", "freq_skew"}) ASSERT_TRUE(h.at(key).is_number()) << key;
    for (const char* key : {"app", "t", "freq", "station", "sig_level", "noise_level", "freq_skew"}) h.erase(key);
}

// Known reasons for the two decoders to differ; each use is counted.
struct Differences {
    std::map<std::string, int> counts;
    void Note(const std::string& reason) { ++counts[reason]; }
};

const char* const kIcaoKnown = "ICAO address of an aircraft id known to only one decoder (it alone heard the log-on confirm)";
const char* const kFrequencyKnown = "kHz of a frequency known to only one decoder (it alone completed the system table)";
const char* const kPerformanceFrequency = "performance report: the reference reads the frequency byte differently";
const char* const kCodedAngle =
    "latitude or longitude one code step apart: south and west are the inverse of the magnitude here, its negative there";
const char* const kLogonTail = "log-on request's system table request: the reference does not take the 3-byte HFNPDU";
const char* const kBlockCheck = "ACARS block check: our synthetic messages carry it now; the reference's audio had none";
const char* const kNoBlockCheck =
    "ACARS message without its block check: the reference gives no fields, we give them with crc_ok false";
const char* const kStationName = "ground station's name: we start with the shipped ground-station table, the reference had none";

bool Same(const Json& ours, const Json& ref, const std::string& key, Differences* d);

bool SameObject(const Json& ours, const Json& ref, Differences* d) {
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const std::string& k = it.key();
        if (!ours.contains(k)) {
            if (k == "freq" && ref.contains("id") && ref.size() == 2) {
                if (d) d->Note(kFrequencyKnown);
                continue;
            }
            if (k == "ac_info" && ref.contains("type")) {
                if (d) d->Note(kIcaoKnown);
                continue;
            }
            return false;
        }
        if (!Same(ours[k], *it, k, d)) return false;
    }
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        const std::string& k = it.key();
        if (ref.contains(k)) continue;
        if (k == "freq" && ours.contains("id") && ours.size() == 2) {
            if (d) d->Note(kFrequencyKnown);
            continue;
        }
        if (k == "ac_info" && ours.contains("type")) {
            if (d) d->Note(kIcaoKnown);
            continue;
        }
        if (k == "name" && ours.value("type", "") == "Ground station") {
            if (d) d->Note(kStationName);
            continue;
        }
        return false;
    }
    return true;
}

bool Same(const Json& ours, const Json& ref, const std::string& key, Differences* d) {
    if ((key == "lat" || key == "lon") && ours.is_number() && ref.is_number()) {
        const double step = 180.0 / 524287.0;
        const double diff = std::fabs(ours.get<double>() - ref.get<double>());
        if (diff > step + 2e-6) return false;
        if (diff > 2e-6 && d) d->Note(kCodedAngle);
        return true;
    }
    if (key == "frequency" && ours.is_object() && ref.is_object() && ours.contains("id") && ref.contains("id") &&
        ours["id"] != ref["id"]) {
        if (d) d->Note(kPerformanceFrequency);
        return true;
    }
    if (key == "acars" && ref == Json{{"err", true}} && ours.is_object() && ours.contains("crc_ok")) {
        if (d) d->Note(ours["crc_ok"] == true ? kBlockCheck : kNoBlockCheck);
        return true;
    }
    if (key == "hfnpdu" && ref == Json{{"err", true}} && ours.is_object() && ours.contains("type") &&
        ours["type"].value("id", 0) == 210) {
        if (d) d->Note(kLogonTail);
        return true;
    }
    if (ours.type() != ref.type()) return false;
    if (ours.is_object()) return SameObject(ours, ref, d);
    if (ours.is_array()) {
        if (ours.size() != ref.size()) return false;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (!Same(ours[i], ref[i], key, d)) return false;
        }
        return true;
    }
    return ours == ref;
}

std::string Describe(const Json& line) {
    const Json& h = line.at("hfdl");
    for (const char* unit : {"spdu", "mpdu", "lpdu"}) {
        if (!h.contains(unit)) continue;
        std::ostringstream text;
        text << unit << " " << h["bit_rate"] << " bps";
        const Json& u = h[unit];
        if (u.contains("src")) text << " from " << u["src"].value("type", "") << " " << u["src"]["id"];
        if (u.contains("type")) text << " " << u["type"].value("name", "");
        if (u.contains("hfnpdu") && u["hfnpdu"].contains("type")) text << " / " << u["hfnpdu"]["type"].value("name", "");
        return text.str();
    }
    return line.dump();
}

// Aligns the two sequences (longest common subsequence under Same) and reports.
struct Comparison {
    int matched = 0;
    std::vector<std::string> oursOnly;
    std::vector<std::string> referenceOnly;
    Differences differences;
};

Comparison Compare(std::vector<Json> ours, std::vector<Json> reference) {
    for (Json& l : ours) CheckAndStripEnvironment(l, true);
    for (Json& l : reference) CheckAndStripEnvironment(l, false);
    const std::size_t n = ours.size(), m = reference.size();
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            lcs[i][j] = Same(ours[i], reference[j], "", nullptr) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    Comparison c;
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (Same(ours[i], reference[j], "", nullptr) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
            Same(ours[i], reference[j], "", &c.differences);
            ++c.matched;
            ++i;
            ++j;
        } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
            c.oursOnly.push_back(Describe(ours[i++]));
        } else {
            c.referenceOnly.push_back(Describe(reference[j++]));
        }
    }
    for (; i < n; ++i) c.oursOnly.push_back(Describe(ours[i]));
    for (; j < m; ++j) c.referenceOnly.push_back(Describe(reference[j]));
    return c;
}

void Print(const std::string& name, const Comparison& c) {
    std::printf("%s: %d units alike, %zu ours only, %zu reference only\n", name.c_str(), c.matched, c.oursOnly.size(),
                c.referenceOnly.size());
    for (const auto& [reason, count] : c.differences.counts) std::printf("  accepted %3d x %s\n", count, reason.c_str());
    for (const std::string& u : c.oursOnly) std::printf("  ours only: %s\n", u.c_str());
    for (const std::string& u : c.referenceOnly) std::printf("  reference only: %s\n", u.c_str());
}

std::vector<Json> Reference(const std::string& name) {
    std::ifstream in(kReferences / name);
    return ReadLines(in);
}

TEST(JsonReference, OffAirSquitterIsTheSameUnit) {
    const fs::path wav = fs::path(KAVRIK_SHARED_TESTDATA) / "real" / "squitter-gs3-7200.wav";
    if (!fs::exists(wav)) GTEST_SKIP() << "no shared test data at " << wav;
    const Comparison c = Compare(Decode(wav), Reference("squitter-gs3.json"));
    Print("squitter-gs3", c);
    EXPECT_EQ(c.matched, 1);
    EXPECT_TRUE(c.oursOnly.empty());
    EXPECT_TRUE(c.referenceOnly.empty());
    // Only the names of the four stations (sender and status list) that the shipped table gives.
    EXPECT_EQ(c.differences.counts, (std::map<std::string, int>{{kStationName, 4}}));
}

// The demo's second and third frames are faded and noisy: we decode bursts there that the
// reference lost (and it never completed the system table), so ours has more units; every unit
// of the reference must be ours too.
TEST(JsonReference, DemoHasEveryReferenceUnit) {
    const Comparison c = Compare(Decode(fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav"), Reference("demo.json"));
    Print("demo", c);
    EXPECT_EQ(c.matched, static_cast<int>(Reference("demo.json").size()));
    EXPECT_TRUE(c.referenceOnly.empty());
}

// The traffic session of the reference, made again byte for byte (its ACARS messages had no
// block check yet).
TEST(JsonReference, TrafficSessionHasEveryReferenceUnit) {
    const fs::path wav = fs::temp_directory_path() / ("kavrik-traffic-" + std::to_string(::getpid()) + ".wav");
    const std::string command =
        std::string(KAVRIK_SYNTH) + " --out " + wav.string() + " --traffic --frames 20 --seed 5 --no-acars-check >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<Json> reference = Reference("traffic-20-frames-seed-5.json");
    const Comparison c = Compare(Decode(wav), reference);
    fs::remove(wav);
    Print("traffic", c);
    EXPECT_EQ(c.matched, static_cast<int>(reference.size()));
    EXPECT_TRUE(c.referenceOnly.empty());
}

// Keeping records for the JSON lines changes nothing in the text: the demo's transcript with
// every display option on is the same with JSON lines going to a file, and the file holds them.
TEST(JsonReference, TextIsUnchangedWithJsonLinesOn) {
    const fs::path work = fs::temp_directory_path() / ("kavrik-json-text-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path lines = work / "lines.json";
    const std::string command = std::string(KAVRIK_PROGRAM) + " --input " + (fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav").string() +
                                " --show all --fixed-clock '2024-05-05 13:00:00' --workdir " + work.string() +
                                " --output-mpdus --output json:file:" + lines.string();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    std::ifstream transcript(fs::path(KAVRIK_SAMPLES_DIR) / "demo-transcript.txt", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(transcript)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(out == expected) << "the text differs from samples/demo-transcript.txt";
    std::ifstream in(lines);
    if (fs::exists(kReferences / "demo.json"))
        EXPECT_EQ(ReadLines(in).size(), Reference("demo.json").size() + 18);
    else
        std::printf("no shared reference lines at %s: their count not compared\n", kReferences.c_str());
    fs::remove_all(work);
}

}  // namespace
