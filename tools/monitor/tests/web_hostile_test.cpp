// The web view against clients that do not play by the rules, each from a
// raw socket of its own: what it sends, the status it may get, the most bytes
// and the longest time it may take before the server closes it. The bounds
// are behaviour, not speed: each one holds with wide slack (a 2 s deadline
// passes when the connection closes before 10 s).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <monitor_web/web_address.h>
#include <monitor_web/web_limits.h>
#include <monitor_web/web_token.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "monitor_process.h"
#include "web_client.h"
#include "web_view_fixture.h"

namespace {

using web_test::RawConnection;
using web_test::WebViewTest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Wide slack over every 2 s deadline of the server; wider under
// ThreadSanitizer, which makes the server several times slower.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
constexpr auto kSlack = std::chrono::seconds(kUnderThreadSanitizer ? 30 : 10);

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory of a process, from /proc, in KiB.
long residentKiB(pid_t pid) {
  const std::string status = monitor_test::readFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Sockets a process holds open, from /proc: the listening one and one per connection.
int openSockets(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  int count = 0;
  if (DIR *fds = opendir(dir.c_str())) {
    while (const dirent *entry = readdir(fds)) {
      char target[64] = {};
      const std::string link = dir + "/" + entry->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
          std::string(target).rfind("socket:", 0) == 0) {
        ++count;
      }
    }
    closedir(fds);
  }
  return count;
}

// Waits, up to `limit`, for `done`.
bool waitFor(const std::function<bool()> &done, std::chrono::seconds limit = kSlack) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

std::string headers(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "X-Flood: " + std::to_string(i) + "\r\n";
  return text;
}

struct Hostile {
  const char *name;
  // What it sends first, given the server's authority ("127.0.0.1:PORT").
  std::function<std::string(const std::string &)> request;
  // Then one byte of this every 100 ms for as long as the connection lasts:
  // a client that takes forever with its head or body.
  const char *trickle;
  int status;            // of the first answer; 0: none at all
  size_t mostBytes;      // received in all
  const char *mustHold;  // a text the answers hold, or null
  const char *mustLack;  // a text the answers lack, or null
  bool closes;           // the server closes the connection (else: enough once mustHold came)
};

std::string get(const std::string &target, const std::string &host, const std::string &more = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + more +
         "Connection: close\r\n\r\n";
}

TEST_F(WebViewTest, HostileClientsGetNothingMoreThanTheirDueAndAreClosedInTime) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "50"}));
  const auto page = web_test::get(address_, "/");
  const auto script = web_test::get(address_, "/room.js");
  const auto style = web_test::get(address_, "/room.css");
  ASSERT_TRUE(page && script && style);
  constexpr size_t kHeadBytes = 1024;  // the most one answer's head takes
  const size_t pageBytes = page->body.size() + kHeadBytes;
  const std::string pageLength = "Content-Length: " + std::to_string(page->body.size()) + "\r\n";
  const size_t scriptBytes = script->body.size() + 1024;
  const auto three = web_test::get(address_, "/build/three.module.js");
  ASSERT_TRUE(three);
  // A connection's share of files, the answer that reaches it, and their heads.
  const size_t shareBytes =
      monitor::web_limits::kConnectionAnswerBytes + three->body.size() + 8 * 1024;
  const auto range = [](const char *target, const char *value) {
    return [target, value](const std::string &host) {
      return get(target, host, std::string("Range: ") + value + "\r\n");
    };
  };
  const Hostile cases[] = {
      // Ranges of every shape: ignored, the whole asset and nothing beyond it.
      {"a range far beyond the end", range("/room.js", "bytes=0-1000000000000"), nullptr, 200,
       scriptBytes, nullptr, "206", true},
      {"an open range beyond the end", range("/room.js", "bytes=10000-"), nullptr, 200, scriptBytes,
       nullptr, "206", true},
      {"a suffix range", range("/", "bytes=-5"), nullptr, 200, pageBytes, "</html>", "206", true},
      {"several ranges", range("/", "bytes=0-1,5-9,3-2"), nullptr, 200, pageBytes, "</html>",
       "multipart", true},
      {"a range that is no number", range("/", "bytes=x-y"), nullptr, 200, pageBytes, "</html>",
       nullptr, true},
      {"a range of the page past 2^64",
       range("/", "bytes=18446744073709551615-18446744073709551616"), nullptr, 200, pageBytes,
       "</html>", nullptr, true},
      // Heads too big, too slow, or no head at all.
      {"a header flood", [](const std::string &host) { return get("/", host, headers(100000)); },
       nullptr, 431, 1024, nullptr, nullptr, true},
      {"one header of 9 KiB",
       [](const std::string &host) {
         return get("/", host, "X-Big: " + std::string(9000, 'a') + "\r\n");
       },
       nullptr, 431, 1024, nullptr, nullptr, true},
      {"a slow head", [](const std::string &) { return std::string("GET / HTTP/1.1\r\n"); },
       "X-Slow: a\r\n", 0, 0, nullptr, nullptr, true},
      {"a slow body",
       [](const std::string &host) {
         return "POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 1000000\r\n\r\n";
       },
       "x", 413, 1024, nullptr, nullptr, true},
      {"a chunked body",
       [](const std::string &host) {
         return "GET /frames HTTP/1.1\r\nHost: " + host +
                "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
       },
       nullptr, 413, 1024, nullptr, nullptr, true},
      {"nothing at all", [](const std::string &) { return std::string(); }, nullptr, 0, 0, nullptr,
       nullptr, true},
      {"a TLS hello",
       [](const std::string &) {
         return std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 16);
       },
       nullptr, 400, 1024, nullptr, nullptr, true},
      // The protocol, as other clients speak it.
      {"HTTP/1.0 asking for the page",
       [](const std::string &) { return std::string("GET / HTTP/1.0\r\n\r\n"); }, nullptr, 200,
       pageBytes, "</html>", "chunked", true},
      {"HTTP/1.0 asking for the stream",
       [](const std::string &) { return std::string("GET /frames HTTP/1.0\r\n\r\n"); }, nullptr,
       200, 1 << 20, "\ndata: {\"frame\":", "chunked", false},
      {"two requests pipelined",
       [](const std::string &host) {
         return "GET /favicon.ico HTTP/1.1\r\nHost: " + host + "\r\n\r\n" + get("/room.css", host);
       },
       nullptr, 204, style->body.size() + 2 * kHeadBytes, "HTTP/1.1 200 OK", nullptr, true},
      {"three.js pipelined eight times, kept alive",
       [](const std::string &host) {
         std::string requests;
         for (int i = 0; i < 8; ++i) {
           requests += "GET /build/three.module.js HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
         }
         return requests;
       },
       nullptr, 200, shareBytes, "Connection: close", nullptr, true},
      {"HEAD, whose answer has no content but the page's length",
       [](const std::string &host) {
         return "HEAD / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
       },
       nullptr, 200, 1024, pageLength.c_str(), "<html", true},
      {"HEAD of the stream: its head and no event",
       [](const std::string &host) {
         return "HEAD /frames HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
       },
       nullptr, 200, 1024, "text/event-stream", "data:", true},
      {"a method neither GET nor HEAD",
       [](const std::string &host) { return "PUT / HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; },
       nullptr, 405, 1024, "Allow: GET, HEAD", "<html", true},
      {"an HTTP/1.1 request without Host",
       [](const std::string &) { return std::string("GET / HTTP/1.1\r\n\r\n"); }, nullptr, 400,
       1024, nullptr, nullptr, true},
      {"two Host headers",
       [](const std::string &host) { return get("/", host, "Host: " + host + "\r\n"); }, nullptr,
       400, 1024, nullptr, nullptr, true},
      {"a wrong Host", [](const std::string &) { return get("/frames", "evil.example"); }, nullptr,
       403, 1024, nullptr, "data:", true},
      {"a wrong Host with this port",
       [](const std::string &host) {
         return get("/frames", "evil.example" + host.substr(host.rfind(':')));
       },
       nullptr, 403, 1024, nullptr, "data:", true},
      {"the absolute form naming this server",
       [](const std::string &host) { return get("http://" + host + "/room.css", host); }, nullptr,
       200, style->body.size() + kHeadBytes, "HTTP/1.1 200", nullptr, true},
      {"the absolute form naming another server",
       [](const std::string &host) { return get("http://evil.example/frames", host); }, nullptr,
       403, 1024, nullptr, "data:", true},
      {"a path out of the tree",
       [](const std::string &host) { return get("/../../etc/passwd", host); }, nullptr, 404, 1024,
       nullptr, "root:", true},
      {"a path out of the tree, encoded",
       [](const std::string &host) { return get("/%2e%2e/%2e%2e/etc/passwd", host); }, nullptr, 404,
       1024, nullptr, "root:", true},
      {"a path through an asset",
       [](const std::string &host) { return get("/room.js/../../../etc/passwd", host); }, nullptr,
       404, 1024, nullptr, "root:", true},
  };
  for (const Hostile &c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection client(address_);
    ASSERT_TRUE(client.connected());
    const auto begun = Clock::now();
    const std::string authority = web_test::authority(address_);
    client.send(c.request(authority));  // a flood may be cut short by the server: fine
    bool closed = false;
    if (c.trickle != nullptr) {
      const std::string trickle = c.trickle;
      for (size_t i = 0; !closed && Clock::now() - begun < kSlack; ++i) {
        if (!client.send(trickle.substr(i % trickle.size(), 1))) break;
        closed = client.readUntilClosed(milliseconds(100));
      }
    }
    if (!closed) {
      const std::string hold = c.mustHold != nullptr ? c.mustHold : "";
      const auto left = std::chrono::duration_cast<milliseconds>(kSlack - (Clock::now() - begun));
      closed = client.readUntilClosed(left, [&](const std::string &got) {
        return !c.closes && got.find(hold) != std::string::npos;
      });
    }
    const double seconds = secondsSince(begun);
    const std::string &got = client.received();
    EXPECT_EQ(client.status(), c.status) << got.substr(0, 200);
    EXPECT_LE(got.size(), c.mostBytes);
    if (c.mustHold) {
      EXPECT_NE(got.find(c.mustHold), std::string::npos) << got.substr(0, 300);
    }
    if (c.mustLack) {
      EXPECT_EQ(got.find(c.mustLack), std::string::npos) << got.substr(0, 300);
    }
    if (c.closes) {
      EXPECT_TRUE(closed) << "still open after " << seconds << " s";
    }
  }
  EXPECT_EQ(waitForExit(0), -1) << "the monitor stopped: " << err();
}

