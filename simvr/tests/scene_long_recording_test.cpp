// Keyframe and event files too long to hold, replayed from the file a block
// at a time:
// they replay what the same rows held in memory replay (their poses and
// their #lost marks' pose loss), a file named many
// ways is read once, and a scene plays from any time it is given.
#include <recording_format/event_format.h>
#include <recording_format/keyframe_format.h>
#include <recording_format/lost_marks.h>
#include <recording_format/replay_limits.h>
#include <simvr_scene/event_stream.h>
#include <simvr_scene/keyframe_csv.h>
#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/motion.h>
#include <simvr_scene/prepared_device.h>
#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>
#include <simvr_scene/scene_parser.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvex_test {
namespace {

using namespace simvr::scene;
namespace fs = std::filesystem;

class SceneLongRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Short: messages name files in it.
    directory_ = fs::temp_directory_path() /
                 ("halvex-long-" + std::to_string(std::hash<std::string>()(info->name()) % 100000));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path write(const std::string &name, const std::string &text) const {
    const fs::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path directory_;
};

// A recording past what is held, in time order across devices as the
// monitor writes it: devices 0 and 3 in every frame, device 7 only in the
// first and last seconds (rows many blocks apart), rows of equal time,
// comments and CRLF line ends here and there.
std::string longRecording(double seconds, double rate) {
  std::string text = std::string(keyframe_format::kHeader) + "\n# a long session\n";
  const auto frames = static_cast<uint64_t>(seconds * rate);
  for (uint64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    for (uint32_t device : {0u, 3u, 7u}) {
      if (device == 7 && t > 1.0 && t < seconds - 1.0) continue;
      const double a = t * 0.9 + device;
      keyframe_format::appendRow(text, {t, device, std::cos(a), 1.0 + 0.1 * std::sin(3 * a),
                                        std::sin(a), std::cos(a / 2), 0.0, std::sin(a / 2), 0.0});
      // The same time twice: the later row counts from then on.
      if (n % 997 == 0 && device == 3) {
        keyframe_format::appendRow(text, {t, device, 5.0, 5.0, 5.0, 1.0, 0.0, 0.0, 0.0});
      }
    }
    if (n % 1009 == 0) keyframe_format::appendComment(text, "a note");
    if (n % 1013 == 0) text.insert(text.size() - 1, "\r");
  }
  return text;
}

// Long enough not to be held.
constexpr double kSeconds = 300.0;

std::string keyframeScene(const std::string &file, std::initializer_list<uint32_t> devices,
                          const char *extra = "") {
  std::string json = "{";
  json += extra;
  json += R"("devices": [)";
  bool first = true;
  for (uint32_t device : devices) {
    json += (first ? "" : ", ") + std::string(R"({"index": )") + std::to_string(device) +
            R"(, "class": "generic_tracker", "motion": {"type": "keyframes", "file": ")" + file +
            R"(", "device": )" + std::to_string(device) + R"(, "shift": false}})";
    first = false;
  }
  return json + "]}";
}

// One device's motion as the scene streams it from the file, and the same
// rows (and, with `lost`, the same spans of loss) held in memory, both with
// `loop` and `shift`.
struct BothWays {
  KeyframeMotion fromFile;
  KeyframeMotion inMemory;
};
BothWays bothWays(const KeyframeMotion &streamed, const Recording &held, uint32_t index, bool loop,
                  bool shift, bool lost) {
  BothWays motions{streamed, {}};
  motions.fromFile.loop = loop;
  motions.fromFile.shift = shift;
  motions.inMemory.frames = std::make_shared<const std::vector<Keyframe>>(held.devices[index]);
  if (lost) motions.inMemory.lost = std::make_shared<const std::vector<LostSpan>>(held.lost[index]);
  motions.inMemory.loop = loop;
  motions.inMemory.shift = shift;
  return motions;
}

