// The whole download road with the real wget: the command file is written, run by
// /bin/sh, wget fetches through a stand-in quote service on 127.0.0.1 (reached as its
// HTTP proxy, so the program's own addresses stay as they are), and the quote run
// reads the files into the holdings and "Depot.Dat".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/real48.h"
#include "links/hosts.h"
#include "links/wget_cmd.h"
#include "mainscreen/quote_chain.h"
#include "process_util.h"
#include "quotes/read_quotes.h"
#include "quotes_chart_answers.h"
#include "quotes_fixture.h"
#include "quotes_fund_page.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

constexpr const char* kWget = "/usr/bin/wget";

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '%' && k + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[k + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[k + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            out += s[k];
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return parts;
        start = p + 1;
    }
}

// Answers every GET by the address asked for (the request line of a proxy request
// holds the whole address): CSV quotes in both layouts, rate lines and fund pages,
// chart answers and the reference rate file. Like the real chart service it refuses a
// client that names itself wget.
class StandInQuoteService {
  public:
    StandInQuoteService() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;  // a free port
        ok_ = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(listen_fd_, 16) == 0;
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StandInQuoteService() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
    }

    bool Ok() const { return ok_; }
    int Port() const { return port_; }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // German listings (WKN.exchange) and symbols with their price.
    std::map<std::string, std::string> german = {{"840400.F", "210.50"}, {"519000.BE", "45.25"}};
    std::map<std::string, std::string> us = {
        {"IBM", "112.50"}, {"^DJI", "10587.59"}, {"NESN", "2900"}};
    std::map<std::string, std::string> rates = {{"USD", "1.0712"}, {"CHF", "0.6512"}};
    std::map<std::string, FundPageValues> funds = {{"975010.DFK", FundPageValues{}}};
    // Chart answers by symbol, bodies as served; the reference rate file.
    std::map<std::string, std::string> charts;
    std::map<std::string, std::string> charts_long;  // range=5y, where it differs
    std::string ecb;
    std::string ecb_full;  // the whole rate history
    // The bank's answers by id (an unknown id gets its IDMS error, as the service
    // answers, at HTTP 200), the exchange's by ISIN (else 404), and the chart symbols
    // refused with 429 "Too Many Requests".
    std::map<std::string, std::string> consors;
    std::map<std::string, std::string> boerse;
    std::set<std::string> chart_refusals;
    // Requests whose path starts with this wait so long before the answer.
    std::string slow_path;
    int slow_ms = 0;

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            timeval tv{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            Handle(fd);
            ::close(fd);
        }
    }

    void Handle(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        const auto words = Split(line, ' ');
        std::string status = "404 Not Found";
        std::string body;
        if (words.size() == 3 && words[0] == "GET") {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(words[1]);
            }
            const bool chart_or_rates = words[1].find("/v8/finance/chart/") != std::string::npos ||
                                        words[1].find("/stats/eurofxref/") != std::string::npos;
            if (!slow_path.empty() && words[1].find(slow_path) != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(slow_ms));
            }
            if (chart_or_rates && request.find("User-Agent: Wget") != std::string::npos) {
                status = "403 Forbidden";
            } else if (Answer(words[1], body, status)) {
                status = "200 OK";
            }
        }
        const std::string response =
            "HTTP/1.0 " + status +
            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        std::size_t done = 0;
        while (done < response.size()) {
            const ssize_t n = ::write(fd, response.data() + done, response.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    bool Answer(const std::string& url, std::string& body, std::string& status) {
        // http://host[:port]/path?query
        const std::size_t scheme = url.find("://");
        const std::size_t path_at = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        if (path_at == std::string::npos) return false;
        const std::string rest = url.substr(path_at);
        const std::size_t q = rest.find('?');
        const std::string path = rest.substr(0, q);
        std::map<std::string, std::string> params;
        if (q != std::string::npos) {
            for (const std::string& kv : Split(rest.substr(q + 1), '&')) {
                const std::size_t eq = kv.find('=');
                if (eq != std::string::npos) params[kv.substr(0, eq)] = kv.substr(eq + 1);
            }
        }
        if (path == "/d/quotes.csv") {
            const std::string& format = params["f"];
            const auto entries = Split(params["s"], '+');
            if (format == "s4l1t1c1ghpv") {
                for (const std::string& raw : entries) {
                    const std::string e = PercentDecode(raw);
                    if (!german.count(e)) continue;
                    const std::string& p = german[e];
                    body += "\"" + e + "\"," + p + ",00:00,+0.50," + p + "," + p + "," + p +
                            ",1000\r\n";
                }
                return true;
            }
            if (format == "sl1d1t1c1ohgv") {
                for (const std::string& raw : entries) {
                    const std::string e = PercentDecode(raw);
                    if (!us.count(e)) continue;
                    const std::string& p = us[e];
                    body += "\"" + e + "\"," + p + ",\"1/19/2001\",\"4:00PM\",-1.25,0," + p + "," +
                            p + ",500000\n";
                }
                return true;
            }
            if (format == "sl1t1c1ghpv" && entries.size() == 1) {
                const std::string pair = PercentDecode(entries[0]);  // "USDEUR=X"
                const std::string currency = pair.substr(0, pair.find("EUR=X"));
                if (!rates.count(currency)) return false;
                body = "\"" + pair + "\"," + rates[currency] + ",\"4:00PM\",0,0,0,0\r\n";
                return true;
            }
            return false;
        }
        if (path == "/web-financialinfo-service/api/marketdata/stocks") {
            const std::string id = PercentDecode(params["id"]);
            body =
                consors.count(id) != 0
                    ? consors[id]
                    : R"([{"Info":{"Errors":[{"ERROR_CODE":"IDMS","ERROR_MESSAGE":"no data"}]}}])";
            return true;
        }
        if (path == "/v1/data/price_information/single") {
            const std::string isin = PercentDecode(params["isin"]);
            if (boerse.count(isin) == 0 || params["mic"] != "XETR") return false;
            body = boerse[isin];
            return true;
        }
        if (path.rfind("/v8/finance/chart/", 0) == 0) {
            const std::string symbol = PercentDecode(path.substr(18));
            if (chart_refusals.count(symbol) != 0) {
                status = "429 Too Many Requests";
                body = "Too Many Requests";
                return false;
            }
            if ((params["range"] != "5d" && params["range"] != "5y") ||
                params["interval"] != "1d") {
                return false;
            }
            // The long range has its own answer where one is set.
            if (params["range"] == "5y" && charts_long.count(symbol)) {
                body = charts_long[symbol];
                return true;
            }
            if (!charts.count(symbol)) {
                body =
                    "{\"chart\":{\"result\":null,\"error\":{\"code\":\"Not Found\","
                    "\"description\":\"No data found, symbol may be delisted\"}}}";
                return false;
            }
            body = charts[symbol];
            return true;
        }
        if (path == "/stats/eurofxref/eurofxref-hist-90d.xml") {
            body = ecb;
            return !ecb.empty();
        }
        if (path == "/stats/eurofxref/eurofxref-hist.xml") {
            body = ecb_full.empty() ? ecb : ecb_full;
            return !body.empty();
        }
        if (path == "/deuba/search/searchswitch.html") {
            const std::string fund = PercentDecode(params["searchfor"]);
            if (!funds.count(fund)) return false;
            body = FundPage(funds[fund]);
            return true;
        }
        return false;
    }

    int listen_fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// /bin/sh with the command file, an argument vector and a small environment of its
// own (no proxy or wgetrc settings of whoever runs the tests). The shell's exit
// status, -1 when it could not be run or did not end in time.
int RunShell(const std::string& script, const std::string& home) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const std::string home_var = "HOME=" + home;
        const char* argv[] = {"sh", script.c_str(), nullptr};
        const char* envp[] = {"PATH=/usr/bin:/bin", home_var.c_str(), "LC_ALL=C", nullptr};
        ::execve("/bin/sh", const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LinksEndToEndTest : public QuotesTest {};

TEST_F(LinksEndToEndTest, RealWgetFetchesThroughTheStandInServiceAndTheQuotesArrive) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());

    // All depots loaded, as at the end of a run.
    DepotName(1) = "Standard";
    DepotName(2) = "Zweites";
    CurrentDepot = 0;
    struct {
        HoldingFields spec;
        int depot;
    } holdings[] = {
        {{"840400", "ALV", "F", "EUR", "Allianz"}, 1},
        {{"519000", "BMW", "BE", "EUR", "BMW"}, 2},
        {{"851399", "IBM", "", "USD", "IBM"}, 1},
        {{"851399", "IBM", "", "USD", "IBM"}, 2},
        {{"969420", "^DJI", "", "USD", "Dow Jones"}, 1},
        {{"A0Q4DC", "NESN", "", "CHF", "Nestle"}, 2},
        {{"975010", "", "DFK", "EUR", ""}, 1},
    };
    for (const auto& h : holdings) Holding(Add(h.spec)).Depot = h.depot;
    SaveDepot();

    Config.WGetPath = kWget;
    Config.WGetOptions = "-q -T 5 -t 1 -e use_proxy=on -e http_proxy=http://127.0.0.1:" +
                         std::to_string(service.Port()) + "/";
    Config.MardunPfad = dir_.Dir() + "/";
    Config.WGetLoeschen = true;
    WriteWGetCmd();
    ASSERT_TRUE(dir_.Exists("WGet.Cmd"));

    EXPECT_EQ(RunShell(WGetCmdPath(), dir_.Dir()), 0);
    EXPECT_FALSE(dir_.Exists("WGet.Cmd"));     // the file deleted itself
    EXPECT_EQ(service.Requests().size(), 5u);  // German, US, CHF, USD, fund
    for (const char* f : {"Quotes.GER", "Quotes.USA", "USD.EUR", "CHF.EUR", "975010.DFK"}) {
        EXPECT_TRUE(dir_.Exists(f)) << f;
    }

    // What key W does after the download.
    ReadAktien(0);
    EXPECT_TRUE(ReadQuotes());
    SaveDepot();

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(HoldingCount(), 7);
        int checked = 0;
        for (int i = 1; i <= HoldingCount(); ++i) {
            const TAktie& a = Holding(i);
            SCOPED_TRACE(a.WKN);
            if (a.WKN == "840400" || a.WKN == "519000") {
                const long double p = a.WKN == "840400" ? 210.5L : 45.25L;
                EXPECT_EQ(static_cast<long double>(a.Kurs), p);
                EXPECT_EQ(static_cast<long double>(a.Vortag), p);
                EXPECT_EQ(a.Kursdatum, Today(0, 0));
                EXPECT_EQ(a.Handelsvol, 1000);
                ++checked;
            } else if (a.Symbol == "IBM") {
                EXPECT_EQ(static_cast<long double>(a.Kurs), 112.5L);
                EXPECT_EQ(static_cast<long double>(a.Vortag), 113.75L);
                EXPECT_EQ(a.Kursdatum, At(19, 1, 2001, 16, 0));
                EXPECT_EQ(static_cast<long double>(a.Faktor), RoundReal48(1.0712L));
                ++checked;
            } else if (a.Symbol == "^DJI") {
                EXPECT_EQ(static_cast<long double>(a.Kurs), RoundReal48(10587.59L));
                EXPECT_EQ(static_cast<long double>(a.Faktor), RoundReal48(1.0712L));
                ++checked;
            } else if (a.Symbol == "NESN") {
                EXPECT_EQ(static_cast<long double>(a.Kurs), 2900.0L);
                EXPECT_EQ(static_cast<long double>(a.Faktor), RoundReal48(0.6512L));
                ++checked;
            } else if (a.Boerse == "DFK") {
                EXPECT_EQ(static_cast<long double>(a.Kurs), RoundReal48(12.34L));
                EXPECT_EQ(a.Name, "DWS Vermoegensbildungsfonds I");
                ++checked;
            }
        }
        EXPECT_EQ(checked, 7);
    };
    check("in memory");
    ReadAktien(0);
    check("in Depot.Dat");
    ReadAktien(2);
    EXPECT_EQ(HoldingCount(), 3);  // the depots kept their holdings
    EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The chart source keeps a history: the first W asks five years and keeps every day,
// and fetches the central bank's whole rate history for a currency without one; the
// next W asks the short range and adds only the new day.
TEST_F(LinksEndToEndTest, HistoryKeepsFiveYearsFirstAndThenOnlyTheNewDay) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());
    const std::int64_t now = std::time(nullptr);
    const std::int64_t midnight = now / 86400 * 86400;  // UTC, as gmtoffset 0 says
    ChartAnswerFields five_years;
    five_years.gmtoffset = 0;
    std::vector<ChartBar> bars;
    for (std::int64_t d = midnight - 5 * 365 * 86400L; d < midnight; d += 86400) {
        const std::int64_t weekday = (d / 86400 + 4) % 7;  // 1970-01-01 was a Thursday
        if (weekday == 0 || weekday == 6) continue;
        bars.push_back({d + 12 * 3600, 100.0 + static_cast<double>(bars.size() % 50)});
    }
    bars.push_back({bars.back().time + 3600, std::nullopt});  // a null close is no day
    five_years.bars = bars;
    five_years.price = *bars[bars.size() - 2].close;
    five_years.time = bars[bars.size() - 2].time;
    service.charts_long["SAP.DE"] = ChartAnswer(five_years);
    ChartAnswerFields apple;
    apple.symbol = "AAPL";
    apple.currency = "USD";
    apple.gmtoffset = 0;
    apple.time = now - 60;
    service.charts["AAPL"] = ChartAnswer(apple);
    service.ecb = EcbRates({{"USD", "1.0705"}});
    std::string full = EcbRates({{"USD", "1.0800"}});
    full.replace(full.find("2024-06-03"), 10, "2024-05-31");
    service.ecb_full = full;

    Add({"716460", "SAP.DE", "F", "EUR", "SAP SE"});
    Add({"", "AAPL", "", "USD", "Apple"});
    CurrentDepot = 0;
    SaveDepot();
    Config.WGetPath = kWget;
    Config.WGetOptions = "-q -T 5 -t 1";
    Config.KursQuelle = "CHART";
    Config.KursServer = "http://127.0.0.1:" + std::to_string(service.Port());
    Config.MardunPfad = dir_.Dir() + "/";
    // W: the chain run of the chart source, as the key and /w start it.
    auto online = [&] {
        ReadAktien(0);
        const ChainOutcome outcome = RunQuoteChain();
        EXPECT_TRUE(outcome.ran) << outcome.error;
        EXPECT_TRUE(SaveDepot());
    };
    auto asked = [&](const std::string& part) {
        int n = 0;
        for (const std::string& r : service.Requests()) n += r.find(part) != std::string::npos;
        return n;
    };

    online();
    EXPECT_EQ(asked("SAP.DE?range=5y"), 1);
    EXPECT_EQ(asked("eurofxref-hist.xml"), 1);
    const std::string first = dir_.Read("Kurse/Verlauf/SAP.DE.csv");
    EXPECT_EQ(static_cast<std::size_t>(std::count(first.begin(), first.end(), '\n')),
              bars.size() - 1);
    EXPECT_EQ(dir_.Read("Kurse/Verlauf/USD.csv"),
              "2024-05-31;0.9259259259\n2024-06-03;0.9341429239\n");
    EXPECT_FALSE(dir_.Exists("Kurse/ecb-hist.xml"));  // read once, then gone

    // The next day's run: the short range with the last days again and today's bar.
    ChartAnswerFields short_range = five_years;
    short_range.bars.assign(bars.end() - 4, bars.end() - 1);
    const std::int64_t today_time = std::max(midnight + 1, now - 60);
    short_range.bars.push_back({today_time, 150.0});
    short_range.price = 150.0;
    short_range.time = today_time;
    service.charts["SAP.DE"] = ChartAnswer(short_range);
    online();
    EXPECT_EQ(asked("SAP.DE?range=5d"), 1);
    EXPECT_EQ(asked("eurofxref-hist.xml"), 1);  // not again
    std::time_t t = static_cast<std::time_t>(today_time);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    EXPECT_EQ(dir_.Read("Kurse/Verlauf/SAP.DE.csv"), first + day + ";150\n");
    EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

}  // namespace

