function build_halvex(outdir, incdir)
%BUILD_HALVEX  Builds the MEX function halvex from its C sources.
%   build_halvex                  builds halvex.<mexext> in the current folder
%   build_halvex(OUTDIR)          in OUTDIR
%   build_halvex(OUTDIR, INCDIR)  with Halvex's headers from INCDIR
%
%   The sources are the files beside this one: bindings/matlab in Halvex's
%   source tree, PREFIX/share/halvex/matlab when installed. The headers
%   (halvex_exports.h) are taken from Halvex/include of the source tree, or
%   PREFIX/include when installed, unless INCDIR names them.
%
%   MATLAB builds with mex and the C compiler `mex -setup C` chose: GCC on
%   Linux (halvex.mexa64, linked with libdl), MSVC or MinGW-w64 on Windows
%   (halvex.mexw64). GNU Octave builds with mkoctfile --mex (halvex.mex).
%   The MEX file needs neither Halvex's library nor its import library to be
%   built: it loads the library when first called. Then
%
%     addpath(OUTDIR)
%     setenv('HALVEX_LIBRARY', '/path/to/libHalvex.so.1')   % or put Halvex.dll beside the MEX file
%     halvex('init')
%
%   See also HALVEX.
  here = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = pwd;
  end
  if nargin < 2 || isempty(incdir)
    incdir = '';
    for candidate = {fullfile(here, '..', '..', 'Halvex', 'include'), ...
                     fullfile(here, '..', '..', '..', 'include')}
      if exist(fullfile(candidate{1}, 'halvex_exports.h'), 'file')
        incdir = candidate{1};
        break;
      end
    end
    if isempty(incdir)
      error('halvex:build', ['build_halvex: halvex_exports.h is neither in Halvex/include ', ...
            'of the source tree nor in PREFIX/include; pass its folder as INCDIR']);
    end
  end
  sources = fullfile(here, {'halvex_mex.c', 'halvex_library.c'});

  if exist('OCTAVE_VERSION', 'builtin')
    [output, status] = mkoctfile('--mex', ['-I' here], ['-I' incdir], ...
                                 '-o', fullfile(outdir, 'halvex.mex'), sources{:});
    if status ~= 0
      error('halvex:build', 'build_halvex: mkoctfile failed: %s', output);
    end
  else
    flags = {'-outdir', outdir, '-output', 'halvex', ['-I' here], ['-I' incdir]};
    if isunix
      flags{end + 1} = '-ldl';  % dlopen, part of libc only from glibc 2.34 on
    end
    mex(flags{:}, sources{:});
  end
  % The help beside the MEX file, which takes precedence over it there.
  if ~strcmp(canonical(outdir), canonical(here))
    copyfile(fullfile(here, 'halvex.m'), outdir);
  end
  rehash;  % so that the new files are seen at once
  fprintf('build_halvex: built %s\n', fullfile(outdir, ['halvex.' built_extension()]));
end

function extension = built_extension()
  if exist('OCTAVE_VERSION', 'builtin')
    extension = 'mex';
  else
    extension = mexext;
  end
end

function path = canonical(folder)
  path = folder;
  [ok, attributes] = fileattrib(folder);
  if ok
    path = attributes.Name;
  end
end
