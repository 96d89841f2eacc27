#pragma once
// A fresh headless 80 × 25 screen for every screen test, and small helpers to look at
// its cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "platform/headless_console.h"
#include "screen/windows.h"

namespace mardun::testing {

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConfig();
        console_ = &UseHeadlessConsole(80, 25);
        InitWindows();
    }
    void TearDown() override { UseHeadlessConsole(80, 25); }

    // Every cell different from its neighbours in character and attribute, so that a
    // restore that is off by one cell shows.
    void FillPattern() {
        for (int r = 1; r <= console_->Rows(); ++r) {
            for (int c = 1; c <= console_->Cols(); ++c) {
                const Cell cell{static_cast<std::uint8_t>('!' + (r * 7 + c) % 90),
                                static_cast<std::uint8_t>((r * 13 + c * 3) & 0xFF), Glyphs::kCp850};
                console_->WriteCells(c, r, &cell, 1);
            }
        }
    }

    std::vector<Cell> AllCells() const {
        return console_->ReadRun(1, 1, console_->Cols() * console_->Rows());
    }

    Cell At(int col, int row) const { return console_->CellAt(col, row); }
    std::string Text(int col, int row, int count) const {
        return console_->TextAt(col, row, count);
    }

    HeadlessConsole* console_ = nullptr;
};

}  // namespace mardun::testing
