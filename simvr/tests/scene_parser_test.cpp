// The scene parser: the shared minimal scene is accepted as written, the
// example scenes parse, and every kind of bad input is refused with one
// message naming the file, the place and the problem.
#include <recording_format/replay_limits.h>
#include <simvr_scene/default_scene.h>
#include <simvr_scene/scene_files.h>
#include <simvr_scene/scene_parser.h>

#include <gtest/gtest.h>

#include <test_support/simulated_runtime_test.h>

#include <filesystem>
#include <map>
#include <string>

namespace halvex_test {
namespace {

using simvr::scene::ParseResult;
using simvr::scene::parseScene;

const std::string kCsvHeader = "time,device,x,y,z,qw,qx,qy,qz\n";

// Keyframe files served from memory.
simvr::scene::FileReader filesOf(std::map<std::string, std::string> files) {
  return [files](const std::string &path, std::string &contents, std::string &error) {
    const auto found = files.find(path);
    if (found == files.end()) {
      error = "No such file or directory";
      return false;
    }
    contents = found->second;
    return true;
  };
}

ParseResult parse(const std::string &json, const std::string &csv = "") {
  return parseScene(json, "room.json", "scenes", filesOf({{"scenes/rec.csv", csv}}));
}

std::filesystem::path exampleScenes() { return exampleScene(""); }

// 5000 times 'k', as messages shorten it.
const std::string kShortK = std::string(39, 'k') + "..." + std::string(38, 'k');

std::string repeated(const std::string &text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// `inner` as the value of "x" in `depth` objects nested in one another, closing the scene.
std::string nested(int depth, const std::string &inner) {
  std::string json;
  for (int i = 0; i < depth; ++i) json += R"("x": {)";
  json.pop_back();
  json += inner;
  for (int i = 0; i < depth; ++i) json += "}";
  return json;
}

TEST(SceneParserTest, AcceptsTheMinimalScene) {
  std::string file;
  std::string error;
  ASSERT_TRUE(simvr::scene::readFile(exampleScene("minimal.json"), 1 << 20, file, error)) << error;
  const ParseResult result = parse(file);
  ASSERT_TRUE(result.scene) << result.error;
  const simvr::scene::Scene &scene = *result.scene;
  ASSERT_EQ(scene.devices.size(), 3u);
  EXPECT_EQ(scene.devices[0].index, 0u);
  EXPECT_EQ(scene.devices[0].deviceClass, vr::TrackedDeviceClass_HMD);
  EXPECT_EQ(scene.devices[0].label, "SIM-HMD-0001");
  EXPECT_EQ(scene.devices[1].role, vr::TrackedControllerRole_RightHand);
  EXPECT_EQ(scene.devices[2].deviceClass, vr::TrackedDeviceClass_GenericTracker);
  const auto &still = std::get<simvr::scene::StaticMotion>(scene.devices[2].motion.path);
  EXPECT_EQ(still.pose.position.y, 1.25);
  ASSERT_EQ(scene.events.size(), 1u);
  EXPECT_EQ(scene.events[0].device, 3u);
  EXPECT_EQ(scene.events[0].type, vr::VREvent_ButtonPress);
  EXPECT_EQ(scene.events[0].button, vr::k_EButton_SteamVR_Trigger);
  EXPECT_EQ(scene.events[0].time, 0.0);
}

TEST(SceneParserTest, EveryExampleSceneParses) {
  int seen = 0;
  for (const auto &entry : std::filesystem::directory_iterator(exampleScenes())) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    const ParseResult result = simvr::scene::loadSceneFile(entry.path().string());
    EXPECT_TRUE(result.scene) << result.error;
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

TEST(SceneParserTest, BuiltInSceneIsTheDefaultJsonFile) {
  std::string file;
  std::string error;
  ASSERT_TRUE(
      simvr::scene::readFile((exampleScenes() / "default.json").string(), 1 << 20, file, error))
      << error;
  EXPECT_EQ(simvr::scene::defaultSceneJson(), file);
}

// Wraps one device into a scene.
std::string withDevice(const std::string &device) { return R"({"devices": [)" + device + "]}"; }
// The fields a scene's top level may have.
const std::string kTopFields =
    "devices, events, event_file, role_changes, refuse_connection, description, remote, from";

// A tracker at index 1, a controller at 3 and `changes` as role_changes.
std::string withRoleChanges(const std::string &changes) {
  return R"({"devices": [
      {"index": 1, "class": "generic_tracker", "motion": {"type": "static", "position": [0, 1, 0]}},
      {"index": 3, "class": "controller", "motion": {"type": "static", "position": [0, 1, 0]}}],
    "role_changes": )" +
         changes + "}";
}

// A tracker at index 1 and the events of rec.csv.
const std::string withEvents = R"({"devices": [{"index": 1, "class": "generic_tracker",
    "motion": {"type": "static", "position": [0, 1, 0]}}], "event_file": "rec.csv"})";