// The same road as a user takes it: Mardun in a terminal, key W, the table shows the
// served prices, and after Alt-X "Depot.Dat" holds them.
TEST_F(LinksEndToEndTest, KeyWInTheRunningProgramShowsTheServedPrices) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());

    std::filesystem::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
    dir_.Write("Mardun.Cfg",
               "WGETPATHOS2 " + std::string(kWget) +
                   "\r\nWGETOPTIONS -q -T 5 -t 1 -e use_proxy=on -e http_proxy=http://127.0.0.1:" +
                   std::to_string(service.Port()) + "/\r\n");
    DepotName(1) = "Standard";
    WriteDepotNames();
    Add({"840400", "ALV", "F", "EUR", "Allianz"});
    Holding(Add({"851399", "IBM", "", "USD", "IBM"})).Faktor = 0.5L;
    CurrentDepot = 0;
    SaveDepot();

    // A first run writes "WGet.Cmd" when it ends, as every run does.
    {
        TmuxSession first({dir_.Path("mardun")}, {.dir = dir_.Dir(), .env = {}});
        ASSERT_TRUE(first.WaitForText("Allianz", 10000)) << first.Capture();
        first.SendKeys({"M-x"});
        ASSERT_EQ(first.WaitForExit(20000), 0);
    }
    ASSERT_TRUE(dir_.Exists("WGet.Cmd"));

    TmuxSession session({dir_.Path("mardun")}, {.dir = dir_.Dir(), .env = {{"HOME", dir_.Dir()}}});
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitForText("Allianz", 10000)) << session.Capture();
    EXPECT_EQ(session.Capture().find("210.50"), std::string::npos);
    session.SendKeys({"w"});
    ASSERT_TRUE(session.WaitForText("210.50", 30000)) << session.Capture();
    EXPECT_NE(session.Capture().find("112.50"), std::string::npos) << session.Capture();
    // The account of the run waits for its key.
    ASSERT_TRUE(session.WaitForText("[Online]", 10000)) << session.Capture();
    EXPECT_NE(session.Capture().find("Neue Kurse: 2"), std::string::npos) << session.Capture();
    session.SendKeys({"Space"});
    ASSERT_TRUE(session.WaitForTextGone("[Online]", 10000)) << session.Capture();
    session.SendKeys({"M-x"});
    ASSERT_EQ(session.WaitForExit(20000), 0);

    ResetDepotStore();
    ReadAktien(1);
    ASSERT_EQ(HoldingCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        const TAktie& a = Holding(i);
        EXPECT_EQ(static_cast<long double>(a.Kurs), a.WKN == "840400" ? 210.5L : 112.5L) << a.WKN;
    }
    EXPECT_GE(service.Requests().size(), 3u);  // German, US and the USD rate
}

