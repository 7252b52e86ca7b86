function expect_same(actual, expected, what)
% Fails unless ACTUAL has the class, size and values of EXPECTED.
  if ~strcmp(class(actual), class(expected)) || ~isequal(size(actual), size(expected)) || ...
     ~isequal(actual, expected)
    error('%s: got %s %s, expected %s %s', what, class(actual), mat2str(actual, 17), ...
          class(expected), mat2str(expected, 17));
  end
end
