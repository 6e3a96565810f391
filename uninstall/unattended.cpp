/*
 * Runs the removal job without windows: progress calls are ignored, each finished group prints its
 * label on out, messages go to err, and every shared file whose count reached zero is kept by
 * answering No to All. Once the job has ended, the closing text and the error lines are printed,
 * and the exit status follows from whether any errors remain.
 */
#include "uninstall/unattended.h"

#include <string>

#include "uninstall/command_codes.h"
#include "uninstall/uninstall_job.h"

namespace kavrik::uninstall {

namespace {

class ConsoleView final : public RemovalView {
public:
    ConsoleView(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
    void SetRange(int) override {}
    void Advance() override {}
    void SectionDone(int code) override {
        // The code becomes an index counted from kFirstSectionDone, and a code outside the label
        // table prints nothing.
        const int index = code - kFirstSectionDone;
        if (index < 0 || index >= kSectionCount) return;
        std::fprintf(out_, "%s\n", kSectionLabels[index]);
        std::fflush(out_);
    }
    void RemovalDone() override {}
    int AskSharedFile(const std::string&) override { return kAnswerNoToAll; }
    void ShowMessage(const std::string& text, const std::string&) override { std::fprintf(err_, "%s\n", text.c_str()); }

private:
    std::FILE* out_;
    std::FILE* err_;
};

// Texts may hold the record's line breaks (LF CR); a terminal wants LF alone.
std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

}  // namespace

int RunUnattended(UninstallModel& model, platform::Registry& registry, Unregistration& unregistration, std::FILE* out,
                  std::FILE* err) {
    ConsoleView view(out, err);
    {
        // With a zero pause, Pause() never sleeps; the inner block ends the job, whose destructor
        // also waits, before the model's errors are read.
        UninstallJob job(model, {registry, view, unregistration}, std::chrono::milliseconds(0));
        job.Start();
        job.Wait();
    }
    const auto errors = model.Errors();
    const std::string closing = model.Text(errors.empty() ? text_key::kClosingWithoutErrors : text_key::kClosingWithErrors);
    if (!closing.empty()) std::fprintf(out, "%s\n", WithoutCarriageReturns(closing).c_str());
    for (const auto& line : errors) std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    return errors.empty() ? 0 : 1;
}

}  // namespace kavrik::uninstall
