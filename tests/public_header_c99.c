/* Builds only if the public header is plain C99; takes every export's address
 * so a missing declaration fails the build. */
#include <halvex.h>

#include <stddef.h>

typedef void (*AnyFunction)(void);

const AnyFunction halvex_all_exports[] = {
    (AnyFunction)InitOpenVRConnection,
    (AnyFunction)IsOpenVRConnected,
    (AnyFunction)GetTrackedObjectXPosition,
    (AnyFunction)GetTrackedObjectYPosition,
    (AnyFunction)GetTrackedObjectZPosition,
    (AnyFunction)GetTrackedObjectQuaternionW,
    (AnyFunction)GetTrackedObjectQuaternionX,
    (AnyFunction)GetTrackedObjectQuaternionY,
    (AnyFunction)GetTrackedObjectQuaternionZ,
    (AnyFunction)GetTrackedObjectPose,
    (AnyFunction)GetLeftControllerIndex,
    (AnyFunction)GetRightControllerIndex,
    (AnyFunction)GetNumberOfGenericTrackers,
    (AnyFunction)GetGenericTrackerIndex,
    (AnyFunction)GetCurrentHighestGenericTrackerIndex,
    (AnyFunction)GetControllerPositionAtTriggerPress,
};
