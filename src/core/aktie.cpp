/*
 * Converts a holding to and from its fixed-size disk record and does the exact arithmetic on its
 * units. Decode and Encode share one offset table and go through a small reader and writer, so a
 * layout change has to be made in the table and in both of them. The units functions treat whole
 * units and fraction as a single integer of millionths, which avoids rounding drift, and split it
 * again only when storing.
 */
#include "core/aktie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/log.h"
#include "core/number_text.h"

namespace mardun {
namespace {

// Field offsets of the record image.
enum Offset : std::size_t {
    // Each offset is the previous one plus that field's size: 4 bytes for an integer, 6 for a
    // Real48, 1 for a flag, and the limit plus a length byte for a text. WKN at 4 thus takes 11
    // bytes and Symbol starts at 15; Depot at 201 ends the record at 205. Shifting an entry makes
    // existing files unreadable.
    kLfdNr = 0,
    kWKN = 4,
    kSymbol = 15,
    kName = 26,
    kBoerse = 87,
    kStueckpreis = 91,
    kWaehrung = 97,
    kFaktor = 101,
    kStueckzahl = 107,
    kKaufdatum = 111,
    kGebuehr1 = 115,
    kGebuehr2 = 121,
    kGebuehr3 = 127,
    kHoechstkurs = 133,
    kTiefstkurs = 139,
    kTagesHoch = 145,
    kTagesTief = 151,
    kHoechstDatum = 157,
    kTiefstDatum = 161,
    kKurs = 165,
    kVortag = 171,
    kDividende = 177,
    kKursdatum = 183,
    kHandelsvol = 187,
    kBeobachten = 191,
    kMarkiert = 192,
    kStatus = 193,
    kMillionstel = 197,
    kDepot = 201,
};

// Only views the image, which must outlive the reader. Offsets are not checked, so callers must
// pass ones from the table.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t, kAktieSize> image) : image_(image) {}

    std::uint32_t U32(std::size_t at) const {
        // Built byte by byte, lowest first, so the host's byte order and alignment do not matter:
        // 01 02 00 00 reads as 513. Widening before the shift keeps the top byte out of a signed
        // int's sign bit.
        return std::uint32_t{image_[at]} | std::uint32_t{image_[at + 1]} << 8 |
               std::uint32_t{image_[at + 2]} << 16 | std::uint32_t{image_[at + 3]} << 24;
    }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    std::string Text(std::size_t at, std::size_t limit) const {
        // A length byte of 200 in a 10-character field yields 10 characters instead of running
        // into the next field.
        const std::size_t len = std::min<std::size_t>(image_[at], limit);
        return std::string(reinterpret_cast<const char*>(&image_[at + 1]), len);
    }
    Real48 Real(std::size_t at) const {
        Real48::Bytes b{};
        std::copy_n(&image_[at], 6, b.begin());
        return Real48::FromBytes(b);
    }
    // Any nonzero byte reads as true, but Encode writes it back as 1.
    bool Bool(std::size_t at) const { return image_[at] != 0; }

  private:
    std::span<const std::uint8_t, kAktieSize> image_;
};

class Writer {
  public:
    explicit Writer(AktieImage& image) : image_(image) {}

    void U32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void I32(std::size_t at, std::int32_t v) { U32(at, static_cast<std::uint32_t>(v)); }
    void Text(std::size_t at, std::size_t limit, const std::string& s) {
        const std::size_t len = std::min(s.size(), limit);
        // The limits in use are at most 60, so the length fits its byte.
        image_[at] = static_cast<std::uint8_t>(len);
        std::memcpy(&image_[at + 1], s.data(), len);
    }
    void Real(std::size_t at, const Real48& r) { std::copy_n(r.bytes().begin(), 6, &image_[at]); }
    void Bool(std::size_t at, bool b) { image_[at] = b ? 1 : 0; }

  private:
    AktieImage& image_;
};

}  // namespace

TAktie TAktie::Decode(std::span<const std::uint8_t, kAktieSize> image) {
    const Reader r(image);
    TAktie a;
    a.LfdNr = r.I32(kLfdNr);
    a.WKN = r.Text(kWKN, 10);
    a.Symbol = r.Text(kSymbol, 10);
    a.Name = r.Text(kName, 60);
    a.Boerse = r.Text(kBoerse, 3);
    a.Stueckpreis = r.Real(kStueckpreis);
    a.Waehrung = r.Text(kWaehrung, 3);
    a.Faktor = r.Real(kFaktor);
    a.Stueckzahl = r.I32(kStueckzahl);
    a.Kaufdatum = r.I32(kKaufdatum);
    a.Gebuehr1 = r.Real(kGebuehr1);
    a.Gebuehr2 = r.Real(kGebuehr2);
    a.Gebuehr3 = r.Real(kGebuehr3);
    a.Hoechstkurs = r.Real(kHoechstkurs);
    a.Tiefstkurs = r.Real(kTiefstkurs);
    a.TagesHoch = r.Real(kTagesHoch);
    a.TagesTief = r.Real(kTagesTief);
    a.HoechstDatum = r.U32(kHoechstDatum);
    a.TiefstDatum = r.U32(kTiefstDatum);
    a.Kurs = r.Real(kKurs);
    a.Vortag = r.Real(kVortag);
    a.Dividende = r.Real(kDividende);
    a.Kursdatum = r.U32(kKursdatum);
    a.Handelsvol = r.I32(kHandelsvol);
    a.Beobachten = r.Bool(kBeobachten);
    a.Markiert = r.Bool(kMarkiert);
    a.Status = r.U32(kStatus);
    a.Millionstel = r.U32(kMillionstel);
    // Only the fraction is dropped; the rest of the record is kept. This comes after WKN and Name
    // are read because the log line quotes them.
    if (a.Millionstel >= kMillionths) {
        WriteLog("Depot " + a.WKN + " " + a.Name + ": Stueckzahl-Bruchteil " +
                 IntText(a.Millionstel) + " ungueltig, als 0 gelesen");
        a.Millionstel = 0;
    }
    a.Depot = r.I32(kDepot);
    return a;
}

