#pragma once
// Answers of the chart service and the central bank's rate file as the services send
// them, for the reader tests and the stand-in service of the end-to-end tests.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mardun::testing {

// One daily bar: its time stamp and close (nothing for a null close).
struct ChartBar {
    std::int64_t time;
    std::optional<double> close;
};

struct ChartAnswerFields {
    std::string symbol = "SAP.DE";
    std::string currency = "EUR";
    std::optional<double> price = 231.45;
    std::optional<std::int64_t> time = 1717426800;  // Mon 03.06.2024 15:00 UTC
    std::int64_t gmtoffset = 7200;
    std::optional<double> chart_previous_close = 200.0;
    std::optional<double> high = 233.0;
    std::optional<double> low = 229.5;
    std::optional<std::int64_t> volume = 1234567;
    std::vector<ChartBar> bars;
};

// 0:00 UTC of a day in June 2024, plus hours; day 0 is 31 May.
constexpr std::int64_t June2024(int day, double hours) {
    return 1717200000 + static_cast<std::int64_t>(day - 1) * 86400 +
           static_cast<std::int64_t>(hours * 3600);
}

inline std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The JSON text of a chart answer with the fields given, in the service's shape.
inline std::string ChartAnswer(const ChartAnswerFields& f) {
    std::string meta = "\"currency\":\"" + f.currency + "\",\"symbol\":\"" + f.symbol +
                       "\",\"exchangeName\":\"GER\",\"instrumentType\":\"EQUITY\"," +
                       "\"gmtoffset\":" + std::to_string(f.gmtoffset) +
                       ",\"timezone\":\"CEST\",\"exchangeTimezoneName\":\"Europe/Berlin\"";
    if (f.price) meta += ",\"regularMarketPrice\":" + Num(*f.price);
    if (f.time) meta += ",\"regularMarketTime\":" + std::to_string(*f.time);
    if (f.high) meta += ",\"regularMarketDayHigh\":" + Num(*f.high);
    if (f.low) meta += ",\"regularMarketDayLow\":" + Num(*f.low);
    if (f.volume) meta += ",\"regularMarketVolume\":" + std::to_string(*f.volume);
    if (f.chart_previous_close) meta += ",\"chartPreviousClose\":" + Num(*f.chart_previous_close);
    meta += ",\"dataGranularity\":\"1d\",\"range\":\"5d\"";
    std::string stamps;
    std::string closes;
    for (const ChartBar& b : f.bars) {
        if (!stamps.empty()) {
            stamps += ",";
            closes += ",";
        }
        stamps += std::to_string(b.time);
        closes += b.close ? Num(*b.close) : "null";
    }
    return "{\"chart\":{\"result\":[{\"meta\":{" + meta + "},\"timestamp\":[" + stamps +
           "],\"indicators\":{\"quote\":[{\"close\":[" + closes +
           "],\"open\":[],\"volume\":[]}],\"adjclose\":[{\"adjclose\":[" + closes +
           "]}]}}],\"error\":null}}";
}

inline std::string ChartErrorAnswer() {
    return "{\"chart\":{\"result\":null,\"error\":{\"code\":\"Not Found\","
           "\"description\":\"No data found, symbol may be delisted\"}}}";
}

// The daily reference rate file, rates as currency and text.
inline std::string EcbRates(const std::vector<std::pair<std::string, std::string>>& rates) {
    std::string cubes;
    for (const auto& [currency, rate] : rates) {
        cubes += "\t\t\t<Cube currency='" + currency + "' rate='" + rate + "'/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
           "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
           "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
           "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n"
           "\t</gesmes:Sender>\n\t<Cube>\n\t\t<Cube time='2024-06-03'>\n" +
           cubes + "\t\t</Cube>\n\t</Cube>\n</gesmes:Envelope>\n";
}

}  // namespace mardun::testing
