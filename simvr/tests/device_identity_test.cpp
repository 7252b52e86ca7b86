// What a tool asks the runtime to tell devices apart (slot 21, connected
// state; slot 27, string properties), on the connection the library made,
// reached through the same loader: outside strict mode, as tools run it.
#include <test_support/simulated_runtime_test.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace halvex_test {
namespace {

constexpr uint32_t kNoSlot = 64;

class DeviceIdentityTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    simvr::setStrictMode(false);
  }

  // The system interface of the library's connection, as the loader hands it out.
  vr::IVRSystem *toolInterface() {
    vr::EVRInitError error = vr::VRInitError_Unknown;
    void *system = vr::VR_GetGenericInterface(vr::IVRSystem_Version, &error);
    EXPECT_EQ(error, vr::VRInitError_None);
    return static_cast<vr::IVRSystem *>(system);
  }

  // A headset, a base station, a labelled controller, a tracker without a
  // label; slot 9 empty.
  void scriptRoom() {
    simvr::setSlot(0, device(vr::TrackedDeviceClass_HMD, at(0, 1.7f, 0)));
    simvr::setSlot(1, device(vr::TrackedDeviceClass_TrackingReference, at(2, 2.5f, 2)));
    simvr::setSlot(3, device(vr::TrackedDeviceClass_Controller, at(0.3f, 1, -0.4f)));
    simvr::setSerialNumber(3, "LHR-ABC123");
    simvr::setSlot(5, device(vr::TrackedDeviceClass_GenericTracker, at(1, 1, 1), false));
  }
};

struct PropertyCase {
  const char *what;
  uint32_t index;
  int32_t property;
  // -1: the exact size the value needs; -2: one byte less; -3: no buffer;
  // -4: no buffer, yet a size of 64
  int bufferSize;
  uint32_t returned;
  vr::ETrackedPropertyError error;
  const char *value;  // what the buffer holds afterwards; null: left untouched
};

const PropertyCase kPropertyCases[] = {
    {"serial from the label", 3, vr::Prop_SerialNumber_String, 64, 11, vr::TrackedProp_Success,
     "LHR-ABC123"},
    {"default serial", 5, vr::Prop_SerialNumber_String, 64, 9, vr::TrackedProp_Success, "SIMVR-05"},
    {"default serial of index 0", 0, vr::Prop_SerialNumber_String, 64, 9, vr::TrackedProp_Success,
     "SIMVR-00"},
    {"headset model", 0, vr::Prop_ModelNumber_String, 64, 18, vr::TrackedProp_Success,
     "Simulated Headset"},
    {"base station model", 1, vr::Prop_ModelNumber_String, 64, 23, vr::TrackedProp_Success,
     "Simulated Base Station"},
    {"controller model", 3, vr::Prop_ModelNumber_String, 64, 21, vr::TrackedProp_Success,
     "Simulated Controller"},
    {"tracker model, pose not valid", 5, vr::Prop_ModelNumber_String, 64, 18,
     vr::TrackedProp_Success, "Simulated Tracker"},
    {"manufacturer", 3, vr::Prop_ManufacturerName_String, 64, 7, vr::TrackedProp_Success, "Halvex"},
    {"buffer exactly the size", 3, vr::Prop_SerialNumber_String, -1, 11, vr::TrackedProp_Success,
     "LHR-ABC123"},
    {"buffer one byte too small", 3, vr::Prop_SerialNumber_String, -2, 11,
     vr::TrackedProp_BufferTooSmall, nullptr},
    {"model, buffer one byte too small", 0, vr::Prop_ModelNumber_String, -2, 18,
     vr::TrackedProp_BufferTooSmall, nullptr},
    {"no buffer: the size asked", 5, vr::Prop_SerialNumber_String, -3, 9,
     vr::TrackedProp_BufferTooSmall, nullptr},
    {"no buffer with a size", 5, vr::Prop_SerialNumber_String, -4, 9,
     vr::TrackedProp_BufferTooSmall, nullptr},
    {"tracking system name", 3, vr::Prop_TrackingSystemName_String, 64, 0,
     vr::TrackedProp_UnknownProperty, nullptr},
    {"render model name", 3, vr::Prop_RenderModelName_String, 64, 0,
     vr::TrackedProp_UnknownProperty, nullptr},
    {"property 1004", 3, 1004, 64, 0, vr::TrackedProp_UnknownProperty, nullptr},
    {"property 0", 3, vr::Prop_Invalid, 64, 0, vr::TrackedProp_UnknownProperty, nullptr},
    {"empty slot", 9, vr::Prop_SerialNumber_String, 64, 0, vr::TrackedProp_InvalidDevice, nullptr},
    {"empty slot, unknown property", 9, 1004, 64, 0, vr::TrackedProp_InvalidDevice, nullptr},
    {"index 64", kNoSlot, vr::Prop_SerialNumber_String, 64, 0, vr::TrackedProp_InvalidDevice,
     nullptr},
    {"index 65", 65, vr::Prop_ModelNumber_String, 64, 0, vr::TrackedProp_InvalidDevice, nullptr},
    {"invalid index", vr::k_unTrackedDeviceIndexInvalid, vr::Prop_SerialNumber_String, 64, 0,
     vr::TrackedProp_InvalidDevice, nullptr},
};

