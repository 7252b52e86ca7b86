#include <simvr_scene/scene_parser.h>

#include <simvr_scene/keyframe_csv.h>
#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/motion.h>
#include "bounded_text.h"
#include "event_csv.h"
#include "event_names.h"
#include "lost_marks.h"

#include <openvr_names/device_class_names.h>
#include <openvr_names/init_error_names.h>
#include <recording_format/replay_limits.h>
#include <simvr_device_state/device_state.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace simvr::scene {
namespace {

using nlohmann::json;

using replay_limits::kMaxCoordinate;
using replay_limits::kMaxLabelLength;
using replay_limits::kMaxSeconds;
using replay_limits::kMinPeriod;
using replay_limits::limitText;

// "between -1000 and 1000", for a value limited to ±limit.
std::string within(double limit) {
  return "between " + limitText(-limit) + " and " + limitText(limit);
}

// Devices move, never copy, as the list of them grows: rows a device took
// stay where they are (see Parser::keyframes).
static_assert(std::is_nothrow_move_constructible_v<Device>, "a device moves without copying");

// A refusal on its way out of the parse; caught in parseScene.
struct Refusal {
  std::string file;
  std::string place;
  std::string problem;
};

const std::map<std::string, vr::ETrackedDeviceClass> kClasses = [] {
  std::map<std::string, vr::ETrackedDeviceClass> classes;
  for (const vr_device_class::Name &entry : vr_device_class::kNames) {
    classes.emplace(entry.name, entry.deviceClass);
  }
  return classes;
}();
const std::map<std::string, vr::ETrackedControllerRole> kRoles = {
    {"left_hand", vr::TrackedControllerRole_LeftHand},
    {"right_hand", vr::TrackedControllerRole_RightHand},
};
enum class MotionType { Static, Circle, Line, Keyframes };
const std::map<std::string, MotionType> kMotionTypes = {
    {"static", MotionType::Static},
    {"circle", MotionType::Circle},
    {"line", MotionType::Line},
    {"keyframes", MotionType::Keyframes},
};

template <typename Map>
std::string namesOf(const Map &map) {
  std::string names;
  for (const auto &entry : map) names += (names.empty() ? "\"" : ", \"") + entry.first + "\"";
  return names;
}

std::string typeName(const json &j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  return "an object";
}

// Builds the parsed document as nlohmann's own DOM builder does, event by
// event, and on the way keeps the first duplicate key with its path (the
// parsed object would silently keep only the last one) and refuses nesting
// deeper than kMaxSceneNesting as the parser enters the level too many.
// (nlohmann's callback parser would do the checks too, but it searches each
// array again at the end of every object in it: quadratic in the length.)
class CheckedDomBuilder {
 public:
  CheckedDomBuilder(json &root, const std::string &sceneName) : dom_(root), sceneName_(sceneName) {}

  bool null() {
    value();
    return dom_.null();
  }
  bool boolean(bool v) {
    value();
    return dom_.boolean(v);
  }
  bool number_integer(json::number_integer_t v) {
    value();
    return dom_.number_integer(v);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    value();
    return dom_.number_unsigned(v);
  }
  bool number_float(json::number_float_t v, const json::string_t &text) {
    value();
    return dom_.number_float(v, text);
  }
  bool string(json::string_t &v) {
    value();
    return dom_.string(v);
  }
  bool binary(json::binary_t &v) {
    value();
    return dom_.binary(v);
  }
  bool start_object(size_t elements) {
    enter(true);
    return dom_.start_object(elements);
  }
  bool end_object() {
    leave();
    return dom_.end_object();
  }
  bool start_array(size_t elements) {
    enter(false);
    return dom_.start_array(elements);
  }
  bool end_array() {
    leave();
    return dom_.end_array();
  }
  bool key(json::string_t &key) {
    if (!frames_.empty()) {
      Frame &frame = frames_.back();
      frame.key = shortened(key);
      if (!frame.keys.insert(key).second && duplicate_.empty()) duplicate_ = path();
    }
    return dom_.key(key);
  }
  template <class Exception>
  bool parse_error(size_t position, const std::string &lastToken, const Exception &ex) {
    return dom_.parse_error(position, lastToken, ex);
  }