// KURSQUELLE CHART with KURSSERVER pointing at the stand-in service: key W in the
// running program fetches the chart answers and the reference rates with the real
// wget, the table and "Depot.Dat" get the served prices, previous closes and factors,
// the holdings whose answer was no quote keep their values, and the "[Online]" window
// counts them.
TEST_F(LinksEndToEndTest, KeyWWithTheChartSourceShowsPricesAndSaysWhatItGot) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());
    const std::int64_t now = std::time(nullptr);
    auto answer = [&](const std::string& symbol, const std::string& currency, double price,
                      double previous) {
        ChartAnswerFields f;
        f.symbol = symbol;
        f.currency = currency;
        f.price = price;
        f.time = now - 60;
        f.gmtoffset = 0;
        f.bars = {{now - 3 * 86400, previous - 1}, {now - 86400, previous}, {now - 60, price}};
        return ChartAnswer(f);
    };
    service.charts = {
        {"SAP.DE", answer("SAP.DE", "EUR", 231.45, 228.70)},
        {"VOD.L", answer("VOD.L", "GBp", 7250, 7150)},
        {"AAPL", answer("AAPL", "USD", 190.50, 188.25)},
        {"GONE", ChartErrorAnswer()},
        {"DOWN", "<html><body>Will be right back...</body></html>"},
    };
    service.ecb = EcbRates({{"USD", "1.0705"}, {"GBP", "0.8523"}});

    std::filesystem::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
    dir_.Write("Mardun.Cfg", "WGETPATHOS2 " + std::string(kWget) +
                                 "\r\nWGETOPTIONS -q -T 5 -t 1\r\nKURSQUELLE CHART\r\n"
                                 "KURSSERVER http://127.0.0.1:" +
                                 std::to_string(service.Port()) + "\r\n");
    DepotName(1) = "Standard";
    WriteDepotNames();
    Add({"716460", "SAP.DE", "F", "EUR", "SAP SE"});
    Add({"", "VOD.L", "", "GBP", "Vodafone"});
    Add({"", "AAPL", "", "USD", "Apple"});
    Add({"", "GONE", "", "EUR", "Verschwunden"});
    Add({"", "DOWN", "", "EUR", "Gestoert"});
    for (int i = 4; i <= 5; ++i) {
        Holding(i).Kurs = 11.11L;
        Holding(i).Vortag = 10.0L;
    }
    CurrentDepot = 0;
    SaveDepot();

    {
        TmuxSession first({dir_.Path("mardun")}, {.dir = dir_.Dir(), .env = {}});
        ASSERT_TRUE(first.WaitForText("Vodafone", 10000)) << first.Capture();
        first.SendKeys({"M-x"});
        ASSERT_EQ(first.WaitForExit(20000), 0);
    }
    ASSERT_TRUE(dir_.Exists("WGet.Cmd"));

    TmuxSession session({dir_.Path("mardun")}, {.dir = dir_.Dir(), .env = {{"HOME", dir_.Dir()}}});
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitForText("Vodafone", 10000)) << session.Capture();
    session.SendKeys({"w"});
    ASSERT_TRUE(session.WaitForText("[Online]", 30000)) << session.Capture();
    const std::string window = session.Capture();
    EXPECT_NE(window.find("Neue Kurse: 3"), std::string::npos) << window;
    EXPECT_NE(window.find("Alte Kurse: 2"), std::string::npos) << window;
    EXPECT_NE(window.find("Verschwunden"), std::string::npos) << window;
    EXPECT_NE(window.find("Gestoert"), std::string::npos) << window;
    session.SendKeys({"Space"});
    ASSERT_TRUE(session.WaitForTextGone("[Online]", 10000)) << session.Capture();
    const std::string table = session.Capture();
    for (const char* price : {"231.45", "72.50", "190.50", "11.11"}) {
        EXPECT_NE(table.find(price), std::string::npos) << price << "\n" << table;
    }
    session.SendKeys({"M-x"});
    ASSERT_EQ(session.WaitForExit(20000), 0);

    // Every chart answer and the rates came once, each with the browser's name, and the
    // whole rate history, as no rate was kept yet.
    const auto requests = service.Requests();
    EXPECT_EQ(requests.size(), 7u);
    ResetDepotStore();
    ReadAktien(1);
    ASSERT_EQ(HoldingCount(), 5);
    int checked = 0;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        SCOPED_TRACE(a.Symbol);
        const auto kurs = static_cast<long double>(a.Kurs);
        const auto vortag = static_cast<long double>(a.Vortag);
        const auto faktor = static_cast<long double>(a.Faktor);
        if (a.Symbol == "SAP.DE") {
            EXPECT_EQ(kurs, RoundReal48(231.45L));
            EXPECT_EQ(vortag, RoundReal48(228.70L));
            EXPECT_EQ(faktor, 1.0L);
        } else if (a.Symbol == "VOD.L") {
            EXPECT_EQ(kurs, RoundReal48(72.50L));
            EXPECT_EQ(vortag, RoundReal48(71.50L));
            EXPECT_EQ(faktor, RoundReal48(1.0L / 0.8523L));
        } else if (a.Symbol == "AAPL") {
            EXPECT_EQ(kurs, RoundReal48(190.50L));
            EXPECT_EQ(vortag, RoundReal48(188.25L));
            EXPECT_EQ(faktor, RoundReal48(1.0L / 1.0705L));
        } else {
            EXPECT_EQ(kurs, RoundReal48(11.11L));
            EXPECT_EQ(vortag, 10.0L);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 5);
    EXPECT_TRUE(dir_.Exists("Kurse/CHART/SAP.DE.json"));
    EXPECT_FALSE(dir_.Exists("Kurse/CHART/DOWN.json"));  // only good answers are kept
}

}  // namespace mardun::testing

