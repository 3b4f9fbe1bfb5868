#include "front/progress_line.h"

namespace zarvik {
namespace {

// Shorter joins finish before a line would be worth reading.
constexpr std::chrono::milliseconds show_after{1000};
constexpr std::chrono::milliseconds redraw_every{200};

}  // namespace

std::string progress_text(const JoinProgress& progress) {
    const std::uint64_t percent = progress.input_size == 0 ? 100 : progress.input_copied * 100 / progress.input_size;
    return "zarvik: joining file " + std::to_string(progress.input_index + 1) + " of " +
           std::to_string(progress.input_count) + " (" + std::to_string(percent) + "%)";
}

ProgressLine::ProgressLine(std::FILE* terminal, Clock clock)
    : terminal_(terminal), clock_(std::move(clock)), started_(clock_()) {}

JoinProgressHook ProgressLine::hook() {
    return [this](const JoinProgress& progress) {
        update(progress);
        return true;
    };
}

void ProgressLine::update(const JoinProgress& progress) {
    const auto now = clock_();
    if (now - started_ < show_after || (shown_length_ > 0 && now - last_shown_ < redraw_every)) return;
    const std::string text = progress_text(progress);
    // Carriage returns, not terminal escapes: they work on every terminal and
    // Windows console. The line is padded over a longer text shown before.
    const std::size_t padding = shown_length_ > text.size() ? shown_length_ - text.size() : 0;
    std::fprintf(terminal_, "\r%s%*s", text.c_str(), static_cast<int>(padding), "");
    std::fflush(terminal_);
    shown_length_ = text.size() + padding;
    last_shown_ = now;
}

void ProgressLine::erase(std::size_t echoed) {
    if (shown_length_ == 0) return;
    std::fprintf(terminal_, "\r%*s\r", static_cast<int>(shown_length_ + echoed), "");
    std::fflush(terminal_);
    shown_length_ = 0;
}

}  // namespace zarvik
