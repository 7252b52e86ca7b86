// Only regular files are read as scenes and keyframes (POSIX kinds: FIFO,
// socket, directory, character device, and a file over the size limit).
#include "scene_loader_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

namespace halvex_test {
namespace {

// Only regular files are read: anything else is refused at once, never waited on.
TEST_F(SceneLoaderTest, RefusesWhatIsNotARegularFileAtOnce) {
  alarm(60);  // a read that blocks fails the test instead of stalling it
  const std::string fifo = scratchDirectory() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = scratchDirectory() + "/socket";
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  const std::string huge = scratchDirectory() + "/huge.json";
  write("huge.json", "");
  ASSERT_EQ(truncate(huge.c_str(), (16 << 20) + 1), 0);
  const std::string keyframesFromFifo =
      write("fifo-keyframes.json", R"({"devices": [{"index": 2, "class": "generic_tracker",
          "motion": {"type": "keyframes", "file": "fifo", "device": 2}}]})");

  expectRefusals({
      {fifo, fifo + ": cannot read the scene: not a regular file (a FIFO)"},
      {socketPath, socketPath + ": cannot read the scene: not a regular file (a socket)"},
      {scratchDirectory(),
       scratchDirectory() + ": cannot read the scene: not a regular file (a directory)"},
      {"/dev/null", "/dev/null: cannot read the scene: not a regular file (a character device)"},
      {huge, huge + ": cannot read the scene: larger than 16 MiB"},
      {keyframesFromFifo, keyframesFromFifo + ": devices[0].motion.file: cannot read " + fifo +
                              ": not a regular file (a FIFO)"},
  });
  close(listening);
  alarm(0);
}

}  // namespace
}  // namespace halvex_test