namespace mardun::testing {
namespace {

// A time as the services write it, in UTC: "2026-11-16T19:45:03+0000" (the bank's
// offset has no colon), or with "+00:00" (the exchange's).
std::string IsoTime(std::int64_t t, bool colon) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm parts{};
    ::gmtime_r(&tt, &parts);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &parts);
    return std::string(buf) + (colon ? "+00:00" : "+0000");
}

std::string ConsorsQuote(const std::string& wkn, const std::string& isin, double price) {
    return R"([{"BasicV1":{"NAME_SECURITY":"Name","ID":{"WKN":")" + wkn + R"(","ISIN":")" + isin +
           R"("}},"QuotesV1":[{"PRICE":)" + std::to_string(price) +
           R"(,"PREVIOUS_LAST":1.5,"ISO_CURRENCY":"EUR","DATETIME_PRICE":")" +
           IsoTime(std::time(nullptr) - 60, false) + R"("}]}])";
}

std::string BoerseQuote(const std::string& isin, double price) {
    return R"({"isin":")" + isin + R"(","lastPrice":)" + std::to_string(price) +
           R"(,"closingPricePrevTradingDay":1.5,"timestampLastPrice":")" +
           IsoTime(std::time(nullptr) - 60, true) +
           R"(","currency":{"originalValue":"EUR"},"tradedInPercent":false})";
}

