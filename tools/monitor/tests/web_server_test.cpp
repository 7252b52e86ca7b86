// The monitor's web view as a browser or another program meets it over HTTP:
// the monitor runs as its own process with --web on a free port of the
// loopback, and plain HTTP clients ask it things.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"
#include "web_client.h"
#include "web_view_fixture.h"

namespace {

using monitor_test::readFile;
using web_test::Address;
using web_test::get;
using web_test::readEvents;
using web_test::waitForWebAddress;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using web_test::WebViewTest;

TEST_F(WebViewTest, ServesThePageAndEveryFileItNeeds) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  const auto page = get(address_, "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->header("content-type"), "text/html; charset=utf-8");
  // Nothing comes from elsewhere: each file names the next, all served here.
  const std::pair<const char *, const char *> files[] = {
      {"/room.css", "/room.css"},
      {"/room.js", "/room.js"},
      {"/build/three.module.js", "/build/three.module.js"},  // imported by room.js
      {"/examples/jsm/controls/OrbitControls.js",
       "/examples/jsm/controls/OrbitControls.js"},  // named by room.js
  };
  std::string served = page->body;
  for (const auto &[path, reference] : files) {
    SCOPED_TRACE(path);
    EXPECT_NE(served.find(reference), std::string::npos);
    const auto asset = get(address_, path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->status, 200);
    EXPECT_EQ(asset->header("content-type"),
              "text/" +
                  std::string(std::string(path).find(".css") != std::string::npos ? "css"
                                                                                  : "javascript") +
                  "; charset=utf-8");
    EXPECT_EQ(asset->header("content-length"), std::to_string(asset->body.size()));
    served += asset->body;
  }
  // OrbitControls imports three.js relative to itself: from its directory that
  // is /build/three.module.js again, room.js's URL, so the page holds one
  // three.js and not two.
  EXPECT_NE(served.find("from \"../../../build/three.module.js\""), std::string::npos);
  EXPECT_EQ(page->body.find("http"), std::string::npos);
  EXPECT_EQ(served.find("from 'http"), std::string::npos);
  EXPECT_EQ(served.find("from \"http"), std::string::npos);
}

TEST_F(WebViewTest, AnswersOnlyGetAndHeadOfItsOwnPaths) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  struct Case {
    const char *method;
    const char *path;
    const char *host;  // the Host header; null: the client's own
    int status;
    const char *body = "";
  };
  const Case cases[] = {
      {"POST", "/", nullptr, 405},
      {"POST", "/frames", nullptr, 405},
      {"POST", "/", nullptr, 413, "{}"},
      {"GET", "/frames", nullptr, 413, "x"},
      {"GET", "/favicon.ico", nullptr, 204},
      {"PUT", "/room.js", nullptr, 405},
      {"DELETE", "/", nullptr, 405},
      {"PATCH", "/frames", nullptr, 405},
      {"OPTIONS", "/", nullptr, 405},
      {"HEAD", "/", nullptr, 200},
      {"HEAD", "/frames", nullptr, 200},
      {"HEAD", "/favicon.ico", nullptr, 204},
      {"HEAD", "/nothing", nullptr, 404},
      {"HEAD", "/", "evil.example", 403},
      {"GET", "/index.html", nullptr, 404},
      {"GET", "/nothing", nullptr, 404},
      {"GET", "/../../etc/passwd", nullptr, 404},
      {"POST", "/nothing", nullptr, 404},
      {"GET", "/frames/", nullptr, 404},
      {"GET", "/", "evil.example", 403},
      {"GET", "/frames", "evil.example:80", 403},
      {"GET", "/", "localhost", 403},
      {"GET", "/room.css", nullptr, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + (c.host ? " Host: " : "") +
                 (c.host ? c.host : ""));
    web_test::Headers headers;
    if (c.host) headers.emplace_back("Host", c.host);
    const auto result = web_test::request(address_, c.method, c.path, headers, c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.status == 405) {
      EXPECT_EQ(result->header("allow"), "GET, HEAD");
    }
  }
  // Asked by its name instead of its address, the server answers too.
  const auto byName = get(address_, "/", {{"Host", "LocalHost:" + std::to_string(address_.port)}});
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->status, 200);
}

