function [position, quaternion, matrix] = relative_pose(reference, device)
% RELATIVE_POSE  Where DEVICE is as seen from the tracker REFERENCE.
%   [POSITION, QUATERNION, MATRIX] = RELATIVE_POSE(REFERENCE, DEVICE) reads both
%   devices through the halvex MEX function (connected with halvex('init')
%   first) and gives DEVICE's pose in REFERENCE's own frame: POSITION [x y z]
%   in metres, QUATERNION [w x y z] with w >= 0, and MATRIX, the 3x4 pose
%   [R t]. Without outputs it prints them. The room's frame: docs/room-frame.md.
%
%   With the reference's pose [R_ref t_ref] and the device's [R_dev t_dev]:
%     R_rel = R_ref' * R_dev,  t_rel = R_ref' * (t_dev - t_ref)
%   the inverse of the reference's pose times the device's; with unit
%   quaternions q_rel = conj(q_ref) * q_dev.

  % Each value is a query of its own: in a moving room, read the two devices
  % as close together as possible.
  p_ref = halvex('position', reference);
  q_ref = halvex('quaternion', reference);
  p_dev = halvex('position', device);
  q_dev = halvex('quaternion', device);
  M_ref = halvex('pose', reference);
  M_dev = halvex('pose', device);

  inverse = [q_ref(1), -q_ref(2:4)];
  position = quaternion_rotate(inverse, p_dev - p_ref);
  quaternion = quaternion_multiply(inverse, q_dev);
  if quaternion(1) < 0
    quaternion = -quaternion;  % q and -q are the same rotation
  end

  R_ref = M_ref(:, 1:3);
  matrix = [R_ref' * M_dev(:, 1:3), R_ref' * (M_dev(:, 4) - M_ref(:, 4))];

  if nargout == 0
    printf('device %d in the frame of device %d (metres; quaternion w x y z)\n', device, reference);
    printf('position %s\n', shown(position));
    printf('quaternion %s\n', shown(quaternion));
    for r = 1:3
      printf('matrix %s\n', shown(matrix(r, :)));
    end
    clear position quaternion matrix
  end
end

function q = quaternion_multiply(a, b)
% a * b: the rotation b, then a; both [w x y z].
  q = [a(1) * b(1) - a(2) * b(2) - a(3) * b(3) - a(4) * b(4), ...
       a(1) * b(2) + a(2) * b(1) + a(3) * b(4) - a(4) * b(3), ...
       a(1) * b(3) - a(2) * b(4) + a(3) * b(1) + a(4) * b(2), ...
       a(1) * b(4) + a(2) * b(3) - a(3) * b(2) + a(4) * b(1)];
end

function v = quaternion_rotate(q, v)
% v [x y z] turned by the unit quaternion q: q * (0, v) * conj(q).
  turned = quaternion_multiply(quaternion_multiply(q, [0, v]), [q(1), -q(2:4)]);
  v = turned(2:4);
end

function text = shown(values)
% Six decimals each; a rounding left at zero reads as 0, not -0.
  values(abs(values) < 5e-7) = 0;
  text = strtrim(sprintf('%.6f ', values));
end