  const std::string &duplicate() const { return duplicate_; }
  // Where the value being read when the parser stopped sits.
  std::string nextValuePlace() {
    if (frames_.empty()) return "top level";
    countElement();
    return path();
  }

 private:
  struct Frame {
    bool isObject;
    std::set<std::string> keys;
    std::string key;
    long index;
  };
  void countElement() {
    if (!frames_.empty() && !frames_.back().isObject) ++frames_.back().index;
  }
  void value() {
    countElement();
    if (++values_ > kMaxSceneValues) {
      throw Refusal{shortened(sceneName_), path(),
                    "more than " + std::to_string(kMaxSceneValues) +
                        " values (numbers, strings, arrays, objects); no scene holds that many"};
    }
  }
  void enter(bool isObject) {
    value();
    if (frames_.size() >= kMaxSceneNesting) {
      throw Refusal{
          shortened(sceneName_), path(),
          "arrays and objects nested deeper than " + std::to_string(kMaxSceneNesting) + " levels"};
    }
    frames_.push_back(Frame{isObject, {}, {}, -1});
  }
  void leave() {
    if (!frames_.empty()) frames_.pop_back();
  }
  std::string path() const {
    std::string p;
    for (const Frame &frame : frames_) {
      if (frame.isObject) {
        p += (p.empty() ? "" : ".") + frame.key;
      } else {
        p += "[" + std::to_string(frame.index) + "]";
      }
    }
    return shortened(p);
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::string &sceneName_;
  std::vector<Frame> frames_;
  size_t values_ = 0;
  std::string duplicate_;
};

class Parser {
 public:
  Parser(std::string sceneName, std::string directory, const RecordingOpener &open)
      : sceneName_(std::move(sceneName)), directory_(std::move(directory)), open_(open) {}

  size_t keyframeFilesRead() const { return byIdentity_.size(); }

  Scene scene(const json &root) {
    const std::string top = "top level";
    if (!root.is_object()) fail(top, "expected an object, found " + typeName(root));
    fields(root, "",
           {"devices", "events", "event_file", "role_changes", "refuse_connection", "description",
            "remote", "from"});
    if (root.contains("description")) text(root["description"], "description");
    Scene scene;
    // A remote room needs no devices of its own: they come from the stream.
    if (root.contains("remote")) {
      scene.remote = text(root["remote"], "remote");
      if (scene.remote.empty()) fail("remote", "expected a URL, found an empty string");
      if (!root.contains("devices")) return scene;
    }
    if (root.contains("from")) scene.from = seconds(root["from"], "from");
    if (root.contains("refuse_connection")) {
      scene.refusal = initError(root["refuse_connection"], "refuse_connection");
    }
    scene.devices = devices(required(root, "devices", ""));
    if (root.contains("events")) scene.events = events(root["events"], scene.devices);
    if (root.contains("role_changes")) roleChanges(root["role_changes"], scene);
    if (root.contains("event_file")) {
      eventFile(text(root["event_file"], "event_file"), scene);
    }
    return scene;
  }

 private:
  // Each index used by one device, each role held by one.
  std::vector<Device> devices(const json &list) {
    if (!list.is_array()) fail("devices", "expected an array, found " + typeName(list));
    std::vector<Device> devices;
    std::map<uint32_t, std::string> indexPlaces;
    std::map<vr::ETrackedControllerRole, std::string> rolePlaces;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string place = "devices[" + std::to_string(i) + "]";
      Device d = device(list[i], place);
      const auto [known, added] = indexPlaces.emplace(d.index, place);
      if (!added)
        fail(place + ".index",
             "index " + std::to_string(d.index) + " is already used by " + known->second);
      if (d.role != vr::TrackedControllerRole_Invalid) {
        const auto [holder, taken] = rolePlaces.emplace(d.role, place);
        if (!taken) fail(place + ".role", "the role is already held by " + holder->second);
      }
      devices.push_back(std::move(d));
    }
    return devices;
  }