const std::string kEventHeader = "time,device,type,button,x,y,z\n";
std::string withMotion(const std::string &motion) {
  return withDevice(R"({"index": 1, "class": "generic_tracker", "motion": )" + motion + "}");
}
const std::string kTracker =
    R"({"index": 1, "class": "generic_tracker", "motion": {"type": "static", "position": [0, 1, 0]}})";
std::string withEvent(const std::string &event) {
  return R"({"devices": [)" + kTracker + R"(], "events": [)" + event + "]}";
}

const std::string kRefusalExpected =
    "room.json: refuse_connection: expected a vr::EVRInitError: a whole number from 1 to "
    "2147483647 or its name";

struct BadScene {
  const char *what;
  std::string json;
  std::string csv;
  std::string message;  // the whole message, file and place included
};

TEST(SceneParserTest, RefusesBadScenesNamingFilePlaceAndProblem) {
  const std::string circle = R"({"type": "circle", "centre": [0, 1, 0], "radius": 0.5, )";
  const std::string keyframes = R"({"type": "keyframes", "file": "rec.csv", "device": 3})";
  const BadScene cases[] = {
      {"empty file", "", "",
       "room.json: line 1, column 1: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"bad JSON", "{\"devices\": [}", "",
       "room.json: line 1, column 14: syntax error while parsing value - unexpected '}'; expected "
       "'[', '{', or a literal"},
      {"not an object", "[]", "", "room.json: top level: expected an object, found an array"},
      {"no devices", "{}", "", "room.json: devices: missing field"},
      {"unknown top field", R"({"devices": [], "colour": 1})", "",
       "room.json: colour: unknown field (expected one of " + kTopFields + ")"},
      {"duplicate field", R"({"devices": [{"index": 1, "index": 2}]})", "",
       "room.json: devices[0].index: the field appears twice"},
      {"control characters in a name", R"({"devices": [], "a\nb": 1})", "",
       "room.json: a?b: unknown field (expected one of " + kTopFields + ")"},
      {"devices not an array", R"({"devices": {}})", "",
       "room.json: devices: expected an array, found an object"},
      {"unknown device field",
       withDevice(R"({"index": 1, "class": "hmd", "speed": 3, "motion": {}})"), "",
       "room.json: devices[0].speed: unknown field (expected one of index, class, role, label, "
       "motion, pose_lost, present)"},
      {"index too big", withDevice(R"({"index": 64, "class": "hmd"})"), "",
       "room.json: devices[0].index: index outside 0..63"},
      {"negative index", withDevice(R"({"index": -1, "class": "hmd"})"), "",
       "room.json: devices[0].index: index outside 0..63"},
      {"fractional index", withDevice(R"({"index": 1.5, "class": "hmd"})"), "",
       "room.json: devices[0].index: must be a whole number from 0 to 63"},
      {"index as string", withDevice(R"({"index": "1", "class": "hmd"})"), "",
       "room.json: devices[0].index: expected a device index, found a string"},
      {"duplicate index", R"({"devices": [)" + kTracker + "," + kTracker + "]}", "",
       "room.json: devices[1].index: index 1 is already used by devices[0]"},
      {"unknown class", withDevice(R"({"index": 1, "class": "lighthouse"})"), "",
       "room.json: devices[0].class: unknown class \"lighthouse\" (expected one of \"controller\", "
       "\"display_redirect\", \"generic_tracker\", \"hmd\", \"tracking_reference\")"},
      {"unknown role", withDevice(R"({"index": 1, "class": "controller", "role": "left_foot"})"),
       "",
       "room.json: devices[0].role: unknown role \"left_foot\" (expected one of \"left_hand\", "
       "\"right_hand\")"},
      {"role on a tracker",
       withDevice(R"({"index": 1, "class": "generic_tracker", "role": "left_hand"})"), "",
       "room.json: devices[0].role: only a controller can hold a role"},
      {"role held twice",
       R"({"devices": [{"index": 1, "class": "controller", "role": "left_hand", "motion": {"type": "static", "position": [0, 1, 0]}}, {"index": 2, "class": "controller", "role": "left_hand", "motion": {"type": "static", "position": [0, 1, 0]}}]})",
       "", "room.json: devices[1].role: the role is already held by devices[0]"},
      {"label with spaces", withDevice(R"({"index": 1, "class": "hmd", "label": "my hmd"})"), "",
       "room.json: devices[0].label: must be printable ASCII without spaces"},
      {"no motion", withDevice(R"({"index": 1, "class": "hmd"})"), "",
       "room.json: devices[0].motion: missing field"},
      {"unknown motion type", withMotion(R"({"type": "spiral"})"), "",
       "room.json: devices[0].motion.type: unknown motion type \"spiral\" (expected one of "
       "\"circle\", \"keyframes\", \"line\", \"static\")"},
      {"field of another motion",
       withMotion(R"({"type": "static", "position": [0, 1, 0], "radius": 1})"), "",
       "room.json: devices[0].motion.radius: unknown field (expected one of type, position, "
       "orientation, sway)"},
      {"short position", withMotion(R"({"type": "static", "position": [0, 1]})"), "",
       "room.json: devices[0].motion.position: expected an array of three numbers [x, y, z]"},
      {"position as text", withMotion(R"({"type": "static", "position": [0, "1", 0]})"), "",
       "room.json: devices[0].motion.position[1]: expected a number, found a string"},
      {"infinite number", withMotion(R"({"type": "static", "position": [0, 1e999, 0]})"), "",
       "room.json: devices[0].motion.position[1]: must be a finite number"},
      {"number beyond a double",
       withMotion(R"({"type": "circle", "centre": [0, 1, 0], "radius": -1e400, "period": 2})"), "",
       "room.json: devices[0].motion.radius: must be a finite number"},
      {"far away", withMotion(R"({"type": "static", "position": [0, 1, 5000]})"), "",
       "room.json: devices[0].motion.position[2]: must be between -1000 and 1000"},
      {"quaternion component too large",
       withMotion(R"({"type": "static", "position": [0, 1, 0], "orientation": [1, 0, 0, -2000]})"),
       "", "room.json: devices[0].motion.orientation[3]: must be between -1000 and 1000"},
      {"phase beyond the latest time", withMotion(circle + R"("period": 2, "phase": -2e6})"), "",
       "room.json: devices[0].motion.phase: must be between -1e6 and 1e6"},
      {"label too long",
       withDevice(R"({"index": 1, "class": "hmd", "label": ")" + std::string(65, 'k') + R"("})"),
       "", "room.json: devices[0].label: must be 1 to 64 characters"},
      {"zero quaternion",
       withMotion(R"({"type": "static", "position": [0, 1, 0], "orientation": [0, 0, 0, 0]})"), "",
       "room.json: devices[0].motion.orientation: the quaternion has no length"},
      {"zero period", withMotion(circle + R"("period": 0})"), "",
       "room.json: devices[0].motion.period: must be between 0.001 and 1e6 seconds"},
      {"negative period", withMotion(circle + R"("period": -2})"), "",
       "room.json: devices[0].motion.period: must be between 0.001 and 1e6 seconds"},
      {"negative radius",
       withMotion(R"({"type": "circle", "centre": [0, 1, 0], "radius": -0.5, "period": 2})"), "",
       "room.json: devices[0].motion.radius: must be between 0 and 1000 metres"},
      {"zero axis", withMotion(circle + R"("period": 2, "axis": [0, 0, 0]})"), "",
       "room.json: devices[0].motion.axis: the axis has no length"},
      {"line without to", withMotion(R"({"type": "line", "from": [0, 1, 0], "period": 2})"), "",
       "room.json: devices[0].motion.to: missing field"},
      {"sway too wide",
       withMotion(
           R"({"type": "static", "position": [0, 1, 0], "sway": {"amplitude": 270, "period": 2}})"),
       "", "room.json: devices[0].motion.sway.amplitude: must be between 0 and 180 degrees"},
      {"loss ends before it starts",
       withDevice(
           R"({"index": 1, "class": "hmd", "motion": {"type": "static", "position": [0, 1, 0]}, "pose_lost": [{"from": 2, "to": 1}]})"),
       "", "room.json: devices[0].pose_lost[0].to: must be later than from"},
      {"loss longer than its repeat",
       withDevice(
           R"({"index": 1, "class": "hmd", "motion": {"type": "static", "position": [0, 1, 0]}, "pose_lost": [{"from": 1, "to": 3, "every": 2}]})"),
       "", "room.json: devices[0].pose_lost[0].every: must be longer than the interval from..to"},
      {"remote not a string", R"({"remote": 8080})", "",
       "room.json: remote: expected a string, found a number"},
      {"remote empty", R"({"remote": ""})", "",
       "room.json: remote: expected a URL, found an empty string"},
      {"refusal of 0", R"({"devices": [], "refuse_connection": 0})", "", kRefusalExpected},
      {"negative refusal", R"({"devices": [], "refuse_connection": -1})", "", kRefusalExpected},
      {"refusal beyond 32 bits", R"({"devices": [], "refuse_connection": 2147483648})", "",
       kRefusalExpected},
      {"fractional refusal", R"({"devices": [], "refuse_connection": 108.5})", "",
       kRefusalExpected},
      {"refusal as true", R"({"devices": [], "refuse_connection": true})", "", kRefusalExpected},
      {"refusal named None", R"({"devices": [], "refuse_connection": "VRInitError_None"})", "",
       "room.json: refuse_connection: unknown error name \"VRInitError_None\" (expected a "
       "VRInitError_ name other than VRInitError_None, or a number)"},
      {"refusal of an unknown name", R"({"devices": [], "refuse_connection": "HmdNotFound"})", "",
       "room.json: refuse_connection: unknown error name \"HmdNotFound\" (expected a "
       "VRInitError_ name other than VRInitError_None, or a number)"},
      {"event before the connection",
       withEvent(R"({"time": -1, "device": 1, "type": "button_press", "button": "trigger"})"), "",
       "room.json: events[0].time: must be between 0 and 1e6 seconds"},
      {"event repeating too fast",
       withEvent(
           R"({"time": 1, "every": 0, "device": 1, "type": "button_press", "button": "trigger"})"),
       "", "room.json: events[0].every: must be between 0.001 and 1e6 seconds"},
      {"event of a missing device",
       withEvent(R"({"time": 1, "device": 9, "type": "button_press", "button": "trigger"})"), "",
       "room.json: events[0].device: no device with index 9 in the scene"},
      {"unknown event type",
       withEvent(R"({"time": 1, "device": 1, "type": "button_touch", "button": "trigger"})"), "",
       "room.json: events[0].type: unknown event type \"button_touch\" (expected one of "
       "\"button_press\", \"button_unpress\")"},
      {"press position not three numbers",
       withEvent(
           R"({"time": 1, "device": 1, "type": "button_press", "button": "trigger", "position": [0, 1]})"),
       "", "room.json: events[0].position: expected an array of three numbers [x, y, z]"},
      {"unknown button",
       withEvent(R"({"time": 1, "device": 1, "type": "button_press", "button": "b"})"), "",
       "room.json: events[0].button: unknown button \"b\" (expected one of \"a\", \"grip\", "
       "\"menu\", \"system\", \"touchpad\", \"trigger\")"},
      {"missing keyframe file",
       withMotion(R"({"type": "keyframes", "file": "gone.csv", "device": 3})"), "",
       "room.json: devices[0].motion.file: cannot read scenes/gone.csv: No such file or directory"},
      {"wrong CSV header", withMotion(keyframes), "time,device,x,y,z\n",
       "scenes/rec.csv: line 1: expected the header \"time,device,x,y,z,qw,qx,qy,qz\""},
      {"bad CSV number", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n0.1,3,0,1x,0,1,0,0,0\n",
       "scenes/rec.csv: line 3: column y: \"1x\" is not a finite number"},
      {"CSV nan", withMotion(keyframes), kCsvHeader + "# comment\n0,3,nan,1,0,1,0,0,0\n",
       "scenes/rec.csv: line 3: column x: \"nan\" is not a finite number"},
      {"wrong CSV column count", withMotion(keyframes), kCsvHeader + "0,3,0,1,0,1,0,0\n",
       "scenes/rec.csv: line 2: expected 9 columns, found 8"},
      {"CSV device out of range", withMotion(keyframes), kCsvHeader + "0,64,0,1,0,1,0,0,0\n",
       "scenes/rec.csv: line 2: device must be a whole number from 0 to 63"},
      {"CSV time beyond the latest", withMotion(keyframes), kCsvHeader + "2e6,3,0,1,0,1,0,0,0\n",
       "scenes/rec.csv: line 2: time must be between 0 and 1e6 seconds"},
      {"CSV pose far away", withMotion(keyframes), kCsvHeader + "0,3,0,1,-1000.5,1,0,0,0\n",
       "scenes/rec.csv: line 2: column z: further than 1000 m from the origin"},
      {"CSV time going back", withMotion(keyframes),
       kCsvHeader + "1,3,0,1,0,1,0,0,0\n0.5,3,0,1,0,1,0,0,0\n",
       "scenes/rec.csv: line 3: time goes back for device 3"},
      {"CSV lost mark without a time", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n#lost,soon,3\n",
       "scenes/rec.csv: line 3: a #lost mark's time is not a number"},
      {"CSV lost mark before the start", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n#lost,-1,3\n",
       "scenes/rec.csv: line 3: a #lost mark's time must be between 0 and 1e6 seconds"},
      {"CSV lost mark of a device out of range", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n#lost,1,3,64\n",
       "scenes/rec.csv: line 3: a #lost mark's device must be a whole number from 0 to 63"},
      {"CSV lost mark with an empty device", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n#lost,1,3,\n",
       "scenes/rec.csv: line 3: a #lost mark's device must be a whole number from 0 to 63"},
      {"CSV lost mark going back", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n1,3,0,1,0,1,0,0,0\n#lost,0.5,3\n",
       "scenes/rec.csv: line 4: time goes back for device 3"},
      {"device not in the CSV", withMotion(keyframes), kCsvHeader + "0,2,0,1,0,1,0,0,0\n",
       "room.json: devices[0].motion.device: no rows for device 3 in scenes/rec.csv"},
      // Text after a NUL byte must not go unread.
      {"NUL byte in the scene", std::string("{\"devices\": []}\n") + '\0' + "{\"x\": 1}", "",
       "room.json: line 2, column 1: a NUL byte; a scene is text"},
      {"NUL byte in a CSV", withMotion(keyframes),
       kCsvHeader + "0,3,0,1,0,1,0,0,0\n" + "1,3,0,1,0,1,0,0,0" + '\0' + "garbage\n",
       "scenes/rec.csv: line 3: a NUL byte; a recording is text"},
      // Whatever the input holds, names and values in messages are shortened.
      {"huge field name", R"({"devices": [], ")" + std::string(5000, 'k') + R"(": 1})", "",
       "room.json: " + kShortK + ": unknown field (expected one of " + kTopFields + ")"},
      {"huge class", withDevice(R"({"index": 1, "class": ")" + std::string(5000, 'k') + R"("})"),
       "",
       "room.json: devices[0].class: unknown class \"" + kShortK +
           "\" (expected one of \"controller\", \"display_redirect\", \"generic_tracker\", "
           "\"hmd\", \"tracking_reference\")"},
      {"huge keyframe file name",
       withMotion(R"({"type": "keyframes", "file": ")" + std::string(5000, 'k') +
                  R"(", "device": 3})"),
       "",
       "room.json: devices[0].motion.file: cannot read scenes/" + std::string(32, 'k') + "..." +
           std::string(38, 'k') + ": No such file or directory"},
      {"huge CSV field", withMotion(keyframes),
       kCsvHeader + "0,3," + std::string(900, '1') + "x,1,0,1,0,0,0\n",
       "scenes/rec.csv: line 2: column x: \"" + std::string(39, '1') + "..." +
           std::string(37, '1') + "x\" is not a finite number"},
      {"role change to a tracker",
       withRoleChanges(R"([{"time": 1, "role": "left_hand", "device": 1}])"), "",
       "room.json: role_changes[0].device: only a controller can hold a role"},
      {"role change to a device not in the scene",
       withRoleChanges(R"([{"time": 1, "role": "left_hand", "device": 9}])"), "",
       "room.json: role_changes[0].device: no device with index 9 in the scene"},
      {"role changes out of order",
       withRoleChanges(R"([{"time": 2, "role": "left_hand", "device": 3},
                           {"time": 5, "role": "right_hand"}, {"time": 1, "role": "left_hand"}])"),
       "",
       "room.json: role_changes[2].time: must not be earlier than the change of the role before"},
      {"role change of an unknown role",
       withRoleChanges(R"([{"time": 1, "role": "left_foot", "device": 3}])"), "",
       "room.json: role_changes[0].role: unknown role \"left_foot\" (expected one of "
       "\"left_hand\", \"right_hand\")"},
      {"presence ending before it starts",
       withDevice(R"({"index": 1, "class": "hmd", "present": [{"from": 2, "to": 2}],
                      "motion": {"type": "static", "position": [0, 1, 0]}})"),
       "", "room.json: devices[0].present[0].to: must be later than from"},
      {"presence overlapping", withDevice(R"({"index": 1, "class": "hmd",
                      "present": [{"from": 0, "to": 2}, {"from": 1.5, "to": 3}],
                      "motion": {"type": "static", "position": [0, 1, 0]}})"),
       "",
       "room.json: devices[0].present[1].from: must not be earlier than the end of the interval "
       "before"},
      {"event file with the keyframe header", withEvents, kCsvHeader,
       "scenes/rec.csv: line 1: expected the header \"time,device,type,button,x,y,z\""},
      {"event file with an unknown button", withEvents,
       kEventHeader + "1.5,1,button_press,trigger,0,1,0\n2,1,button_press,thumb,0,1,0\n",
       "scenes/rec.csv: line 3: column button: unknown button \"thumb\""},
      {"event file with a short row", withEvents, kEventHeader + "1.5,1,button_press,trigger,0,1\n",
       "scenes/rec.csv: line 2: expected 7 columns, found 6"},
      {"event file with a time beyond the latest", withEvents,
       kEventHeader + "1e7,1,button_press,trigger,0,1,0\n",
       "scenes/rec.csv: line 2: time must be between 0 and 1e6 seconds"},
      {"event file with a device out of range", withEvents,
       kEventHeader + "1.5,64,button_press,trigger,0,1,0\n",
       "scenes/rec.csv: line 2: device must be a whole number from 0 to 63"},
      {"event file with a press far away", withEvents,
       kEventHeader + "1.5,1,button_press,trigger,0,1001,0\n",
       "scenes/rec.csv: line 2: column y: further than 1000 m from the origin"},
      {"event of a device not in the scene", withEvents,
       kEventHeader + "1.5,9,button_press,trigger,0,1,0\n",
       "room.json: event_file: an event of device 9 in scenes/rec.csv, which the scene has not"},
      {"CSV line beyond the limit", withMotion(keyframes),
       kCsvHeader + "0,3," + std::string(5000, '1') + ",1,0,1,0,0,0\n",
       "scenes/rec.csv: line 2: longer than 1024 bytes"},
      {"duplicate deep down",
       R"({"devices": [], "description": ")" + std::string(10, 'd') + R"(", )" +
           nested(40, R"({"k": 1, "k": 2})"),
       "",
       "room.json: " + repeated("x.", 19) + "x..." + repeated(".x", 18) +
           ".k"
           ": the field appears twice"},
  };
  for (const BadScene &c : cases) {
    SCOPED_TRACE(c.what);
    const ParseResult result = parse(c.json, c.csv);
    EXPECT_FALSE(result.scene);
    EXPECT_EQ(result.error, c.message);
  }
}