// Seconds since 1970 of an IMF-fixdate, read without the C library's
// locale-dependent parsers; -1 for any other text.
long long imfSeconds(const std::string &text) {
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char *const days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text.compare(25, 4, " GMT") != 0) {
    return -1;
  }
  const auto digits = [&text](size_t at, size_t count) {
    long long value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1LL;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  int month = -1;
  for (int m = 0; m < 12; ++m) {
    if (text.compare(8, 3, months[m]) == 0) month = m + 1;
  }
  const long long day = digits(5, 2), year = digits(12, 4), hour = digits(17, 2),
                  minute = digits(20, 2), second = digits(23, 2);
  if (month < 0 || day < 1 || year < 1970 || hour > 23 || minute > 59 || second > 60 ||
      text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':') {
    return -1;
  }
  long long count = 0;  // days since 1970-01-01
  for (long long y = 1970; y < year; ++y)
    count += (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 366 : 365;
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  for (int m = 1; m < month; ++m) count += lengths[m - 1] + (m == 2 && leap ? 1 : 0);
  count += day - 1;
  if (text.compare(0, 3, days[count % 7]) != 0) return -1;
  return ((count * 24 + hour) * 60 + minute) * 60 + second;
}

// Every answer, refusals too, says it may not be framed and loads nothing
// from elsewhere, with the server's clock as its Date; HEAD is answered as
// GET is, its Content-Length that of the content it leaves out.
TEST_F(WebViewTest, EveryAnswerCarriesItsPolicyAndDateAndHeadMatchesGet) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  const std::pair<const char *, const char *> asked[] = {
      {"GET", "/"},         {"HEAD", "/"},           {"GET", "/room.js"},
      {"HEAD", "/room.js"}, {"GET", "/favicon.ico"}, {"GET", "/nothing"},
      {"POST", "/"},        {"HEAD", "/frames"},     {"GET", "/build/three.module.js"},
  };
  for (const auto &[method, path] : asked) {
    SCOPED_TRACE(std::string(method) + " " + path);
    const long long before = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto reply = web_test::request(address_, method, path);
    const long long after = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header("content-security-policy"),
              "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
              "frame-ancestors 'none'");
    EXPECT_EQ(reply->header("x-frame-options"), "DENY");
    const long long date = imfSeconds(reply->header("date"));
    EXPECT_GE(date, before) << reply->header("date");
    EXPECT_LE(date, after + 1) << reply->header("date");
  }
  for (const char *path : {"/", "/room.js", "/room.css", "/favicon.ico", "/nothing"}) {
    SCOPED_TRACE(path);
    const auto got = get(address_, path);
    const auto head = web_test::request(address_, "HEAD", path);
    ASSERT_TRUE(got && head);
    EXPECT_EQ(head->status, got->status);
    EXPECT_TRUE(head->body.empty());
    for (const char *name : {"content-type", "content-length", "cache-control",
                             "x-content-type-options", "referrer-policy"}) {
      EXPECT_EQ(head->header(name), got->header(name)) << name;
    }
    if (got->status == 200) {
      EXPECT_EQ(head->header("content-length"), std::to_string(got->body.size()));
    }
  }
  // The stream's head without its stream: no viewer taken, no length.
  const auto stream = web_test::request(address_, "HEAD", "/frames");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->status, 200);
  EXPECT_EQ(stream->header("content-type"), "text/event-stream");
  EXPECT_EQ(stream->header("content-length"), "");
}