  // Events of the scene's devices only.
  std::vector<Event> events(const json &list, const std::vector<Device> &devices) const {
    if (!list.is_array()) fail("events", "expected an array, found " + typeName(list));
    std::vector<Event> events;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string place = "events[" + std::to_string(i) + "]";
      Event e = event(list[i], place);
      const auto ofEvent = [&e](const Device &d) { return d.index == e.device; };
      if (std::none_of(devices.begin(), devices.end(), ofEvent)) {
        fail(place + ".device",
             "no device with index " + std::to_string(e.device) + " in the scene");
      }
      events.push_back(e);
    }
    return events;
  }

  [[noreturn]] void fail(const std::string &place, const std::string &problem) const {
    throw Refusal{shortened(sceneName_), place, problem};
  }

  // Keys come from the input: a long one is shortened.
  static std::string join(const std::string &path, const std::string &key) {
    return path.empty() ? shortened(key) : path + "." + shortened(key);
  }

  // Refuses any field not named in `allowed`.
  void fields(const json &object, const std::string &path,
              std::initializer_list<const char *> allowed) const {
    for (const auto &item : object.items()) {
      bool known = false;
      std::string list;
      for (const char *name : allowed) {
        known = known || item.key() == name;
        list += (list.empty() ? "" : ", ") + std::string(name);
      }
      if (!known) fail(join(path, item.key()), "unknown field (expected one of " + list + ")");
    }
  }

  const json &required(const json &object, const char *key, const std::string &path) const {
    if (!object.contains(key)) fail(join(path, key), "missing field");
    return object[key];
  }

  void object(const json &j, const std::string &place) const {
    if (!j.is_object()) fail(place, "expected an object, found " + typeName(j));
  }

  double number(const json &j, const std::string &place) const {
    if (!j.is_number()) fail(place, "expected a number, found " + typeName(j));
    const double value = j.get<double>();
    if (!std::isfinite(value)) fail(place, "must be a finite number");
    return value;
  }

  double seconds(const json &j, const std::string &place) const {
    const double value = number(j, place);
    if (value < 0.0 || value > kMaxSeconds) {
      fail(place, "must be between 0 and " + limitText(kMaxSeconds) + " seconds");
    }
    return value;
  }

  double period(const json &j, const std::string &place) const {
    const double value = number(j, place);
    if (value < kMinPeriod || value > kMaxSeconds) {
      fail(place, "must be between " + limitText(kMinPeriod) + " and " + limitText(kMaxSeconds) +
                      " seconds");
    }
    return value;
  }

  uint32_t deviceIndex(const json &j, const std::string &place) const {
    if (!j.is_number()) fail(place, "expected a device index, found " + typeName(j));
    const std::string last = std::to_string(kDeviceCount - 1);
    if (!j.is_number_integer()) fail(place, "must be a whole number from 0 to " + last);
    if (j.is_number_unsigned() ? j.get<uint64_t>() >= kDeviceCount
                               : j.get<int64_t>() < 0 || j.get<int64_t>() >= kDeviceCount) {
      fail(place, "index outside 0.." + last);
    }
    return static_cast<uint32_t>(j.get<int64_t>());
  }

  // A vr::EVRInitError other than None, by number or by name.
  vr::EVRInitError initError(const json &j, const std::string &place) const {
    if (j.is_string()) {
      const std::string value = j.get<std::string>();
      for (const vr_init_error::Text &known : vr_init_error::kTexts) {
        if (value == known.name && known.error != vr::VRInitError_None) return known.error;
      }
      fail(place, "unknown error name \"" + shortened(value) +
                      "\" (expected a VRInitError_ name other than VRInitError_None, or a number)");
    }
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    bool inRange = false;
    if (j.is_number_unsigned()) {
      const uint64_t value = j.get<uint64_t>();
      inRange = value >= 1 && value <= static_cast<uint64_t>(kLargest);
    } else if (j.is_number_integer()) {
      const int64_t value = j.get<int64_t>();
      inRange = value >= 1 && value <= kLargest;
    }
    if (!inRange) {
      fail(place, "expected a vr::EVRInitError: a whole number from 1 to 2147483647 or its name");
    }
    return static_cast<vr::EVRInitError>(j.get<int64_t>());
  }

