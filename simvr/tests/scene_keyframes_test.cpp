// Keyframe motion from a recorded session: the CSV reads back what was
// written, and playback interpolates between frames, holds at the ends and
// loops when asked.
#include <recording_format/keyframe_format.h>
#include <recording_format/lost_marks.h>
#include <simvr_scene/keyframe_csv.h>
#include <simvr_scene/motion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace halvex_test {
namespace {

using namespace simvr::scene;

constexpr double kTolerance = 1e-12;
constexpr double kPi = 3.14159265358979323846;  // M_PI is POSIX, not C++
const double kHalfRoot2 = std::sqrt(0.5);

TEST(SceneKeyframesTest, RecordingReadsBackTheFloatsItWrote) {
  struct Row {
    double time;
    uint32_t device;
    float position[3];
    float orientation[4];
  };
  const Row rows[] = {
      {0.0, 0, {0.1f, 1.7f, -0.3f}, {1.0f, 0.0f, 0.0f, 0.0f}},
      // Times as the monitor writes them: whole microseconds.
      {0.011111, 5, {1.0f / 3.0f, 1.25f, 1e-7f}, {0.9238795f, 0.0f, 0.3826834f, 0.0f}},
      {0.016667, 0, {-123.456789f, 2.5e-5f, 999.0f}, {0.5f, -0.5f, 0.5f, -0.5f}},
      {12.5, 63, {0.0f, -0.0f, 7.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
  };
  // Written as the monitor writes its recordings.
  std::string text = std::string(keyframe_format::kHeader) + "\n# written by a test\n";
  for (const Row &r : rows) {
    keyframe_format::appendRow(
        text, {r.time, r.device, r.position[0], r.position[1], r.position[2], r.orientation[0],
               r.orientation[1], r.orientation[2], r.orientation[3]});
  }

  Recording recording;
  std::string error;
  ASSERT_TRUE(parseRecording(text, recording, error)) << error << "\n" << text;
  size_t next[vr::k_unMaxTrackedDeviceCount] = {};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.time);
    ASSERT_LT(next[r.device], recording.devices[r.device].size());
    const Keyframe &frame = recording.devices[r.device][next[r.device]++];
    EXPECT_EQ(frame.time, r.time);
    const Vec3 &p = frame.pose.position;
    EXPECT_EQ(static_cast<float>(p.x), r.position[0]);
    EXPECT_EQ(static_cast<float>(p.y), r.position[1]);
    EXPECT_EQ(static_cast<float>(p.z), r.position[2]);
    // Read back normalised; these were unit length to float precision.
    const Quat &q = frame.pose.orientation;
    EXPECT_NEAR(q.w, r.orientation[0], 1e-7);
    EXPECT_NEAR(q.x, r.orientation[1], 1e-7);
    EXPECT_NEAR(q.y, r.orientation[2], 1e-7);
    EXPECT_NEAR(q.z, r.orientation[3], 1e-7);
  }
  EXPECT_EQ(recording.devices[0].size(), 2u);
}

TEST(SceneKeyframesTest, AcceptsWhatWindowsEditorsWrite) {
  const char *const texts[] = {
      "time,device,x,y,z,qw,qx,qy,qz\r\n0,1,1,2,3,1,0,0,0\r\n0.5,1,2,2,3,1,0,0,0",
      "\xEF\xBB\xBFtime,device,x,y,z,qw,qx,qy,qz\n0,1,1,2,3,1,0,0,0\n0.5,1,2,2,3,1,0,0,0\n",
      "\xEF\xBB\xBFtime,device,x,y,z,qw,qx,qy,qz\r\n0,1,1,2,3,1,0,0,0\r\n0.5,1,2,2,3,1,0,0,0\r\n",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    Recording recording;
    std::string error;
    ASSERT_TRUE(parseRecording(text, recording, error)) << error;
    ASSERT_EQ(recording.devices[1].size(), 2u);
    EXPECT_EQ(recording.devices[1][1].pose.position.x, 2.0);
  }
}

// #lost marks: a device is lost from its first mark to its next row, to the
// end when none follows; devices not named and files without marks are not.
TEST(SceneKeyframesTest, LostMarksReadAsSpansToTheNextRow) {
  const std::string header = std::string(keyframe_format::kHeader) + "\n";
  const std::string row5at0 = "0,5,0,1,0,1,0,0,0\n";
  struct Case {
    const char *name;
    std::string text;
    std::vector<LostSpan> five, seven;
  };
  const Case cases[] = {
      {"no marks", header + row5at0 + "# a comment\n3,5,0,1,0,1,0,0,0\n", {}, {}},
      {"marks of each frame until a row",
       header + row5at0 + "#lost,2,5\n#lost,2.5,5\n3,5,0,1,0,1,0,0,0\n",
       {{2.0, 3.0}},
       {}},
      {"two devices in one mark, one never back",
       header + row5at0 + "0,7,0,1,0,1,0,0,0\n#lost,1,5,7\n1.5,5,0,1,0,1,0,0,0\n",
       {{1.0, 1.5}},
       {{1.0, 1e6}}},
      {"lost again later",
       header + row5at0 + "#lost,1,5\n2,5,0,1,0,1,0,0,0\n#lost,4,5\n",
       {{1.0, 2.0}, {4.0, 1e6}},
       {}},
      {"as the monitor writes them",
       [&] {
         std::string text = header + row5at0;
         keyframe_format::appendLostMark(text, 0.5, std::vector<uint32_t>{5});
         return text + "0.75,5,0,1,0,1,0,0,0\n";
       }(),
       {{0.5, 0.75}},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Recording recording;
    std::string error;
    ASSERT_TRUE(parseRecording(c.text, recording, error)) << error;
    auto spans = [](const std::vector<LostSpan> &list) {
      std::vector<std::pair<double, double>> pairs;
      for (const LostSpan &span : list) pairs.emplace_back(span.from, span.to);
      return pairs;
    };
    EXPECT_EQ(spans(recording.lost[5]), spans(c.five));
    EXPECT_EQ(spans(recording.lost[7]), spans(c.seven));
    EXPECT_EQ(recording.devices[5].front().time, 0.0);  // the rows as without marks
  }
}

// A keyframe motion's spans in scene time: moved with the rows it plays.
TEST(SceneKeyframesTest, RecordedLossMovesWithTheRows) {
  KeyframeMotion k;
  k.frames = std::make_shared<const std::vector<Keyframe>>(
      std::vector<Keyframe>{{1.0, {}}, {3.0, {}}, {5.0, {}}});
  k.lost = std::make_shared<const std::vector<LostSpan>>(
      std::vector<LostSpan>{{0.5, 1.5}, {2.0, 3.0}, {5.5, 1e6}});
  struct Case {
    const char *name;
    bool shift, loop;
    std::vector<std::pair<double, bool>> validAt;
  };
  const Case cases[] = {
      {"as recorded",
       false,
       false,
       {{0.4, true},
        {0.5, false},
        {1.6, true},
        {2.0, false},
        {2.99, false},
        {3.0, true},
        {5.6, false},
        {900.0, false}}},
      {"shifted to start at once",
       true,
       false,
       {{0.0, false}, {0.5, true}, {1.0, false}, {2.0, true}, {4.6, false}}},
      {"looping from its first row",
       true,
       true,
       {{0.1, false},
        {0.5, true},
        {1.0, false},
        {2.0, true},
        {4.1, false},
        {5.0, false},
        {6.5, true}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    k.shift = c.shift;
    k.loop = c.loop;
    std::vector<LostInterval> lost;
    addRecordedLoss(k, lost);
    for (const auto &[seconds, valid] : c.validAt) {
      EXPECT_EQ(poseValidAt(lost, seconds), valid) << "at " << seconds;
    }
  }
}

KeyframeMotion twoFrames(bool loop) {
  KeyframeMotion k;
  k.loop = loop;
  k.frames = std::make_shared<const std::vector<Keyframe>>(std::vector<Keyframe>{
      // Deliberately not starting at 0: playback starts with the first frame.
      {0.5, {{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0, 0.0}}},
      // The same half-turn about y as (cos 45, 0, sin 45, 0), on the other
      // hemisphere: interpolation must take the short way.
      {1.5, {{2.0, 1.0, -4.0}, {-kHalfRoot2, 0.0, -kHalfRoot2, 0.0}}},
  });
  return k;
}

TEST(SceneKeyframesTest, InterpolatesBetweenFramesAndHoldsAtTheEnds) {
  const Motion once{twoFrames(false), std::nullopt};
  struct Case {
    double seconds;
    double x, z;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0}, {0.25, 0.5, -1.0}, {0.5, 1.0, -2.0}, {1.0, 2.0, -4.0}, {7.0, 2.0, -4.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    const Pose pose = poseAt(once, c.seconds);
    EXPECT_NEAR(pose.position.x, c.x, kTolerance);
    EXPECT_NEAR(pose.position.y, 1.0, kTolerance);
    EXPECT_NEAR(pose.position.z, c.z, kTolerance);
  }
  // Halfway: 45 degrees about y, unit length.
  const Quat half = poseAt(once, 0.5).orientation;
  EXPECT_NEAR(half.w, std::cos(kPi / 8), kTolerance);
  EXPECT_NEAR(half.y, std::sin(kPi / 8), kTolerance);
  EXPECT_NEAR(half.x, 0.0, kTolerance);
}

TEST(SceneKeyframesTest, WithoutShiftEachFramePlaysAtItsRecordedTime) {
  KeyframeMotion k = twoFrames(false);
  k.shift = false;
  const Motion asRecorded{k, std::nullopt};
  const double cases[][2] = {{0.0, 0.0}, {0.5, 0.0}, {1.0, 1.0}, {1.5, 2.0}, {7.0, 2.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_NEAR(poseAt(asRecorded, c[0]).position.x, c[1], kTolerance);
  }
  k.loop = true;  // and over again from 0 after the last
  EXPECT_NEAR(poseAt(Motion{k, std::nullopt}, 2.5).position.x, 1.0, kTolerance);
}

TEST(SceneKeyframesTest, LoopStartsOverAfterTheLastFrame) {
  const Motion looping{twoFrames(true), std::nullopt};
  EXPECT_NEAR(poseAt(looping, 1.25).position.x, 0.5, kTolerance);
  EXPECT_NEAR(poseAt(looping, 10.5).position.x, 1.0, kTolerance);
}

TEST(SceneKeyframesTest, SingleFrameIsAStillPose) {
  KeyframeMotion k;
  k.loop = true;
  k.frames = std::make_shared<const std::vector<Keyframe>>(
      std::vector<Keyframe>{{3.0, {{1.0, 2.0, 3.0}, {}}}});
  const Motion still{k, std::nullopt};
  EXPECT_EQ(poseAt(still, 0.0).position.y, 2.0);
  EXPECT_EQ(poseAt(still, 100.0).position.z, 3.0);
}

}  // namespace
}  // namespace halvex_test
