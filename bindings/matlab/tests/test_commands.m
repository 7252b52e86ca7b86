% Every command of the MEX function on the minimal scene, in strict mode: the
% values examples/c/halvex_host.c prints, the error identifiers, and the one
% trigger press taken once.
none = 4294967295;  % vr::k_unTrackedDeviceIndexInvalid

% A wrong call is refused before anything reaches the library: none of these
% takes the queued trigger press.
bad_calls = {
  'halvex:badCommand',  {}
  'halvex:badCommand',  {'jump'}
  'halvex:badCommand',  {''}
  'halvex:badCommand',  {'INIT'}
  'halvex:badCommand',  {42}
  'halvex:badCommand',  {{'init'}}
  'halvex:badCommand',  {['init'; 'left']}
  'halvex:badCommand',  {'trigger_with_a_name_longer_than_any_command'}
  'halvex:badCommand',  {sprintf('trig\nger')}
  'halvex:badArgument', {'trigger', 0}
  'halvex:badArgument', {'init', 0}
  'halvex:badArgument', {'position'}
  'halvex:badArgument', {'tracker'}
  'halvex:badArgument', {'pose', 0, 1}
  'halvex:badArgument', {'position', '5'}
  'halvex:badArgument', {'position', true}
  'halvex:badArgument', {'position', {5}}
  'halvex:badArgument', {'position', []}
  'halvex:badArgument', {'position', [5 5]}
  'halvex:badArgument', {'position', complex(5, 1)}
  'halvex:badArgument', {'position', sparse(5)}
  'halvex:badArgument', {'quaternion', 0.5}
  'halvex:badArgument', {'quaternion', NaN}
  'halvex:badArgument', {'pose', Inf}
  'halvex:badArgument', {'pose', -Inf}
  'halvex:badArgument', {'position', 2147483648}
  'halvex:badArgument', {'position', -2147483649}
  'halvex:badArgument', {'tracker', int64(2147483648)}
  'halvex:badArgument', {'tracker', uint64(18446744073709551615)}
  'halvex:badArgument', {'tracker', single(1e10)}
};
for k = 1:size(bad_calls, 1)
  expect_error(bad_calls{k, 1}, bad_calls{k, 2});
end
try
  [x, y] = halvex('position', 5);
  error('two outputs: no error');
catch err
  expect_same(err.identifier, 'halvex:badCommand', 'two outputs');
end

expect_same(halvex('init'), 0, 'init');
expect_same(halvex('connected'), true, 'connected');
expect_same(halvex('left'), none, 'left');
expect_same(halvex('right'), 3, 'right');
expect_same(halvex('tracker_count'), 1, 'tracker_count');
expect_same(halvex('tracker', 0), 5, 'tracker 0');
expect_same(halvex('highest'), 5, 'highest');
expect_same(halvex('position', 5), [1 1.25 0.5], 'position 5');
expect_same(halvex('quaternion', 5), [1 0 0 0], 'quaternion 5');
% OpenVR's pose matrix holds floats: 1.7 arrives as the float nearest to it,
% which the C example's %g prints as 1.7.
expect_same(halvex('pose', 0), [1 0 0 0; 0 1 0 double(single(1.7)); 0 0 1 0], 'pose 0');
expect_same(halvex('position', 3), [0.25 1 -0.5], 'position 3');

% Any numeric class carries an index; every int32 reaches the library, which
% answers for no device outside 0..63.
for index = {int8(5), uint16(5), int32(5), int64(5), single(5), 5}
  expect_same(halvex('position', index{1}), [1 1.25 0.5], ['position ' class(index{1})]);
end
for index = {64, -1, 2147483647, -2147483648, int32(-2147483648)}
  expect_same(halvex('position', index{1}), [0 0 0], 'position outside');
  expect_same(halvex('quaternion', index{1}), [0.5 0.5 0.5 0.5], 'quaternion outside');
  expect_same(halvex('pose', index{1}), zeros(3, 4), 'pose outside');
  expect_same(halvex('tracker', index{1}), 0, 'tracker outside');
end

% The queue holds one trigger press: it is taken by one call, and every later
% call answers zeros.
presses = zeros(0, 3);
for poll = 1:32
  press = halvex('trigger');
  expect_same(size(press), [1 3], 'trigger size');
  if any(press ~= 0)
    presses(end + 1, :) = press;
  end
end
expect_same(presses, [0.25 1 -0.5], 'trigger presses');

% The shell form works as well.
halvex init;
expect_same(halvex('connected'), true, 'connected after a second init');
