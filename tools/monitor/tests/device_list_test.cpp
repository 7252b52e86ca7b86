// halvex-monitor --list as a user runs it: every connected device slot with
// its class, serial, model and hand role, checked field by field.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "monitor_process.h"

namespace {

using namespace monitor_test;
namespace fs = std::filesystem;

bool isDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// One line of --list, split into its fields.
struct Listed {
  uint32_t index;
  std::string deviceClass;
  std::string serial;
  std::string model;
  std::string role;  // empty when the line has none
  bool operator==(const Listed &o) const {
    return index == o.index && deviceClass == o.deviceClass && serial == o.serial &&
           model == o.model && role == o.role;
  }
};

std::ostream &operator<<(std::ostream &os, const Listed &d) {
  return os << "index=" << d.index << " class=" << d.deviceClass << " serial=" << d.serial
            << " model=" << d.model << " role=" << d.role;
}

// Reads `key` at `at`, then the value up to `end` (not included); false when
// the text there is not that.
bool take(const std::string &text, size_t &at, const std::string &key, char end,
          std::string &value) {
  if (text.compare(at, key.size(), key) != 0) return false;
  at += key.size();
  const size_t stop = text.find(end, at);
  value = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
  at = stop == std::string::npos ? text.size() : stop;
  return true;
}

// Every line must have exactly the fields of a listed device, in order.
std::vector<Listed> parseList(const std::string &out) {
  std::vector<Listed> devices;
  for (const std::string &text : lines(out)) {
    Listed d{};
    std::string index;
    std::string quote;
    size_t at = 0;
    bool fields = take(text, at, "index=", ' ', index) && isDigits(index) &&
                  take(text, at, " class=", ' ', d.deviceClass) && !d.deviceClass.empty() &&
                  take(text, at, " serial=\"", '"', d.serial) &&
                  take(text, at, "\" model=\"", '"', d.model) && take(text, at, "\"", ' ', quote) &&
                  quote.empty();
    if (fields && at < text.size()) {
      fields = take(text, at, " role=", ' ', d.role) && !d.role.empty() && at == text.size();
    }
    if (!fields) {
      ADD_FAILURE() << "not a device line: " << text;
      continue;
    }
    d.index = static_cast<uint32_t>(std::stoul(index));
    devices.push_back(d);
  }
  return devices;
}

std::vector<Listed> parseJsonList(const std::string &out) {
  const nlohmann::json list = nlohmann::json::parse(out);
  EXPECT_TRUE(list.is_array());
  std::vector<Listed> devices;
  for (const nlohmann::json &d : list) {
    EXPECT_EQ(d.size(), 5u) << d.dump();
    devices.push_back(Listed{d.at("index").get<uint32_t>(), d.at("class").get<std::string>(),
                             d.at("serial").get<std::string>(), d.at("model").get<std::string>(),
                             d.at("role").is_null() ? "" : d.at("role").get<std::string>()});
  }
  return devices;
}

TEST_F(MonitorTest, ListShowsEveryDeviceOfTheDefaultRoom) {
  const std::vector<Listed> expected = {
      {0, "hmd", "SIM-HMD-0001", "Simulated Headset", ""},
      {1, "tracking_reference", "SIM-LHB-0001", "Simulated Base Station", ""},
      {2, "tracking_reference", "SIM-LHB-0002", "Simulated Base Station", ""},
      {3, "controller", "SIM-CTL-L001", "Simulated Controller", "left_hand"},
      {4, "controller", "SIM-CTL-R001", "Simulated Controller", "right_hand"},
      {5, "generic_tracker", "SIM-TRK-0001", "Simulated Tracker", ""},
      {6, "generic_tracker", "SIM-TRK-0002", "Simulated Tracker", ""},
      {7, "generic_tracker", "SIM-TRK-0003", "Simulated Tracker", ""},
  };
  const Outcome plain = run({"--list"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(parseList(plain.out), expected) << plain.out;
  EXPECT_FALSE(scratchOfMonitorLeft());

  const Outcome json = run({"--list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(parseJsonList(json.out), expected) << json.out;
}

// Labels and none, gaps between indices, the last index, a left hand only.
TEST_F(MonitorTest, ListShowsLabelsAsSerialsAndDefaultsWhereNoneIsGiven) {
  const fs::path scene = scratch_ / "labels.json";
  std::ofstream(scene) << R"({"devices": [
      {"index": 2, "class": "generic_tracker", "label": "LHR-0A1B2C3D",
       "motion": {"type": "static", "position": [0, 0.1, 0]}},
      {"index": 9, "class": "controller", "role": "left_hand",
       "motion": {"type": "static", "position": [0, 1, 0]}},
      {"index": 10, "class": "controller", "label": "LHR-CTRL-NO-ROLE",
       "motion": {"type": "static", "position": [0, 1, 0]}},
      {"index": 63, "class": "hmd", "label": "HMD-63",
       "motion": {"type": "static", "position": [0, 1.7, 0]}}]})";
  const std::vector<Listed> expected = {
      {2, "generic_tracker", "LHR-0A1B2C3D", "Simulated Tracker", ""},
      {9, "controller", "SIMVR-09", "Simulated Controller", "left_hand"},
      {10, "controller", "LHR-CTRL-NO-ROLE", "Simulated Controller", ""},
      {63, "hmd", "HMD-63", "Simulated Headset", ""},
  };
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "plain");
    std::vector<std::string> args{"--list", "--scene", scene.string()};
    if (json) args.push_back("--json");
    const Outcome result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(json ? parseJsonList(result.out) : parseList(result.out), expected) << result.out;
  }

