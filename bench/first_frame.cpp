// Start to the first frame, measured the way a user sees it: each program runs in a
// pseudo-terminal of 80 x 25, and its first frame is done with the last byte before
// 300 ms of silence. Each run starts just after a full second, so that the clock of
// either program (it ticks at the next second) cannot fall into the frame. Two
// programs are run in turn, A B A B ..., so that a machine shared with other work
// loads both alike; the report gives each one's median and the median of the ratios of
// the pairs. Every run is ended with Alt-X (ESC x), which ends the floor too.
//
//   mardun_first_frame <runs> -- <program A> [args] -- <program B> [args]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double ms = 0;
    std::size_t bytes = 0;
};

void WaitForNextSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    std::this_thread::sleep_until(floor<seconds>(now) + seconds(1) + milliseconds(20));
}

Run RunOnce(const std::vector<char*>& argv) {
    WaitForNextSecond();
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    auto last = start;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int rc = poll(&p, 1, 300);
        if (rc == 0) break;  // silence: the frame is done
        if (rc < 0) continue;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        run.bytes += static_cast<std::size_t>(n);
        last = Clock::now();
    }
    run.ms = std::chrono::duration<double, std::milli>(last - start).count();
    const char alt_x[] = "\x1bx";
    [[maybe_unused]] const ssize_t w = write(master, alt_x, 2);
    // Drain until the program has gone; a program that does not end is killed.
    const auto give_up = Clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            if (read(master, buf, sizeof buf) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    close(master);
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[2]) != "--") {
        std::fprintf(stderr, "usage: mardun_first_frame <runs> -- <A> [args] -- <B> [args]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<char*> a;
    std::vector<char*> b;
    std::vector<char*>* into = &a;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--" && into == &a) {
            into = &b;
            continue;
        }
        into->push_back(argv[i]);
    }
    if (a.empty() || b.empty() || runs < 1) return 2;
    a.push_back(nullptr);
    b.push_back(nullptr);

    std::vector<double> ta, tb, ratios, bytes_a, bytes_b;
    for (int i = 0; i < runs; ++i) {
        const Run ra = RunOnce(a);
        const Run rb = RunOnce(b);
        ta.push_back(ra.ms);
        tb.push_back(rb.ms);
        bytes_a.push_back(static_cast<double>(ra.bytes));
        bytes_b.push_back(static_cast<double>(rb.bytes));
        ratios.push_back(ra.ms / rb.ms);
        std::printf("pair %2d: A %7.2f ms %5zu bytes   B %7.2f ms %5zu bytes   A/B %.2f\n", i + 1,
                    ra.ms, ra.bytes, rb.ms, rb.bytes, ra.ms / rb.ms);
    }
    std::printf(
        "median: A %.2f ms (%.0f bytes, min %.2f, max %.2f)  B %.2f ms (%.0f bytes, min "
        "%.2f, max %.2f)\n",
        Median(ta), Median(bytes_a), *std::min_element(ta.begin(), ta.end()),
        *std::max_element(ta.begin(), ta.end()), Median(tb), Median(bytes_b),
        *std::min_element(tb.begin(), tb.end()), *std::max_element(tb.begin(), tb.end()));
    std::printf("ratio of medians %.2f, median of the pairs' ratios %.2f\n",
                Median(ta) / Median(tb), Median(ratios));
    return 0;
}
