// The lines of a recording's CSV that arrives in pieces, one at a time,
// without their "\n" or "\r\n", counted from 1. Only the line being assembled
// is kept, and a line is at most replay_limits::kMaxLineBytes long. The first
// line is the header, checked here; the lines after it go to the taker.
#ifndef SIMVR_SCENE_CSV_LINES_H
#define SIMVR_SCENE_CSV_LINES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simvr::scene {

class CsvLines {
 public:
  // Takes one line; returns the problem with it, empty when it is fine.
  using LineTaker = std::function<std::string(std::string_view line)>;

  // The first line must be `header` (which outlives this), after a UTF-8
  // byte-order mark, as editors on Windows write one before it.
  CsvLines(std::string_view header, LineTaker take) : header_(header), take_(std::move(take)) {}

  // The lines the piece completes; false with `error` "line N: problem" at
  // the first problem, after which nothing more is taken.
  bool take(std::string_view piece, std::string &error);
  // The last line, when the text does not end with a line break; false with
  // `error` set also for a file without even a header.
  bool finish(std::string &error);

  // Lines taken so far.
  size_t count() const { return number_; }
  // While a line is taken: where it starts in the text and where the next
  // one starts (past its line break).
  uint64_t lineStart() const { return lineStart_; }
  uint64_t lineEnd() const { return next_; }

 private:
  bool line(std::string_view text, std::string &error);
  std::string expectedHeader() const;

  std::string_view header_;
  LineTaker take_;
  std::string pending_;  // the start of a line the next piece goes on with
  size_t number_ = 0;
  uint64_t lineStart_ = 0;
  uint64_t next_ = 0;
  bool failed_ = false;
};

// An index's blocks: a file cut between lines into blocks of at most
// `maxBytes` (a longer line stands alone in one). Puts the line `lines` is
// taking into `block` (its `offset` and `bytes`): a block that holds nothing
// yet starts at it, the first one right after the header; when it does not
// fit, `close()` ends the block and a new one starts at it.
template <typename Block, typename Close>
void placeLineInBlock(const CsvLines &lines, uint64_t maxBytes, Block &block, Close close) {
  const uint64_t start = lines.lineStart();
  if (block.bytes == 0) block.offset = start;
  if (start > block.offset && lines.lineEnd() - block.offset > maxBytes) {
    close();
    block.offset = start;
  }
  block.bytes = static_cast<uint32_t>(lines.lineEnd() - block.offset);
}

// The fields of one line between its commas.
std::vector<std::string_view> splitFields(std::string_view line);

// The same into `fields`, allocating nothing: how many there are (the
// first N are set).
template <size_t N>
size_t splitFields(std::string_view line, std::string_view (&fields)[N]) {
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    if (count < N) {
      fields[count] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    }
    ++count;
    if (comma == std::string_view::npos) return count;
    start = comma + 1;
  }
}

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_CSV_LINES_H
