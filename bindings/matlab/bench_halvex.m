function bench_halvex(calls)
%BENCH_HALVEX  Measures what one call of the MEX function halvex costs.
%   bench_halvex          10^5 calls of each command shown
%   bench_halvex(CALLS)   CALLS calls of each
%
%   Connects first (halvex('init')), so run it where halvex-monitor
%   --print-env's variables point at a runtime. Prints the mean time per call
%   in microseconds, beside a call of a MEX-free builtin for scale.
  if nargin < 1
    calls = 1e5;
  end
  if halvex('init') ~= 0
    error('halvex:bench', 'bench_halvex: no connection to a runtime');
  end
  % Each loop is parsed once and runs the call as written, so the time is the
  % call's own and the loop's; the empty loop gives the loop's.
  cases = {'empty loop', '';
           'builtin abs(5)', 'abs(5);';
           'connected', 'halvex(''connected'');';
           'right', 'halvex(''right'');';
           'tracker_count', 'halvex(''tracker_count'');';
           'position', 'halvex(''position'', 5);';
           'quaternion', 'halvex(''quaternion'', 5);';
           'pose', 'halvex(''pose'', 0);';
           'trigger', 'halvex(''trigger'');'};
  for k = 1:size(cases, 1)
    loop = sprintf('for n = 1:%d, %s end', calls, cases{k, 2});
    start = tic;
    eval(loop);
    fprintf('%-16s %8.2f us per call\n', cases{k, 1}, toc(start) / calls * 1e6);
  end
end
