#pragma once
// What the problem-report sheet holds while the user writes a report, and the
// rules that decide whether it can be sent. Every sheet starts afresh.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "MorvaneFanControl/core/report/ReportCategory.h"

namespace morvane {

struct ReportForm {
    static constexpr std::size_t messageLimit = 4000;
    static constexpr std::size_t emailLimit = 200;

    Reporter::Category category = Reporter::Category::fans;
    std::string message;
    std::string email;
    bool includeDiagnostics = true;
    bool showDiagnostics = false;  // the preview is expanded
    bool sending = false;
    std::optional<std::string> sentID;
    std::optional<std::string> error;  // the message of the last failed send

    // Empty after trimming spaces and tabs (no address), or an address with
    // "@" and ".", no space, at most 200 characters.
    static bool emailValid(std::string_view email);
    bool emailValid() const { return emailValid(email); }
    // A message that is not blank and at most 4000 characters as typed, a
    // valid e-mail, and no send in flight.
    bool canSend() const;

    // Characters as a reader counts them (grapheme clusters), not bytes.
    static std::size_t characters(std::string_view text);
    // Whether text has at most limit characters; counts no further than that.
    static bool atMost(std::string_view text, std::size_t limit);
    // Only white space and line breaks, or nothing.
    static bool blank(std::string_view text);
    // No address: empty once spaces and tabs are trimmed away.
    static bool noEmail(std::string_view email);
};

}  // namespace morvane