// Nesting is bounded: 64 levels are read as any scene, the 65th is refused
// as soon as the parser enters it, also at the end of 16 MiB of brackets.
TEST(SceneParserTest, RefusesNestingDeeperThanTheLimitAtOnce) {
  const std::string tooDeep = ": arrays and objects nested deeper than 64 levels";
  EXPECT_EQ(simvr::scene::kMaxSceneNesting, 64u);
  // The scene, 62 objects inside it and an array: 64 levels.
  const ParseResult atLimit = parse(R"({"devices": [], )" + nested(63, "[1]"));
  EXPECT_FALSE(atLimit.scene);
  EXPECT_EQ(atLimit.error.find(tooDeep), std::string::npos) << atLimit.error;

  const ParseResult objects = parse(R"({"devices": [], )" + nested(64, "[1]"));
  EXPECT_EQ(objects.error,
            "room.json: " + repeated("x.", 19) + "x..." + repeated(".x", 19) + tooDeep);

  for (const size_t brackets : {size_t{65}, size_t{16} << 20}) {
    SCOPED_TRACE(brackets);
    const ParseResult arrays = parse(std::string(brackets, '['));
    EXPECT_EQ(arrays.error,
              "room.json: " + repeated("[0]", 13) + "...0]" + repeated("[0]", 12) + tooDeep);
  }
}