// The names a loopback server answers to, as a browser sends them.
TEST(WebAuthorities, ThePortMayBeLeftOutOnlyWhenItIs80) {
  const auto at80 = monitor::loopbackAuthorities("127.0.0.1", 80);
  for (const char *name : {"127.0.0.1", "localhost", "[::1]", "127.0.0.1:80", "localhost:80"}) {
    EXPECT_EQ(at80.count(name), 1u) << name;
  }
  const auto at8080 = monitor::loopbackAuthorities("::ffff:127.0.0.1", 8080);
  for (const char *name : {"[::ffff:127.0.0.1]:8080", "localhost:8080", "127.0.0.1:8080"}) {
    EXPECT_EQ(at8080.count(name), 1u) << name;
  }
  for (const char *name : {"127.0.0.1", "localhost", "localhost:80", "evil.example:8080"}) {
    EXPECT_EQ(at8080.count(name), 0u) << name;
  }
  EXPECT_TRUE(monitor::isLoopback("::ffff:127.0.0.1"));
  EXPECT_TRUE(monitor::isLoopback("127.3.2.1"));
  EXPECT_FALSE(monitor::isLoopback("::ffff:192.0.2.1"));
  EXPECT_FALSE(monitor::isLoopback("0.0.0.0"));
}

// The token as a request gives it: the scheme's name in any letter case, the
// token itself exactly, in the header or in the query.
TEST(WebToken, TheSchemeIsMatchedInAnyCaseAndTheTokenExactly) {
  const std::string token = "abcdefghijklmnop0123";
  struct Case {
    std::string target;
    std::string authorization;
    bool has;
  };
  const Case cases[] = {
      {"/frames", "Bearer " + token, true},
      {"/frames", "bearer " + token, true},
      {"/frames", "BEARER " + token, true},
      {"/frames", "bEaReR   " + token, true},
      {"/frames", "Bearer ABCDEFGHIJKLMNOP0123", false},
      {"/frames", "Basic " + token, false},
      {"/frames", "Bearer" + token, false},
      {"/frames", "Bearers " + token, false},
      {"/frames", "Bearer " + token + "4", false},
      {"/frames", "Bearer " + token.substr(1), false},
      {"/frames", "Bearer ", false},
      {"/frames", "", false},
      {"/frames?token=" + token, "", true},
      {"/frames?a=1&token=" + token, "Bearer not-the-token-0123", true},
      {"/frames?token=" + token + "4", "", false},
      {"/frames?Token=" + token, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target + " / " + c.authorization);
    EXPECT_EQ(monitor::requestHasToken(c.target, c.authorization, token), c.has);
  }
}

