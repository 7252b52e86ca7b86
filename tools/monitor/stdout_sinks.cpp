#include "stdout_sinks.h"

#include <optional>

#include "frame_json.h"
#include "frame_rendering.h"
#include "standard_output.h"
#include "terminal.h"

namespace monitor {
namespace {

class PlainSink : public FrameSink {
 public:
  bool connected(const Session &session, std::string &) override {
    return writeStandardOutput(connectLine(session));
  }
  bool frame(const Frame &frame, std::string &) override {
    return writeStandardOutput(plainFrame(frame));
  }
};

// One JSON object per frame and line, nothing else: no connect line.
class JsonSink : public FrameSink {
 public:
  bool frame(const Frame &frame, std::string &) override {
    return writeStandardOutput(frameJsonLine(frame) + "\n");
  }
};

class TableSink : public FrameSink {
 public:
  bool connected(const Session &session, std::string &) override {
    view_.emplace(session);
    return true;
  }
  bool frame(const Frame &frame, std::string &) override {
    std::string text = started_ ? std::string() : std::string(TableView::begin());
    started_ = true;
    return writeStandardOutput(text + view_->render(frame));
  }
  bool finish(std::string &) override {
    if (started_) writeStandardOutput(std::string(TableView::end()) + "\n");
    return true;
  }

 private:
  std::optional<TableView> view_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<FrameSink> standardOutputSink(const Options &options) {
  if (options.json) return std::make_unique<JsonSink>();
  if (!options.plain && standardOutputIsTerminal()) return std::make_unique<TableSink>();
  return std::make_unique<PlainSink>();
}

}  // namespace monitor