  const fs::path empty = scratch_ / "empty.json";
  std::ofstream(empty) << R"({"devices": []})";
  const Outcome none = run({"--list", "--scene", empty.string(), "--json"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "[]\n");
}

// The table shows each device's serial beside its index.
// At 80 columns: serials whole beside every pose column, and a slot asked for
// that holds no device says so instead of showing the library's zeros.
TEST_F(MonitorTest, TableShowsSerialsBesideTheIndicesAndSlotsWithoutADevice) {
  TerminalSession terminal({"--device", "0", "--device", "9", "--frames", "2", "--rate", "50"},
                           baseEnvironment(), 80, 24);
  EXPECT_EQ(terminal.finish(), 0);
  const std::vector<Screen> screens = screensIn(terminal.output());
  ASSERT_FALSE(screens.empty()) << terminal.output();
  for (const char *row :
       {"hand  index serial             x      y       z     qw", "left      3 SIM-CTL-L001 ",
        "right     4 SIM-CTL-R001 ", "    0     5 SIM-TRK-0001 ", "    1     6 SIM-TRK-0002 ",
        "    2     7 SIM-TRK-0003 ", "          0 SIM-HMD-0001 ",
        "          9              not connected"}) {
    bool found = false;
    for (const std::string &text : screens.back().rows) found = found || text.find(row) == 0;
    EXPECT_TRUE(found) << "no row starting \"" << row << "\"";
  }
  for (const std::string &text : screens.back().rows) {
    EXPECT_EQ(text.find("more"), std::string::npos) << text;
  }
}

// A recording keeps which device is which: each device's serial as its scene
// label and its class as the runtime reports it, also for a slot shown only
// with --device; replayed, --list shows the same devices.
TEST_F(MonitorTest, RecordingKeepsSerialsAndClassesForItsReplay) {
  const fs::path scene = scratch_ / "room.json";
  std::ofstream(scene) << R"({"devices": [
      {"index": 0, "class": "hmd", "label": "HMD-0A",
       "motion": {"type": "static", "position": [0, 1.7, 0]}},
      {"index": 1, "class": "tracking_reference", "label": "LHB-1",
       "motion": {"type": "static", "position": [2, 2.5, 2]}},
      {"index": 3, "class": "controller", "role": "right_hand", "label": "LHR-RIGHT",
       "motion": {"type": "static", "position": [0.3, 1, -0.4]}},
      {"index": 5, "class": "generic_tracker",
       "motion": {"type": "static", "position": [1, 0.1, 1]}},
      {"index": 9, "class": "generic_tracker", "label": "LHR-NEVER-TRACKED",
       "motion": {"type": "static", "position": [-1, 1, 0]},
       "pose_lost": [{"from": 0, "to": 1000000}]},
      {"index": 12, "class": "controller", "label": "LHR-SPARE",
       "motion": {"type": "static", "position": [0, 0.5, 0]}}]})";
  const Outcome original = run({"--list", "--scene", scene.string()});
  ASSERT_EQ(original.status, 0) << original.err;
  const std::vector<Listed> devices = parseList(original.out);
  ASSERT_EQ(devices.size(), 6u) << original.out;

  // Slots 0, 1, 9 and 12 are recorded only because --device asks for them.
  const fs::path recording = scratch_ / "session.json";
  const Outcome recorded =
      run({"--scene", scene.string(), "--record", recording.string(), "--frames", "3", "--rate",
           "50", "--device", "0", "--device", "1", "--device", "9", "--device", "12"});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const nlohmann::json saved = nlohmann::json::parse(readFile(recording));
  std::vector<Listed> kept;
  for (const nlohmann::json &d : saved.at("devices")) {
    const uint32_t index = d.at("index").get<uint32_t>();
    kept.push_back(Listed{index, d.at("class").get<std::string>(), d.value("label", std::string()),
                          "", d.value("role", std::string())});
  }
  std::vector<Listed> expected;
  for (const Listed &d : devices)
    expected.push_back(Listed{d.index, d.deviceClass, d.serial, "", d.role});
  EXPECT_EQ(kept, expected) << saved.dump(2);

  const Outcome replayed = run({"--list", "--scene", recording.string()});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(parseList(replayed.out), devices) << replayed.out;
}

}  // namespace
