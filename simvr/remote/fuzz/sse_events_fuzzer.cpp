// Feeds arbitrary bytes to the Server-Sent Events reader, once whole and once
// cut into pieces whose sizes the input's own bytes choose (from one byte
// on). A finding is a crash, a sanitizer report, events that depend on how
// the bytes were cut, an event that is more than what came, or more bytes
// searched than came: an event that arrives a little at a time is to cost in
// proportion to its length, never to its length times the pieces.
#include <room_stream/sse_events.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"

namespace {

using room_stream::SseEvents;

constexpr fuzz_checks::Finding finding{"server-sent events"};

struct Read {
  std::vector<std::string> events;  // "name\0data"
  bool refused = false;
};

void take(SseEvents &events, size_t cameSoFar, Read &read) {
  SseEvents::Event event;
  while (events.next(event)) {
    if (event.name.empty()) finding("an event without a name");
    if (event.data.size() > cameSoFar) finding("an event longer than what came");
    read.events.push_back(std::string(event.name) + '\0' + std::string(event.data));
  }
  if (events.inspected() > cameSoFar) finding("bytes searched more than once");
}

// The input through `events`, in pieces: `sizes` says how long each is (its
// bytes taken in turn, each 1 + its value), or one piece when empty.
Read readInPieces(std::string_view input, std::string_view sizes) {
  SseEvents events;
  Read read;
  size_t at = 0, turn = 0;
  while (at < input.size()) {
    const size_t piece =
        sizes.empty() ? input.size() : 1 + static_cast<unsigned char>(sizes[turn++ % sizes.size()]);
    const std::string_view bytes = input.substr(at, piece);
    if (!events.append(bytes)) {
      read.refused = true;
      return read;
    }
    at += bytes.size();
    take(events, at, read);
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  // The first bytes, up to the first line's end, choose the pieces' sizes
  // (and are part of the stream too).
  const std::string_view sizes = input.substr(0, std::min<size_t>(input.find('\n'), 16));
  const Read whole = readInPieces(input, {});
  const Read pieces = readInPieces(input, sizes);
  const Read bytes = readInPieces(input, std::string_view("\0", 1));
  if (whole.refused || pieces.refused || bytes.refused) {
    if (input.size() <= SseEvents::kMaxEventBytes) finding("an event within the bound refused");
    return 0;
  }
  if (pieces.events != whole.events || bytes.events != whole.events) {
    finding("events that depend on how the bytes were cut");
  }
  return 0;
}