TEST_F(WebViewTest, StreamsOneJsonFrameAfterAnotherAsEvents) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "50"}));
  std::vector<Json> frames;
  std::vector<uint64_t> ids;
  const int status = web_test::readEventsWithIds(
      address_, [&](const std::string &name, uint64_t id, const std::string &data) {
        if (name != "message") return false;
        frames.push_back(Json::parse(data));
        ids.push_back(id);
        return frames.size() == 10;
      });
  EXPECT_EQ(status, 200);
  ASSERT_EQ(frames.size(), 10u);
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].dump());
    // A reader that keeps up gets every frame taken, in order: the ids count
    // them; the frame numbers are the grid's, so a frame it skipped is a step
    // of more than one.
    EXPECT_EQ(ids[i], ids[i - 1] + 1);
    EXPECT_GT(frames[i]["frame"].get<uint64_t>(), frames[i - 1]["frame"].get<uint64_t>());
    EXPECT_GT(frames[i]["time"].get<double>(), frames[i - 1]["time"].get<double>());
    EXPECT_EQ(frames[i]["connected"], true);
    EXPECT_EQ(frames[i]["left"]["index"], 3);
    EXPECT_EQ(frames[i]["right"]["index"], 4);
  }
}

// Each frame carries an id counting the frames taken; a viewer that gives the
// last one it got (Last-Event-ID, as EventSource does on reconnecting)
// resumes after it, and when the ring no longer holds what followed, starts
// with the latest frame and a `gap` event naming the frames missed.
TEST_F(WebViewTest, AReturningViewerResumesAfterItsLastFrameOrIsToldOfTheGap) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "200"}));
  uint64_t last = 0;
  web_test::readEventsWithIds(address_,
                              [&](const std::string &name, uint64_t id, const std::string &) {
                                if (name == "message") last = id;
                                return last >= 3;
                              });
  ASSERT_GE(last, 3u);
  // Frames go on while nobody watches (for a while): let 300 more pass, more
  // than the ring of 256 holds, as another viewer sees them.
  web_test::readEventsWithIds(address_, [&](const std::string &, uint64_t id, const std::string &) {
    return id > last + 300;
  });
  struct Event {
    std::string name;
    uint64_t id;
    std::string data;
  };
  std::vector<Event> events;
  const auto collect = [&](const std::string &name, uint64_t id, const std::string &data) {
    events.push_back({name, id, data});
    return name == "message";
  };
  const int status =
      web_test::readEventsWithIds(address_, collect, {{"Last-Event-ID", std::to_string(last)}});
  EXPECT_EQ(status, 200);
  // Which device is which first, then the gap, then the latest frame.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "devices");
  EXPECT_EQ(events[1].name, "gap");
  const uint64_t resumed = events[2].id;
  EXPECT_GT(resumed, last + 300);
  EXPECT_EQ(Json::parse(events[1].data), Json({{"first", last + 1}, {"last", resumed - 1}}));

  // Frames still held: straight on after the last one, with nothing before.
  events.clear();
  web_test::readEventsWithIds(address_, collect, {{"Last-Event-ID", std::to_string(resumed)}});
  ASSERT_FALSE(events.empty());
  for (const auto &event : events) EXPECT_NE(event.name, "gap");
  EXPECT_EQ(events.back().id, resumed + 1);
}

// A Last-Event-ID that names no frame the viewer can have had (0: frames
// count from 1; one beyond the newest frame, up to 2^64 - 1 and past it; no
// number at all) starts the stream as for a new viewer: which device is
// which, then the latest frame, and no gap.
TEST_F(WebViewTest, ALastEventIdOfNoFrameHeldStartsAsANewViewer) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "200"}));
  uint64_t newest = 0;
  readEvents(address_, [&](const std::string &data) {
    newest = Json::parse(data)["frame"].get<uint64_t>();
    return true;
  });
  ASSERT_GT(newest, 0u);
  for (const std::string &id :
       {std::string("0"), std::to_string(newest + 100000), std::string("18446744073709551615"),
        std::string("18446744073709551616"), std::string("-1"), std::string("abc"),
        std::string("0x10"), std::string("")}) {
    SCOPED_TRACE("Last-Event-ID: " + id);
    std::vector<std::pair<std::string, std::string>> events;
    // The streams before are let go of as the server notices them closed:
    // until then it may turn one more away (503).
    int status = 503;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         status == 503 && std::chrono::steady_clock::now() < deadline;) {
      events.clear();
      status = web_test::readNamedEvents(address_,
                                         [&](const std::string &name, const std::string &data) {
                                           events.emplace_back(name, data);
                                           return name == "message";
                                         },
                                         {{"Last-Event-ID", id}});
    }
    EXPECT_EQ(status, 200);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "devices");
    EXPECT_GE(Json::parse(events[1].second)["frame"].get<uint64_t>(), newest);
  }
}

