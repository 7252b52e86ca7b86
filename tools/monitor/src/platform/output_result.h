// What a step of an output (a frame written, a file opened) says of the run:
// go on, end quietly, or fail with a message. A reader of standard output
// that went away (a closed pipe under `| head`) or a stop requested in the
// middle of a write ends the run quietly, with status 0; a failure ends it
// with its message.
#ifndef HALVEX_MONITOR_OUTPUT_RESULT_H
#define HALVEX_MONITOR_OUTPUT_RESULT_H

#include <string>
#include <utility>

namespace monitor {

class OutputResult {
 public:
  static OutputResult goOn() { return OutputResult(Outcome::GoOn, {}); }
  static OutputResult endQuietly() { return OutputResult(Outcome::EndQuietly, {}); }
  // `error` names the file or stream and what went wrong.
  static OutputResult failure(std::string error) {
    return OutputResult(Outcome::Fail, std::move(error));
  }
  // A failure for a file the run will not write (as an output that is also an
  // input): the run ends as for bad options.
  static OutputResult refusal(std::string error) {
    OutputResult refused(Outcome::Fail, std::move(error));
    refused.refused_ = true;
    return refused;
  }

  bool goesOn() const { return outcome_ == Outcome::GoOn; }
  bool failed() const { return outcome_ == Outcome::Fail; }
  bool refused() const { return refused_; }
  // The message of a failure; empty otherwise.
  const std::string &error() const { return error_; }

 private:
  enum class Outcome { GoOn, EndQuietly, Fail };
  OutputResult(Outcome outcome, std::string error) : outcome_(outcome), error_(std::move(error)) {}

  Outcome outcome_;
  std::string error_;
  bool refused_ = false;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_OUTPUT_RESULT_H
