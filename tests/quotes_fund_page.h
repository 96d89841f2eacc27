#pragma once
// A fund page in the layout the fund page reader counts its way through: 38 lines of
// page head, then the name, price, previous close, volume, high and low, date and
// time cells, each behind its tags.
#include <string>

namespace mardun::testing {

struct FundPageValues {
    std::string name = "DWS Vermoegensbildungsfonds I";
    std::string kurs = "12,34&nbsp;";
    std::string vortag = "12,10";
    std::string vol = "1500";
    std::string hoch = "12,50";
    std::string tief = "11,90";
    std::string date = "19.01.";
    std::string time = "17:35";
};

inline std::string FundPage(const FundPageValues& v) {
    std::string page;
    for (int line = 1; line <= 38; ++line) {
        page += "<!-- " + std::to_string(line) + " --><meta name=\"x\" content=\"a>b\">\n";
    }
    page += "<tr><td><b>" + v.name + "</b></td></tr>\n";             // 39: name behind 3 tags
    page += "<tr><td>Kurs</td></tr>\n";                              // 40
    page += "<tr><td>" + v.kurs + "</td></tr>\n";                    // 41
    page += "<tr><td>" + v.vortag + "</td></tr>\n";                  // 42
    page += "<tr><td>" + v.vol + "</td></tr>\n";                     // 43
    page += "<tr><td>" + v.hoch + "<br>" + v.tief + "</td></tr>\n";  // 44
    page += "<tr><td>" + v.date + "<br>" + v.time + "</td></tr>\n";  // 45
    page += "<tr>\n<tr>\n</table>\n";                                // 46..48
    return page;
}

}  // namespace mardun::testing