// More values than any scene of 16 MiB holds: refused at the value too many.
TEST(SceneParserTest, RefusesMoreValuesThanAnySceneHolds) {
  const size_t limit = simvr::scene::kMaxSceneValues;
  std::string numbers = "[0";
  for (size_t i = 2; i < limit; ++i) numbers += ",0";  // the array and limit - 1 numbers
  EXPECT_EQ(parse(numbers + "]").error, "room.json: top level: expected an object, found an array");
  const ParseResult over = parse(numbers + ",0,0]");
  EXPECT_EQ(over.error, "room.json: [" + std::to_string(limit - 1) +
                            "]: more than 4194304 values (numbers, strings, arrays, objects); no "
                            "scene holds that many");
}

// The head of a recording, as each of its four readers takes it: keyframe
// and event files, held and too long to hold (read as a stream). The first
// line is the header, after one byte-order mark at most; blank and comment
// lines after it hold no row.
TEST(SceneParserTest, EveryRecordingReaderTakesTheSameHead) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Format {
    const char *name;
    std::string scene;
    std::string header;  // without its line end
    std::string row;
  };
  const Format formats[] = {
      {"keyframes", withMotion(R"({"type": "keyframes", "file": "rec.csv", "device": 3})"),
       "time,device,x,y,z,qw,qx,qy,qz", "0,3,0,1,0,1,0,0,0\n"},
      {"events", withEvents, "time,device,type,button,x,y,z", "0.5,1,button_press,trigger,0,0,0\n"},
  };
  // Comment lines past what is held, so that the file is read as a stream.
  std::string longTail;
  while (longTail.size() <= replay_limits::kMaxHeldKeyframeFileBytes ||
         longTail.size() <= replay_limits::kMaxHeldEventFileBytes) {
    longTail += "# " + std::string(1000, 'x') + "\n";
  }
  for (const Format &format : formats) {
    const std::string expected = "expected the header \"" + format.header + "\"";
    const struct {
      const char *name;
      std::string head;
      std::string problem;  // of line 1; empty when the file is taken
    } cases[] = {
        {"the header", format.header + "\n", ""},
        {"after a byte-order mark, with CRLF", bom + format.header + "\r\n", ""},
        {"then blank and comment lines", format.header + "\n\n# a note\n\r\n", ""},
        {"another header", "time,device\n", expected},
        {"after two byte-order marks", bom + bom + format.header + "\n", expected},
        {"after a comment", "# a note\n" + format.header + "\n", expected},
        {"with a space after it", format.header + " \n", expected},
        {"with a NUL byte", format.header + std::string(1, '\0') + "\n",
         "a NUL byte; a recording is text"},
    };
    for (const bool tooLongToHold : {false, true}) {
      for (const auto &c : cases) {
        SCOPED_TRACE(std::string(format.name) + (tooLongToHold ? ", streamed: " : ", held: ") +
                     c.name);
        const ParseResult result =
            parse(format.scene, c.head + format.row + (tooLongToHold ? longTail : ""));
        if (c.problem.empty()) {
          EXPECT_TRUE(result.scene) << result.error;
        } else {
          EXPECT_FALSE(result.scene);
          EXPECT_EQ(result.error, "scenes/rec.csv: line 1: " + c.problem);
        }
      }
    }
    SCOPED_TRACE(std::string(format.name) + ": empty");
    EXPECT_EQ(parse(format.scene, "").error,
              "scenes/rec.csv: line 1: the file is empty; " + expected);
  }
}