AktieImage TAktie::Encode() const {
    // Starting from zeros matters: Text writes only the characters it has and leaves the rest of
    // its field untouched.
    AktieImage image{};
    Writer w(image);
    w.I32(kLfdNr, LfdNr);
    w.Text(kWKN, 10, WKN);
    w.Text(kSymbol, 10, Symbol);
    w.Text(kName, 60, Name);
    w.Text(kBoerse, 3, Boerse);
    w.Real(kStueckpreis, Stueckpreis);
    w.Text(kWaehrung, 3, Waehrung);
    w.Real(kFaktor, Faktor);
    w.I32(kStueckzahl, Stueckzahl);
    w.I32(kKaufdatum, Kaufdatum);
    w.Real(kGebuehr1, Gebuehr1);
    w.Real(kGebuehr2, Gebuehr2);
    w.Real(kGebuehr3, Gebuehr3);
    w.Real(kHoechstkurs, Hoechstkurs);
    w.Real(kTiefstkurs, Tiefstkurs);
    w.Real(kTagesHoch, TagesHoch);
    w.Real(kTagesTief, TagesTief);
    w.U32(kHoechstDatum, HoechstDatum);
    w.U32(kTiefstDatum, TiefstDatum);
    w.Real(kKurs, Kurs);
    w.Real(kVortag, Vortag);
    w.Real(kDividende, Dividende);
    w.U32(kKursdatum, Kursdatum);
    w.I32(kHandelsvol, Handelsvol);
    w.Bool(kBeobachten, Beobachten);
    w.Bool(kMarkiert, Markiert);
    w.U32(kStatus, Status);
    w.U32(kMillionstel, Millionstel);
    w.I32(kDepot, Depot);
    return image;
}

std::int64_t ToMillionths(long double units) {
    const long double m = std::round(units * kMillionths);
    // Casting a floating value outside the integer's range is undefined, so the result saturates
    // first. Half the range is used because the full maximum could round up past what fits when
    // converted to long double.
    constexpr auto kMax = static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2);
    // Written as a negated comparison because NaN fails every ordering test and would slip through
    // a plain "m <= -kMax".
    if (!(m > -kMax)) return static_cast<std::int64_t>(-kMax);  // NaN too
    if (m > kMax) return static_cast<std::int64_t>(kMax);
    return static_cast<std::int64_t>(m);
}

std::int64_t UnitsMillionths(const TAktie& a) {
    // The fraction always counts upward, also for negative units: Stueckzahl -1 with Millionstel
    // 939,600 is -60,400 millionths.
    return std::int64_t{a.Stueckzahl} * kMillionths + a.Millionstel;
}

long double Units(const TAktie& a) {
    // Whole units alone give exactly Stueckzahl, as before there were fractions.
    if (a.Millionstel == 0) return a.Stueckzahl;
    return static_cast<long double>(UnitsMillionths(a)) / kMillionths;
}

void SetUnitsMillionths(TAktie& a, std::int64_t millionths) {
    constexpr std::int64_t kLo =
        std::int64_t{std::numeric_limits<std::int32_t>::min()} * kMillionths;
    // The upper bound includes a full fraction, 2,147,483,647.999999 units. The lower bound has
    // none, so the floor step below cannot push the whole part under the 32-bit minimum.
    constexpr std::int64_t kHi =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} * kMillionths + kMillionths - 1;
    millionths = std::clamp(millionths, kLo, kHi);
    // Floor division, so the fraction is never negative.
    std::int64_t whole = millionths / kMillionths;
    std::int64_t rest = millionths % kMillionths;
    // C++ division truncates toward zero: -60,400 first gives whole 0 and rest -60,400, which
    // becomes whole -1 and rest 939,600.
    if (rest < 0) {
        whole -= 1;
        rest += kMillionths;
    }
    a.Stueckzahl = static_cast<std::int32_t>(whole);
    a.Millionstel = static_cast<std::uint32_t>(rest);
}

void SetUnits(TAktie& a, long double units) {
    // Rounding before splitting lets a carry reach the whole units: 0.9999996 becomes 1,000,000
    // millionths and is stored as 1 unit, not as a fraction of a million, which Decode would
    // reject.
    SetUnitsMillionths(a, ToMillionths(units));
}

}  // namespace mardun
