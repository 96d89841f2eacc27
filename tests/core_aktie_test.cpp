#include <gtest/gtest.h>

#include <cstring>

#include "core/aktie.h"
#include "core_test_util.h"

namespace mardun {
namespace {

std::uint32_t U32At(const AktieImage& img, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | img[at + static_cast<std::size_t>(i)];
    return v;
}

std::string TextAt(const AktieImage& img, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&img[at + 1]), img[at]);
}

Real48::Bytes RealAt(const AktieImage& img, std::size_t at) {
    Real48::Bytes b{};
    std::memcpy(b.data(), &img[at], 6);
    return b;
}

// A record with a distinct value in every field.
TAktie DistinctRecord() {
    TAktie a;
    a.LfdNr = 0x01020304;
    a.WKN = "840400";
    a.Symbol = "ALV.DE";
    a.Name = "Allianz \x8E";  // Ä
    a.Boerse = "BE";
    a.Stueckpreis = 1.0L;
    a.Waehrung = "USD";
    a.Faktor = 2.0L;
    a.Stueckzahl = -5;
    a.Kaufdatum = 36890;
    a.Gebuehr1 = 0.5L;
    a.Gebuehr2 = 1.5L;
    a.Gebuehr3 = -1.0L;
    a.Hoechstkurs = 100.0L;
    a.Tiefstkurs = -12.5L;
    a.TagesHoch = 4.0L;
    a.TagesTief = 8.0L;
    a.HoechstDatum = 0x11223344;
    a.TiefstDatum = 0x55667788;
    a.Kurs = 16.0L;
    a.Vortag = 32.0L;
    a.Dividende = 0.25L;
    a.Kursdatum = 0x99AABBCC;
    a.Handelsvol = 123456;
    a.Beobachten = true;
    a.Markiert = true;
    a.Status = 0x80000003;  // an unknown bit beside the two known ones
    a.Millionstel = 999999;
    a.Depot = 7;
    return a;
}

TEST(TAktie, EveryFieldSitsAtItsOffset) {
    const AktieImage img = DistinctRecord().Encode();
    EXPECT_EQ(U32At(img, 0), 0x01020304u);
    EXPECT_EQ(TextAt(img, 4), "840400");
    EXPECT_EQ(TextAt(img, 15), "ALV.DE");
    EXPECT_EQ(TextAt(img, 26), "Allianz \x8E");
    EXPECT_EQ(TextAt(img, 87), "BE");
    EXPECT_EQ(RealAt(img, 91), Real48::Encode(1.0L));
    EXPECT_EQ(TextAt(img, 97), "USD");
    EXPECT_EQ(RealAt(img, 101), Real48::Encode(2.0L));
    EXPECT_EQ(static_cast<std::int32_t>(U32At(img, 107)), -5);
    EXPECT_EQ(U32At(img, 111), 36890u);
    EXPECT_EQ(RealAt(img, 115), Real48::Encode(0.5L));
    EXPECT_EQ(RealAt(img, 121), Real48::Encode(1.5L));
    EXPECT_EQ(RealAt(img, 127), Real48::Encode(-1.0L));
    EXPECT_EQ(RealAt(img, 133), Real48::Encode(100.0L));
    EXPECT_EQ(RealAt(img, 139), Real48::Encode(-12.5L));
    EXPECT_EQ(RealAt(img, 145), Real48::Encode(4.0L));
    EXPECT_EQ(RealAt(img, 151), Real48::Encode(8.0L));
    EXPECT_EQ(U32At(img, 157), 0x11223344u);
    EXPECT_EQ(U32At(img, 161), 0x55667788u);
    EXPECT_EQ(RealAt(img, 165), Real48::Encode(16.0L));
    EXPECT_EQ(RealAt(img, 171), Real48::Encode(32.0L));
    EXPECT_EQ(RealAt(img, 177), Real48::Encode(0.25L));
    EXPECT_EQ(U32At(img, 183), 0x99AABBCCu);
    EXPECT_EQ(U32At(img, 187), 123456u);
    EXPECT_EQ(img[191], 1);
    EXPECT_EQ(img[192], 1);
    EXPECT_EQ(U32At(img, 193), 0x80000003u);
    EXPECT_EQ(U32At(img, 197), 999999u);
    EXPECT_EQ(U32At(img, 201), 7u);
    // Behind each text only zeros.
    EXPECT_EQ(img[4 + 1 + 6], 0);
    EXPECT_EQ(img[26 + 1 + 9 + 1], 0);
}