TEST(SceneParserTest, ReadsAKeyframeFileOncePerSceneHoweverManyDevicesPlayIt) {
  std::string json = R"({"devices": [)";
  for (int i = 0; i < 64; ++i) {
    json += (i > 0 ? ", " : "") + std::string(R"({"index": )") + std::to_string(i) +
            R"(, "class": "generic_tracker", "motion": {"type": "keyframes", "file": "rec.csv", )"
            R"("device": )" +
            std::to_string(i % 2) + "}}";
  }
  json += "]}";
  int reads = 0;
  const simvr::scene::FileReader counting = [&reads](const std::string &path, std::string &contents,
                                                     std::string &error) {
    ++reads;
    if (path != "scenes/rec.csv") {
      error = "No such file or directory";
      return false;
    }
    contents = kCsvHeader + "0,0,1,2,3,1,0,0,0\n0,1,4,5,6,1,0,0,0\n";
    return true;
  };
  const ParseResult result = parseScene(json, "room.json", "scenes", counting);
  ASSERT_TRUE(result.scene) << result.error;
  EXPECT_EQ(reads, 1);
  // One copy of each device's rows, shared by every device that replays it.
  const simvr::scene::KeyframeRows rowsOf[2] = {
      std::get<simvr::scene::KeyframeMotion>(result.scene->devices[0].motion.path).frames,
      std::get<simvr::scene::KeyframeMotion>(result.scene->devices[1].motion.path).frames};
  EXPECT_NE(rowsOf[0], rowsOf[1]);
  for (const simvr::scene::Device &device : result.scene->devices) {
    const auto &k = std::get<simvr::scene::KeyframeMotion>(device.motion.path);
    ASSERT_EQ(k.frames->size(), 1u);
    EXPECT_EQ((*k.frames)[0].pose.position.x, device.index % 2 == 0 ? 1.0 : 4.0);
    EXPECT_EQ(k.frames, rowsOf[device.index % 2]) << device.index;
  }
}

