/*
 * Formats printf patterns with the C locale's numbers, so decimals use a point whatever the user's
 * locale: vprintf installs a CNumbers guard for its duration, measures the output, then formats
 * into a string of that size.
 */
#include "MorvaneFanControl/core/theme/FormatPrintf.h"

#include <locale.h>

#include <clocale>
#include <cstdio>

namespace morvane::Format {

namespace {

// The C locale for this thread while it lives; the thread's own afterwards.
class CNumbers {
public:
    // If newlocale fails, the thread keeps its locale and the destructor does nothing.
    CNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), previous_(c_ ? uselocale(c_) : nullptr) {}
    ~CNumbers() {
        if (!c_) return;
        uselocale(previous_);
        freelocale(c_);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_;
    locale_t previous_;
};

}  // namespace

std::string printf(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = vprintf(pattern, arguments);
    va_end(arguments);
    return text;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string vprintf(const char* pattern, va_list arguments) {
    const CNumbers numbers;
    va_list copy;
    // The measuring pass uses a copy because a va_list can be consumed only once; the original
    // feeds the second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
    return text;
}
#pragma GCC diagnostic pop

}  // namespace morvane::Format
