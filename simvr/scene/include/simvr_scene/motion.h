// Poses and validity as pure functions of time: the same scene gives the same
// answer at the same instant.
#ifndef SIMVR_SCENE_MOTION_H
#define SIMVR_SCENE_MOTION_H

#include <simvr_scene/scene.h>

#include <openvr.h>

#include <vector>

namespace simvr::scene {

Pose poseAt(const Motion &motion, double seconds);
bool poseValidAt(const std::vector<LostInterval> &lost, double seconds);

// Rotation of a unit quaternion and the position, as the runtime reports them.
vr::HmdMatrix34_t toMatrix(const Pose &pose);

Quat normalized(const Quat &q);
Vec3 normalized(const Vec3 &v);

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_MOTION_H
