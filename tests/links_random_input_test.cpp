// The bookmark writer reads the browser's file and the URL file: random, mangled and
// cut inputs must give a well-formed result with exactly one folder of ours.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/listings.h"
#include "links/bookmarks.h"
#include "platform/cp850.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// Line ends, folder markup in mixed case and a heading cut before its last sign are kept as whole
// tokens, because random bytes alone would hardly form a heading or a closing line.
const std::vector<std::string> kTokens = {"\n",
                                          "\r\n",
                                          "\r",
                                          " ",
                                          "<DT>",
                                          "<DL><p>",
                                          "</DL><p>",
                                          "</dl><P>",
                                          "  </DL><p>  ",
                                          "<H3>Mardun</H3>",
                                          "mardun</h3>",
                                          "MARDUN</H3",
                                          "<A HREF=\"x\">",
                                          "&",
                                          "\"",
                                          "<",
                                          ">",
                                          "x"};

// Draws 0 to max_tokens pieces, so the result may be empty. The text depends on the state of rng:
// one more draw here changes the inputs that follow.
std::string RandomText(std::mt19937& rng, int max_tokens) {
    std::uniform_int_distribution<int> count(0, max_tokens);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kTokens.size()) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    for (int n = count(rng); n > 0; --n) {
        // 24 of 256 values, about one piece in eleven, give a raw byte. The second draw is a fresh
        // one, so that byte covers 0 to 255, with NUL and bytes that are no UTF-8.
        if (byte(rng) < 24) {
            s += static_cast<char>(byte(rng));
        } else {
            s += kTokens[static_cast<std::size_t>(pick(rng))];
        }
    }
    return s;
}

class LinksRandomInputTest : public QuotesTest {};

TEST_F(LinksRandomInputTest, BookmarkTextsKeepOneFolderAndNoEmptyLines) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(21);
    Add({"840400", "ALV", "F", "EUR", "Allianz"});
    const std::string folder_head = "    <DT><H3>Mardun</H3>\r\n    <DL><p>\r\n";
    for (int n = 0; n < 2000; ++n) {
        // Now and then a URL file of random lines, which the folder takes in.
        if (n % 10 == 0) dir_.Write("URL", RandomText(rng, 12));
        // Writing a chart line marks its holding as done. With the marks left from the round
        // before, the chart looked for below would be missing.
        ClearMarks(false);
        const std::string in = RandomText(rng, 40);
        const std::string out = BookmarkText(in);

        // Lines all end with CR LF, none is empty, no bare CR or LF is left.
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            lines.push_back(out.substr(start, end - start));
            ASSERT_FALSE(lines.back().empty());
            ASSERT_EQ(lines.back().find_first_of("\r\n"), std::string::npos);
            start = end + 2;
        }
        // Exactly one folder of ours, closed, with the chart of the holding.
        const std::size_t head = out.find(folder_head);
        ASSERT_NE(head, std::string::npos) << n;
        // Searching from head skips closing lines copied from the input ahead of the folder, and
        // the leading CR LF ties the match to the start of a line.
        const std::size_t close = out.find("\r\n    </DL><p>\r\n", head);
        ASSERT_NE(close, std::string::npos);
        const std::string folder = out.substr(head, close - head);
        EXPECT_NE(folder.find("Chart Allianz EUR"), std::string::npos);
        // Links inside the folder carry no raw quote in their address or text.
        for (std::size_t at = folder.find("<A HREF=\""); at != std::string::npos;
             at = folder.find("<A HREF=\"", at + 1)) {
            const std::size_t end = folder.find("</A>", at);
            ASSERT_NE(end, std::string::npos);
            // 9 is the length of <A HREF=", so link starts with the address and ends before </A>.
            const std::string link = folder.substr(at + 9, end - at - 9);
            const std::size_t quote = link.find('"');
            ASSERT_NE(quote, std::string::npos);
            // The first quote must end the address and be followed by >, so the text starts at
            // quote + 2. In x">Chart the quote is at 1 and the text at 3.
            EXPECT_EQ(link.find_first_of("\"<>", quote + 2), std::string::npos) << link;
            EXPECT_EQ(link.compare(quote, 2, "\">"), 0) << link;
        }
        // Building the text uses up the URL file, though nothing was written to the bookmark file.
        EXPECT_FALSE(dir_.Exists("URL"));
    }
}

TEST_F(LinksRandomInputTest, BookmarkFilesOnDisk) {
    std::mt19937 rng(22);
    Config.BookmarkFile = dir_.Path("bookmarks.html");
    // This directory is not created, so no Netscape.!!! marker can be found in it.
    Config.NetscapePfad = dir_.Path("nobrowser/");
    Add({"840400", "ALV", "F", "EUR", "Allianz"});
    for (int n = 0; n < 30; ++n) {
        ClearMarks(false);
        const std::string in = RandomText(rng, 60);
        dir_.Write("bookmarks.html", in);
        int error_number = 0;
        ASSERT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kDone);
        // The backup is the input byte for byte, with its bare CR, LF and odd bytes, while the new
        // file has clean line ends.
        EXPECT_EQ(dir_.Read("Bookmark.Htm"), in);
        // Cleared again so that BookmarkText starts from the same state as the write above and
        // yields the same chart.
        ClearMarks(false);
        EXPECT_EQ(dir_.Read("bookmarks.html"), BookmarkText(in));
        EXPECT_FALSE(dir_.Exists("Bookmarks.Temp"));
    }
}

}  // namespace
}  // namespace mardun::testing