// A million headers and more, on one connection after another: the server
// reads 8 KiB of each head and no more, so the monitor does not grow.
TEST_F(WebViewTest, AHeaderFloodDoesNotGrowTheMonitor) {
  // AddressSanitizer keeps freed memory from reuse, up to 256 MB by default:
  // the resident size would follow what was ever allocated, not what is held.
  const char *asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "");
  ASSERT_NO_FATAL_FAILURE(startMonitor(
      {}, "127.0.0.1:0",
      {{"ASAN_OPTIONS", options + (options.empty() ? "" : ":") + "quarantine_size_mb=4"}}));
  ASSERT_TRUE(web_test::get(address_, "/"));  // the server has served once
  const long before = residentKiB(pid_);
  ASSERT_GT(before, 0);
  const std::string flood = "GET / HTTP/1.1\r\nHost: x\r\n" + headers(1000000);  // about 17 MB
  for (int round = 0; round < 20; ++round) {
    RawConnection client(address_);
    ASSERT_TRUE(client.connected());
    client.send(flood);
    EXPECT_TRUE(client.readUntilClosed(kSlack));
  }
  const long after = residentKiB(pid_);
  EXPECT_LT(after - before, 32 * 1024) << before << " KiB before, " << after << " KiB after";
  EXPECT_EQ(waitForExit(0), -1) << "the monitor stopped: " << err();
}