  std::string text(const json &j, const std::string &place) const {
    if (!j.is_string()) fail(place, "expected a string, found " + typeName(j));
    return j.get<std::string>();
  }

  template <typename Map>
  typename Map::mapped_type name(const json &j, const std::string &place, const Map &map,
                                 const char *what) const {
    const std::string value = text(j, place);
    const auto found = map.find(value);
    if (found == map.end()) {
      fail(place, "unknown " + std::string(what) + " \"" + shortened(value) +
                      "\" (expected one of " + namesOf(map) + ")");
    }
    return found->second;
  }

  bool flag(const json &j, const std::string &place) const {
    if (!j.is_boolean()) fail(place, "expected true or false, found " + typeName(j));
    return j.get<bool>();
  }

  Vec3 vector(const json &j, const std::string &place, double limit) const {
    if (!j.is_array() || j.size() != 3) fail(place, "expected an array of three numbers [x, y, z]");
    double v[3];
    for (size_t i = 0; i < 3; ++i) {
      v[i] = number(j[i], place + "[" + std::to_string(i) + "]");
      if (std::abs(v[i]) > limit) {
        fail(place + "[" + std::to_string(i) + "]", "must be " + within(limit));
      }
    }
    return {v[0], v[1], v[2]};
  }

  Vec3 position(const json &j, const std::string &place) const {
    return vector(j, place, kMaxCoordinate);
  }

