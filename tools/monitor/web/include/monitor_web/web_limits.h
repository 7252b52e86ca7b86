// Every bound the web view's server puts on what a client controls, and on
// what it keeps for its viewers. docs/web-view.md lists the same values.
#ifndef HALVEX_MONITOR_WEB_LIMITS_H
#define HALVEX_MONITOR_WEB_LIMITS_H

#include <chrono>
#include <cstddef>

namespace monitor::web_limits {

// Connections open at once. When all are taken, a new one still gets in: one
// that holds the least is closed to make room (http_session.h says which goes
// first), and never a stream, so no crowd of clients locks out a viewer.
constexpr size_t kConnections = 32;

// Viewers streaming /frames at once, among the connections; one more is
// answered 503.
constexpr size_t kStreams = 8;
static_assert(kStreams < kConnections, "a place that is no stream is always there to free");

// Connections answering a file of the page at once, among the connections:
// the small share that clients without the token can hold for long. A request
// for a file beyond it waits for its turn, among the first to go when room is
// needed.
constexpr size_t kFileAnswers = 8;

// The most bytes of files one connection is answered in all; the answer that
// reaches it closes the connection, and requests sent after it are not read.
// About four times the page with every file it loads.
constexpr size_t kConnectionAnswerBytes = 5 * 1024 * 1024;

// A connection that has sent nothing yet counts as idle, first to go when
// room is needed, only this long after it came: until then the head of a
// client that just connected may be on its way.
constexpr auto kFirstBytes = std::chrono::milliseconds(500);

// A connection that sends nothing for this long, before its first request or
// between two on a kept-alive connection, is closed.
constexpr auto kIdle = std::chrono::seconds(2);

// A request line and its headers must be complete this soon after their first byte.
constexpr auto kHeadTime = std::chrono::seconds(2);

// The most bytes a request line and its headers may take: 431 beyond it.
constexpr size_t kHeadBytes = 8 * 1024;

// A connection whose socket accepts nothing of an answer or an event for
// this long is closed (a viewer that stopped reading, a page never read).
constexpr auto kWriteStall = std::chrono::seconds(2);

// A connection's answers (the page, a script, and those after them on the
// same connection) must be taken within this long of its first one, however
// steadily its client reads: a client that reads a byte now and then, or
// pipelines request after request, cannot hold its connection for good.
// Streams are bounded by kQueuedFrames instead.
constexpr auto kAnswerTime = std::chrono::seconds(30);

// Bytes the system buffers for one connection's answers: a fixed size, so
// viewers that stop reading hold little memory.
constexpr int kSendBuffer = 256 * 1024;

// Frames kept for the viewers; one that falls this many behind is dropped
// (25 s at the default 10 frames per second).
constexpr size_t kQueuedFrames = 256;

// After the last viewer left, frames are still published for this long, so
// one that comes back within it (a host reconnecting after a cut, with
// Last-Event-ID) resumes after its last frame while the ring still holds it.
constexpr auto kResumeGrace = std::chrono::seconds(10);

// A stream with nothing to say sends a comment this often, so a vanished
// viewer is noticed even when frames are rare.
constexpr auto kIdleComment = std::chrono::seconds(10);

// Stopping: streams get what is left of the ring and their `end` event for
// this long, then every connection still open is closed.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

// After an error answer (400, 413, 431), what the client still sends is read
// and dropped for this long before the connection closes, so the answer is
// not lost to a reset.
constexpr auto kLinger = std::chrono::milliseconds(500);

}  // namespace monitor::web_limits

#endif  // HALVEX_MONITOR_WEB_LIMITS_H
