// A remote room, received: a thread of its own reads another monitor's
// /frames stream over HTTP and keeps its latest frame and the trigger presses
// not yet taken, for a runtime to serve. It reconnects when the stream ends or
// falls silent, waiting longer each time (0.1 s doubling to 2 s).
//
// The thread touches nothing but the feed it fills. finish() ends it and waits
// for it; everything else here is safe to call from any thread.
#ifndef SIMVR_REMOTE_REMOTE_FEED_H
#define SIMVR_REMOTE_REMOTE_FEED_H

#include <room_stream/devices_reader.h>
#include <room_stream/frame_reader.h>
#include <simvr_remote/remote_url.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace boost::asio {
class io_context;
}

namespace simvr::remote {

// The frames and the devices event as the room stream reads them.
using room_stream::kDeviceCount;
using room_stream::matrixOf;
using room_stream::PressPosition;
using room_stream::RemoteDevices;
using room_stream::RemoteFrame;

// Presses received and not yet taken, at most; beyond, the oldest go.
inline constexpr size_t kMaxPendingPresses = 1024;

// A stream that sent nothing (not even its comment) for this long is dropped
// and connected again.
inline constexpr std::chrono::milliseconds kIdleLimit{3000};

class FaultReport;

class RemoteFeed {
 public:
  enum class Outcome {
    Frame,         // a frame came
    Unauthorized,  // the server answered 401: the token is wrong or missing
    Failed,        // no frame within the time: see lastError()
  };

  // Starts the thread; the returned feed is the thread's too.
  static std::shared_ptr<RemoteFeed> start(RemoteUrl url, std::string shownUrl);

  // Waits until a frame has come (since `since`), the server refused us, or `timeout` passed.
  Outcome waitForFrame(std::chrono::steady_clock::time_point since,
                       std::chrono::milliseconds timeout);

  // The latest frame, its slots as the latest `devices` event says, and when
  // it arrived; false before the first one.
  bool latest(RemoteFrame &frame, std::chrono::steady_clock::time_point &receivedAt);

  // The serial numbers of the latest `devices` event (empty: none given),
  // into `out` when they changed since `version`, which moves on then.
  bool serials(uint64_t &version, std::array<std::string, kDeviceCount> &out);

  // Takes up to `room` presses, oldest first, into `out`; returns how many.
  size_t takePresses(PressPosition *out, size_t room);

  // Presses received and dropped because nobody took them in time.
  uint64_t droppedPresses();

  std::string lastError();
  const std::string &shownUrl() const { return shown_; }

  // Ends the thread at once, wherever it waits (a name being resolved
  // excepted), and joins it.
  void finish();

  RemoteFeed(RemoteUrl url, std::string shownUrl);
  ~RemoteFeed();

 private:
  void run();
  // One connection, from connect to its end. True when a frame came.
  bool session(std::string &error);
  void received(const RemoteFrame &frame);
  // Names the frame's refused values on stderr (FaultReport's bounds).
  void reportRefused(RemoteFrame &frame);
  void fail(const std::string &error, bool unauthorized);

  const RemoteUrl url_;
  const std::string shown_;  // the URL with its token hidden, for messages
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  std::mutex lock_;
  std::condition_variable changed_;
  RemoteFrame latest_;
  bool hasFrame_ = false;
  std::chrono::steady_clock::time_point receivedAt_{};
  bool unauthorized_ = false;
  std::string error_;
  std::array<PressPosition, kMaxPendingPresses> presses_{};
  size_t pressHead_ = 0;
  size_t pressCount_ = 0;
  uint64_t dropped_ = 0;
  RemoteDevices devices_;
  uint64_t devicesVersion_ = 0;
  boost::asio::io_context *running_ = nullptr;  // the session's, while one runs

  // Of the thread only: the frame being read, and the last frame's event id
  // (the sender's count of frames sent, which a reconnection resumes after;
  // its frame number where an older sender gives no id).
  RemoteFrame reading_;
  RemoteDevices readingDevices_;
  uint64_t lastId_ = 0;
  std::unique_ptr<FaultReport> report_;  // and of finish(), once the thread is gone
};

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_REMOTE_FEED_H