  Vec3 axis(const json &j, const std::string &place) const {
    const Vec3 v = vector(j, place, kMaxCoordinate);
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 1e-6) fail(place, "the axis has no length");
    return normalized(v);
  }

  Quat orientation(const json &j, const std::string &place) const {
    if (!j.is_array() || j.size() != 4) {
      fail(place, "expected an array of four numbers [w, x, y, z]");
    }
    double q[4];
    for (size_t i = 0; i < 4; ++i) {
      q[i] = number(j[i], place + "[" + std::to_string(i) + "]");
      if (std::abs(q[i]) > kMaxCoordinate) {
        fail(place + "[" + std::to_string(i) + "]", "must be " + within(kMaxCoordinate));
      }
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length < 1e-6) fail(place, "the quaternion has no length");
    return normalized(Quat{q[0], q[1], q[2], q[3]});
  }

  Quat optionalOrientation(const json &m, const std::string &path) const {
    return m.contains("orientation") ? orientation(m["orientation"], join(path, "orientation"))
                                     : Quat{};
  }

  double optionalPhase(const json &m, const std::string &path) const {
    if (!m.contains("phase")) return 0.0;
    const double value = number(m["phase"], join(path, "phase"));
    if (std::abs(value) > kMaxSeconds) fail(join(path, "phase"), "must be " + within(kMaxSeconds));
    return value;
  }

  Device device(const json &j, const std::string &path) {
    object(j, path);
    fields(j, path, {"index", "class", "role", "label", "motion", "pose_lost", "present"});
    Device d;
    d.index = deviceIndex(required(j, "index", path), join(path, "index"));
    d.deviceClass = name(required(j, "class", path), join(path, "class"), kClasses, "class");
    if (j.contains("role")) {
      d.role = name(j["role"], join(path, "role"), kRoles, "role");
      if (d.deviceClass != vr::TrackedDeviceClass_Controller) {
        fail(join(path, "role"), "only a controller can hold a role");
      }
    }
    if (j.contains("label")) {
      d.label = text(j["label"], join(path, "label"));
      if (d.label.empty() || d.label.size() > kMaxLabelLength) {
        fail(join(path, "label"),
             "must be 1 to " + std::to_string(kMaxLabelLength) + " characters");
      }
      for (char c : d.label) {
        if (c < 0x21 || c > 0x7e) {
          fail(join(path, "label"), "must be printable ASCII without spaces");
        }
      }
    }
    d.motion = motion(required(j, "motion", path), join(path, "motion"));
    if (j.contains("pose_lost")) d.poseLost = poseLost(j["pose_lost"], join(path, "pose_lost"));
    // Lost where either says so: the scene's intervals and its recording's marks.
    if (const auto *k = std::get_if<KeyframeMotion>(&d.motion.path))
      addRecordedLoss(*k, d.poseLost);
    if (j.contains("present")) d.present = present(j["present"], join(path, "present"));
    return d;
  }

  Motion motion(const json &m, const std::string &path) {
    object(m, path);
    const MotionType type =
        name(required(m, "type", path), join(path, "type"), kMotionTypes, "motion type");
    Motion motion;
    switch (type) {
      case MotionType::Static:
        motion.path = staticMotion(m, path);
        break;
      case MotionType::Circle:
        motion.path = circleMotion(m, path);
        break;
      case MotionType::Line:
        motion.path = lineMotion(m, path);
        break;
      case MotionType::Keyframes:
        motion.path = keyframeMotion(m, path);
        break;
    }
    if (m.contains("sway")) motion.sway = sway(m["sway"], join(path, "sway"));
    return motion;
  }

  StaticMotion staticMotion(const json &m, const std::string &path) const {
    fields(m, path, {"type", "position", "orientation", "sway"});
    StaticMotion s;
    s.pose.position = position(required(m, "position", path), join(path, "position"));
    s.pose.orientation = optionalOrientation(m, path);
    return s;
  }

  CircleMotion circleMotion(const json &m, const std::string &path) const {
    fields(m, path, {"type", "centre", "radius", "period", "axis", "phase", "orientation", "sway"});
    CircleMotion c;
    c.centre = position(required(m, "centre", path), join(path, "centre"));
    c.radius = number(required(m, "radius", path), join(path, "radius"));
    if (c.radius < 0.0 || c.radius > kMaxCoordinate) {
      fail(join(path, "radius"), "must be between 0 and " + limitText(kMaxCoordinate) + " metres");
    }
    c.period = period(required(m, "period", path), join(path, "period"));
    if (m.contains("axis")) c.axis = axis(m["axis"], join(path, "axis"));
    c.phase = optionalPhase(m, path);
    c.orientation = optionalOrientation(m, path);
    return c;
  }

  LineMotion lineMotion(const json &m, const std::string &path) const {
    fields(m, path, {"type", "from", "to", "period", "phase", "orientation", "sway"});
    LineMotion l;
    l.from = position(required(m, "from", path), join(path, "from"));
    l.to = position(required(m, "to", path), join(path, "to"));
    l.period = period(required(m, "period", path), join(path, "period"));
    l.phase = optionalPhase(m, path);
    l.orientation = optionalOrientation(m, path);
    return l;
  }

  KeyframeMotion keyframeMotion(const json &m, const std::string &path) {
    fields(m, path, {"type", "file", "device", "loop", "shift", "sway"});
    KeyframeMotion k;
    const std::string file = text(required(m, "file", path), join(path, "file"));
    const uint32_t device = deviceIndex(required(m, "device", path), join(path, "device"));
    if (m.contains("loop")) k.loop = flag(m["loop"], join(path, "loop"));
    if (m.contains("shift")) k.shift = flag(m["shift"], join(path, "shift"));
    if (file.empty()) fail(join(path, "file"), "the file name is empty");
    const std::string resolved = resolve(file);
    const SharedRecording &rows = recording(resolved, join(path, "file"));
    if (rows.stream ? rows.stream->track(device).rows == 0 : !rows.held[device]) {
      fail(join(path, "device"),
           "no rows for device " + std::to_string(device) + " in " + shortened(resolved));
    }
    k.frames = rows.held[device];
    k.stream = rows.stream;
    k.device = device;
    k.lost = rows.lost[device];
    return k;
  }

  // Relative to the scene's directory, by the platform's rules (on Windows
  // C:\data\walk.csv is absolute, and a backslash separates too), written
  // with forward slashes.
  std::string resolve(const std::string &file) const {
    const std::filesystem::path named(file);
    return directory_.empty() || named.is_absolute()
               ? file
               : (std::filesystem::path(directory_) / named).generic_string();
  }

  // Opens a recording; a file that cannot be opened is refused at `place`.
  std::unique_ptr<RecordingFile> open(const std::string &resolved, const std::string &place) const {
    std::string error;
    std::unique_ptr<RecordingFile> file = open_ ? open_(resolved, error) : nullptr;
    if (!file) {
      if (error.empty()) error = "No such file or directory";
      fail(place, "cannot read " + shortened(resolved) + ": " + error);
    }
    return file;
  }

  // A problem in a file is refused at its line ("line N: problem"), one
  // reading it at `place` of the scene.
  [[noreturn]] void refuseRead(const std::string &resolved, const std::string &error, bool inFile,
                               const std::string &place) const {
    if (!inFile) fail(place, "cannot read " + shortened(resolved) + ": " + error);
    const size_t colon = error.find(": ");
    throw Refusal{shortened(resolved), error.substr(0, colon), error.substr(colon + 2)};
  }

  // Each keyframe file is read and checked once, however many devices play
  // it and by whatever names the scene gives it: a file known by its
  // resolved name is not opened again, and one opened by another name is
  // known by its identity (device and inode). Each device's rows are kept
  // once, shared by every device that replays them (null where the file has
  // none for a device); a long file's stream likewise.
  struct SharedRecording {
    std::array<KeyframeRows, kDeviceCount> held;
    std::shared_ptr<KeyframeStream> stream;
    // Each device's spans of pose loss, held or streamed; null: none.
    std::array<std::shared_ptr<const std::vector<LostSpan>>, kDeviceCount> lost;
  };
  const SharedRecording &recording(const std::string &resolved, const std::string &place) {
    const auto named = byName_.find(resolved);
    if (named != byName_.end()) return *named->second;
    std::unique_ptr<RecordingFile> file = open(resolved, place);
    const auto known = byIdentity_.find(file->identity());
    if (known != byIdentity_.end()) {
      byName_.emplace(resolved, &known->second);
      return known->second;
    }
    const std::string identity = file->identity();
    LoadedRecording loaded;
    std::string error;
    bool inFile = false;
    if (!loadRecording(std::move(file), loaded, error, inFile)) {
      refuseRead(resolved, error, inFile, place);
    }
    SharedRecording shared;
    shared.stream = std::move(loaded.stream);
    for (size_t d = 0; d < shared.held.size(); ++d) {
      std::vector<LostSpan> &loss = loaded.held.lost[d];
      if (!loss.empty()) {
        loss.shrink_to_fit();
        shared.lost[d] = std::make_shared<const std::vector<LostSpan>>(std::move(loss));
      }
      std::vector<Keyframe> &rows = loaded.held.devices[d];
      if (rows.empty()) continue;
      rows.shrink_to_fit();
      shared.held[d] = std::make_shared<const std::vector<Keyframe>>(std::move(rows));
    }
    SharedRecording &kept = byIdentity_.emplace(identity, std::move(shared)).first->second;
    byName_.emplace(resolved, &kept);
    return kept;
  }

  // The events of an event CSV, after those the scene lists; each of a
  // device of the scene.
  void eventFile(const std::string &file, Scene &scene) const {
    if (file.empty()) fail("event_file", "the file name is empty");
    const std::string resolved = resolve(file);
    std::array<bool, kDeviceCount> inScene{};
    for (const Device &d : scene.devices) inScene[d.index] = true;
    std::optional<uint32_t> strange;
    std::string error;
    bool inFile = false;
    if (!loadEvents(open(resolved, "event_file"), inScene, scene.events, scene.eventStream, strange,
                    error, inFile)) {
      refuseRead(resolved, error, inFile, "event_file");
    }
    if (strange) {
      fail("event_file", "an event of device " + std::to_string(*strange) + " in " +
                             shortened(resolved) + ", which the scene has not");
    }
  }

  Sway sway(const json &j, const std::string &path) const {
    object(j, path);
    fields(j, path, {"axis", "amplitude", "period"});
    Sway s;
    if (j.contains("axis")) s.axis = axis(j["axis"], join(path, "axis"));
    s.amplitudeDegrees = number(required(j, "amplitude", path), join(path, "amplitude"));
    if (s.amplitudeDegrees < 0.0 || s.amplitudeDegrees > 180.0) {
      fail(join(path, "amplitude"), "must be between 0 and 180 degrees");
    }
    s.period = period(required(j, "period", path), join(path, "period"));
    return s;
  }

  std::vector<LostInterval> poseLost(const json &j, const std::string &path) const {
    if (!j.is_array()) fail(path, "expected an array, found " + typeName(j));
    std::vector<LostInterval> intervals;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string place = path + "[" + std::to_string(i) + "]";
      object(j[i], place);
      fields(j[i], place, {"from", "to", "every"});
      LostInterval interval;
      interval.from = seconds(required(j[i], "from", place), join(place, "from"));
      interval.to = seconds(required(j[i], "to", place), join(place, "to"));
      if (interval.to <= interval.from) fail(join(place, "to"), "must be later than from");
      if (j[i].contains("every")) {
        interval.every = period(j[i]["every"], join(place, "every"));
        if (interval.to - interval.from >= interval.every) {
          fail(join(place, "every"), "must be longer than the interval from..to");
        }
      }
      intervals.push_back(interval);
    }
    return intervals;
  }

  // Intervals in order, none overlapping the one before.
  std::vector<PresentInterval> present(const json &j, const std::string &path) const {
    if (!j.is_array()) fail(path, "expected an array, found " + typeName(j));
    std::vector<PresentInterval> intervals;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string place = path + "[" + std::to_string(i) + "]";
      object(j[i], place);
      fields(j[i], place, {"from", "to"});
      PresentInterval interval;
      interval.from = seconds(required(j[i], "from", place), join(place, "from"));
      interval.to = seconds(required(j[i], "to", place), join(place, "to"));
      if (interval.to <= interval.from) fail(join(place, "to"), "must be later than from");
      if (!intervals.empty() && interval.from < intervals.back().to) {
        fail(join(place, "from"), "must not be earlier than the end of the interval before");
      }
      intervals.push_back(interval);
    }
    return intervals;
  }

  // Changes in time order, each to a controller of the scene or to none.
  void roleChanges(const json &j, Scene &scene) const {
    const std::string path = "role_changes";
    if (!j.is_array()) fail(path, "expected an array, found " + typeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string place = path + "[" + std::to_string(i) + "]";
      object(j[i], place);
      fields(j[i], place, {"time", "role", "device"});
      HandChange change;
      change.time = seconds(required(j[i], "time", place), join(place, "time"));
      const vr::ETrackedControllerRole role =
          name(required(j[i], "role", place), join(place, "role"), kRoles, "role");
      if (j[i].contains("device")) {
        change.device = deviceIndex(j[i]["device"], join(place, "device"));
        const auto held = std::find_if(scene.devices.begin(), scene.devices.end(),
                                       [&](const Device &d) { return d.index == change.device; });
        if (held == scene.devices.end()) {
          fail(join(place, "device"),
               "no device with index " + std::to_string(change.device) + " in the scene");
        }
        if (held->deviceClass != vr::TrackedDeviceClass_Controller) {
          fail(join(place, "device"), "only a controller can hold a role");
        }
      }
      std::vector<HandChange> &changes = role == vr::TrackedControllerRole_LeftHand
                                             ? scene.leftHandChanges
                                             : scene.rightHandChanges;
      if (!changes.empty() && change.time < changes.back().time) {
        fail(join(place, "time"), "must not be earlier than the change of the role before");
      }
      changes.push_back(change);
    }
  }

  Event event(const json &j, const std::string &path) const {
    object(j, path);
    fields(j, path, {"time", "every", "device", "type", "button", "position"});
    Event e;
    e.time = seconds(required(j, "time", path), join(path, "time"));
    if (j.contains("every")) e.every = period(j["every"], join(path, "every"));
    e.device = deviceIndex(required(j, "device", path), join(path, "device"));
    e.type = name(required(j, "type", path), join(path, "type"), kEventTypes, "event type");
    e.button = name(required(j, "button", path), join(path, "button"), kButtons, "button");
    if (j.contains("position")) e.position = position(j["position"], join(path, "position"));
    return e;
  }

  std::string sceneName_;
  std::string directory_;
  const RecordingOpener &open_;
  std::map<std::string, SharedRecording> byIdentity_;
  std::map<std::string, const SharedRecording *> byName_;  // by resolved path
};

