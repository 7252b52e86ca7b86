// Every name the room stream uses, spelled once: the keys of a frame (what
// --json prints per line and /frames sends as its data), of the `devices`
// event, of a gap event, and the events' names. The writer and the reader
// both use these; docs/streaming.md describes the shapes they make.
#ifndef ROOM_STREAM_SCHEMA_H
#define ROOM_STREAM_SCHEMA_H

namespace room_stream {

namespace key {
// A frame.
inline constexpr char kFrame[] = "frame";
inline constexpr char kTime[] = "time";
inline constexpr char kConnected[] = "connected";
inline constexpr char kLeft[] = "left";
inline constexpr char kRight[] = "right";
inline constexpr char kTrackers[] = "trackers";
inline constexpr char kCount[] = "count";
inline constexpr char kHighest[] = "highest";
inline constexpr char kDevices[] = "devices";  // of a frame, of its trackers, of the event
inline constexpr char kTrigger[] = "trigger";
inline constexpr char kLost[] = "lost";
// Every slot the sender's runtime has a device in: its pose matrix ("m", the
// 12 floats row by row) and validity.
inline constexpr char kSlots[] = "slots";
inline constexpr char kMatrix[] = "m";
// The first --json line's clocks at the run's start.
inline constexpr char kStart[] = "start";
inline constexpr char kUtc[] = "utc";
inline constexpr char kClock[] = "clock";
inline constexpr char kReading[] = "reading";
// A device's pose, and a press's position (x, y, z only).
inline constexpr char kIndex[] = "index";
inline constexpr char kX[] = "x";
inline constexpr char kY[] = "y";
inline constexpr char kZ[] = "z";
inline constexpr char kQw[] = "qw";
inline constexpr char kQx[] = "qx";
inline constexpr char kQy[] = "qy";
inline constexpr char kQz[] = "qz";
// A slot of the `devices` event.
inline constexpr char kClass[] = "class";
inline constexpr char kSerial[] = "serial";
inline constexpr char kRole[] = "role";
inline constexpr char kValid[] = "valid";
// The devices event's slots that the frames name nowhere else (a base
// station, a tracker never tracked): apart from "devices", which older
// readers take as the frame's own.
inline constexpr char kOthers[] = "others";
// A gap event, and the end event.
inline constexpr char kFirst[] = "first";
inline constexpr char kLast[] = "last";
inline constexpr char kEnd[] = "end";
}  // namespace key

// The `role` of a hand's controller in the `devices` event.
inline constexpr char kLeftHandRole[] = "left_hand";
inline constexpr char kRightHandRole[] = "right_hand";

// Events by name; a frame is an event without a name ("message").
namespace event {
inline constexpr char kFrame[] = "message";
inline constexpr char kDevices[] = "devices";
inline constexpr char kGap[] = "gap";
inline constexpr char kEnd[] = "end";
}  // namespace event

}  // namespace room_stream

#endif  // ROOM_STREAM_SCHEMA_H