// Viewers on threads of their own, each reading /frames until released.
class Viewers {
 public:
  Viewers(const Address &address, size_t count)
      : statuses_(count, 0), gaps_(count, 0), dropped_(count, 1) {
    for (size_t v = 0; v < count; ++v) {
      threads_.emplace_back([this, address, v] {
        uint64_t previous = 0;
        statuses_[v] = web_test::readEventsWithIds(
            address, [&](const std::string &name, uint64_t number, const std::string &) {
              if (name != "message") return false;
              if (previous == 0) ++streaming_;
              if (previous != 0 && number != previous + 1) ++gaps_[v];
              previous = number;
              if (!released_.load()) return false;
              dropped_[v] = 0;  // read on until released: its stream was not ended by the server
              return true;
            });
      });
    }
  }
  ~Viewers() { release(); }

  // Whether all of them stream within `seconds`.
  bool allStreaming(int seconds) const {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (streaming_ < static_cast<int>(threads_.size()) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return streaming_ == static_cast<int>(threads_.size());
  }

  // Ends their reading and waits for them.
  void release() {
    released_ = true;
    for (std::thread &thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  const std::vector<int> &statuses() const { return statuses_; }
  // Frames each one missed between two it got; a viewer that keeps up misses none.
  const std::vector<int> &gaps() const { return gaps_; }
  // 1 for each one whose stream ended before it was released: closed by the
  // server (dropped) rather than by the viewer.
  const std::vector<int> &dropped() const { return dropped_; }

 private:
  std::atomic<bool> released_{false};
  std::atomic<int> streaming_{0};
  std::vector<int> statuses_;
  std::vector<int> gaps_;
  std::vector<int> dropped_;
  std::vector<std::thread> threads_;
};

// The status a new viewer of /frames gets.
int probe(const Address &address) {
  return readEvents(address, [](const std::string &) { return true; });
}

TEST_F(WebViewTest, AtMostEightViewersAtOnceAndAFreedPlaceIsTakenAgain) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "50"}));
  {
    Viewers viewers(address_, 8);
    EXPECT_TRUE(viewers.allStreaming(30));

    // The ninth is refused, and says so; the page itself is still served.
    const auto ninth = get(address_, "/frames");
    ASSERT_TRUE(ninth);
    EXPECT_EQ(ninth->status, 503);
    EXPECT_FALSE(ninth->header("retry-after").empty());
    const auto page = get(address_, "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    viewers.release();
    EXPECT_EQ(viewers.statuses(), std::vector<int>(8, 200));
    EXPECT_EQ(viewers.dropped(), std::vector<int>(8, 0));
  }
  // Their places are given back once their connections close.
  int again = 0;
  for (const auto deadline = Clock::now() + std::chrono::seconds(30);
       (again = probe(address_)) != 200 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(again, 200);
}

// A viewer that stops reading fills its connection; the server drops it and
// the monitor goes on with its frames for everyone else: each of the others
// reads every frame, in order, until it leaves. (At 250 Hz the ring of
// frames lasts a second: a viewer that keeps up is never that far behind,
// even on a loaded machine.)
TEST_F(WebViewTest, AViewerThatStopsReadingIsDroppedAndHoldsUpNoOne) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "250"}));
  const int stalled = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(stalled, 0);
  const int small = 4096;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(address_.port));
  inet_pton(AF_INET, address_.host.c_str(), &to.sin_addr);
  ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  const std::string request = "GET /frames HTTP/1.1\r\nHost: " + address_.host + ":" +
                              std::to_string(address_.port) + "\r\n\r\n";
  ASSERT_EQ(send(stalled, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  char buffer[65536];
  pollfd answered{stalled, POLLIN, 0};
  ASSERT_EQ(poll(&answered, 1, 30000), 1);
  ASSERT_GT(recv(stalled, buffer, 64, 0), 0);  // its stream has begun; from here it reads nothing

  // The other seven places are taken by viewers that keep up; the eight are
  // full until the stalled one is dropped, and then a new viewer is let in.
  Viewers others(address_, 7);
  EXPECT_TRUE(others.allStreaming(30));
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while ((status = probe(address_)) == 503 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(status, 200) << "the stalled viewer was never dropped";
  others.release();
  EXPECT_EQ(others.statuses(), std::vector<int>(7, 200));
  EXPECT_EQ(others.dropped(), std::vector<int>(7, 0));
  EXPECT_EQ(others.gaps(), std::vector<int>(7, 0));

  // What the stalled one was sent is bounded: reading it all now ends in the
  // closed connection instead of an endless stream.
  bool closed = false;
  const auto readDeadline = Clock::now() + std::chrono::seconds(20);
  while (!closed && Clock::now() < readDeadline) {
    pollfd readable{stalled, POLLIN, 0};
    if (poll(&readable, 1, 1000) <= 0) continue;
    closed = recv(stalled, buffer, sizeof buffer, 0) <= 0;
  }
  close(stalled);
  EXPECT_TRUE(closed);
  EXPECT_EQ(waitForExit(0), -1) << "the monitor stopped: " << err();
}

// Ctrl-C or a kill ends the monitor with its viewers still connected.
TEST_F(WebViewTest, StopsCleanlyWithViewersConnected) {
  for (const int stop : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(stop));
    ASSERT_NO_FATAL_FAILURE(startMonitor());
    std::atomic<int> events{0};
    bool ended = false;
    std::thread viewer([&] {
      readEvents(
          address_,
          [&](const std::string &) {
            ++events;
            return false;
          },
          {}, &ended);
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (events == 0 && waitForExit(0) == -1 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, stop);
    EXPECT_EQ(waitForExit(20), 0) << err();
    viewer.join();  // its stream ended with the monitor, and said so
    EXPECT_GT(events, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(err(), "");
  }
}

// A second monitor on the port of the first is told so, instead of sharing
// the port and taking every other viewer.
TEST_F(WebViewTest, APortInUseIsASetupFailure) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  const std::string taken = address_.host + ":" + std::to_string(address_.port);
  const monitor_test::Outcome second = run({"--plain", "--web", taken, "--frames", "1"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err,
            "halvex-monitor: --web: cannot listen on " + taken + ": Address already in use\n");
}

TEST_F(WebViewTest, ListensOnTheIPv6Loopback) {
  const int probe = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  const bool hasIPv6 =
      probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&loopback), sizeof loopback) == 0;
  if (probe >= 0) close(probe);
  if (!hasIPv6) GTEST_SKIP() << "no IPv6 loopback here";
  ASSERT_NO_FATAL_FAILURE(startMonitor({}, "[::1]:0"));
  EXPECT_EQ(address_.host, "::1");
  int frames = 0;
  EXPECT_EQ(readEvents(address_, [&](const std::string &) { return ++frames == 2; }), 200);
}

// A port of every interface held by a socket bound here and never listening
// (so nothing can connect to it): the monitor's bind to it fails wherever it
// runs, whatever the system lets sockets bind to. Closed on destruction.
class HeldWildcardPort {
 public:
  HeldWildcardPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof any;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr *>(&any), &length) == 0) {
      port_ = ntohs(any.sin_port);
    }
  }
  ~HeldWildcardPort() {
    if (fd_ >= 0) close(fd_);
  }
  HeldWildcardPort(const HeldWildcardPort &) = delete;
  HeldWildcardPort &operator=(const HeldWildcardPort &) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Beyond the loopback the user is told what that exposes, before listening.
