// Every line kavrik writes must pass a consumer's strict check: aggregators refuse a line with a
// key they do not know at the "hfdl" level, without the keys they need, with a number where
// they expect an integer, or with an ACARS object missing its fields. The lines of the demo
// and of synthetic traffic sessions, with every display option on, go through such a check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Keys whose values consumers read as integers, wherever they appear.
const std::set<std::string> kIntegerKeys = {"sec",          "usec",         "bit_rate",         "id",
                                            "frame_index",  "frame_offset", "min_priority",     "systable_version",
                                            "spdu_version", "version",      "lpdu_cnt",         "assigned_ac_id",
                                            "part_num",     "parts_cnt",    "flight_leg_num",   "code",
                                            "hour",         "min",          "master_frame_slot"};

// Why the line would be refused, or empty.
std::string Refusal(const std::string& text) {
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded()) return "not JSON";
    if (!line.is_object() || line.size() != 1 || !line.contains("hfdl") || !line["hfdl"].is_object())
        return "not {\"hfdl\":{...}}";
    const Json& h = line["hfdl"];
    static const std::set<std::string> kAllowed = {"app",      "freq",      "noise_level", "sig_level", "station", "t",
                                                   "bit_rate", "freq_skew", "slot",        "lpdu",      "spdu"};
    for (auto it = h.begin(); it != h.end(); ++it) {
        if (!kAllowed.contains(it.key())) return "unknown key " + it.key();
    }
    for (const char* key : {"app", "t", "freq", "bit_rate", "slot", "station"}) {
        if (!h.contains(key)) return std::string("no ") + key;
    }
    if (h.contains("lpdu") == h.contains("spdu")) return "not exactly one of lpdu and spdu";
    if (!h["app"].is_object() || !h["app"].value("name", Json()).is_string() || !h["app"].value("ver", Json()).is_string())
        return "app without name and ver";
    if (!h["t"].is_object() || !h["t"].value("sec", Json()).is_number_integer() ||
        !h["t"].value("usec", Json()).is_number_integer())
        return "t without integer sec and usec";
    if (!h["freq"].is_number_integer()) return "freq not an integer";
    if (!h["station"].is_string() || h["station"].get<std::string>().empty()) return "station not a name";
    if (h["slot"] != "S" && h["slot"] != "D") return "slot neither S nor D";
    for (const char* key : {"sig_level", "noise_level", "freq_skew"}) {
        if (h.contains(key) && !h[key].is_number()) return std::string(key) + " not a number";
    }
    // Integers and ACARS objects anywhere below.
    std::string why;
    const auto walk = [&](const auto& self, const Json& value) -> void {
        if (!why.empty()) return;
        if (value.is_array()) {
            for (const Json& v : value) self(self, v);
            return;
        }
        if (!value.is_object()) return;
        for (auto it = value.begin(); it != value.end() && why.empty(); ++it) {
            if (kIntegerKeys.contains(it.key()) && !it->is_number_integer()) why = it.key() + " not an integer";
            if (it.key() == "acars") {
                for (const char* s : {"msg_text", "ack", "blk_id", "mode", "label", "reg"}) {
                    if (!it->contains(s) || !(*it)[s].is_string()) why = std::string("acars without ") + s;
                }
                for (const char* b : {"more", "crc_ok", "err"}) {
                    if (!it->contains(b) || !(*it)[b].is_boolean()) why = std::string("acars without ") + b;
                }
            }
            self(self, *it);
        }
    };
    walk(walk, h);
    return why;
}

std::vector<std::string> LinesOf(const fs::path& wav) {
    const fs::path work = fs::temp_directory_path() / ("kavrik-schema-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path out = work / "lines.json";
    const std::string command = std::string(KAVRIK_PROGRAM) + " --input " + wav.string() + " --workdir " + work.string() +
                                " --show all --fixed-clock '2026-12-12 12:00:00' --output json:file:" + out.string() +
                                " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove_all(work);
    return lines;
}

TEST(JsonSchema, EveryLineOfTheDemoAndOfTrafficSessionsPassesAStrictConsumer) {
    struct Source {
        std::string name;
        std::string synth;  // kavrik-synth options; empty: the demo
    };
    const Source sources[] = {
        {"demo", ""},
        {"traffic seed 5", "--traffic --frames 6 --seed 5"},
        {"traffic seed 11", "--traffic --frames 6 --seed 11"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        fs::path wav = fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav";
        if (!source.synth.empty()) {
            wav = fs::temp_directory_path() / ("kavrik-schema-" + std::to_string(::getpid()) + ".wav");
            const std::string command = std::string(KAVRIK_SYNTH) + " --out " + wav.string() + " " + source.synth + " >/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        const std::vector<std::string> lines = LinesOf(wav);
        if (!source.synth.empty()) fs::remove(wav);
        EXPECT_GT(lines.size(), 20u);
        int acars = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(Refusal(line), "") << line;
            if (line.find("\"acars\"") != std::string::npos) ++acars;
        }
        EXPECT_GT(acars, 0) << "no ACARS message was checked";
    }
}

// The checker itself refuses what consumers refuse.
TEST(JsonSchema, TheCheckerRefusesWhatConsumersRefuse) {
    const std::string good =
        R"({"hfdl":{"app":{"name":"k","ver":"1"},"t":{"sec":1,"usec":2},"freq":8927000,"station":"X","bit_rate":300,"slot":"S","spdu":{"src":{"id":3}}}})";
    ASSERT_EQ(Refusal(good), "");
    const std::pair<std::string, std::string> cases[] = {
        {R"("freq":8927000)", R"("freq":8927000.0)"},
        {R"("slot":"S")", R"("slot":"S","mpdu":{})"},
        {R"("station":"X",)", ""},
        {R"("spdu")", R"("mpdu")"},
        {R"({"id":3})", R"({"id":3.5})"},
        {R"("spdu":{"src":{"id":3}})", R"("spdu":{"acars":{"err":true}})"},
        {R"("spdu":{"src":{"id":3}})", R"("spdu":{"src":{"id":3}},"lpdu":{})"},
    };
    for (const auto& [from, to] : cases) {
        std::string bad = good;
        bad.replace(bad.find(from), from.size(), to);
        EXPECT_NE(Refusal(bad), "") << bad;
    }
}

}  // namespace
