#include "csv_lines.h"

#include <recording_format/replay_limits.h>

namespace simvr::scene {
namespace {

// A byte-order mark, as editors on Windows write it before the header.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string CsvLines::expectedHeader() const {
  return "expected the header \"" + std::string(header_) + "\"";
}

bool CsvLines::line(std::string_view text, std::string &error) {
  ++number_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  std::string problem;
  if (text.find('\0') != std::string_view::npos) {
    problem = "a NUL byte; a recording is text";
  } else if (number_ == 1) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      text.remove_prefix(kByteOrderMark.size());
    }
    if (text != header_) problem = expectedHeader();
  } else {
    problem = take_(text);
  }
  if (problem.empty()) return true;
  error = "line " + std::to_string(number_) + ": " + problem;
  failed_ = true;
  return false;
}

bool CsvLines::take(std::string_view piece, std::string &error) {
  if (failed_) return false;
  while (!piece.empty()) {
    const size_t newline = piece.find('\n');
    const std::string_view part = piece.substr(0, newline);
    if (pending_.size() + part.size() > replay_limits::kMaxLineBytes) {
      error = "line " + std::to_string(number_ + 1) + ": longer than " +
              std::to_string(replay_limits::kMaxLineBytes) + " bytes";
      failed_ = true;
      return false;
    }
    if (newline == std::string_view::npos) {
      pending_.append(part);
      return true;
    }
    lineStart_ = next_;
    next_ += pending_.size() + part.size() + 1;
    bool fine;
    if (pending_.empty()) {
      fine = line(part, error);
    } else {
      pending_.append(part);
      fine = line(pending_, error);
      pending_.clear();
    }
    if (!fine) return false;
    piece.remove_prefix(newline + 1);
  }
  return true;
}

bool CsvLines::finish(std::string &error) {
  if (failed_) return false;
  if (!pending_.empty()) {
    const std::string last = std::move(pending_);
    pending_.clear();
    lineStart_ = next_;
    next_ += last.size();
    if (!line(last, error)) return false;
  }
  if (number_ > 0) return true;
  error = "line 1: the file is empty; " + expectedHeader();
  failed_ = true;
  return false;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace simvr::scene
