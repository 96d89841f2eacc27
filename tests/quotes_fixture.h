#pragma once
// Shared set-up of the quote and link tests: a temporary program directory, a fresh
// headless screen, holdings built in one line, and the log read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/packed_time.h"
#include "core_test_util.h"
#include "platform/headless_console.h"
#include "screen/windows.h"

namespace mardun::testing {

class QuotesTest : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        UseHeadlessConsole(80, 25);
        InitWindows();
    }
    void TearDown() override {
        ProgramDirTest::TearDown();
        UseHeadlessConsole(80, 25);
    }

    int Add(const HoldingFields& s) { return AppendHolding(MakeHolding(s)); }

    // Lines of "Mardun.Log" without their weekday and time stamp ("Fr 19.01.2001 14:05 ").
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> out;
        const std::string log = dir_.Read("Mardun.Log");
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find("\r\n", start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            out.push_back(line.size() > 20 ? line.substr(20) : line);
            start = end + 2;
        }
        return out;
    }

    // Today at hh:mm, packed.
    static std::uint32_t Today(int hour, int minute) {
        DateTimeParts p = NowParts();
        p.hour = hour;
        p.minute = minute;
        p.second = 0;
        return PackDateTime(p);
    }

    static std::uint32_t At(int day, int month, int year, int hour, int minute) {
        DateTimeParts p;
        p.day = day;
        p.month = month;
        p.year = year;
        p.hour = hour;
        p.minute = minute;
        return PackDateTime(p);
    }
};

}  // namespace mardun::testing
