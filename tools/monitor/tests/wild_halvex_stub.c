/* A stand-in for libHalvex whose answers no runtime should give: not-a-number,
 * infinities, huge values, indices far beyond the device table, a press on
 * every call. HALVEX_STUB_INIT_ERROR in the environment sets what
 * InitOpenVRConnection answers; HALVEX_STUB_TRACKER_ZERO_AT=N makes tracker N's
 * index 0. Built a second time without
 * GetTrackedObjectPose (HALVEX_STUB_LACKS_POSE). */
#include <halvex.h>

#include <math.h>
#include <stdlib.h>

static int32_t g_initError;

int32_t InitOpenVRConnection(void) {
  const char *error = getenv("HALVEX_STUB_INIT_ERROR");
  g_initError = error != NULL ? (int32_t)atoi(error) : 0;
  return g_initError;
}

bool IsOpenVRConnected(void) { return g_initError == 0; }

double GetTrackedObjectXPosition(int32_t i) {
  (void)i;
  return NAN;
}
double GetTrackedObjectYPosition(int32_t i) {
  (void)i;
  return 1e300;
}
double GetTrackedObjectZPosition(int32_t i) {
  (void)i;
  return -INFINITY;
}
double GetTrackedObjectQuaternionW(int32_t i) {
  (void)i;
  return NAN;
}
double GetTrackedObjectQuaternionX(int32_t i) {
  (void)i;
  return -0.0;
}
double GetTrackedObjectQuaternionY(int32_t i) {
  (void)i;
  return 4.9e-324;
}
double GetTrackedObjectQuaternionZ(int32_t i) {
  (void)i;
  return INFINITY;
}

#ifndef HALVEX_STUB_LACKS_POSE
double *GetTrackedObjectPose(int32_t i) {
  static double pose[12];
  (void)i;
  for (int k = 0; k < 12; ++k) pose[k] = NAN;
  return pose;
}
#endif

uint32_t GetLeftControllerIndex(void) { return 0xFFFFFFFFu; }
uint32_t GetRightControllerIndex(void) { return 4000000000u; }
uint32_t GetNumberOfGenericTrackers(void) { return 0xFFFFFFFFu; }

uint32_t GetGenericTrackerIndex(int32_t n) {
  /* As a library answers when its list shrank since the count was taken. */
  const char *zero = getenv("HALVEX_STUB_TRACKER_ZERO_AT");
  if (zero != NULL && n == (int32_t)atoi(zero)) return 0;
  if (n == 0) return 5;
  if (n == 1) return 0xFFFFFFFFu;
  return (uint32_t)n * 1000003u;
}

uint32_t GetCurrentHighestGenericTrackerIndex(void) { return 0xFFFFFFFFu; }

double *GetControllerPositionAtTriggerPress(void) {
  double *position = malloc(3 * sizeof(double));
  if (position == NULL) abort();
  position[0] = NAN;
  position[1] = 1e308;
  position[2] = -1.0;
  return position;
}