TEST_F(SceneLongRecordingTest, AFileTooLongToHoldReplaysWhatItsRowsHeldReplay) {
  const std::string text = longRecording(kSeconds, 400.0);
  ASSERT_GT(text.size(), replay_limits::kMaxHeldKeyframeFileBytes);
  write("long.csv", text);
  const fs::path scene = write("long.json", keyframeScene("long.csv", {0, 3, 7}));
  const ParseResult loaded = loadSceneFile(scene.string());
  ASSERT_TRUE(loaded.scene) << loaded.error;
  Recording held;
  std::string error;
  ASSERT_TRUE(parseRecording(text, held, error)) << error;

  for (const Device &device : loaded.scene->devices) {
    SCOPED_TRACE(device.index);
    const auto &streamed = std::get<KeyframeMotion>(device.motion.path);
    ASSERT_TRUE(streamed.stream);
    ASSERT_FALSE(streamed.frames);
    for (const bool loop : {false, true}) {
      for (const bool shift : {false, true}) {
        SCOPED_TRACE(std::to_string(loop) + std::to_string(shift));
        const BothWays motions = bothWays(streamed, held, device.index, loop, shift, false);
        const PreparedMotion a = prepare(Motion{motions.fromFile, std::nullopt});
        const PreparedMotion b = prepare(Motion{motions.inMemory, std::nullopt});
        // Forwards, at every row and between rows, then back and at random.
        std::vector<double> times;
        for (double t = -1.0; t < kSeconds + 10; t += 0.0173) times.push_back(t);
        for (double t = kSeconds + 10; t > 0.0; t -= 3.731) times.push_back(t);
        for (uint64_t n = 0, x = 88172645463325252ull; n < 200; ++n) {
          x ^= x << 13, x ^= x >> 7, x ^= x << 17;
          times.push_back(static_cast<double>(x % 3100000) / 10000.0);
        }
        for (const double t : times) {
          const vr::HmdMatrix34_t m = matrixAt(a, t), n = matrixAt(b, t);
          ASSERT_EQ(std::memcmp(&m, &n, sizeof m), 0) << "at " << t;
        }
      }
    }
  }
  // The rows of device 7 far apart are kept as one pair: its middle needs no block.
  const auto &seven = std::get<KeyframeMotion>(loaded.scene->devices[2].motion.path);
  EXPECT_EQ(seven.stream->track(7).bridges.size(), 1u);
}

// A recording past what is held as the monitor writes one that loses poses:
// the clocks' lines after the header and at the end, a skip noted, and in a
// frame where a device is lost a #lost mark in place of its row. Device 3
// is lost in runs of frames many blocks long, device 0 for a frame now and
// then (once with device 3 in one mark), and device 3 from near the end on.
std::string longRecordingWithLoss(double seconds, double rate) {
  std::string text = std::string(keyframe_format::kHeader) +
                     "\n# start utc=2026-12-30T10:00:00.000000Z clock=monotonic "
                     "reading=1234.500000 time=0.000000\n";
  const auto frames = static_cast<uint64_t>(seconds * rate);
  std::vector<uint32_t> lost;
  for (uint64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    lost.clear();
    for (uint32_t device : {0u, 3u}) {
      const bool isLost = device == 3 ? (n / 700) % 9 == 4 || n + 300 > frames
                                      : n % 5003 == 17 || n == 700 * 4 + 10;
      if (isLost) {
        lost.push_back(device);
        continue;
      }
      const double a = t * 0.7 + device;
      keyframe_format::appendRow(text, {t, device, std::cos(a), 1.0, std::sin(a), std::cos(a / 2),
                                        0.0, std::sin(a / 2), 0.0});
    }
    if (!lost.empty()) keyframe_format::appendLostMark(text, t, lost);
    if (n == frames / 2) text += "# skipped first=9 last=11 count=3\n";
  }
  return text + "# end utc=2026-12-30T10:05:00.000100Z time=300.000100\n";
}