TEST(TAktie, ImageRoundTripsByteForByte) {
    const AktieImage img = DistinctRecord().Encode();
    EXPECT_EQ(TAktie::Decode(img).Encode(), img);

    // Any image whose text tails are zero, whose flags are 0/1 and whose fraction of a
    // unit is below a million comes back unchanged, unknown status bits and odd 6-byte
    // reals included.
    AktieImage raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (auto [at, limit] : {std::pair{4u, 10u}, {15u, 10u}, {26u, 60u}, {87u, 3u}, {97u, 3u}}) {
        raw[at] = 2;
        for (std::size_t k = at + 3; k <= at + limit; ++k) raw[k] = 0;
    }
    raw[191] = 1;
    raw[192] = 0;
    raw[199] = 0x0E;  // with 0x84 0xA9 before: 959,876 millionths
    raw[200] = 0;
    EXPECT_EQ(TAktie::Decode(raw).Encode(), raw);
}

// The fraction of a unit in the four bytes at 197: an older file (zeros there) reads
// as whole units and is written back byte for byte; a fraction comes back as written;
// a million or more is a damaged field, read as 0 and logged.
TEST(TAktie, FractionOfAUnitInTheFormerlyReservedBytes) {
    struct Case {
        const char* what;
        std::int32_t stueckzahl;
        std::uint32_t bytes_at_197;
        long double units;
        bool same_image;
        bool logged;
    };
    const Case cases[] = {
        {"older file", 25, 0, 25.0L, true, false},
        {"savings plan", 0, 60400, 0.0604L, true, false},
        {"whole and fraction", 12, 999999, 12.999999L, true, false},
        {"damaged", 7, 1000000, 7.0L, false, true},
        {"damaged, all ones", 7, 0xFFFFFFFFu, 7.0L, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TempProgramDir dir;
        TAktie a = DistinctRecord();
        a.Stueckzahl = c.stueckzahl;
        AktieImage img = a.Encode();
        for (std::size_t i = 0; i < 4; ++i) {
            img[197 + i] = static_cast<std::uint8_t>(c.bytes_at_197 >> (8 * i));
        }
        const TAktie read = TAktie::Decode(img);
        EXPECT_EQ(Units(read), c.units);
        EXPECT_EQ(read.Encode() == img, c.same_image);
        EXPECT_EQ(U32At(read.Encode(), 197), c.logged ? 0u : c.bytes_at_197);
        EXPECT_EQ(dir.Read("Mardun.Log").find("ungueltig") != std::string::npos, c.logged);
    }
}

TEST(TAktie, SettingUnitsSplitsWholeAndMillionths) {
    struct Case {
        long double units;
        std::int32_t stueckzahl;
        std::uint32_t millionstel;
    };
    const Case cases[] = {
        {0.0604L, 0, 60400},         {100, 100, 0},      {2.5L, 2, 500000},
        {1.0000004L, 1, 0},          {1.0000006L, 1, 1}, {0.9999996L, 1, 0},  // rounded
        {3e12L, 2147483647, 999999},  // beyond the record: its edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.units));
        TAktie a;
        a.Millionstel = 123;
        SetUnits(a, c.units);
        EXPECT_EQ(a.Stueckzahl, c.stueckzahl);
        EXPECT_EQ(a.Millionstel, c.millionstel);
    }
}

TEST(TAktie, LengthBytesAreClampedToTheirFields) {
    AktieImage raw{};
    raw.fill('x');
    raw[4] = 0xFF;   // WKN claims 255 characters
    raw[26] = 0xFF;  // Name too
    raw[97] = 200;   // Waehrung
    const TAktie a = TAktie::Decode(raw);
    EXPECT_EQ(a.WKN.size(), 10u);
    EXPECT_EQ(a.Name.size(), 60u);
    EXPECT_EQ(a.Waehrung.size(), 3u);
    // Too long texts are cut when stored.
    TAktie b;
    b.Name = std::string(70, 'N');
    b.Boerse = "ABCD";
    const AktieImage img = b.Encode();
    EXPECT_EQ(img[26], 60);
    EXPECT_EQ(TextAt(img, 87), "ABC");
    EXPECT_EQ(img[91], 0);  // Stueckpreis untouched by the long Boerse
}

}  // namespace
}  // namespace mardun
