function varargout = halvex(varargin)
%HALVEX  The state of a VR tracking system, read through libHalvex.
%   halvex is a MEX function (halvex.mex in Octave, halvex.mexa64 or
%   halvex.mexw64 in MATLAB); this file holds its help. One command per
%   function of the library; device indices are OpenVR's, from 0, and tracker
%   numbers count from 0.
%
%   err = halvex('init')          connects; the EVRInitError code, 0 = connected
%   tf  = halvex('connected')     logical: did the last 'init' connect?
%   i   = halvex('left')          device index of the left controller
%   i   = halvex('right')         ... of the right one (4294967295: none)
%   n   = halvex('tracker_count') generic trackers with a valid pose
%   i   = halvex('tracker', n)    device index of tracker n (0 .. count-1)
%   i   = halvex('highest')       device index of the highest tracker
%   p   = halvex('position', i)   1x3 [x y z] in metres, y up
%   q   = halvex('quaternion', i) 1x4 [w x y z]
%   M   = halvex('pose', i)       3x4 [R t]: M(r+1, c+1) is the library's
%                                 element 4r + c (row-major)
%   p   = halvex('trigger')       1x3 [x y z] of the device at the next
%                                 queued trigger press; zeros when the event
%                                 taken was none
%
%   Every result is a double (logical for 'connected'). An index must be a
%   real, finite whole number in the int32 range; anything else raises
%   halvex:badArgument, an unknown command halvex:badCommand, and a library
%   that cannot be loaded halvex:noLibrary.
%
%   The library is the file named by the environment variable HALVEX_LIBRARY
%   (halvex-monitor --print-env exports it), else libHalvex.so.1 (Halvex.dll)
%   as the system finds it. It is loaded on the first call and stays loaded.
%
%   Example:
%     if halvex('init') == 0
%       p = halvex('position', halvex('tracker', 0))
%     end
%
%   See also BUILD_HALVEX.

  % Reached only when no MEX file of this name comes first on the path.
  error('halvex:noMex', ['halvex: no MEX file halvex comes before %s on the path: ', ...
        'build it (build_halvex) and addpath its folder'], [mfilename('fullpath') '.m']);
end
