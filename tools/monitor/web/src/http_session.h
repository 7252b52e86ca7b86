// One client's session with the web view: request heads read within the
// bounds of web_limits.h, answers written, and for /frames the stream of
// events. Lives on the server's thread, held by std::shared_ptr: its pending
// operations keep it, the server's registry only names it (a weak hold).
#ifndef HALVEX_MONITOR_WEB_HTTP_SESSION_H
#define HALVEX_MONITOR_WEB_HTTP_SESSION_H

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server_state.h"
#include "web_assets.h"

namespace monitor {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(WebServer::Impl &server, boost::asio::ip::tcp::socket socket);
  HttpSession(const HttpSession &) = delete;
  HttpSession &operator=(const HttpSession &) = delete;

  // Joins the server's open sessions and waits for the first request.
  void begin();

  // What closing the connection to make room would take from its client,
  // least first: the server, when full, closes the lowest, the oldest of
  // those alike. A stream is never closed for room: with a token asked, only
  // a holder of the token streams.
  enum class Holding {
    Nothing,   // idle: silent since web_limits::kFirstBytes, or between requests; or lingering
    Turn,      // a file asked for, waiting for its turn among web_limits::kFileAnswers
    Fresh,     // just connected, nothing sent yet: a viewer's head may be on its way
    File,      // being answered a file
    Arriving,  // a request head under way: it may be a viewer's
    Stream,    // streaming /frames: never closed for room
  };
  Holding holding() const;

  // While it waits for its turn (Holding::Turn), its place in the line, the
  // first to ask lowest; 0 when it does not wait.
  uint64_t turnAsked() const { return phase_ == Phase::Turn ? turn_ : 0; }
  // Its turn came: the file is answered.
  void takeTurn();

  // A stream sends what the hub holds for it, and once it is closed, its end.
  void pump();
  // A stream that sent nothing since the last beat sends a comment.
  void beat();
  // The server stops: a stream finishes with pump(); anything else closes now.
  void stop();
  // Closes at once, without a further byte, and leaves the server's open
  // sessions; the session ends when its last operation does.
  void close();

 private:
  enum class Phase { Head, Turn, Answer, Stream, Linger, Closed };
  using Body = boost::beast::http::span_body<const char>;
  using Response = boost::beast::http::response<Body>;

  void readHead();
  void readRestOfHead();
  void onHead();
  void refuse(int status, const char *text);
  void answer(bool keepAlive);
  void answerFile(const WebAsset &asset, bool keepAlive);
  // The connection had its share of answers (kConnectionAnswerBytes, or kAnswerTime).
  bool answersDone() const;
  void leaveFileAnswers();
  void writeAnswer();
  void afterAnswer();
  void startStream();
  void writeEvent();
  void linger();
  void drain();
  void holdWhileWaiting();
  void endWait();
  void leave();
  Response &prepare(int status, const char *contentType);

  WebServer::Impl &server_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
  std::optional<Response> response_;
  std::optional<boost::beast::http::serializer<false, Body>> serializer_;
  Phase phase_ = Phase::Head;
  uint64_t number_ = 0;  // its key among the server's open sessions, in the order they came
  std::chrono::steady_clock::time_point accepted_;
  bool heard_ = false;       // a byte came from the client
  bool closeAfter_ = false;  // the answer ends the connection
  bool head_ = false;        // the request is HEAD: its answer has no content
  // A HEAD answer's Content-Length: that of the GET answer it stands for.
  std::optional<size_t> headLength_;
  std::string date_;  // the Date header's text, its room kept
  // The connection's answers together end by then (set by the first one).
  std::optional<std::chrono::steady_clock::time_point> answerDeadline_;
  size_t fileBytes_ = 0;        // of the files answered so far
  bool answeringFile_ = false;  // one of the server's fileAnswers

  // The file a request waiting for its turn asked for, whether to keep the
  // connection after its answer, and its place in the line (turnAsked()).
  const WebAsset *turnAsset_ = nullptr;
  bool turnKeepAlive_ = false;
  uint64_t turn_ = 0;

  // A session that waits for what the server hands it (its turn, a stream's
  // frames) has no read or write pending to keep it: it waits on this timer,
  // which never expires, until takeTurn() or close() cancels the wait.
  boost::asio::steady_timer wait_;
  bool waiting_ = false;

  // A stream's place among the frames and what it is writing.
  uint64_t cursor_ = 0;
  std::string frame_;
  std::string event_;
  std::string state_;          // the state the hub held when the stream began, sent first
  uint64_t resumedAfter_ = 0;  // the Last-Event-ID resumed after, until the first frame
  bool writing_ = false;
  bool sentSinceBeat_ = false;
  bool ended_ = false;
  char drain_[4096];
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_HTTP_SESSION_H
