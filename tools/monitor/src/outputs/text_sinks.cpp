#include "outputs/text_sinks.h"

#include <cstdio>
#include <optional>
#include <utility>

#include <room_stream/frame_writer.h>

#include "platform/run_signals.h"
#include "platform/stdout_writer.h"
#include "platform/terminal.h"
#include "views/plain_frame_text.h"
#include "views/table_view.h"

namespace monitor {
namespace {

// The session as shown: with the web view's address.
Session withWeb(Session session, const std::string &web) {
  session.web = web;
  return session;
}

class PlainSink : public FrameSink {
 public:
  PlainSink(std::string web, std::optional<int> digits) : web_(std::move(web)), digits_(digits) {}
  OutputResult connected(const Session &session) override {
    return writeStandardOutput(connectLine(withWeb(session, web_)));
  }
  OutputResult frame(const Frame &frame) override {
    text_.clear();
    appendPlainFrame(text_, frame, digits_);
    return writeStandardOutput(text_);
  }

 private:
  std::string web_;
  std::optional<int> digits_;
  std::string text_;  // kept from frame to frame
};

// One JSON object per frame and line, nothing else: no connect line. The web
// view's address goes to standard error instead. The first line's last key,
// "start", names the clocks at the run's start.
class JsonSink : public FrameSink {
 public:
  explicit JsonSink(std::string web) : web_(std::move(web)) {}
  OutputResult open() override {
    if (!web_.empty()) std::fprintf(stderr, "halvex-monitor: web view at %s\n", web_.c_str());
    return OutputResult::goOn();
  }
  OutputResult started(const ClockAnchor &start) override {
    start_ = start;
    return OutputResult::goOn();
  }
  OutputResult frame(const Frame &frame) override {
    if (!first_) return writeStandardOutput(room_stream::frameJsonLine(frame) + "\n");
    first_ = false;
    return writeStandardOutput(room_stream::frameJsonLine(frame, startAnchorOf(start_)) + "\n");
  }

 private:
  std::string web_;
  ClockAnchor start_{};
  bool first_ = true;
};

// The table, full screen. Each frame is one write: the screen whole.
class TableSink : public FrameSink {
 public:
  TableSink(std::string web, int digits) : web_(std::move(web)), digits_(digits) {}
  OutputResult connected(const Session &session) override {
    view_.emplace(withWeb(session, web_), digits_);
    // Serials beside the indices when the loader holds the library's connection.
    std::string unreachable;
    if (const auto identity = RuntimeIdentity::attach(unreachable)) view_->identify(*identity);
    return OutputResult::goOn();
  }

  OutputResult frame(const Frame &frame) override {
    if (!screen_.entered()) {
      watchTerminalSignals(true);
      size_ = terminalSize();  // read after SIGWINCH is watched, so no change is missed
    } else if (!kResizeSignalled) {
      size_ = terminalSize();
    }
    view_->take(frame);
    last_ = frame;
    return draw();
  }

  OutputResult refresh() override {
    if (!last_) return OutputResult::goOn();
    bool redraw = takeResize();
    if (takeSuspendRequest()) {
      // A terminal that is gone does not keep the process from stopping.
      writeStandardOutput(screen_.leave());
      stopUntilContinued();
      redraw = true;
    }
    // Continued, after Ctrl-Z or a stop from elsewhere: the shell has had the terminal.
    if (takeContinued()) {
      writeStandardOutput(screen_.leave());
      redraw = true;
    }
    if (!redraw) return OutputResult::goOn();
    size_ = terminalSize();  // resized, or maybe while stopped
    return draw();
  }

  OutputResult finish() override {
    watchTerminalSignals(false);
    if (!screen_.entered()) return OutputResult::goOn();
    OutputResult left = writeStandardOutputAfterStop(screen_.leave());
    // After SIGHUP the terminal is gone, and nothing is left to restore.
    if (!left.failed() || stopRequested()) return OutputResult::goOn();
    return left;
  }

 private:
  OutputResult draw() {
    text_.clear();
    if (!screen_.entered()) text_ = screen_.enter();
    view_->render(text_, *last_, size_);
    return writeStandardOutput(text_);
  }

  std::string web_;
  int digits_;
  std::optional<TableView> view_;
  std::optional<Frame> last_;
  FullScreen screen_;
  TerminalSize size_{80, 24};  // the window, read again only when it changes
  std::string text_;           // kept from frame to frame
};

}  // namespace

bool showsTable(const Options &options) {
  return !options.json && !options.plain && standardOutputIsTerminal();
}

std::unique_ptr<FrameSink> standardOutputSink(const Options &options, const std::string &web) {
  if (options.json) return std::make_unique<JsonSink>(web);
  if (showsTable(options)) {
    return std::make_unique<TableSink>(web, options.digits.value_or(TableView::kTableDigits));
  }
  return std::make_unique<PlainSink>(web, options.digits);
}

}  // namespace monitor