// The #lost marks of a file too long to hold replay as pose loss at the
// times the same content held replays it, and the clocks' lines read as notes.
TEST_F(SceneLongRecordingTest, AFileTooLongToHoldReplaysItsLossAsTheSameContentHeld) {
  const std::string text = longRecordingWithLoss(kSeconds, 500.0);
  ASSERT_GT(text.size(), replay_limits::kMaxHeldKeyframeFileBytes);
  write("lossy.csv", text);
  ParseResult loaded =
      loadSceneFile(write("lossy.json", keyframeScene("lossy.csv", {0, 3})).string());
  ASSERT_TRUE(loaded.scene) << loaded.error;
  Recording held;
  std::string error;
  ASSERT_TRUE(parseRecording(text, held, error)) << error;
  ASSERT_FALSE(held.lost[0].empty());
  ASSERT_FALSE(held.lost[3].empty());

  std::vector<double> times;
  for (double t = -1.0; t < kSeconds + 10; t += 0.0173) times.push_back(t);
  for (double t = kSeconds + 10; t > 0.0; t -= 3.731) times.push_back(t);
  for (const std::vector<LostSpan> &spans : held.lost) {
    for (const LostSpan &span : spans) {
      for (const double t :
           {span.from - 1e-4, span.from, span.from + 1e-4, span.to - 1e-4, span.to}) {
        times.push_back(t);
      }
    }
  }
  for (const Device &device : loaded.scene->devices) {
    SCOPED_TRACE(device.index);
    const auto &streamed = std::get<KeyframeMotion>(device.motion.path);
    ASSERT_TRUE(streamed.stream);
    ASSERT_TRUE(streamed.lost);
    for (const bool loop : {false, true}) {
      for (const bool shift : {false, true}) {
        SCOPED_TRACE(std::to_string(loop) + std::to_string(shift));
        const BothWays motions = bothWays(streamed, held, device.index, loop, shift, true);
        std::vector<LostInterval> a, b;
        addRecordedLoss(motions.fromFile, a);
        addRecordedLoss(motions.inMemory, b);
        const PreparedPoseLoss pa = prepare(a), pb = prepare(b);
        size_t lostTimes = 0;
        for (const double t : times) {
          const bool valid = poseValidAt(pa, t);
          ASSERT_EQ(valid, poseValidAt(pb, t)) << "at " << t;
          lostTimes += valid ? 0 : 1;
        }
        EXPECT_GT(lostTimes, 0u);
      }
    }
  }
  // The scene as loaded, through the engine: lost at the marks' times,
  // tracked between them, as the held spans say.
  const std::vector<LostSpan> spans3 = held.lost[3];
  SceneEngine engine(std::move(*loaded.scene));
  const double inRun = 700.0 * 4 / 500.0 + 0.5;  // device 3's first run
  const double afterRun = 700.0 * 5 / 500.0 + 0.5;
  EXPECT_FALSE(engine.frameAt(inRun).devices[3].poseIsValid);
  EXPECT_TRUE(engine.frameAt(afterRun).devices[3].poseIsValid);
  EXPECT_FALSE(engine.frameAt(kSeconds - 0.1).devices[3].poseIsValid);
  EXPECT_FALSE(engine.frameAt(17.0 / 500.0).devices[0].poseIsValid);
  EXPECT_TRUE(engine.frameAt(18.0 / 500.0).devices[0].poseIsValid);
  for (const LostSpan &span : spans3) {
    EXPECT_FALSE(engine.frameAt(span.from).devices[3].poseIsValid) << span.from;
    if (span.to < kSeconds) {
      EXPECT_TRUE(engine.frameAt(span.to).devices[3].poseIsValid) << span.to;
    }
  }
}

TEST_F(SceneLongRecordingTest, AJumpReadsOnlyTheBlocksAroundTheTime) {
  write("long.csv", longRecording(kSeconds, 400.0));
  const fs::path scene = write("long.json", keyframeScene("long.csv", {0}));
  ParseResult loaded = loadSceneFile(scene.string());
  ASSERT_TRUE(loaded.scene) << loaded.error;
  const std::shared_ptr<KeyframeStream> stream =
      std::get<KeyframeMotion>(loaded.scene->devices[0].motion.path).stream;
  ASSERT_GT(stream->blockCount(), 100u);
  SceneEngine engine(std::move(*loaded.scene));
  const uint64_t before = stream->blockReads();
  engine.frameAt(120.0);
  EXPECT_LE(stream->blockReads() - before, 3u);
  // Frames a millisecond apart read a block now and then, not each time.
  const uint64_t jumped = stream->blockReads();
  for (int i = 0; i < 1000; ++i) engine.frameAt(120.0 + i * 0.001);
  EXPECT_LE(stream->blockReads() - jumped, 2 + stream->blockCount() / kSeconds);
}

