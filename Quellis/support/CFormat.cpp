#include "Quellis/support/CFormat.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace CFormat {

namespace {

// The C locale, made once; the calling thread takes it on for one formatting.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale while it lives.
class InCLocale {
public:
    InCLocale() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}
    ~InCLocale() {
        if (previous_) uselocale(previous_);
    }
    InCLocale(const InCLocale&) = delete;
    InCLocale& operator=(const InCLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace

std::string text(const char* pattern, ...) {
    const InCLocale inC;
    va_list arguments;
    va_start(arguments, pattern);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string formatted(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(formatted.data(), formatted.size() + 1, pattern, arguments);
    va_end(arguments);
    return formatted;
}

}  // namespace CFormat