// The chain as a German investor meets it: four holdings known by WKN, the bank
// prices what it knows, the chart service takes one symbol and refuses the next, the
// exchange takes what has an ISIN in the table, and one holding is left.
class ChainEndToEndTest : public LinksEndToEndTest {
  protected:
    void SetUpChain(StandInQuoteService& service, bool with_fund = false) {
        const std::int64_t now = std::time(nullptr);
        service.consors = {{"716460", ConsorsQuote("716460", "DE0007164600", 231.45)}};
        ChartAnswerFields alpha;
        alpha.symbol = "AAA";
        alpha.price = 12.5;
        alpha.time = now - 60;
        alpha.gmtoffset = 0;
        alpha.bars = {{now - 86400, 12.0}, {now - 60, 12.5}};
        service.charts = {{"AAA", ChartAnswer(alpha)}};
        service.chart_refusals = {"BBB"};
        service.boerse = {{"DE0005190003", BoerseQuote("DE0005190003", 88.8)}};

        std::filesystem::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
        dir_.Write("Mardun.Cfg", "WGETPATHOS2 " + std::string(kWget) +
                                     "\r\nWGETOPTIONS -q -T 5 -t 1\r\n"
                                     "KURSQUELLE CONSORS CHART BOERSE\r\n"
                                     "KURSSERVER http://127.0.0.1:" +
                                     std::to_string(service.Port()) + "\r\n");
        // The user put Beta's ISIN into the table; nothing else is known.
        dir_.Write("Wertpapiere.csv",
                   "WKN;ISIN;Symbol;Name;Notiz\r\n222222;DE0005190003;;;eigene\r\n");
        DepotName(1) = "Standard";
        WriteDepotNames();
        Add({"716460", "", "F", "EUR", "SAP SE"});
        Add({"111111", "AAA", "F", "EUR", "Alpha"});
        Add({"222222", "BBB", "F", "EUR", "Beta"});
        Add({"333333", "CCC", "F", "EUR", "Gamma"});
        if (with_fund) Add({"975010", "", "DFK", "EUR", ""});
        CurrentDepot = 0;
        SaveDepot();
        ResetDepotStore();
    }