TEST_F(SceneLongRecordingTest, ALongFileOutOfTimeOrderIsRefusedAtTheRowThatGoesBack) {
  // Each device's rows in order, but all of device 0's before device 1's.
  std::string text = std::string(keyframe_format::kHeader) + "\n";
  size_t line = 1;
  for (uint32_t device : {0u, 1u}) {
    for (uint64_t n = 0; text.size() <= replay_limits::kMaxHeldKeyframeFileBytes / 2 * (device + 1);
         ++n) {
      keyframe_format::appendRow(text, {n * 0.001, device, 0.5, 1, 0, 1, 0, 0, 0});
      if (device == 0) ++line;
    }
  }
  write("unordered.csv", text);
  const fs::path scene = write("unordered.json", keyframeScene("unordered.csv", {0, 1}));
  const ParseResult loaded = loadSceneFile(scene.string());
  EXPECT_EQ(loaded.error,
            (directory_ / "unordered.csv").generic_string() + ": line " + std::to_string(line + 1) +
                ": time goes back from " + keyframe_format::timeText((line - 2) * 0.001) +
                " s to 0.000000 s: a keyframe file larger than 16 MiB lists its rows in time "
                "order, as the monitor writes them");
}

TEST_F(SceneLongRecordingTest, ALongFileNamingTooManySpansOfLossIsRefusedAtTheMarkPastThem) {
  // Device 0 lost every other frame, one span more than a replay holds.
  std::string text = std::string(keyframe_format::kHeader) + "\n";
  const std::vector<uint32_t> device0{0};
  for (uint64_t n = 0; n <= replay_limits::kMaxRecordedLossSpans; ++n) {
    keyframe_format::appendLostMark(text, n * 0.002, device0);
    keyframe_format::appendRow(text, {n * 0.002 + 0.001, 0, 0.5, 1, 0, 1, 0, 0, 0});
  }
  ASSERT_GT(text.size(), replay_limits::kMaxHeldKeyframeFileBytes);
  write("flicker.csv", text);
  const ParseResult loaded =
      loadSceneFile(write("flicker.json", keyframeScene("flicker.csv", {0})).string());
  EXPECT_EQ(loaded.error, (directory_ / "flicker.csv").generic_string() + ": line " +
                              std::to_string(2 * replay_limits::kMaxRecordedLossSpans + 2) +
                              ": more than 1048576 spans of pose loss (#lost marks until a row) "
                              "in one file");
}

TEST_F(SceneLongRecordingTest, OneFileNamedManyWaysIsReadOnce) {
  const std::string texts[] = {
      std::string(keyframe_format::kHeader) + "\n0,0,1,2,3,1,0,0,0\n1,0,2,2,3,1,0,0,0\n",
      longRecording(kSeconds, 400.0)};
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.size());
    // Each in a directory of its own: a long file stays open while its scene lives.
    const std::string top = "named-" + std::to_string(text.size());
    const fs::path place = directory_ / top;
    fs::create_directories(place / "sub");
    write(top + "/short.csv", text);
    // A second name of the same file where the file system has hard links.
    std::error_code noLink;
    fs::create_hard_link(place / "short.csv", place / "sub" / "linked.csv", noLink);
    const std::string linked = noLink ? "sub/../short.csv" : "sub/linked.csv";
    const std::string names[] = {
        "short.csv",    "./short.csv", "sub/../short.csv",   linked,
        ".//short.csv", "./" + linked, "./sub/../" + linked, (place / "short.csv").generic_string(),
    };
    std::string json = R"({"devices": [)";
    for (size_t i = 0; i < std::size(names); ++i) {
      json += (i > 0 ? ", " : "") + std::string(R"({"index": )") + std::to_string(i) +
              R"(, "class": "generic_tracker", "motion": {"type": "keyframes", "file": ")" +
              names[i] + R"(", "device": 0}})";
    }
    const fs::path scene = write(top + "/named.json", json + "]}");
    const ParseResult loaded = loadSceneFile(scene.string());
    ASSERT_TRUE(loaded.scene) << loaded.error;
    EXPECT_EQ(loaded.keyframeFilesRead, 1u);
    const auto &first = std::get<KeyframeMotion>(loaded.scene->devices[0].motion.path);
    for (const Device &device : loaded.scene->devices) {
      const auto &k = std::get<KeyframeMotion>(device.motion.path);
      EXPECT_EQ(k.frames, first.frames) << names[device.index];
      EXPECT_EQ(k.stream, first.stream) << names[device.index];
    }
  }
}

