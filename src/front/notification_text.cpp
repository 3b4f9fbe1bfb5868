#include "front/notification_text.h"

#include <cstdio>
#include <vector>

#include "join/system_error.h"

namespace zarvik {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

// A notification has room for a few lines; the rest are on standard error.
constexpr std::size_t kListedAtMost = 8;

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

std::string folder_of_path(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string files(std::size_t count) { return count == 1 ? "1 file" : std::to_string(count) + " files"; }

void append_list(std::string& body, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    body += std::string("\n") + heading;
    for (std::size_t i = 0; i < lines.size() && i < kListedAtMost; ++i) body += "\n" + lines[i];
    if (lines.size() > kListedAtMost) body += "\n... and " + std::to_string(lines.size() - kListedAtMost) + " more";
}

}  // namespace

std::string decimal_size_in_words(std::uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double size = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    while (size >= 999.95 && unit + 1 < std::size(units)) size /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

NotificationText notification_text(const JoinReport& report, bool replaced_earlier) {
    NotificationText text;
    text.output_made = report.output_in_place();
    const std::string output_name = name_of(report.output_path);

    std::size_t joined = 0;
    std::uint64_t joined_size = 0;
    std::vector<std::string> not_joined, warnings;
    for (const InputReport& input : report.inputs) {
        if (input.status == InputStatus::Joined) {
            ++joined;
            joined_size += input.size;
            if (input.format != ClipFormat::Other)
                warnings.push_back(name_of(input.path) + ": " + clip_format_warning(input.format));
        } else if (input.status != InputStatus::NotAttempted) {
            not_joined.push_back(name_of(input.path) + ": " + input.reason());
        }
    }
    text.failed = !text.output_made || !not_joined.empty();

    if (text.output_made) {
        text.summary = not_joined.empty() ? "Joined " + files(joined) + " into " + output_name
                                          : "Joined " + std::to_string(joined) + " of " +
                                                files(joined + not_joined.size()) + " into " + output_name;
        text.body = output_name + " (" + decimal_size_in_words(joined_size) + ") is in " +
                    folder_of_path(report.output_path) + ".";
        if (replaced_earlier) text.body += " It took the place of an earlier " + output_name + ".";
    } else {
        text.summary = "No output was made";
        if (report.output_error != 0)
            text.body = output_name + " could not be made in " + folder_of_path(report.output_path) + ": " +
                        system_error_text(report.output_error) + ".";
        else
            text.body = "Nothing could be joined.";
        text.body += " An earlier " + output_name + ", if there is one, is as it was.";
    }
    append_list(text.body, "Not joined:", not_joined);
    append_list(text.body, "Joined, with a warning:", warnings);
    return text;
}

}  // namespace zarvik