    void CheckPricesAndTable(const StandInQuoteService& service) {
        // One request per holding and source asked: the bank all four (Beta by its
        // ISIN), the chart service Alpha and Beta (Gamma no more after the refusal),
        // the exchange Beta (Gamma has no ISIN).
        std::vector<std::string> paths;
        for (const std::string& r : service.Requests()) {
            const std::size_t scheme = r.find("://");
            paths.push_back(scheme == std::string::npos ? r : r.substr(r.find('/', scheme + 3)));
        }
        EXPECT_EQ(paths.size(), 7u);
        auto asked = [&](const std::string& part) {
            return std::count_if(paths.begin(), paths.end(), [&](const std::string& p) {
                return p.find(part) != std::string::npos;
            });
        };
        EXPECT_EQ(asked("/marketdata/stocks?id="), 4);
        EXPECT_EQ(asked("id=DE0005190003"), 1);
        EXPECT_EQ(asked("/v8/finance/chart/"), 2);
        EXPECT_EQ(asked("/price_information/single?isin=DE0005190003"), 1);

        ReadAktien(1);
        ASSERT_EQ(HoldingCount(), 4);
        const std::map<std::string, long double> want = {
            {"716460", 231.45L}, {"111111", 12.5L}, {"222222", 88.8L}, {"333333", 0.0L}};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(static_cast<long double>(Holding(i).Kurs),
                      RoundReal48(want.at(Holding(i).WKN)))
                << Holding(i).WKN;
        }
        // The bank told SAP's ISIN: it is in the table, beside the user's own column.
        const std::string table = dir_.Read("Wertpapiere.csv");
        EXPECT_NE(table.find("716460;DE0007164600;;Name;"), std::string::npos) << table;
        EXPECT_NE(table.find("222222;DE0005190003;;;eigene"), std::string::npos) << table;
        EXPECT_TRUE(dir_.Exists("Kurse/CONSORS/716460.json"));
        EXPECT_TRUE(dir_.Exists("Kurse/CHART/AAA.json"));
        EXPECT_TRUE(dir_.Exists("Kurse/BOERSE/DE0005190003.json"));
        EXPECT_FALSE(dir_.Exists("Kurse/CHART/BBB.json"));
        // Every applied price, whichever source brought it, is a day of its history;
        // the chart answer adds its bars too. Gamma got none.
        for (const char* key : {"716460.F", "AAA", "BBB"}) {
            EXPECT_TRUE(dir_.Exists("Kurse/Verlauf/" + std::string(key) + ".csv")) << key;
        }
        EXPECT_FALSE(dir_.Exists("Kurse/Verlauf/CCC.csv"));
    }
};

