// A file the user keeps (a recording): written to a temporary file beside its
// place and renamed into place at the end, so an existing file is replaced
// only by a whole new one, and a run that fails early leaves it as it was.
// A target that exists and is no regular file (/dev/null, a FIFO, a terminal)
// is written directly and never replaced.
#ifndef HALVEX_MONITOR_KEPT_FILE_H
#define HALVEX_MONITOR_KEPT_FILE_H

#include <string>
#include <utility>

namespace monitor {

class KeptFile {
 public:
  explicit KeptFile(std::string path) : path_(std::move(path)) {}
  ~KeptFile();  // without commit(): the temporary file is removed
  KeptFile(const KeptFile &) = delete;
  KeptFile &operator=(const KeptFile &) = delete;

  // Creates the temporary file; false with `error` naming the file and the reason.
  bool open(std::string &error);

  // Appends; false with `error` set on the first failure (e.g. a full disk),
  // after which the file takes nothing more.
  bool append(const std::string &text, std::string &error);

  // What is written so far ends a whole unit (a frame): a failure later keeps
  // the file up to here.
  void markComplete() { complete_ = written_; }

  // Cuts the file back to its last whole unit when a write failed, flushes it
  // to disk and renames it into place. False with `error` set when that fails.
  bool commit(std::string &error);

 private:
  std::string path_;
  std::string target_;  // what is replaced: the path, or the file a link at it points to
  std::string temporary_;
  int descriptor_ = -1;
  bool direct_ = false;  // writing the target itself, which is no regular file
  bool failed_ = false;
  long long written_ = 0;
  long long complete_ = 0;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_KEPT_FILE_H
