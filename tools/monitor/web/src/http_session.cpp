#include "http_session.h"

#include <monitor_web/web_limits.h>
#include <number_text/number_text.h>
#include <room_stream/sse_framing.h>

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "http_date.h"
#include "request_route.h"

namespace monitor {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Error = boost::system::error_code;

// Bytes asked of the socket per read of a request head.
constexpr size_t kReadChunk = 4096;

// The page loads its script, style and three.js from here and reads /frames
// from here: nothing else, and no page elsewhere may frame it.
constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace

HttpSession::HttpSession(WebServer::Impl &server, net::ip::tcp::socket socket)
    : server_(server),
      stream_(std::move(socket)),
      buffer_(web_limits::kHeadBytes + kReadChunk),
      wait_(server.io, net::steady_timer::time_point::max()) {}

void HttpSession::begin() {
  number_ = ++server_.admitted;
  server_.sessions.emplace(number_, weak_from_this());
  accepted_ = std::chrono::steady_clock::now();
  Error ignored;
  stream_.socket().set_option(net::socket_base::send_buffer_size(web_limits::kSendBuffer), ignored);
  stream_.socket().set_option(net::ip::tcp::no_delay(true), ignored);
  readHead();
}

HttpSession::Holding HttpSession::holding() const {
  switch (phase_) {
    case Phase::Stream:
      return Holding::Stream;
    case Phase::Answer:
      return Holding::File;
    case Phase::Turn:
      return Holding::Turn;
    case Phase::Head: {
      // A head may be parsed and its handler still to run, or have come in
      // full and not been read yet: those count as arriving too.
      Error ignored;
      if (buffer_.size() > 0 || (parser_ && parser_->got_some()) ||
          stream_.socket().available(ignored) > 0) {
        return Holding::Arriving;
      }
      const bool fresh =
          !heard_ && std::chrono::steady_clock::now() - accepted_ < web_limits::kFirstBytes;
      return fresh ? Holding::Fresh : Holding::Nothing;
    }
    case Phase::Linger:
    case Phase::Closed:
      break;
  }
  return Holding::Nothing;
}

// What the session held of the server's: its place among the open sessions,
// and as a stream or a file answer, its share of those.
void HttpSession::leave() {
  server_.sessions.erase(number_);
  if (phase_ == Phase::Stream) {
    --server_.streams;
    server_.viewers = server_.streams;
    if (server_.streams == 0) {
      server_.lastViewerLeft = std::chrono::steady_clock::now().time_since_epoch().count();
    }
  }
  if (server_.stopping && server_.sessions.empty()) server_.stopGrace.cancel();
  leaveFileAnswers();
}

void HttpSession::close() {
  if (phase_ == Phase::Closed) return;
  leave();
  phase_ = Phase::Closed;
  Error ignored;
  stream_.socket().shutdown(net::socket_base::shutdown_both, ignored);
  stream_.close();
  endWait();
}

void HttpSession::holdWhileWaiting() {
  if (waiting_) return;
  waiting_ = true;
  wait_.async_wait([self = shared_from_this()](const Error &) {});
}

// The wait's handler runs later, and lets go of the session then unless
// another operation holds it.
void HttpSession::endWait() {
  if (!waiting_) return;
  waiting_ = false;
  wait_.cancel();
}

void HttpSession::stop() {
  if (phase_ == Phase::Stream) {
    pump();
  } else {
    close();
  }
}

// A head's time starts with its first byte: until then the connection is idle.
void HttpSession::readHead() {
  phase_ = Phase::Head;
  head_ = false;
  parser_.emplace();
  parser_->header_limit(static_cast<uint32_t>(web_limits::kHeadBytes));
  if (buffer_.size() > 0) return readRestOfHead();  // a pipelined request
  stream_.expires_after(web_limits::kIdle);
  stream_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](const Error &error, size_t bytes) {
                            if (error || self->phase_ == Phase::Closed) return self->close();
                            self->buffer_.commit(bytes);
                            self->heard_ = true;
                            self->readRestOfHead();
                          });
}

void HttpSession::readRestOfHead() {
  stream_.expires_after(web_limits::kHeadTime);
  http::async_read_header(
      stream_, buffer_, *parser_, [self = shared_from_this()](const Error &error, size_t) {
        if (self->phase_ == Phase::Closed) return;
        if (!error) return self->onHead();
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
          return self->refuse(431, "request head beyond 8 KiB\n");
        }
        // A client that went quiet or away gets no answer.
        if (error.category() != http::make_error_code(http::error::bad_target).category() ||
            error == http::error::end_of_stream || error == http::error::partial_message) {
          return self->close();
        }
        self->refuse(400, "not an HTTP request head\n");
      });
}

