% How the MEX function finds libHalvex: the file HALVEX_LIBRARY names, with a
% message naming it when that fails (and another try at the next call), else
% libHalvex.so.1 through its run path, the build's library.
setenv('HALVEX_LIBRARY', '/nonexistent/libHalvex.so.1');
expect_error('halvex:noLibrary', {'init'});
try
  halvex('position', 5);
catch err
  assert(~isempty(strfind(err.message, '/nonexistent/libHalvex.so.1')), err.message);
end
% A wrong call is still told as one before any library is needed.
expect_error('halvex:badCommand', {'jump'});
expect_error('halvex:badArgument', {'position', NaN});

% A library without the exports is refused, and left.
setenv('HALVEX_LIBRARY', 'libm.so.6');
try
  halvex('init');
  error('libm.so.6 taken for libHalvex');
catch err
  expect_same(err.identifier, 'halvex:noLibrary', 'identifier for libm');
  assert(~isempty(strfind(err.message, 'lacks the export InitOpenVRConnection')), err.message);
end

unsetenv('HALVEX_LIBRARY');
expect_same(halvex('init'), 0, 'init through the run path');
expect_same(halvex('position', 5), [1 1.25 0.5], 'position 5');
% Once loaded it stays: HALVEX_LIBRARY is not read again.
setenv('HALVEX_LIBRARY', '/nonexistent/libHalvex.so.1');
expect_same(halvex('connected'), true, 'connected');