// More idle connections than the server holds: the oldest go first, a viewer
// still gets in, and every idle one is closed within its deadline.
TEST_F(WebViewTest, IdleConnectionsLockNoViewerOut) {
  ASSERT_NO_FATAL_FAILURE(startMonitor({"--rate", "50"}));
  std::vector<std::unique_ptr<RawConnection>> idle;
  std::vector<Clock::time_point> opened;
  for (size_t i = 0; i < monitor::web_limits::kConnections + 8; ++i) {
    opened.push_back(Clock::now());
    idle.push_back(std::make_unique<RawConnection>(address_));
    ASSERT_TRUE(idle.back()->connected());
    idle.back()->send("GET / HTTP/1.1\r\n");  // and never the rest
  }
  int frames = 0;
  EXPECT_EQ(web_test::readEvents(address_, [&](const std::string &) { return ++frames == 3; }),
            200);
  for (size_t i = 0; i < idle.size(); ++i) {
    // Closed within its head's deadline after it was opened, with the slack.
    const auto left = opened[i] + monitor::web_limits::kHeadTime + kSlack - Clock::now();
    EXPECT_TRUE(idle[i]->readUntilClosed(
        std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(left))))
        << "connection " << i;
    EXPECT_EQ(idle[i]->received(), "");
  }
}

