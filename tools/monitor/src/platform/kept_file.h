// A file the user keeps (a recording): written to a temporary file beside its
// place and renamed into place at the end, so an existing file is replaced
// only by a whole new one, and a run that fails early leaves it as it was.
// A target that exists and is no regular file (/dev/null, a FIFO, a terminal)
// is written directly and never replaced. In a directory other users can
// write (/tmp, a shared folder) the target must be a regular file of this
// user's or not exist: another user's file, a symbolic link, a FIFO or a
// device there is refused, since that user chose or can swap what it is. A
// kept file's permissions are copied only from this user's own file, never
// its set-id and sticky bits; otherwise the umask decides. A temporary file
// left beside the place by a run that did not end (killed, a crash) is named
// in a warning when the next run opens the same place, and left as it is.
#ifndef HALVEX_MONITOR_KEPT_FILE_H
#define HALVEX_MONITOR_KEPT_FILE_H

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace monitor {

class KeptFile {
 public:
  // A file kept in place grows to at most `limit` bytes.
  explicit KeptFile(std::string path, size_t limit = std::numeric_limits<size_t>::max())
      : path_(std::move(path)), limit_(limit) {}
  ~KeptFile();  // without commit(): the temporary file is removed
  KeptFile(const KeptFile &) = delete;
  KeptFile &operator=(const KeptFile &) = delete;

  // Creates the temporary file; false with `error` naming the file and the reason.
  bool open(std::string &error);

  // Whether the last open() refused the target (one other users can swap)
  // rather than failed to create a file.
  bool refused() const { return refused_; }

  // Appends; false with `error` set on the first failure (e.g. a full disk, or
  // the text would take the file past its limit), after which the file takes
  // nothing more.
  bool append(const std::string &text, std::string &error);

  const std::string &path() const { return path_; }

  // Bytes free for the file on its file system; none when that cannot be
  // told (not open, or a target that is no regular file).
  std::optional<unsigned long long> roomLeft() const;

  // Takes room on the disk for `bytes` more than are written, so the file
  // can grow that far after the disk has filled; false with `error` set
  // when the disk has not that much left. Where the file system cannot set
  // room aside, nothing is taken and it returns true.
  bool reserve(unsigned long long bytes, std::string &error);

  // What is written so far ends a whole unit (a frame): a failure later keeps
  // the file up to here.
  void markComplete() { complete_ = written_; }

  // Cuts the file back to its last whole unit when a write failed, flushes it
  // to disk and renames it into place. False with `error` set when that fails.
  bool commit(std::string &error);

 private:
  // Warns on standard error of each temporary file beside `target` that a run
  // which did not end left there.
  void warnOfLeftovers(const std::string &target) const;

  // Opens `name` (relative to `directory`) for writing as it is, a FIFO or a
  // device, with `flags` added.
  bool openDirectly(const char *name, int directory, int flags, std::string &error);

  std::string path_;
  size_t limit_;
  std::string target_;  // what is replaced: the path, or the file a link at it points to
  std::string temporary_;
  int descriptor_ = -1;
  int directory_ = -1;   // the target's directory: renamed in and flushed there
  bool direct_ = false;  // writing the target itself, which is no regular file
  bool failed_ = false;
  bool refused_ = false;
  bool reserved_ = false;  // room beyond the end, given back when it is committed
  long long written_ = 0;
  long long complete_ = 0;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_KEPT_FILE_H
