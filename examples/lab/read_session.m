function [rows, clocks] = read_session(path, block_bytes)
% READ_SESSION  Reads a pose recording of halvex-monitor (--csv FILE, or the
% NAME.csv of --record NAME.json) in GNU Octave or MATLAB.
%   [rows, clocks] = read_session('session.csv') returns one row per pose,
%   columns time, device, x, y, z, qw, qx, qy, qz, and the recording's clocks:
%   clocks.start and clocks.end, each with fields utc (ISO 8601 text), clock
%   (the monotonic clock's name) and reading (its reading in seconds).
%   The '#' lines (the clocks, skipped frames, #lost marks) are left out of
%   the rows. The file is read in blocks, so an hour's recording needs the
%   rows' memory and little more. sscanf reads every number exactly as
%   written; Octave's textscan may not (its last digit can differ), and
%   dlmread reads the '#' lines as rows of zeros. read_session(path, N)
%   reads blocks of N bytes (default 64 MiB).
  if nargin < 2
    block_bytes = 64 * 2^20;
  end
  fid = fopen(path, 'r');
  if fid < 0
    error('read_session:open', 'cannot open %s', path);
  end
  closer = onCleanup(@() fclose(fid));
  fgetl(fid);                      % time,device,x,y,z,qw,qx,qy,qz
  start_line = fgetl(fid);         % # start utc=... clock=... reading=... time=...
  clocks.start = anchor(start_line, 'start');
  parts = {};
  carried = '';
  while true
    block = fread(fid, block_bytes, '*char')';
    at_end = isempty(block);
    text = [carried block];
    if ~at_end
      % A block ends inside a line: that line waits for the next block.
      cut = find(text == sprintf('\n'), 1, 'last');
      if isempty(cut)
        carried = text;
        continue;
      end
      carried = text(cut + 1:end);
      text = text(1:cut);
    end
    if any(text == '#')
      tail = text;  % the last block's '#' lines hold the end anchor
      text = regexprep(text, '^#[^\n]*\n?', '', 'lineanchors');
    end
    values = sscanf(text, '%f,%f,%f,%f,%f,%f,%f,%f,%f');
    parts{end + 1} = reshape(values, 9, [])';
    if at_end
      break;
    end
  end
  rows = vertcat(zeros(0, 9), parts{:});
  if exist('tail', 'var')
    clocks.end = anchor(tail, 'end');
  else
    clocks.end = anchor('', 'end');
  end
end

function found = anchor(text, kind)
  token = regexp(text, ['# ' kind ' utc=(\S+) clock=(\S+) reading=(\S+)'], 'tokens', 'once');
  if isempty(token)
    found = struct('utc', '', 'clock', '', 'reading', NaN);
  else
    found = struct('utc', token{1}, 'clock', token{2}, 'reading', str2double(token{3}));
  end
end