void HttpSession::onHead() {
  const auto &request = parser_->get();
  const auto host = request.find(http::field::host);
  const auto authorization = request.find(http::field::authorization);
  const bool hasBody = parser_->chunked() || request.count(http::field::transfer_encoding) > 0 ||
                       (parser_->content_length() && *parser_->content_length() > 0);
  RouteRequest asked{
      std::string_view(request.method_string().data(), request.method_string().size()),
      std::string_view(request.target().data(), request.target().size()),
      static_cast<int>(request.version()),
      static_cast<int>(request.count(http::field::host)),
      host == request.end() ? std::string_view()
                            : std::string_view(host->value().data(), host->value().size()),
      hasBody,
      server_.authorities.empty() ? nullptr : &server_.authorities,
      server_.token,
      authorization == request.end()
          ? std::string_view()
          : std::string_view(authorization->value().data(), authorization->value().size())};
  const Route route = routeRequest(asked);
  if (server_.stopping) return close();
  head_ = request.method() == http::verb::head;
  switch (route.kind) {
    case Route::Refused:
      return refuse(route.status, route.text);
    case Route::Frames:
      if (server_.streams >= web_limits::kStreams) {
        refuse(503, "too many viewers at once; close one and retry\n");
        return;
      }
      if (head_) {
        // The stream's head alone, as GET begins it: no viewer, no length.
        if (answersDone()) return close();
        prepare(200, "text/event-stream");
        return answer(false);
      }
      return startStream();
    case Route::NoIcon:
      if (answersDone()) return close();
      prepare(204, nullptr);
      return answer(request.keep_alive());
    case Route::Asset:
      if (answersDone()) return close();
      return answerFile(*route.asset, request.keep_alive());
  }
}

bool HttpSession::answersDone() const {
  return fileBytes_ >= web_limits::kConnectionAnswerBytes ||
         (answerDeadline_ && std::chrono::steady_clock::now() >= *answerDeadline_);
}

// At most kFileAnswers at once; beyond them, the request waits in the
// server's queue, holding nothing but its place, until one ends.
void HttpSession::answerFile(const WebAsset &asset, bool keepAlive) {
  if (server_.fileAnswers >= web_limits::kFileAnswers) {
    phase_ = Phase::Turn;
    turnAsset_ = &asset;
    turnKeepAlive_ = keepAlive;
    turn_ = ++server_.turnsAsked;
    holdWhileWaiting();  // nothing else is pending meanwhile
    return;
  }
  ++server_.fileAnswers;
  answeringFile_ = true;
  // A HEAD answer counts as the file's bytes too, so the connection's share
  // bounds its answers alike, whether or not their bytes go.
  fileBytes_ += asset.size;
  prepare(200, asset.contentType).body() = Body::value_type(asset.data, head_ ? 0 : asset.size);
  if (head_) headLength_ = asset.size;
  // The answer that reaches the connection's share of bytes is its last.
  answer(keepAlive && fileBytes_ < web_limits::kConnectionAnswerBytes);
}

void HttpSession::takeTurn() {
  answerFile(*turnAsset_, turnKeepAlive_);  // the answer's write holds the session next
  endWait();
}

void HttpSession::leaveFileAnswers() {
  if (!answeringFile_) return;
  answeringFile_ = false;
  --server_.fileAnswers;
  server_.nextTurn();
}

HttpSession::Response &HttpSession::prepare(int status, const char *contentType) {
  serializer_.reset();
  response_.emplace();
  headLength_.reset();
  response_->result(static_cast<unsigned>(status));
  response_->version(parser_ && parser_->get().version() == 10 ? 10 : 11);
  writeHttpDate(date_, std::chrono::system_clock::now());
  response_->set(http::field::date, date_);
  if (contentType != nullptr) response_->set(http::field::content_type, contentType);
  response_->set(http::field::cache_control, "no-cache");
  response_->set("X-Content-Type-Options", "nosniff");
  response_->set("Referrer-Policy", "no-referrer");
  response_->set("Content-Security-Policy", kContentSecurityPolicy);
  response_->set("X-Frame-Options", "DENY");
  return *response_;
}

// Refusals close the connection: what else the client sent is not read as a
// request. 405 names what is answered.
void HttpSession::refuse(int status, const char *text) {
  // An answer to HEAD has no content, whatever its status.
  const bool head =
      parser_ && parser_->is_header_done() && parser_->get().method() == http::verb::head;
  const size_t length = std::char_traits<char>::length(text);
  prepare(status, "text/plain; charset=utf-8").body() = Body::value_type(text, head ? 0 : length);
  if (head) headLength_ = length;
  if (status == 405) response_->set(http::field::allow, "GET, HEAD");
  if (status == 503) response_->set(http::field::retry_after, "5");
  if (status == 401) response_->set(http::field::www_authenticate, "Bearer");
  answer(false);
}

void HttpSession::answer(bool keepAlive) {
  phase_ = Phase::Answer;
  closeAfter_ = !keepAlive;
  response_->keep_alive(keepAlive);
  response_->prepare_payload();
  // HEAD: the length GET would have, or none for the stream, whose length
  // is its connection's.
  if (headLength_) {
    response_->content_length(*headLength_);
  } else if (head_ && response_->result() == http::status::ok) {
    response_->erase(http::field::content_length);
  }
  serializer_.emplace(*response_);
  if (!answerDeadline_) {
    answerDeadline_ = std::chrono::steady_clock::now() + web_limits::kAnswerTime;
  }
  writeAnswer();
}

