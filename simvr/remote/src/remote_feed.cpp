#include <room_stream/schema.h>
#include <room_stream/sse_events.h>
#include <room_stream/sse_framing.h>
#include <simvr_remote/fault_report.h>
#include <simvr_remote/remote_feed.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>
#include <type_traits>
#include <utility>

namespace simvr::remote {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Error = boost::system::error_code;
using namespace std::chrono_literals;

constexpr auto kConnectLimit = 2s;  // to connect, send the request and read the answer's head
constexpr auto kFirstBackoff = 100ms;
constexpr auto kLastBackoff = 2000ms;
constexpr size_t kHeadBytes = 8 * 1024;  // an answer's head, at most
constexpr size_t kReadBytes = 16 * 1024;

// Runs one asynchronous operation of the stream to its end (or its deadline)
// on this thread: the stream's deadlines work only for asynchronous ones.
template <typename Start>
Error complete(net::io_context &io, const std::atomic<bool> &stopping, Start start,
               size_t *bytes = nullptr) {
  Error result = net::error::would_block;
  start([&result, bytes](Error error, auto... rest) {
    result = error;
    if (bytes != nullptr) {
      if constexpr (sizeof...(rest) == 1 && (std::is_integral_v<decltype(rest)> && ...))
        *bytes = (static_cast<size_t>(rest), ...);
    }
  });
  io.restart();
  // finish() sets the flag before it stops the context: either is seen here.
  if (stopping) return net::error::operation_aborted;
  io.run();
  // Stopped from outside: the operation is abandoned with the connection.
  return result == net::error::would_block ? net::error::operation_aborted : result;
}

}  // namespace

RemoteFeed::RemoteFeed(RemoteUrl url, std::string shownUrl)
    : url_(std::move(url)),
      shown_(std::move(shownUrl)),
      report_(std::make_unique<FaultReport>("simulated runtime: " + shown_ + ": ")) {}

RemoteFeed::~RemoteFeed() { finish(); }

std::shared_ptr<RemoteFeed> RemoteFeed::start(RemoteUrl url, std::string shownUrl) {
  auto feed = std::make_shared<RemoteFeed>(std::move(url), std::move(shownUrl));
  feed->thread_ = std::thread([raw = feed.get()] { raw->run(); });
  return feed;
}

void RemoteFeed::finish() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stopping_ = true;
    if (running_ != nullptr) running_->stop();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The thread is gone: what it counted and did not say yet is said now.
  report_->flush(FaultReport::Clock::now(), true);
}

RemoteFeed::Outcome RemoteFeed::waitForFrame(std::chrono::steady_clock::time_point since,
                                             std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait_for(lock, timeout,
                    [&] { return (hasFrame_ && receivedAt_ >= since) || unauthorized_; });
  if (unauthorized_) return Outcome::Unauthorized;
  return hasFrame_ && receivedAt_ >= since ? Outcome::Frame : Outcome::Failed;
}

bool RemoteFeed::latest(RemoteFrame &frame, std::chrono::steady_clock::time_point &receivedAt) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!hasFrame_) return false;
  frame = latest_;
  applyRemoteDevices(devices_, frame);
  receivedAt = receivedAt_;
  return true;
}

bool RemoteFeed::serials(uint64_t &version, std::array<std::string, kDeviceCount> &out) {
  std::lock_guard<std::mutex> lock(lock_);
  if (version == devicesVersion_) return false;
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    if (devices_[i].hasSerial) {
      out[i] = devices_[i].serial;
    } else {
      out[i].clear();
    }
  }
  version = devicesVersion_;
  return true;
}

size_t RemoteFeed::takePresses(PressPosition *out, size_t room) {
  std::lock_guard<std::mutex> lock(lock_);
  const size_t taken = std::min(room, pressCount_);
  for (size_t i = 0; i < taken; ++i) {
    out[i] = presses_[pressHead_];
    pressHead_ = (pressHead_ + 1) % kMaxPendingPresses;
  }
  pressCount_ -= taken;
  return taken;
}

uint64_t RemoteFeed::droppedPresses() {
  std::lock_guard<std::mutex> lock(lock_);
  return dropped_;
}

std::string RemoteFeed::lastError() {
  std::lock_guard<std::mutex> lock(lock_);
  return error_;
}

