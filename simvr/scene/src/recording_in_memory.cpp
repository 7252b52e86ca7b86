// A recording held as text in memory: a scene's text given whole, or a
// keyframe file read whole by a caller's reader.
#include <simvr_scene/recording_file.h>

#include <algorithm>
#include <cstring>

namespace simvr::scene {
namespace {

class RecordingInMemory : public RecordingFile {
 public:
  RecordingInMemory(std::string name, std::string text)
      : identity_("text " + std::move(name)), text_(std::move(text)) {}
  const std::string &identity() const override { return identity_; }
  uint64_t size() const override { return text_.size(); }
  bool readAt(uint64_t offset, char *buffer, size_t length, size_t &got,
              std::string &) const override {
    got = offset >= text_.size() ? 0 : std::min<uint64_t>(length, text_.size() - offset);
    if (got > 0) std::memcpy(buffer, text_.data() + offset, got);
    return true;
  }

 private:
  std::string identity_;
  std::string text_;
};

}  // namespace

std::unique_ptr<RecordingFile> recordingInMemory(std::string name, std::string text) {
  return std::make_unique<RecordingInMemory>(std::move(name), std::move(text));
}

}  // namespace simvr::scene