// A page asked for and never read, with a small receive buffer: the server
// gives up on it instead of holding its connection.
TEST_F(WebViewTest, AClientThatNeverReadsIsClosed) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  const int idleSockets = openSockets(pid_);  // before any connection
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(address_, 4096));
    ASSERT_TRUE(stalled.back()->connected());
    stalled.back()->send("GET /build/three.module.js HTTP/1.1\r\nHost: " +
                         web_test::authority(address_) + "\r\n\r\n");
  }
  EXPECT_TRUE(waitFor([&] { return openSockets(pid_) == idleSockets + 4; }));
  EXPECT_TRUE(waitFor([&] { return openSockets(pid_) == idleSockets; }))
      << openSockets(pid_) << " sockets, " << idleSockets << " when idle";
}

// The token of the views the crowds below meet with one.
constexpr char kToken[] = "crowd-test-token-0123456789";

// Clients that try to keep every place of the server taken, on threads of
// their own until the crowd is destroyed (or a minute has passed).
class Crowd {
 public:
  enum Kind {
    // 32 connections that each pipeline eight requests for three.js, the
    // largest file, and read about 20 kB/s; each connects again once closed.
    SlowPipeliners,
    // 200 connections that send nothing and connect again as soon as closed.
    SilentReconnectors,
  };

  Crowd(Kind kind, const web_test::Address &address)
      : end_(Clock::now() + std::chrono::minutes(1)) {
    if (kind == SlowPipeliners) {
      for (int i = 0; i < 32; ++i) threads_.emplace_back([this, address] { pipeline(address); });
    } else {
      for (int i = 0; i < 200; ++i) threads_.emplace_back([this, address] { reconnect(address); });
    }
  }
  ~Crowd() {
    stop_ = true;
    for (std::thread &thread : threads_) thread.join();
  }
  Crowd(const Crowd &) = delete;
  Crowd &operator=(const Crowd &) = delete;

 private:
  bool going() const { return !stop_ && Clock::now() < end_; }

  void pipeline(const web_test::Address &address) {
    std::string requests;
    for (int i = 0; i < 8; ++i) {
      requests += "GET /build/three.module.js HTTP/1.1\r\nHost: " + web_test::authority(address) +
                  "\r\n\r\n";
    }
    while (going()) {
      RawConnection connection(address, 4096);
      if (!connection.send(requests)) continue;
      // 2 KiB every 100 ms, as long as the server keeps the connection.
      for (auto next = Clock::now(); going(); std::this_thread::sleep_until(next)) {
        next += milliseconds(100);
        if (!connection.readAtMost(2048, milliseconds(100))) break;
      }
    }
  }

  void reconnect(const web_test::Address &address) {
    while (going()) {
      RawConnection connection(address);
      while (connection.connected() && going() && !connection.readUntilClosed(milliseconds(100))) {
      }
    }
  }

