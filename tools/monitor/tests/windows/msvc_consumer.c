/* A host built as MSVC builds one (clang-cl, MSVC's ABI; lld-link, MSVC's
   linker), against Halvex.lib of the package and nothing of mingw-w64's: no C
   runtime, its exit status says what it read from the minimal scene. */
#include <halvex.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* What MSVC's C runtime defines for a program that uses floating point. */
int _fltused = 0;

void start(void) {
  unsigned code = InitOpenVRConnection() == 0 ? 0 : 1;
  if (GetRightControllerIndex() != 3) code |= 2;
  if (GetTrackedObjectXPosition(3) != 0.25 || GetTrackedObjectZPosition(3) != -0.5) code |= 4;
  if (GetNumberOfGenericTrackers() != 1 || GetGenericTrackerIndex(0) != 5) code |= 8;
  ExitProcess(code);
}
