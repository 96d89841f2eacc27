#include "core/grouped_number.h"

#include <clocale>
#include <optional>

#include "platform/cp850.h"

namespace mardun {
namespace {

std::optional<std::string>& Separator() {
    static std::optional<std::string> separator;
    return separator;
}

std::string ReadLocaleSeparator() {
    std::string raw;
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv* lc = std::localeconv();
        if (lc != nullptr && lc->thousands_sep != nullptr) raw = lc->thousands_sep;
    }
    // Every number the program writes or reads has "." as its decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // The locale's texts are UTF-8 here; one the code page cannot show counts as none.
    std::string sep = FromUtf8(raw);
    return sep.empty() ? std::string(",") : sep;
}

}  // namespace

const std::string& ThousandsSeparator() {
    if (!Separator()) Separator() = ReadLocaleSeparator();
    return *Separator();
}

void SetThousandsSeparatorForTesting(const std::string& separator) {
    if (separator.empty()) {
        Separator().reset();
    } else {
        Separator() = separator;
    }
}

std::string GroupedText(std::int64_t n) {
    if (n == 0) return {};
    const bool negative = n < 0;
    const std::string digits = std::to_string(negative ? 0 - static_cast<std::uint64_t>(n)
                                                       : static_cast<std::uint64_t>(n));
    const std::string& sep = ThousandsSeparator();
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace mardun