  const Clock::time_point end_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A host that reads the room from the web view through libHalvex (the
// simulated runtime's remote source), for three frames: 0 when it got them.
// Its source gives up when no frame comes within 2 s of its start.
int hostReads(const std::filesystem::path &scratch, const std::string &url, std::string &err) {
  const std::string out = (scratch / "host.out").string();
  const std::string errPath = (scratch / "host.err").string();
  const monitor_test::Environment env = {{"TMPDIR", (scratch / "tmp").string()},
                                         {"XDG_CONFIG_HOME", (scratch / "config").string()}};
  const pid_t pid =
      monitor_test::spawnMonitor({"--remote", url, "--json", "--frames", "3"}, env, out, errPath);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  err = monitor_test::readFile(errPath);
  return monitor_test::exitStatus(status);
}

// Crowds of clients that would keep every place taken, at the sizes that
// once locked viewers out: while one is at it, a viewer with the token (or
// any viewer, on a view that asks none) still gets /frames, each of several
// times it comes.
TEST_F(WebViewTest, ACrowdOfClientsLocksNoViewerOut) {
  enum Viewer {
    Events,      // reads /frames as a browser's EventSource does
    InTwoParts,  // sends its request line, and its headers 0.1 s later
    Host,        // a host through libHalvex, with ?token= when the view asks it
  };
  struct Case {
    const char *name;
    Crowd::Kind crowd;
    bool token;  // the view asks for kToken (--web-token on the loopback)
    Viewer viewer;
    const char *authorization;  // the viewer's header; null: none
  };
  const std::string bearer = std::string("Bearer ") + kToken;
  const std::string lowerBearer = std::string("bearer ") + kToken;
  const Case cases[] = {
      {"slow pipeliners, a view without a token", Crowd::SlowPipeliners, false, Events, nullptr},
      {"slow pipeliners, a viewer with the token", Crowd::SlowPipeliners, true, Events,
       bearer.c_str()},
      {"slow pipeliners, a host with the token", Crowd::SlowPipeliners, true, Host, nullptr},
      {"silent reconnectors, a view without a token", Crowd::SilentReconnectors, false, Events,
       nullptr},
      {"silent reconnectors, a head in two parts", Crowd::SilentReconnectors, false, InTwoParts,
       nullptr},
      {"silent reconnectors, a viewer with the token, scheme in lower case",
       Crowd::SilentReconnectors, true, Events, lowerBearer.c_str()},
      {"silent reconnectors, a host with the token", Crowd::SilentReconnectors, true, Host,
       nullptr},
  };
  std::optional<bool> started;  // whether the monitor running asks for the token
  int idleSockets = 0;          // of the monitor, before any connection
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (started != c.token) {
      if (started) {
        kill(pid_, SIGTERM);
        ASSERT_EQ(waitForExit(10), 0) << err();
      }
      ASSERT_NO_FATAL_FAILURE(
          startMonitor(c.token ? std::vector<std::string>{"--rate", "50", "--web-token", kToken}
                               : std::vector<std::string>{"--rate", "50"}));
      started = c.token;
      idleSockets = openSockets(pid_);
    }
    const Crowd crowd(c.crowd, address_);
    EXPECT_TRUE(waitFor([&] {
      return openSockets(pid_) >= idleSockets + static_cast<int>(monitor::web_limits::kConnections);
    })) << openSockets(pid_)
        << " sockets";
    for (int visit = 0; visit < 4; ++visit) {
      SCOPED_TRACE("visit " + std::to_string(visit));
      const auto begun = Clock::now();
      bool framed = false;
      if (c.viewer == Host) {
        std::string hostErr;
        const std::string url = "http://" + web_test::authority(address_) + "/frames" +
                                (c.token ? std::string("?token=") + kToken : "");
        const int status = hostReads(scratch_, url, hostErr);
        EXPECT_EQ(status, 0) << hostErr;
        framed = status == 0;
      } else if (c.viewer == InTwoParts) {
        RawConnection viewer(address_);
        viewer.send("GET /frames HTTP/1.1\r\n");
        std::this_thread::sleep_for(milliseconds(100));  // the client's own pace, not a wait
        viewer.send("Host: " + web_test::authority(address_) + "\r\n\r\n");
        viewer.readUntilClosed(kSlack, [&](const std::string &got) {
          return got.find("\ndata: {\"frame\":") != std::string::npos;
        });
        EXPECT_EQ(viewer.status(), 200) << viewer.received().substr(0, 200);
        framed = viewer.received().find("\ndata: {\"frame\":") != std::string::npos;
        EXPECT_TRUE(framed);
      } else {
        web_test::Headers headers;
        if (c.authorization != nullptr) headers.emplace_back("Authorization", c.authorization);
        EXPECT_EQ(web_test::readEvents(
                      address_,
                      [&](const std::string &) {
                        framed = true;
                        return true;
                      },
                      headers),
                  200);
        EXPECT_TRUE(framed);
      }
      std::printf("[ crowd    ] %s: %s after %.3f s\n", c.name, framed ? "/frames" : "no frame",
                  secondsSince(begun));
    }
  }
  EXPECT_EQ(waitForExit(0), -1) << "the monitor stopped: " << err();
}

// More clients asking for three.js at once than the server answers files at
// once: those beyond wait their turn, and each gets the whole file.
TEST_F(WebViewTest, FileRequestsBeyondTheShareWaitTheirTurn) {
  ASSERT_NO_FATAL_FAILURE(startMonitor());
  const auto first = web_test::get(address_, "/build/three.module.js");
  ASSERT_TRUE(first);
  std::vector<int> whole(3 * monitor::web_limits::kFileAnswers, 0);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < whole.size(); ++i) {
    clients.emplace_back([&, i] {
      const auto reply = web_test::get(address_, "/build/three.module.js");
      whole[i] = reply && reply->status == 200 && reply->body == first->body ? 1 : 0;
    });
  }
  for (std::thread &client : clients) client.join();
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(whole[i]) << "client " << i;
}