// Beyond the loopback the stream asks for a token: a random one, printed
// once and different each run, or the one given, which is never printed.
TEST_F(WebViewTest, AnAddressBeyondThisMachineAsksForAToken) {
  const HeldWildcardPort held;
  ASSERT_NE(held.port(), 0) << "cannot bind a port of every interface: " << strerror(errno);
  const std::string web = "0.0.0.0:" + std::to_string(held.port());
  const std::string start = "halvex-monitor: --web " + web +
                            " is open beyond this machine: its stream asks for the "
                            "token ";
  const std::string end =
      " (not encrypted; see docs/remote.md)\n"
      "halvex-monitor: --web: cannot listen on " +
      web + ": Address already in use\n";
  std::vector<std::string> tokens;
  for (int run = 0; run < 2; ++run) {
    const monitor_test::Outcome result = this->run({"--web", web, "--frames", "1"});
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    ASSERT_GE(result.err.size(), start.size() + end.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end) << result.err;
    const std::string token =
        result.err.substr(start.size(), result.err.size() - start.size() - end.size());
    EXPECT_EQ(token.size(), 32u) << token;
    EXPECT_EQ(
        token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << token;
    tokens.push_back(token);
  }
  EXPECT_NE(tokens[0], tokens[1]);

  const monitor_test::Outcome given =
      run({"--web", web, "--web-token", "given-token-0123456789", "--frames", "1"});
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.err,
            "halvex-monitor: --web: cannot listen on " + web + ": Address already in use\n");
}