void RemoteFeed::fail(const std::string &error, bool unauthorized) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    error_ = error;
    unauthorized_ = unauthorized;
  }
  changed_.notify_all();
}

void RemoteFeed::received(const RemoteFrame &frame) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // A device seen before and missing now is one whose pose is lost (the
    // sender lists trackers with a valid pose only): it stays, invalid. A
    // sender that started again (its numbers from 1) begins a new room. A
    // frame with every slot's matrix is the room as it is.
    const bool sameRun = hasFrame_ && frame.number > latest_.number;
    for (uint32_t i = 0; i < kDeviceCount; ++i) {
      DeviceState &slot = latest_.devices[i];
      if (frame.devices[i].connected || !sameRun || frame.exact) {
        slot = frame.devices[i];
      } else {
        slot.poseIsValid = false;
      }
    }
    latest_.number = frame.number;
    latest_.exact = frame.exact;
    latest_.leftHand = frame.leftHand;
    latest_.rightHand = frame.rightHand;
    for (size_t i = 0; i < frame.pressCount; ++i) {
      if (pressCount_ == kMaxPendingPresses) {
        pressHead_ = (pressHead_ + 1) % kMaxPendingPresses;
        --pressCount_;
        ++dropped_;
      }
      presses_[(pressHead_ + pressCount_) % kMaxPendingPresses] = frame.presses[i];
      ++pressCount_;
    }
    hasFrame_ = true;
    receivedAt_ = std::chrono::steady_clock::now();
    error_.clear();
  }
  changed_.notify_all();
}

void RemoteFeed::reportRefused(RemoteFrame &frame) {
  const auto now = FaultReport::Clock::now();
  for (uint32_t i = 0; i < kDeviceCount; ++i) {
    const ValueFault fault = frame.refused[i];
    if (fault == ValueFault::None) continue;
    // A pose the sender says is not valid may turn by anything: it is
    // served as sent, invalid, and is no fault. Only the thread writes
    // devices_, so it reads it unlocked.
    if (fault == ValueFault::NotAUnitQuaternion && devices_[i].named && !devices_[i].valid) {
      frame.refused[i] = ValueFault::None;
      continue;
    }
    report_->note(FaultReport::poseKind(fault), now, [&] {
      return "frame " + std::to_string(frame.number) + ": device " + std::to_string(i) +
             "'s pose " + faultText(fault) + ": served as invalid";
    });
  }
  if (frame.refusedPresses > 0) {
    report_->note(FaultReport::pressKind(frame.pressFault), now, [&] {
      return "frame " + std::to_string(frame.number) + ": a trigger press's position " +
             faultText(frame.pressFault) + ": left out";
    });
  }
}

void RemoteFeed::run() {
  auto backoff = std::chrono::milliseconds(kFirstBackoff);
  while (!stopping_) {
    std::string error;
    if (session(error)) backoff = kFirstBackoff;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (unauthorized_) return;  // the same token will not do better
    }
    if (!error.empty()) fail(error, false);
    report_->flush(FaultReport::Clock::now(), false);
    std::unique_lock<std::mutex> lock(lock_);
    if (changed_.wait_for(lock, backoff, [this] { return stopping_.load(); })) return;
    backoff = std::min(backoff * 2, std::chrono::milliseconds(kLastBackoff));
  }
}

