// The declaration puts each method in the table slot where a runtime of the
// 1.0.x interface has it: on the Itanium C++ ABI a pointer to a virtual member
// holds 1 + its slot's byte offset in the table.
#include <test_support/event_layout.h>

#include <gtest/gtest.h>
#include <openvr.h>

#include <cstddef>
#include <cstring>

namespace {

template <typename Method>
std::ptrdiff_t slotOf(Method method) {
  static_assert(sizeof(method) >= sizeof(std::ptrdiff_t), "Itanium member pointer");
  std::ptrdiff_t word;
  std::memcpy(&word, &method, sizeof word);
  return (word - 1) / static_cast<std::ptrdiff_t>(sizeof(void *));
}

TEST(OpenVRDeclarationTest, SystemInterfaceMethodsSitInTheirSlots) {
  EXPECT_EQ(slotOf(&vr::IVRSystem::unused00_GetRecommendedRenderTargetSize), 0);
  EXPECT_EQ(slotOf(&vr::IVRSystem::GetDeviceToAbsoluteTrackingPose), 11);
  EXPECT_EQ(slotOf(&vr::IVRSystem::GetTrackedDeviceIndexForControllerRole), 18);
  EXPECT_EQ(slotOf(&vr::IVRSystem::GetTrackedDeviceClass), 20);
  EXPECT_EQ(slotOf(&vr::IVRSystem::IsTrackedDeviceConnected), 21);
  EXPECT_EQ(slotOf(&vr::IVRSystem::GetStringTrackedDeviceProperty), 27);
  EXPECT_EQ(slotOf(&vr::IVRSystem::PollNextEventWithPose), 30);
  EXPECT_EQ(slotOf(&vr::IVRSystem::unused44_AcknowledgeQuit_UserPrompt), 44);
}

TEST(OpenVRDeclarationTest, ClientCoreMethodsSitInTheirSlots) {
  EXPECT_EQ(slotOf(&vr::IVRClientCore::Init), 0);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::Cleanup), 1);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::IsInterfaceVersionValid), 2);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::GetGenericInterface), 3);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::BIsHmdPresent), 4);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::GetEnglishStringForHmdError), 5);
  EXPECT_EQ(slotOf(&vr::IVRClientCore::GetIDForVRInitError), 6);
}

TEST(OpenVRDeclarationTest, EventRecordHasThePlatformLayout) {
  EXPECT_EQ(sizeof(vr::VREvent_t), halvex_test::kEventRecordSize);
  EXPECT_EQ(offsetof(vr::VREvent_t, data), halvex_test::kEventDataOffset);
  EXPECT_EQ(sizeof(vr::TrackedDevicePose_t), 80u);
}

}  // namespace