// On the loopback a token is asked only when one is given, or asked to be
// made (printed once, on stderr); the page and its files never ask one.
TEST_F(WebViewTest, OnTheLoopbackTheStreamAsksATokenOnlyWhenToldTo) {
  const std::string given = "given-token-0123456789";
  struct Case {
    const char *name;
    std::vector<std::string> args;
    bool asks;
  };
  const Case cases[] = {
      {"no --web-token", {}, false},
      {"--web-token TOKEN", {"--web-token", given}, true},
      {"--web-token random", {"--web-token", "random"}, true},
  };
  const auto one = [](const std::string &) { return true; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(startMonitor(c.args));
    std::string token = given;
    if (c.args.size() == 2 && c.args[1] == "random") {
      const std::string said = "halvex-monitor: --web " + web_test::authority(address_) +
                               ": its stream asks for the token ";
      const std::string text = err();
      ASSERT_EQ(text.rfind(said, 0), 0u) << text;
      token = text.substr(said.size(), text.find('\n') - said.size());
      EXPECT_EQ(token.size(), 32u) << token;
      EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    } else {
      EXPECT_EQ(err(), "");
    }
    EXPECT_EQ(readEvents(address_, one), c.asks ? 401 : 200);
    EXPECT_EQ(readEvents(address_, one, {{"Authorization", "Bearer " + token}}), 200);
    EXPECT_EQ(readEvents(address_, one, {{"Authorization", "Bearer not-the-token-0123456789"}}),
              c.asks ? 401 : 200);
    const auto page = get(address_, "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    kill(pid_, SIGTERM);
    EXPECT_EQ(waitForExit(10), 0) << err();
  }
}

TEST_F(WebViewTest, RefusesWhatIsNotAnAddressAndPort) {
  for (const char *value : {"", "http", "-1", "65536", "8080x", "1.2.3:80", "1.2.3.4.5:80",
                            "example.com:80", "[::1]80", "[::1]", "::1:80", "[1.2.3.4]:80",
                            "127.0.0.1:", ":80", "127.0.0.1:+80", "127.0.0.1:0x50"}) {
    SCOPED_TRACE(value);
    const monitor_test::Outcome result = run({"--web", value, "--frames", "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(
                  "halvex-monitor: --web: '" + std::string(value) + "' is not [ADDRESS:]PORT", 0),
              0u)
        << result.err;
  }
}

}  // namespace