TEST_F(ChainEndToEndTest, KeyWGoesDownTheChainAndTheWindowSaysWhatEachSourceDid) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());
    SetUpChain(service);

    // A fresh directory: no command file yet, W downloads all the same.
    ASSERT_FALSE(dir_.Exists("WGet.Cmd"));
    TmuxSession session({dir_.Path("mardun")}, {.dir = dir_.Dir(), .env = {{"HOME", dir_.Dir()}}});
    ASSERT_TRUE(session.WaitForText("Gamma", 10000)) << session.Capture();
    session.SendKeys({"w"});
    ASSERT_TRUE(session.WaitForText("[Online]", 30000)) << session.Capture();
    const std::string window = session.Capture();
    for (const char* line :
         {"Neue Kurse: 3   Alte Kurse: 1   Abrufe: 7", "CONSORS: 1 Kurse, 3 unbekannt",
          "CHART: 1 Kurse, abgewiesen", "BOERSE: 1 Kurse", "Ohne neuen Kurs:", "  Gamma"}) {
        EXPECT_NE(window.find(line), std::string::npos) << line << "\n" << window;
    }
    session.SendKeys({"Space"});
    ASSERT_TRUE(session.WaitForTextGone("[Online]", 10000)) << session.Capture();
    EXPECT_NE(session.Capture().find("231.45"), std::string::npos) << session.Capture();
    session.SendKeys({"M-x"});
    ASSERT_EQ(session.WaitForExit(20000), 0);
    EXPECT_TRUE(dir_.Exists("WGet.Cmd"));
    CheckPricesAndTable(service);
}

// The same run for cron: /w prints the account and ends 0 when a price came, 6 when
// none did.
TEST_F(ChainEndToEndTest, CommandLineOnlineRunPrintsTheAccountAndSaysByItsExitCode) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    {
        StandInQuoteService service;
        ASSERT_TRUE(service.Ok());
        SetUpChain(service);
        const ProcessResult run = RunProcess(dir_.Path("mardun"), {"/w"}, dir_.Dir());
        EXPECT_EQ(run.exit_code, 0) << run.output;
        for (const char* line : {"Neue Kurse: 3   Alte Kurse: 1   Abrufe: 7",
                                 "CHART: 1 Kurse, abgewiesen", "  Gamma"}) {
            EXPECT_NE(run.output.find(line), std::string::npos)
                << line << "\n"
                << run.output << dir_.Read("Mardun.Log");
        }
        CheckPricesAndTable(service);
    }
    // Nobody answers now: no new price, exit 6, and the failure named in a word.
    ResetDepotStore();
    const ProcessResult none = RunProcess(dir_.Path("mardun"), {"/w"}, dir_.Dir());
    EXPECT_EQ(none.exit_code, 6) << none.output;
    EXPECT_NE(none.output.find("Neue Kurse: 0"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("CONSORS: 0 Kurse, 4 keine Verbindung"), std::string::npos)
        << none.output;
}