bool RemoteFeed::session(std::string &error) {
  net::io_context io;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (stopping_) return false;
    running_ = &io;
  }
  struct Unregister {
    RemoteFeed &feed;
    ~Unregister() {
      std::lock_guard<std::mutex> lock(feed.lock_);
      feed.running_ = nullptr;
    }
  } unregister{*this};
  tcp::resolver resolver(io);
  Error status;
  const tcp::resolver::results_type addresses = resolver.resolve(url_.host, url_.port, status);
  if (status) {
    error = "cannot resolve " + url_.host + ": " + status.message();
    return false;
  }
  beast::tcp_stream stream(io);
  stream.expires_after(kConnectLimit);
  status = complete(io, stopping_, [&](auto handler) { stream.async_connect(addresses, handler); });
  if (status) {
    error = "cannot connect to " + shown_ + ": " + status.message();
    return false;
  }
  stream.socket().set_option(tcp::no_delay(true), status);

  http::request<http::empty_body> request{http::verb::get, url_.target, 11};
  request.set(http::field::host, url_.authority);
  request.set(http::field::accept, "text/event-stream");
  request.set(http::field::user_agent, "halvex-simulated-runtime");
  // As a browser's EventSource does: the sender resumes after the last frame
  // taken, so no press of the frames sent meanwhile is lost.
  if (lastId_ != 0) request.set("Last-Event-ID", std::to_string(lastId_));
  status =
      complete(io, stopping_, [&](auto handler) { http::async_write(stream, request, handler); });
  beast::flat_buffer buffer(kHeadBytes + kReadBytes);
  http::response_parser<http::empty_body> parser;
  parser.header_limit(kHeadBytes);
  if (!status) {
    status = complete(io, stopping_, [&](auto handler) {
      http::async_read_header(stream, buffer, parser, handler);
    });
  }
  if (status) {
    error = "no answer from " + shown_ + ": " + status.message();
    return false;
  }
  const unsigned code = parser.get().result_int();
  if (code == 401) {
    fail("refused by " + shown_ + ": 401, the token is wrong or missing", true);
    return false;
  }
  if (code != 200) {
    error = shown_ + " answered " + std::to_string(code) + ", not a stream of frames";
    return false;
  }
  // A monitor's stream is the connection's bytes as they come, never chunks.
  if (parser.chunked()) {
    error = shown_ + " answered in chunks, not a monitor's stream of frames";
    return false;
  }

  room_stream::SseEvents events;
  const auto held = buffer.data();
  events.append(std::string_view(static_cast<const char *>(held.data()), held.size()));
  std::array<char, kReadBytes> chunk;
  bool firstFrame = true;
  bool gotFrame = false;
  while (!stopping_) {
    room_stream::SseEvents::Event event;
    while (events.next(event)) {
      if (event.name == room_stream::event::kEnd) {
        error = shown_ + ": the sender stopped";
        return gotFrame;
      }
      if (event.name == room_stream::event::kGap) {
        // The sender no longer holds the frames since the last one taken.
        uint64_t first = 0, last = 0;
        if (!room_stream::parseGap(event.data, first, last)) {
          error = shown_ + ": not a gap event";
          return gotFrame;
        }
        report_->note(FaultReport::MissedFrames, FaultReport::Clock::now(), [&] {
          return "frames " + std::to_string(first) + " to " + std::to_string(last) +
                 " were missed while reconnecting (the sender no longer held them; presses in "
                 "them are lost)";
        });
        continue;
      }
      if (event.name == room_stream::event::kDevices) {
        std::string why;
        if (!parseRemoteDevices(event.data, readingDevices_, why)) {
          error = shown_ + ": " + why;
          return gotFrame;
        }
        std::lock_guard<std::mutex> lock(lock_);
        devices_.swap(readingDevices_);
        ++devicesVersion_;
        continue;
      }
      if (event.name != room_stream::event::kFrame) continue;
      std::string why;
      if (!parseRemoteFrame(event.data, reading_, why)) {
        error = shown_ + ": " + why;
        return gotFrame;
      }
      // A stream starts with the sender's latest frame: the one already
      // served before a reconnection is not served twice.
      // The event's id, as a browser resumes: a sender that skipped frames
      // of its grid numbers frames apart from the ids it counts.
      uint64_t id = reading_.number;
      if (!event.id.empty()) {
        uint64_t given = 0;
        const char *end = event.id.data() + event.id.size();
        const auto [at, fault] = std::from_chars(event.id.data(), end, given);
        if (fault == std::errc() && at == end && given != 0) id = given;
      }
      const bool again = firstFrame && id == lastId_;
      firstFrame = false;
      lastId_ = id;
      if (again) continue;
      reportRefused(reading_);
      received(reading_);
      gotFrame = true;
    }
    report_->flush(FaultReport::Clock::now(), false);
    size_t bytes = 0;
    stream.expires_after(kIdleLimit);
    status = complete(
        io, stopping_, [&](auto handler) { stream.async_read_some(net::buffer(chunk), handler); },
        &bytes);
    if (status) {
      error = shown_ + ": " +
              (status == beast::error::timeout ? std::string("silent for 3 s")
                                               : "the stream ended (" + status.message() + ")");
      return gotFrame;
    }
    if (!events.append(std::string_view(chunk.data(), bytes))) {
      error = shown_ + ": an event beyond 256 KiB, not a stream of frames";
      return gotFrame;
    }
  }
  return gotFrame;
}

}  // namespace simvr::remote