// "[json.exception.parse_error.101] parse error at line 3, column 5: x" -> "line 3, column 5", "x"
Refusal syntaxRefusal(const std::string &file, const std::string &what) {
  std::string message = what;
  const size_t bracket = message.find("] ");
  if (message.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) {
    message = message.substr(bracket + 2);
  }
  // The text last read comes from the input.
  const std::string lastRead = "; last read: ";
  const size_t read = message.find(lastRead);
  if (read != std::string::npos) {
    message = message.substr(0, read + lastRead.size()) +
              shortened(message.substr(read + lastRead.size()));
  }
  const std::string at = "parse error at ";
  if (message.rfind(at, 0) == 0) message = message.substr(at.size());
  const size_t colon = message.find(": ");
  if (message.rfind("line ", 0) == 0 && colon != std::string::npos) {
    return {shortened(file), message.substr(0, colon), message.substr(colon + 2)};
  }
  return {shortened(file), "JSON", shortened(message)};
}

// Where the first NUL byte of the text sits, as "line L, column C".
std::string placeOf(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

ParseResult parseScene(std::string_view text, const std::string &sceneName,
                       const std::string &directory, const FileReader &readFile) {
  const RecordingOpener whole = [&readFile](const std::string &path, std::string &error) {
    std::string contents;
    if (!readFile || !readFile(path, contents, error)) return std::unique_ptr<RecordingFile>();
    return recordingInMemory(path, std::move(contents));
  };
  return parseScene(text, sceneName, directory, whole);
}

ParseResult parseScene(std::string_view text, const std::string &sceneName,
                       const std::string &directory, const PieceReader &readPieces) {
  const RecordingOpener pieces = [&readPieces](const std::string &path, std::string &error) {
    std::string contents;
    const PieceTaker append = [&contents](std::string_view piece, std::string &) {
      contents.append(piece);
      return true;
    };
    if (!readPieces || !readPieces(path, SIZE_MAX, append, error)) {
      return std::unique_ptr<RecordingFile>();
    }
    return recordingInMemory(path, std::move(contents));
  };
  return parseScene(text, sceneName, directory, pieces);
}

ParseResult parseScene(std::string_view text, const std::string &sceneName,
                       const std::string &directory, const RecordingOpener &open) {
  ParseResult result;
  try {
    // Text after a NUL byte would go unread.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
      throw Refusal{shortened(sceneName), placeOf(text, nul), "a NUL byte; a scene is text"};
    }
    json root;
    CheckedDomBuilder checked(root, sceneName);
    try {
      json::sax_parse(text.begin(), text.end(), &checked);
    } catch (const json::parse_error &e) {
      throw syntaxRefusal(sceneName, e.what());
    } catch (const json::out_of_range &) {
      // The one range error of parsing: a number beyond a double, as 1e999.
      throw Refusal{shortened(sceneName), checked.nextValuePlace(), "must be a finite number"};
    }
    if (!checked.duplicate().empty()) {
      throw Refusal{shortened(sceneName), checked.duplicate(), "the field appears twice"};
    }
    Parser parser(sceneName, directory, open);
    result.scene = parser.scene(root);
    result.keyframeFilesRead = parser.keyframeFilesRead();
  } catch (const Refusal &r) {
    result.scene.reset();
    result.error = printable(r.file + ": " + r.place + ": " + r.problem);
  } catch (const std::exception &e) {
    result.scene.reset();
    result.error = printable(shortened(sceneName) + ": " + shortened(e.what()));
  } catch (...) {
    result.scene.reset();
    result.error = printable(shortened(sceneName) + ": the scene could not be read");
  }
  return result;
}

}  // namespace simvr::scene