// A scene played from `from` shows at call time t what it shows at from + t,
// and sends only the events due from then on.
TEST_F(SceneLongRecordingTest, ASceneFromALaterTimeShowsThatTimeAtOnce) {
  write("long.csv", longRecording(kSeconds, 400.0));
  write("events.csv",
        "time,device,type,button,x,y,z\n10,0,button_press,trigger,0,1,0\n"
        "100,0,button_press,trigger,0,2,0\n");
  const char *const extras[] = {R"("event_file": "events.csv", )",
                                R"("event_file": "events.csv", "from": 99.5, )"};
  ParseResult whole =
      loadSceneFile(write("whole.json", keyframeScene("long.csv", {0, 3}, extras[0])).string());
  ParseResult later =
      loadSceneFile(write("later.json", keyframeScene("long.csv", {0, 3}, extras[1])).string());
  ASSERT_TRUE(whole.scene) << whole.error;
  ASSERT_TRUE(later.scene) << later.error;
  EXPECT_EQ(later.scene->from, 99.5);
  SceneEngine fromStart(std::move(*whole.scene));
  SceneEngine fromLater(std::move(*later.scene));
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0, 30.0}) {
    SCOPED_TRACE(t);
    const Frame a = fromStart.frameAt(99.5 + t), b = fromLater.frameAt(t);
    for (uint32_t device : {0u, 3u}) {
      EXPECT_EQ(
          std::memcmp(&a.devices[device].pose, &b.devices[device].pose, sizeof(vr::HmdMatrix34_t)),
          0);
    }
  }
  // The press at 10 s is before the start; the one at 100 s comes 0.5 s in.
  SceneEngine again(std::move(*loadSceneFile((directory_ / "later.json").string()).scene));
  EXPECT_TRUE(again.takeDueEvents(0.4).empty());
  const std::vector<DueEvent> &due = again.takeDueEvents(0.6);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_NEAR(due[0].time, 0.5, 1e-9);
  EXPECT_EQ(due[0].pose.mDeviceToAbsoluteTracking.m[1][3], 2.0f);
}

// Presses as the monitor writes them, in time order, several at some times.
std::string longEventFile(std::vector<event_format::Row> &rows) {
  std::string text = std::string(event_format::kHeader) + "\n";
  for (uint64_t n = 0; text.size() <= replay_limits::kMaxHeldEventFileBytes + (1 << 20); ++n) {
    const double t = static_cast<double>(n / 3) * 0.004;
    const event_format::Row row{
        t,   n % 2 == 0 ? 3u : 4u,       "button_press", "trigger", static_cast<double>(n % 1000),
        1.0, -static_cast<double>(n % 7)};
    event_format::appendRow(text, row);
    rows.push_back(row);
    if (n % 5000 == 0) text += "# a note\n";
  }
  return text;
}

