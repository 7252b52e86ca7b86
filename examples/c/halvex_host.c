/* A minimal C host: connects, prints one look at the tracking state, then
 * takes what is queued of the trigger presses. */
#include <halvex.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* vr::k_unTrackedDeviceIndexInvalid: no device holds the role. */
#define HALVEX_NO_DEVICE 0xFFFFFFFFu

static void print_role(const char *hand, uint32_t index) {
  if (index == HALVEX_NO_DEVICE) {
    printf("%s controller: none\n", hand);
  } else {
    printf("%s controller: %" PRIu32 "\n", hand, index);
  }
}

int main(void) {
  const int32_t error = InitOpenVRConnection();
  if (error != 0) {
    fprintf(stderr, "halvex_host: no connection to the OpenVR runtime (EVRInitError %" PRId32 ")\n",
            error);
    return 1;
  }
  printf("connected: %s\n", IsOpenVRConnected() ? "yes" : "no");
  print_role("left", GetLeftControllerIndex());
  print_role("right", GetRightControllerIndex());

  const uint32_t trackers = GetNumberOfGenericTrackers();
  printf("generic trackers: %" PRIu32 "\n", trackers);
  for (uint32_t n = 0; n < trackers; ++n) {
    const int32_t i = (int32_t)GetGenericTrackerIndex((int32_t)n);
    printf("  tracker %" PRId32 ": position (%g, %g, %g), quaternion (%g, %g, %g, %g)\n", i,
           GetTrackedObjectXPosition(i), GetTrackedObjectYPosition(i), GetTrackedObjectZPosition(i),
           GetTrackedObjectQuaternionW(i), GetTrackedObjectQuaternionX(i),
           GetTrackedObjectQuaternionY(i), GetTrackedObjectQuaternionZ(i));
  }
  if (trackers > 0) {
    printf("highest tracker: %" PRIu32 "\n", GetCurrentHighestGenericTrackerIndex());
  }

  /* The library's one buffer: copy it before the next call overwrites it. */
  double headset[12];
  memcpy(headset, GetTrackedObjectPose(0), sizeof headset);
  printf("device 0 pose: [%g %g %g %g; %g %g %g %g; %g %g %g %g]\n", headset[0], headset[1],
         headset[2], headset[3], headset[4], headset[5], headset[6], headset[7], headset[8],
         headset[9], headset[10], headset[11]);

  /* Each call takes one event; zeros mean it was no trigger press (or none
   * was queued). The array is ours to free. */
  for (int polls = 0; polls < 16; ++polls) {
    double *press = GetControllerPositionAtTriggerPress();
    if (press[0] != 0.0 || press[1] != 0.0 || press[2] != 0.0) {
      printf("trigger pressed at (%g, %g, %g)\n", press[0], press[1], press[2]);
    }
    free(press);
  }
  return 0;
}