// Clients of every kind attached when the monitor is told to stop: it stops
// within the second the server allows, with slack, and readers get the end.
TEST_F(WebViewTest, ExitsInTimeWithClientsAttached) {
  for (const int stop : {SIGTERM, 0}) {
    SCOPED_TRACE(stop == 0 ? "--frames" : "SIGTERM");
    ASSERT_NO_FATAL_FAILURE(
        startMonitor(stop == 0 ? std::vector<std::string>{"--rate", "50", "--frames", "250"}
                               : std::vector<std::string>{"--rate", "50"}));
    std::vector<std::unique_ptr<RawConnection>> clients;
    const std::string host = web_test::authority(address_);
    for (int i = 0; i < 6; ++i) {  // slow heads
      clients.push_back(std::make_unique<RawConnection>(address_));
      clients.back()->send("GET / HTTP/1.1\r\nHost: " + host + "\r\nX-Slow: ");
    }
    for (int i = 0; i < 4; ++i) {  // streams that never read, and pages never read
      clients.push_back(std::make_unique<RawConnection>(address_, 4096));
      clients.back()->send(i % 2 ? "GET /frames HTTP/1.1\r\nHost: " + host + "\r\n\r\n"
                                 : "GET /build/three.module.js HTTP/1.1\r\nHost: " + host +
                                       "\r\n\r\n");
    }
    std::atomic<int> streaming{0};
    std::vector<int> lastFrame(3, 0);
    std::vector<int> ended(3, 0);  // not vector<bool>: each reader writes its own element
    std::vector<std::thread> readers;
    for (size_t r = 0; r < 3; ++r) {
      readers.emplace_back([&, r] {
        bool said = false;
        web_test::readEvents(
            address_,
            [&](const std::string &data) {
              if (lastFrame[r] == 0) ++streaming;
              lastFrame[r] = std::atoi(data.c_str() + data.find("\"frame\":") + 8);
              return false;
            },
            {}, &said);
        ended[r] = said ? 1 : 0;
      });
    }
    EXPECT_TRUE(waitFor([&] { return streaming == 3; }));
    const auto stopped = Clock::now();
    if (stop != 0) kill(pid_, stop);
    const int status = waitForExit(stop == 0 ? 60 : static_cast<int>(kSlack.count()));
    const double seconds = secondsSince(stopped);
    for (std::thread &reader : readers) reader.join();
    EXPECT_EQ(status, 0) << err();
    if (stop != 0) {
      EXPECT_LT(seconds, kSlack.count()) << "stopping took " << seconds << " s";
    }
    // The last frame the run took: the 250th slot's, unless a loaded machine
    // made the grid skip the slots at its end.
    int taken = 0;
    for (const std::string &line :
         monitor_test::lines(monitor_test::readFile(scratch_ / "stdout"))) {
      if (line.rfind("frame ", 0) == 0) taken = std::atoi(line.c_str() + 6);
    }
    for (size_t r = 0; r < 3; ++r) {
      EXPECT_TRUE(ended[r]) << "reader " << r;
      if (stop == 0) {
        EXPECT_EQ(lastFrame[r], taken) << "reader " << r;
        EXPECT_GT(taken, 0);
      }
    }
    EXPECT_EQ(err(), "");
  }
}

}  // namespace