TEST(SceneParserTest, ReadsTheEventsOfAnEventFileAfterThoseTheSceneLists) {
  const std::string json = R"({"devices": [{"index": 1, "class": "generic_tracker",
      "motion": {"type": "static", "position": [0, 1, 0]}}],
      "events": [{"time": 0.5, "device": 1, "type": "button_press", "button": "grip"}],
      "event_file": "rec.csv"})";
  const ParseResult result =
      parse(json, "\xEF\xBB\xBF" + kEventHeader + "# a comment\r\n\n" +
                      "1.250000,1,button_unpress,menu,0.300000012,-1,2.5\r\n" +
                      "0.75,1,button_press,trigger,0,0,0");  // no line break at the end
  ASSERT_TRUE(result.scene) << result.error;
  const std::vector<simvr::scene::Event> &events = result.scene->events;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].button, vr::k_EButton_Grip);
  EXPECT_FALSE(events[0].position);
  EXPECT_EQ(events[1].time, 1.25);
  EXPECT_EQ(events[1].type, vr::VREvent_ButtonUnpress);
  EXPECT_EQ(events[1].button, vr::k_EButton_ApplicationMenu);
  ASSERT_TRUE(events[1].position);
  EXPECT_EQ(static_cast<float>(events[1].position->x), 0.3f);
  EXPECT_EQ(events[1].position->y, -1.0);
  EXPECT_EQ(events[2].time, 0.75);
  EXPECT_EQ(events[2].button, vr::k_EButton_SteamVR_Trigger);
}

TEST(SceneParserTest, ReadsSceneFilesAndTheirKeyframesFromDisk) {
  const ParseResult replay =
      simvr::scene::loadSceneFile((exampleScenes() / "replay.json").string());
  ASSERT_TRUE(replay.scene) << replay.error;
  const auto &frames = std::get<simvr::scene::KeyframeMotion>(replay.scene->devices[1].motion.path);
  EXPECT_EQ(frames.frames->size(), 41u);

  const ParseResult missing = simvr::scene::loadSceneFile("/nonexistent/scene.json");
  EXPECT_FALSE(missing.scene);
  EXPECT_EQ(missing.error,
            "/nonexistent/scene.json: cannot read the scene: No such file or directory");
}

}  // namespace
}  // namespace halvex_test
