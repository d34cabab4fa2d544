/*
 * Checks how scanLine() cuts one line from the front of a byte buffer, and that repeated cutting
 * gives the same lines however the stream was split on arrival. Table cases pin the status, text
 * and bytes consumed of a single call. A small feeding loop then does what a caller must: append,
 * scan until no line comes, and erase the consumed bytes after each line.
 */
#include "net/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor::net {
namespace {

using Status = LineScan::Status;

struct ScanCase {
    const char* name;
    std::string buffer;
    Status status;
    std::string text;
    std::size_t consumed;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanLine : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanLine, CutsOneLineFromTheFront)
{
    const ScanCase& c = GetParam();
    const LineScan scan = scanLine(c.buffer);
    EXPECT_EQ(scan.status, c.status);
    EXPECT_EQ(scan.text, c.text);
    EXPECT_EQ(scan.consumed, c.consumed);
}

const std::string kLongest(kMaxLineLength, 'x');

// Consumed counts the line end too: "5\r\n" gives the text "5" but 3 bytes. NeedMore and TooLong
// consume nothing and give no text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanLine,
    ::testing::Values(
        ScanCase{"Move", "5\r\n", Status::Line, "5", 3},
        ScanCase{"FirstOfTwo", "5\r\nC\r\n", Status::Line, "5", 3},
        ScanCase{"EmptyLine", "\r\n", Status::Line, "", 2},
        ScanCase{"LoneLf", "\n", Status::Line, "", 1},
        ScanCase{"LoneCrStaysInText", "a\rb\r\n", Status::Line, "a\rb", 5},
        ScanCase{"OnlyOneCrDropped", "a\r\r\n", Status::Line, "a\r", 4},
        ScanCase{"CrWithoutLfEndsNothing", "5\r", Status::NeedMore, "", 0},
        ScanCase{"Empty", "", Status::NeedMore, "", 0},
        ScanCase{"LongestLine", kLongest + "\n", Status::Line, kLongest, kMaxLineLength + 1},
        // The CR counts: the limit is on the bytes before the LF.
        ScanCase{"LongestWithCr", kLongest + "\r\n", Status::TooLong, "", 0},
        ScanCase{"LfTooFarIn", kLongest + "y\n", Status::TooLong, "", 0},
        ScanCase{"FullBufferWithoutLf", kLongest, Status::NeedMore, "", 0},
        ScanCase{"OverFullBufferWithoutLf", kLongest + "y", Status::TooLong, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds `stream` in pieces cut at `cuts` and collects the lines, as the
// connection does with what each wait brings.
std::vector<std::string> linesOf(const std::string& stream, const std::vector<std::size_t>& cuts)
{
    std::vector<std::string> lines;
    std::string buffer;
    std::size_t from = 0;
    // The stream's end serves as the last cut, so the tail is fed as well. Cuts must ascend and
    // stay within the stream, or the unsigned length to - from would wrap around.
    auto cutsAndEnd = cuts;
    cutsAndEnd.push_back(stream.size());
    for (std::size_t to : cutsAndEnd) {
        buffer += stream.substr(from, to - from);
        from = to;
        for (LineScan s = scanLine(buffer); s.status == Status::Line; s = scanLine(buffer)) {
            lines.push_back(s.text);
            buffer.erase(0, s.consumed);
        }
    }
    // Bytes remain here if the stream ends without LF or a line is too long, as either stops the
    // inner loop.
    EXPECT_EQ(buffer, "") << "left over";
    return lines;
}

TEST(ScanLineStream, SameLinesWhereverTheStreamIsSplit)
{
    const std::string stream = "1\r\nC\r\n\r\n\n9 and more\r\na\rb\r\n5\r\n";
    const std::vector<std::string> expected = {"1", "C", "", "", "9 and more", "a\rb", "5"};
    ASSERT_EQ(linesOf(stream, {}), expected);
    // A cut at 2 parts the first CR from its LF: "1\r" yields nothing until the next piece brings
    // "\n".
    for (std::size_t i = 1; i < stream.size(); ++i) {
        EXPECT_EQ(linesOf(stream, {i}), expected) << "split at " << i;
        for (std::size_t j = i + 1; j < stream.size(); ++j)
            EXPECT_EQ(linesOf(stream, {i, j}), expected) << "split at " << i << " and " << j;
    }
}

}  // namespace
}  // namespace vexmoor::net
