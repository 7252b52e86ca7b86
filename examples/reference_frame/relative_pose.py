"""Where a device is as seen from a reference tracker: its position and
orientation in the reference's own frame, rather than the room's.

    python3 relative_pose.py REFERENCE DEVICE

REFERENCE and DEVICE are device indices (0..63). The library is found as the
Python package finds it (HALVEX_LIBRARY, else libHalvex.so.1), and the runtime
as the OpenVR loader finds it. The room's frame: docs/room-frame.md.

With the reference's pose (rotation R_ref, position t_ref) and the device's
(R_dev, t_dev), the device in the reference's frame is

    R_rel = R_ref^T R_dev,    t_rel = R_ref^T (t_dev - t_ref)

that is the inverse of the reference's pose times the device's. With unit
quaternions q_rel = conj(q_ref) * q_dev, and t_rel is t_dev - t_ref turned by
conj(q_ref).
"""

from __future__ import annotations

import sys
from typing import List, Sequence, Tuple

Vector = Tuple[float, float, float]
Quaternion = Tuple[float, float, float, float]  # (w, x, y, z)
Matrix = List[List[float]]  # 3 rows of 4: rotation, then position


def conjugate(q: Quaternion) -> Quaternion:
    w, x, y, z = q
    return (w, -x, -y, -z)


def multiply(a: Quaternion, b: Quaternion) -> Quaternion:
    """a * b: the rotation b, then a."""
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def rotate(q: Quaternion, v: Vector) -> Vector:
    """v turned by the unit quaternion q: q * (0, v) * conj(q)."""
    _, x, y, z = multiply(multiply(q, (0.0, *v)), conjugate(q))
    return (x, y, z)


def relative_pose(reference_position: Vector, reference_quaternion: Quaternion,
                  device_position: Vector, device_quaternion: Quaternion
                  ) -> Tuple[Vector, Quaternion]:
    """The device's position and orientation in the reference's frame."""
    inverse = conjugate(reference_quaternion)
    offset = tuple(d - r for d, r in zip(device_position, reference_position))
    position = rotate(inverse, offset)  # type: ignore[arg-type]
    q = multiply(inverse, device_quaternion)
    # q and -q are the same rotation: the one with w >= 0 is given.
    if q[0] < 0:
        q = (-q[0], -q[1], -q[2], -q[3])
    return position, q


def as_matrix(flat: Sequence[float]) -> Matrix:
    """The library's 12 numbers, row-major, as 3 rows of 4."""
    return [list(flat[4 * r:4 * r + 4]) for r in range(3)]


def relative_matrix(reference: Matrix, device: Matrix) -> Matrix:
    """inverse(reference) * device, for 3x4 poses [R | t]: [R_ref^T R_dev | R_ref^T (t_dev - t_ref)]."""
    out = []
    for r in range(3):
        row = [sum(reference[k][r] * device[k][c] for k in range(3)) for c in range(3)]
        row.append(sum(reference[k][r] * (device[k][3] - reference[k][3]) for k in range(3)))
        out.append(row)
    return out


def shown(value: float) -> str:
    """Six decimals; a float's rounding left at zero reads as 0, not -0."""
    text = f"{value:.6f}"
    return "0.000000" if text == "-0.000000" else text


def main(argv: List[str]) -> int:
    if len(argv) != 3:
        print("usage: relative_pose.py REFERENCE DEVICE", file=sys.stderr)
        return 2
    try:
        reference, device = int(argv[1]), int(argv[2])
    except ValueError:
        print(f"relative_pose.py: not device indices: {argv[1]!r} {argv[2]!r}", file=sys.stderr)
        return 2
    import halvex  # the project's binding

    host = halvex.load()
    error = host.init()
    if error != 0:
        print(f"relative_pose.py: no connection to the runtime: {halvex.init_error_name(error)} "
              f"({error})", file=sys.stderr)
        return 1
    # Each value is a query of its own: in a moving room, read the two devices
    # as close together as possible (or take them from one --csv row).
    position, quaternion = relative_pose(host.position(reference), host.quaternion(reference),
                                         host.position(device), host.quaternion(device))
    matrix = relative_matrix(as_matrix(host.pose_matrix(reference)),
                             as_matrix(host.pose_matrix(device)))
    print(f"device {device} in the frame of device {reference} "
          "(metres; quaternion w x y z)")
    print("position " + " ".join(shown(v) for v in position))
    print("quaternion " + " ".join(shown(v) for v in quaternion))
    for row in matrix:
        print("matrix " + " ".join(shown(v) for v in row))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