TEST_F(DeviceIdentityTest, StringPropertiesAnswerAsTheInterfaceDefines) {
  scriptRoom();
  connect();
  vr::IVRSystem *system = toolInterface();
  ASSERT_NE(system, nullptr);
  for (const PropertyCase &c : kPropertyCases) {
    // Each case once with an error pointer, once with none.
    for (bool withError : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (withError ? "" : ", no error pointer"));
      std::vector<char> buffer(80, '#');
      uint32_t size = c.bufferSize >= 0 ? static_cast<uint32_t>(c.bufferSize) : 0;
      if (c.bufferSize == -1) size = c.returned;
      if (c.bufferSize == -2) size = c.returned - 1;
      if (c.bufferSize == -4) size = 64;
      char *value = c.bufferSize <= -3 ? nullptr : buffer.data();
      vr::ETrackedPropertyError error = vr::TrackedProp_CouldNotContactServer;
      const uint32_t returned = system->GetStringTrackedDeviceProperty(
          c.index, static_cast<vr::ETrackedDeviceProperty>(c.property), value, size,
          withError ? &error : nullptr);
      EXPECT_EQ(returned, c.returned);
      if (withError) {
        EXPECT_EQ(error, c.error);
      }
      if (c.value != nullptr) {
        EXPECT_STREQ(buffer.data(), c.value);
        EXPECT_EQ(buffer[std::strlen(c.value) + 1], '#') << "wrote beyond the NUL";
      } else {
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(80, '#'));
      }
    }
  }
}

TEST_F(DeviceIdentityTest, ConnectedStateFollowsTheSlots) {
  scriptRoom();
  simvr::setSlot(6, simvr::DeviceState{});  // nothing there
  simvr::DeviceState unplugged = device(vr::TrackedDeviceClass_GenericTracker, at(0, 0, 0));
  unplugged.connected = false;
  simvr::setSlot(7, unplugged);
  connect();
  vr::IVRSystem *system = toolInterface();
  ASSERT_NE(system, nullptr);
  const struct {
    uint32_t index;
    bool connected;
  } cases[] = {{0, true},   {1, true},   {3, true},
               {5, true},   {6, false},  {7, false},
               {63, false}, {64, false}, {vr::k_unTrackedDeviceIndexInvalid, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(system->IsTrackedDeviceConnected(c.index), c.connected) << "index " << c.index;
  }
  // An unplugged device answers no properties either.
  vr::ETrackedPropertyError error = vr::TrackedProp_Success;
  EXPECT_EQ(
      system->GetStringTrackedDeviceProperty(7, vr::Prop_SerialNumber_String, nullptr, 0, &error),
      0u);
  EXPECT_EQ(error, vr::TrackedProp_InvalidDevice);
}

// A scene's labels are the serials, a device without one gets its default,
// and a later connection's scene leaves nothing of an earlier one's behind.
TEST_F(DeviceIdentityTest, SerialsComeFromTheSceneOfEachConnection) {
  simvr::releaseScriptControl();
  const std::string labelled = scratchDirectory() + "/labelled.json";
  std::ofstream(labelled) << R"({"devices": [
      {"index": 3, "class": "controller", "label": "LHR-FFFF0003",
       "motion": {"type": "static", "position": [0, 1, 0]}},
      {"index": 5, "class": "generic_tracker", "label": "LHR-FFFF0005",
       "motion": {"type": "static", "position": [1, 1, 0]}}]})";
  const std::string minimal = exampleScene("minimal.json");
  const struct {
    const std::string &scene;
    std::vector<std::pair<uint32_t, std::string>> serials;
  } connections[] = {
      {labelled, {{3, "LHR-FFFF0003"}, {5, "LHR-FFFF0005"}}},
      {minimal, {{0, "SIM-HMD-0001"}, {3, "SIMVR-03"}, {5, "SIMVR-05"}}},
  };
  for (const auto &c : connections) {
    SCOPED_TRACE(c.scene);
    setEnvironment("HALVEX_SIM_SCENE", c.scene);
    connect();
    vr::IVRSystem *system = toolInterface();
    ASSERT_NE(system, nullptr);
    for (const auto &[index, serial] : c.serials) {
      char value[vr::k_unMaxPropertyStringSize];
      vr::ETrackedPropertyError error = vr::TrackedProp_Success;
      EXPECT_EQ(system->GetStringTrackedDeviceProperty(index, vr::Prop_SerialNumber_String, value,
                                                       sizeof value, &error),
                serial.size() + 1);
      EXPECT_EQ(error, vr::TrackedProp_Success);
      EXPECT_EQ(value, serial) << "index " << index;
    }
  }
}

}  // namespace
}  // namespace halvex_test