// A termination while a download hangs ends the downloader at once, keeps the answer
// that was complete and ends the program with 143.
TEST_F(ChainEndToEndTest, TerminationDuringTheDownloadEndsAtOnceAndKeepsWhatWasComplete) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());
    SetUpChain(service);
    service.slow_path = "id=111111";
    service.slow_ms = 8000;
    TmuxSession session({"/bin/sh", "-c", "echo $$ > session.pid; exec ./mardun"},
                        {.dir = dir_.Dir(), .env = {{"HOME", dir_.Dir()}}});
    ASSERT_TRUE(session.WaitForText("Gamma", 10000)) << session.Capture();
    session.SendKeys({"w"});
    // The first answer is there, the second hangs.
    for (int k = 0; k < 100 && service.Requests().size() < 2; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(service.Requests().size(), 2u);
    const pid_t pid = static_cast<pid_t>(std::stol(dir_.Read("session.pid")));
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(session.WaitForExit(10000), 143) << session.Capture() << dir_.Read("Mardun.Log");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(dir_.Exists("Kurse/CONSORS/716460.json"));
    EXPECT_FALSE(dir_.Exists("Kurse/CONSORS/111111.json"));
}

// Links planted where the run puts its answers are replaced, never written through;
// a "Kurse" that is a link is refused whole.
TEST_F(ChainEndToEndTest, PlantedSymlinksAreReplacedNotFollowed) {
    if (::access(kWget, X_OK) != 0) GTEST_SKIP() << "no " << kWget;
    StandInQuoteService service;
    ASSERT_TRUE(service.Ok());
    SetUpChain(service, true);
    const TempProgramDir outside;
    outside.Write("victim", "untouched");
    std::filesystem::create_directories(dir_.Path("Kurse/CONSORS"));
    std::filesystem::create_symlink(outside.Path("victim"), dir_.Path("Kurse/CONSORS/716460.json"));
    std::filesystem::create_symlink(outside.Path("victim"),
                                    dir_.Path("Kurse/CONSORS/716460.json.tmp"));
    const ProcessResult first = RunProcess(dir_.Path("mardun"), {"/w"}, dir_.Dir());
    EXPECT_EQ(first.exit_code, 0) << first.output << dir_.Read("Mardun.Log");
    EXPECT_EQ(outside.Read("victim"), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("Kurse/CONSORS/716460.json")));
    EXPECT_NE(dir_.Read("Kurse/CONSORS/716460.json").find("DE0007164600"), std::string::npos);

    // A fund page name of the CSV source.
    dir_.Write("Mardun.Cfg", "WGETPATHOS2 " + std::string(kWget) +
                                 "\r\nWGETOPTIONS -q -T 5 -t 1 -e use_proxy=on -e "
                                 "http_proxy=http://127.0.0.1:" +
                                 std::to_string(service.Port()) + "/\r\nKURSQUELLE CSV\r\n");
    std::filesystem::create_symlink(outside.Path("victim"), dir_.Path("975010.DFK"));
    const ProcessResult fund_run = RunProcess(dir_.Path("mardun"), {"/w"}, dir_.Dir());
    EXPECT_EQ(fund_run.exit_code, 0) << fund_run.output << dir_.Read("Mardun.Log");
    EXPECT_EQ(outside.Read("victim"), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("975010.DFK")));

    // "Kurse" itself.
    dir_.Write("Mardun.Cfg", "WGETPATHOS2 " + std::string(kWget) +
                                 "\r\nWGETOPTIONS -q -T 5 -t 1\r\nKURSQUELLE CONSORS\r\n"
                                 "KURSSERVER http://127.0.0.1:" +
                                 std::to_string(service.Port()) + "\r\n");
    std::filesystem::remove_all(dir_.Path("Kurse"));
    std::filesystem::create_symlink(outside.Dir(), dir_.Path("Kurse"));
    const std::size_t asked = service.Requests().size();
    const ProcessResult refused = RunProcess(dir_.Path("mardun"), {"/w"}, dir_.Dir());
    EXPECT_EQ(refused.exit_code, 6);
    EXPECT_NE(refused.output.find("»Kurse« ist kein Verzeichnis"), std::string::npos)
        << refused.output;
    EXPECT_EQ(service.Requests().size(), asked);
    EXPECT_EQ(std::filesystem::directory_iterator(outside.Dir())->path().filename(), "victim");
}

}  // namespace
}  // namespace mardun::testing
