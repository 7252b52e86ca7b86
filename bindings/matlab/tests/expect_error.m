function expect_error(identifier, args)
% Fails unless halvex(ARGUMENTS{:}) raises an error IDENTIFIER whose message is
% one line.
  try
    halvex(args{:});
  catch err
    if ~strcmp(err.identifier, identifier) || any(err.message == sprintf('\n'))
      error('halvex(%s): raised %s "%s", expected %s', describe(args), err.identifier, ...
            err.message, identifier);
    end
    return;
  end
  error('halvex(%s): raised nothing, expected %s', describe(args), identifier);
end

function text = describe(args)
  parts = cellfun(@(a) [class(a) ' ' mat2str(size(a))], args, 'UniformOutput', false);
  text = strjoin(parts, ', ');
end
