% The pose matrix keeps the library's row-major order: a tracker turned by
% 120 degrees about (1, 1, 1) has a rotation that is not its own transpose.
expect_same(halvex('init'), 0, 'init');
expect_same(halvex('tracker', 0), 7, 'tracker 0');
expect_same(halvex('pose', 7), [0 0 1 1; 1 0 0 2; 0 1 0 3], 'pose 7');
expect_same(halvex('position', 7), [1 2 3], 'position 7');
expect_same(halvex('quaternion', 7), [0.5 0.5 0.5 0.5], 'quaternion 7');

% The rotation of the quaternion 'quaternion' returns maps x to y, as the
% matrix's first column does.
q = halvex('quaternion', 7);
[w, x, y, z] = deal(q(1), q(2), q(3), q(4));
R = [1 - 2 * (y^2 + z^2), 2 * (x * y - w * z), 2 * (x * z + w * y);
     2 * (x * y + w * z), 1 - 2 * (x^2 + z^2), 2 * (y * z - w * x);
     2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x^2 + y^2)];
M = halvex('pose', 7);
expect_same(M(:, 1:3), R, 'rotation of the quaternion');
expect_same(M * [1; 0; 0; 1], [1; 3; 3], 'x axis moved by the pose');
