// Every bound the web view's server puts on what a client controls, and on
// what it keeps for its viewers. docs/web-view.md lists the same values.
#ifndef HALVEX_MONITOR_WEB_LIMITS_H
#define HALVEX_MONITOR_WEB_LIMITS_H

#include <chrono>
#include <cstddef>

namespace monitor::web_limits {

// Connections open at once. When all are taken, the oldest one still waiting
// for a request head is closed to make room, so stalled clients cannot lock
// out a new viewer.
constexpr size_t kConnections = 32;

// Viewers streaming /frames at once, among the connections; one more is
// answered 503.
constexpr size_t kStreams = 8;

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

// A whole answer (the page, a script) must be taken within this long, however
// steadily its client reads: a client that reads a byte now and then cannot
// hold its connection for good. Streams are bounded by kQueuedFrames instead.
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
