// Windows: the trigger array is allocated by the C runtime that Halvex.dll
// imports, so a host frees it with that runtime's free(). Each C runtime DLL
// has a heap of its own; a block freed by another would corrupt it.
#include <test_support/simulated_runtime_test.h>

#include <windows.h>

#include <cctype>
#include <string>

namespace halvex_test {
namespace {

std::string lowercase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The DLL from which `module` imports `function` by name, read from the
// module's import directory as the Windows loader reads it; empty if none.
std::string dllImportedFrom(HMODULE module, const char *function) {
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return "";
  for (const auto *entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    const DWORD names =
        entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
    for (const auto *thunk = reinterpret_cast<const IMAGE_THUNK_DATA64 *>(base + names);
         thunk->u1.AddressOfData != 0; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL64(thunk->u1.Ordinal)) continue;
      const auto *byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + thunk->u1.AddressOfData);
      if (std::string(reinterpret_cast<const char *>(byName->Name)) == function) {
        return lowercase(reinterpret_cast<const char *>(base + entry->Name));
      }
    }
  }
  return "";
}

class CRuntimeTest : public SimulatedRuntimeTest {
 protected:
  void SetUp() override {
    SimulatedRuntimeTest::SetUp();
    // The module that holds the bound export is the Halvex.dll under test.
    ASSERT_TRUE(GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(halvex().GetControllerPositionAtTriggerPress), &halvex_));
  }

  HMODULE halvex_ = nullptr;
};

TEST_F(CRuntimeTest, HalvexAndThisHostShareMsvcrt) {
  EXPECT_EQ(dllImportedFrom(halvex_, "malloc"), "msvcrt.dll");
  // So this program, which frees the arrays as any host does, frees them with msvcrt's free().
  EXPECT_EQ(dllImportedFrom(GetModuleHandleA(nullptr), "free"), "msvcrt.dll");
}

TEST_F(CRuntimeTest, TriggerArraysAreBlocksOfThatRuntimeAndItsFreeReleasesThem) {
  HMODULE runtime = GetModuleHandleA(dllImportedFrom(halvex_, "malloc").c_str());
  ASSERT_NE(runtime, nullptr);
  using SizeOf = size_t (*)(void *);
  using Free = void (*)(void *);
  // Through void (*)(), the type that may stand for any function.
  const auto blockSize =
      reinterpret_cast<SizeOf>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, "_msize")));
  const auto release =
      reinterpret_cast<Free>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, "free")));
  ASSERT_NE(blockSize, nullptr);
  ASSERT_NE(release, nullptr);

  // Without a connection (zeros), then with a press queued (a position).
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "a press" : "no connection");
    if (pressed) {
      connect();
      vr::VREvent_t press{};
      press.eventType = vr::VREvent_ButtonPress;
      press.trackedDeviceIndex = 3;
      press.data.controller.button = vr::k_EButton_SteamVR_Trigger;
      vr::TrackedDevicePose_t pose{};
      pose.mDeviceToAbsoluteTracking = at(0.5f, 1.5f, -2.0f);
      pose.bPoseIsValid = true;
      simvr::pushEvent(press, pose);
    }
    double *position = halvex().GetControllerPositionAtTriggerPress();
    ASSERT_NE(position, nullptr);
    // _msize reads the runtime's own heap record of the block.
    EXPECT_EQ(blockSize(position), 3 * sizeof(double));
    EXPECT_EQ(position[0], pressed ? 0.5 : 0.0);
    EXPECT_EQ(position[1], pressed ? 1.5 : 0.0);
    EXPECT_EQ(position[2], pressed ? -2.0 : 0.0);
    release(position);
  }
}

}  // namespace
}  // namespace halvex_test
