// The names a scene gives event types and buttons, in its JSON and in an
// event CSV alike.
#ifndef SIMVR_SCENE_EVENT_NAMES_H
#define SIMVR_SCENE_EVENT_NAMES_H

#include <openvr.h>

#include <map>
#include <string>

namespace simvr::scene {

inline const std::map<std::string, vr::EVREventType> kEventTypes = {
    {"button_press", vr::VREvent_ButtonPress},
    {"button_unpress", vr::VREvent_ButtonUnpress},
};
inline const std::map<std::string, vr::EVRButtonId> kButtons = {
    {"trigger", vr::k_EButton_SteamVR_Trigger},   {"grip", vr::k_EButton_Grip},
    {"menu", vr::k_EButton_ApplicationMenu},      {"system", vr::k_EButton_System},
    {"touchpad", vr::k_EButton_SteamVR_Touchpad}, {"a", vr::k_EButton_A},
};

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_EVENT_NAMES_H
