// Standard output is written by a thread of its own while the caller waits
// for it beside the stop requests, so a stop ends a write to a pipe nobody
// reads: the write is cancelled (CancelSynchronousIo) and, where that cannot
// reach it (Wine writes to a pipe of the host system in one blocking call),
// left to that thread, which the process's exit ends.
#include "platform/stdout_writer.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/run_signals.h"

namespace monitor {
namespace {

// How long a cancelled write is given to end, and how often it is cancelled
// meanwhile (a cancel that comes just before the write begins finds nothing).
constexpr DWORD kCancelTime = 100;
constexpr DWORD kCancelRetry = 5;

// WriteFile on the handle of standard output: a console, a file or a pipe
// alike. 0 once all is written, else the error. A cancel between pieces ends
// it too.
DWORD writeAll(const char *at, size_t left, const std::atomic<bool> &cancelled) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (left > 0) {
    if (cancelled.load()) return ERROR_OPERATION_ABORTED;
    const DWORD chunk = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(output, at, chunk, &written, nullptr)) return GetLastError();
    at += written;
    left -= written;
  }
  return 0;
}

// A pipe whose reader has gone ends the output silently, as EPIPE does on
// POSIX systems.
OutputResult resultOf(DWORD error) {
  if (error == 0) return OutputResult::goOn();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return OutputResult::endQuietly();
  return OutputResult::failure("cannot write standard output: error " + std::to_string(error));
}

class OutputThread {
 public:
  // The one thread, started at the first write; null if it cannot be.
  static OutputThread *get() {
    static OutputThread *const started = start();
    return started;
  }

  OutputResult write(const std::string &text, int stopsBefore) {
    if (leftBehind_) {
      // A write left to a stop still holds standard output.
      if (WaitForSingleObject(done_, 0) != WAIT_OBJECT_0) return OutputResult::endQuietly();
      leftBehind_ = false;
    }
    text_.assign(text);  // kept by the thread: a write left behind may still read it
    cancelled_ = false;
    SetEvent(request_);
    if (waitForEventOrStop(done_, stopsBefore)) return resultOf(error_);
    cancelled_ = true;
    for (DWORD waited = 0; waited < kCancelTime; waited += kCancelRetry) {
      CancelSynchronousIo(thread_);
      if (WaitForSingleObject(done_, kCancelRetry) == WAIT_OBJECT_0) {
        return OutputResult::endQuietly();
      }
    }
    leftBehind_ = true;
    return OutputResult::endQuietly();
  }

 private:
  static OutputThread *start() {
    auto *output = new OutputThread;
    output->request_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    output->done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (output->request_ != nullptr && output->done_ != nullptr) {
      output->thread_ = CreateThread(nullptr, 0, run, output, 0, nullptr);
    }
    if (output->thread_ != nullptr) return output;
    if (output->request_ != nullptr) CloseHandle(output->request_);
    if (output->done_ != nullptr) CloseHandle(output->done_);
    delete output;
    return nullptr;
  }

  static DWORD WINAPI run(void *self) {
    auto &output = *static_cast<OutputThread *>(self);
    while (WaitForSingleObject(output.request_, INFINITE) == WAIT_OBJECT_0) {
      output.error_ = writeAll(output.text_.data(), output.text_.size(), output.cancelled_);
      SetEvent(output.done_);
    }
    return 0;
  }

  HANDLE thread_ = nullptr;
  HANDLE request_ = nullptr;  // set by the caller: text_ is to be written
  HANDLE done_ = nullptr;     // set by the thread: error_ says how it went
  std::string text_;
  DWORD error_ = 0;
  std::atomic<bool> cancelled_{false};
  bool leftBehind_ = false;  // the caller's only
};

OutputResult writeOut(const std::string &text, bool afterStop) {
  // Counted before the check, so a stop coming in between is still a new one.
  const int stops = stopsSoFar();
  if (!afterStop && stopRequested()) return OutputResult::endQuietly();
  if (OutputThread *output = OutputThread::get()) return output->write(text, stops);
  const std::atomic<bool> never{false};
  return resultOf(writeAll(text.data(), text.size(), never));
}

}  // namespace

OutputResult writeStandardOutput(const std::string &text) { return writeOut(text, false); }

OutputResult writeStandardOutputAfterStop(const std::string &text) { return writeOut(text, true); }

}  // namespace monitor
