% relative_pose.m against the still room (still_room.json) through the real
% loader: tracker 5 at (1, 0, -2) turned 90 degrees about +y, tracker 6 at
% (1, 1, -3) unturned, tracker 7 at (3, 0.5, -2) turned 90 degrees about +x.
function test_relative_pose()
  if halvex('init') ~= 0
    error('no connection to the simulated runtime');
  end
  h = sqrt(0.5);
  cases = {
    5, 6, [1 1 0],     [h 0 -h 0],         [0 0 -1 1; 0 1 0 1; 1 0 0 0];
    5, 7, [0 0.5 2],   [0.5 0.5 -0.5 0.5], [0 -1 0 0; 0 0 -1 0.5; 1 0 0 2];
    6, 5, [0 -1 1],    [h 0 h 0],          [0 0 1 0; 0 1 0 -1; -1 0 0 1];
    7, 7, [0 0 0],     [1 0 0 0],          [1 0 0 0; 0 1 0 0; 0 0 1 0];
  };
  for k = 1:rows(cases)
    [reference, device, position, quaternion, matrix] = cases{k, :};
    what = sprintf('device %d from %d', device, reference);
    [p, q, M] = relative_pose(reference, device);
    near(p, position, [what ' position']);
    near(q, quaternion, [what ' quaternion']);
    near(M, matrix, [what ' matrix']);
    % The reference's pose times the relative one is the device's again.
    R = halvex('pose', reference);
    back = [R(:, 1:3) * M(:, 1:3), R(:, 1:3) * M(:, 4) + R(:, 4)];
    near(back, halvex('pose', device), [what ' composed back']);
  end
  % Without outputs it prints the same, as a user sees it.
  text = evalc('relative_pose(5, 7)');
  wanted = sprintf(['device 7 in the frame of device 5 (metres; quaternion w x y z)\n', ...
                    'position 0.000000 0.500000 2.000000\n', ...
                    'quaternion 0.500000 0.500000 -0.500000 0.500000\n', ...
                    'matrix 0.000000 -1.000000 0.000000 0.000000\n', ...
                    'matrix 0.000000 0.000000 -1.000000 0.500000\n', ...
                    'matrix 1.000000 0.000000 0.000000 2.000000\n']);
  if ~strcmp(text, wanted)
    error('printed:\n%s\nwanted:\n%s', text, wanted);
  end
end

function near(actual, expected, what)
  if ~isequal(size(actual), size(expected)) || any(abs(actual(:) - expected(:)) > 1e-6)
    error('%s: got %s, expected %s', what, mat2str(actual, 9), mat2str(expected, 9));
  end
end