// A long event file hands out, in order and none twice, every event the file
// lists, from the scene's start on: the same as a held one would.
TEST_F(SceneLongRecordingTest, ALongEventFileHandsOutEveryEventInOrderFromTheStart) {
  std::vector<event_format::Row> rows;
  write("presses.csv", longEventFile(rows));
  const char *const scenes[] = {
      R"({"event_file": "presses.csv", "events": [{"time": 0.004, "device": 3,
          "type": "button_press", "button": "grip"}], "devices": [)",
      R"({"event_file": "presses.csv", "from": 300.002, "devices": [)",
  };
  for (const char *start : scenes) {
    SCOPED_TRACE(start);
    const std::string json = std::string(start) +
                             R"({"index": 3, "class": "controller", "motion": {"type": "static",
        "position": [0, 1, 0]}}, {"index": 4, "class": "controller", "motion": {"type": "static",
        "position": [0, 1, 0]}}]})";
    ParseResult loaded = loadSceneFile(write("presses.json", json).string());
    ASSERT_TRUE(loaded.scene) << loaded.error;
    ASSERT_TRUE(loaded.scene->eventStream);
    const double from = loaded.scene->from;
    const bool listed = !loaded.scene->events.empty();
    SceneEngine engine(std::move(*loaded.scene));
    size_t next = 0;
    while (next < rows.size() && rows[next].time < from) ++next;
    bool listedSeen = false;
    for (double t = 0.0; next < rows.size() && t < 2000.0; t += 0.0137) {
      for (const DueEvent &due : engine.takeDueEvents(t, 64)) {
        if (due.event.data.controller.button == vr::k_EButton_Grip) {
          // Listed in the scene: before the file's presses of its time.
          EXPECT_FALSE(listedSeen);
          EXPECT_EQ(next, 3u);
          listedSeen = true;
          continue;
        }
        ASSERT_LT(next, rows.size());
        const event_format::Row &row = rows[next++];
        ASSERT_NEAR(due.time + from, row.time, 1e-9) << next;
        ASSERT_EQ(due.event.trackedDeviceIndex, row.device) << next;
        ASSERT_EQ(due.pose.mDeviceToAbsoluteTracking.m[0][3], static_cast<float>(row.x)) << next;
        ASSERT_EQ(due.pose.mDeviceToAbsoluteTracking.m[2][3], static_cast<float>(row.z)) << next;
      }
    }
    EXPECT_EQ(next, rows.size());
    EXPECT_EQ(listedSeen, listed);
    EXPECT_TRUE(engine.takeDueEvents(1e6).empty());
  }
}

TEST_F(SceneLongRecordingTest, ALongEventFileOutOfOrderOrOfAnotherDeviceIsRefused) {
  std::vector<event_format::Row> rows;
  const std::string text = longEventFile(rows);
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {text + "1,3,button_press,trigger,0,0,0\n",
       ": line " + std::to_string(rows.size() + rows.size() / 5000 + 3) + ": time goes back from " +
           keyframe_format::timeText(rows.back().time) +
           " s to 1.000000 s: an event file larger than 16 MiB lists its events in time order, as "
           "the monitor writes them"},
      {text + "1e5,5,button_press,trigger,0,0,0\n",
       "scene.json: event_file: an event of device 5 in "},
  };
  for (const Case &c : cases) {
    write("presses.csv", c.text);
    const ParseResult loaded = loadSceneFile(
        write("scene.json", R"({"event_file": "presses.csv", "devices": [{"index": 3, "class":
        "controller", "motion": {"type": "static", "position": [0, 1, 0]}}, {"index": 4, "class":
        "controller", "motion": {"type": "static", "position": [0, 1, 0]}}]})")
            .string());
    EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
  }
}

TEST_F(SceneLongRecordingTest, TheStartOfASceneIsATimeWithinTheLimits) {
  const struct {
    const char *from;
    const char *error;
  } rows[] = {
      {"0", ""},
      {"1e6", ""},
      {"-1", "s.json: from: must be between 0 and 1e6 seconds"},
      {"1000001", "s.json: from: must be between 0 and 1e6 seconds"},
      {"\"60\"", "s.json: from: expected a number, found a string"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.from);
    const std::string json =
        std::string(R"({"from": )") + row.from +
        R"(, "devices": [{"index": 0, "class": "hmd", "motion": {"type": "static", "position": [0, 1, 0]}}]})";
    const ParseResult result = parseScene(json, "s.json", "", FileReader{});
    EXPECT_EQ(result.error, row.error);
  }
}

}  // namespace
}  // namespace halvex_test
