// The bytes a terminal sends, cut into pieces at arbitrary places: the decoder gives
// the same keys as for the bytes in one piece, and never a key the program cannot
// read (a 0 without a scan code behind it).
#include <cstddef>
#include <cstdint>
#include <deque>

#include "fuzz_support.h"
#include "platform/keys.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the piece lengths (1..8), the rest is the input.
    std::uint32_t seed = data[0];
    const std::string_view bytes = fuzz::AsText(data + 1, size - 1);

    const std::deque<Key> whole = DecodeKeys(bytes);
    for (const Key& k : whole) MARDUN_FUZZ_CHECK(k.ch != 0 || k.scan != 0);

    KeyDecoder d;
    std::deque<Key> pieces;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t len = 1 + (seed >> 16) % 8;
        d.Feed(bytes.substr(pos, len));
        pos += len;
        while (d.HasKey()) pieces.push_back(d.Next());
    }
    d.Flush();
    while (d.HasKey()) pieces.push_back(d.Next());
    MARDUN_FUZZ_CHECK(!d.Pending());
    MARDUN_FUZZ_CHECK(pieces == whole);
    return 0;
}
