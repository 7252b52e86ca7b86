// What the web server's thread shares between the listening socket and its
// sessions. Everything here but the hub, `viewers` and `wakeQueued` is
// touched on the server's thread only.
#ifndef HALVEX_MONITOR_WEB_SERVER_STATE_H
#define HALVEX_MONITOR_WEB_SERVER_STATE_H

#include <monitor_web/frame_hub.h>
#include <monitor_web/web_server.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace monitor {

class HttpSession;

class WebServer::Impl {
 public:
  Impl();

  boost::asio::io_context io;
  FrameHub hub;
  // The open sessions, oldest first, each under the number it came with:
  // joined by HttpSession::begin(), left by its close(). The hold is weak:
  // a session lives as long as an operation of its own is pending, and is
  // held only while it is acted on from here.
  std::map<uint64_t, std::weak_ptr<HttpSession>> sessions;
  uint64_t admitted = 0;           // sessions admitted so far: the last one's number
  size_t streams = 0;              // sessions streaming /frames
  size_t fileAnswers = 0;          // sessions answering a file (web_limits::kFileAnswers)
  uint64_t turnsAsked = 0;         // requests for a file that had to wait for a turn so far
  std::atomic<size_t> viewers{0};  // `streams`, for the frame loop to read
  // When the last viewer left (steady clock, in its ticks); the frame loop reads it.
  std::atomic<int64_t> lastViewerLeft{std::numeric_limits<int64_t>::min()};
  std::set<std::string> authorities;  // Host values answered to; empty: any
  std::string url;
  std::string token;  // what /frames asks for; empty: nothing
  bool stopping = false;

  // Set while a wake-up of the streams is queued, so a burst of frames queues one.
  std::atomic<bool> wakeQueued{false};

  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::steady_timer acceptPause;  // after a failed accept (out of descriptors)
  boost::asio::steady_timer heartbeat;    // the streams' idle comments
  boost::asio::steady_timer stopGrace;
  std::thread thread;

  void accept();
  void admit(boost::asio::ip::tcp::socket socket);
  // A place among the file answers came free: the first waiting takes it,
  // the open session with the lowest HttpSession::turnAsked().
  void nextTurn();
  void beat();
  void wakeStreams();
  void beginStop();
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_SERVER_STATE_H
