% Text given as the command, of any length and holding any character: it is
% taken only when it is a command's whole name, and a wrong one is told with a
% message that quotes what was given (escaped, and cut after 40 characters),
% never anything else. ctest runs this under valgrind as well.
list = ['; the commands: init, connected, left, right, tracker_count, tracker, ' ...
        'highest, position, quaternion, pose, trigger'];
unknown = @(quoted) ['unknown command ''' quoted '''' list];
cut = @(quoted, length) sprintf('unknown command ''%s...'' (%d characters)%s', quoted, ...
                                length, list);
not_text = ['the command must be text, e.g. halvex(''init'')' list];
e = @(n) repmat('e', 1, n);

cases = {
  % given                               the message
  e(31),                                unknown(e(31))
  e(32),                                unknown(e(32))
  e(33),                                unknown(e(33))
  e(40),                                unknown(e(40))
  e(41),                                cut(e(40), 41)
  repmat('ab', 1, 500),                 cut(repmat('ab', 1, 20), 1000)
  ['trigger' repmat(' ', 1, 25)],       unknown(['trigger' repmat(' ', 1, 25)])
  'trigger ',                           unknown('trigger ')
  'trigge',                             unknown('trigge')
  '',                                   unknown('')
  char(zeros(0, 5)),                    unknown('')
  ['init' char(0)],                     unknown('init\x00')
  [char(0) 'init'],                     unknown('\x00init')
  ['pose' char(0) 'x'],                 unknown('pose\x00x')
  [char(27) '[2J'],                     unknown('\x1b[2J')
  sprintf('trig\nger'),                 unknown('trig\x0ager')
  char(127),                            unknown('\x7f')
  'a\b',                                unknown('a\\b')
  '%s%d%%\n',                           unknown('%s%d%%\\n')
  'it''s',                              unknown('it''s')
  char([195 156 110 195 175]),          unknown('\xc3\x9cn\xc3\xaf')
  repmat(char(200), 1, 32),             unknown(repmat('\xc8', 1, 32))
  repmat(char(0), 1, 1000),             cut(repmat('\x00', 1, 40), 1000)
  42,                                   not_text
  true,                                 not_text
  int8('init'),                         not_text
  {'init'},                             not_text
  struct('command', 'init'),            not_text
  [],                                   not_text
  ['init'; 'left'],                     not_text
  transpose('init'),                    not_text
  reshape('initinit', 1, 4, 2),         not_text
};
for k = 1:size(cases, 1)
  given = cases{k, 1};
  expected = cases{k, 2};
  try
    halvex(given);
    error('case %d: halvex(%s) raised nothing', k, class(given));
  catch err
    % Octave puts the function's name before the message.
    message = regexprep(err.message, '^halvex: ', '');
    if ~strcmp(err.identifier, 'halvex:badCommand') || ~strcmp(message, expected)
      error('case %d: raised %s "%s", expected halvex:badCommand "%s"', k, err.identifier, ...
            message, expected);
    end
  end
end

% Each command's whole name, and only that, is taken; the longest too.
expect_same(halvex('init'), 0, 'init');
expect_same(halvex('tracker_count'), 1, 'tracker_count');
expect_same(halvex('connected'), true, 'connected');
