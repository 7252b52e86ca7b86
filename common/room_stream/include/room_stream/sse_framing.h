// The room stream's events as Server-Sent Events: each frame with its
// number as the event's id, the `devices` event, a gap event telling a
// client that resumed which frames it missed, the end event and the comment
// an idle stream sends (docs/streaming.md). sse_events.h splits them again.
#ifndef ROOM_STREAM_SSE_FRAMING_H
#define ROOM_STREAM_SSE_FRAMING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace room_stream {

// "id: N\ndata: JSON\n\n", made in `json`'s own room.
void frameEvent(std::string &json, uint64_t id);

// "event: NAME\ndata: JSON\n\n".
std::string namedEvent(std::string_view name, std::string_view json);

// "event: gap\ndata: {"first":F,"last":L}\n\n", appended.
void appendGap(std::string &event, uint64_t first, uint64_t last);

// A gap event's data read back; false when it is none (or first > last).
bool parseGap(std::string_view json, uint64_t &first, uint64_t &last);

// The last event of a stream whose sender stopped.
extern const std::string_view kEndEvent;

// What a stream sends when it has had nothing to send for a while.
extern const std::string_view kIdleComment;

}  // namespace room_stream

#endif  // ROOM_STREAM_SSE_FRAMING_H