// Piece by piece, each with its own deadline: a reader that takes nothing for
// kWriteStall is dropped, one that reads slowly but steadily is served until
// kAnswerTime has passed since the connection's first answer.
void HttpSession::writeAnswer() {
  stream_.expires_at(
      std::min(std::chrono::steady_clock::now() + web_limits::kWriteStall, *answerDeadline_));
  http::async_write_some(stream_, *serializer_,
                         [self = shared_from_this()](const Error &error, size_t) {
                           if (error || self->phase_ == Phase::Closed) return self->close();
                           if (!self->serializer_->is_done()) return self->writeAnswer();
                           self->afterAnswer();
                         });
}

void HttpSession::afterAnswer() {
  leaveFileAnswers();
  if (server_.stopping) return close();
  if (closeAfter_) return linger();
  readHead();
}

// Half-closes and reads what the client still sends for a moment, then
// closes: closing with unread bytes would reset the connection and could
// destroy the answer before the client reads it.
void HttpSession::linger() {
  phase_ = Phase::Linger;
  Error ignored;
  stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
  stream_.expires_after(web_limits::kLinger);  // for all of the reads below together
  drain();
}

void HttpSession::drain() {
  stream_.async_read_some(net::buffer(drain_),
                          [self = shared_from_this()](const Error &error, size_t) {
                            if (error || self->phase_ == Phase::Closed) return self->close();
                            self->drain();
                          });
}

// The stream's head, then its events. It has no length and no chunks: it is
// delimited by the connection's close, as HTTP/1.0 and HTTP/1.1 both read it.
void HttpSession::startStream() {
  phase_ = Phase::Stream;
  holdWhileWaiting();  // between its writes, until it closes
  ++server_.streams;
  server_.viewers = server_.streams;
  // A client that had frames before (EventSource sends the last id it
  // got) resumes after them; one whose frames are gone learns which. An id
  // of 0 (frames count from 1: it had none), one that is no number or
  // beyond 2^64 - 1, starts as a new viewer does.
  resumedAfter_ = 0;
  const auto &request = parser_->get();
  if (const auto last = request.find("Last-Event-ID"); last != request.end()) {
    uint64_t id = 0;
    if (number_text::parseUnsigned(std::string_view(last->value().data(), last->value().size()),
                                   id)) {
      resumedAfter_ = id;
    }
  }
  cursor_ =
      resumedAfter_ != 0 ? server_.hub.resume(resumedAfter_, state_) : server_.hub.start(state_);
  prepare(200, "text/event-stream");
  response_->keep_alive(false);
  serializer_.emplace(*response_);
  writing_ = true;
  stream_.expires_after(web_limits::kWriteStall);
  http::async_write_header(stream_, *serializer_,
                           [self = shared_from_this()](const Error &error, size_t) {
                             self->writing_ = false;
                             if (error || self->phase_ == Phase::Closed) return self->close();
                             self->pump();
                           });
}

void HttpSession::pump() {
  if (phase_ != Phase::Stream || writing_) return;
  if (ended_) return close();
  if (!state_.empty()) {
    event_.swap(state_);
    state_.clear();
    return writeEvent();
  }
  uint64_t id = 0;
  switch (server_.hub.take(cursor_, frame_, &id)) {
    case FrameHub::Next::Frame:
      if (id != 0 && resumedAfter_ != 0) {
        // The first frame after a resumption: those between are missed.
        // An id at or below the one asked for is of a run begun since.
        event_.clear();
        if (uint64_t first = 0, last = 0; FrameHub::missed(resumedAfter_, id, first, last)) {
          room_stream::appendGap(event_, first, last);
        }
        resumedAfter_ = 0;
        event_.append(frame_);
        break;
      }
      event_.swap(frame_);
      break;
    case FrameHub::Next::Pending:
      return;
    case FrameHub::Next::Behind:
      return close();  // too slow to keep up: dropped
    case FrameHub::Next::Closed:
      event_.assign(room_stream::kEndEvent);
      ended_ = true;
      break;
  }
  writeEvent();
}

void HttpSession::beat() {
  if (phase_ != Phase::Stream || writing_) return;
  if (!sentSinceBeat_) {
    event_.assign(room_stream::kIdleComment);
    writeEvent();
  }
  sentSinceBeat_ = false;
}

void HttpSession::writeEvent() {
  writing_ = true;
  sentSinceBeat_ = true;
  stream_.expires_after(web_limits::kWriteStall);
  net::async_write(stream_, net::buffer(event_),
                   [self = shared_from_this()](const Error &error, size_t) {
                     self->writing_ = false;
                     if (error || self->phase_ == Phase::Closed) return self->close();
                     self->pump();
                   });
}

}  // namespace monitor
