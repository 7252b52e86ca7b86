% build_halvex builds the MEX function from the sources in this tree, into a
% folder of its own below the current one, and that MEX file works.
outdir = fullfile(pwd, 'built-by-build_halvex');
if exist(outdir, 'dir')
  confirm_recursive_rmdir(false);
  rmdir(outdir, 's');
end
mkdir(outdir);
build_halvex(outdir);
addpath(outdir);
built = which('halvex');
assert(strcmp(built, fullfile(outdir, 'halvex.mex')), ['halvex is ' built]);
assert(exist(fullfile(outdir, 'halvex.m'), 'file') == 2, 'no help beside the MEX file');
expect_same(halvex('init'), 0, 'init');
expect_same(halvex('position', 5), [1 1.25 0.5], 'position 5');
expect_error('halvex:badArgument', {'position', NaN});
