/* The MEX function `halvex`: one command per export of libHalvex, for MATLAB
 * and GNU Octave.
 *
 *   halvex('init')  halvex('position', 5)  halvex('pose', 0)  halvex('trigger')
 *
 * Every argument is checked before the library is called: an index is passed
 * on only when it is a real, finite, whole number that fits int32_t. */
#include "halvex_library.h"

#include "mex.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#define HALVEX_BAD_COMMAND "halvex:badCommand"
#define HALVEX_BAD_ARGUMENT "halvex:badArgument"
#define HALVEX_NO_LIBRARY "halvex:noLibrary"

static mxArray *scalar(double value) { return mxCreateDoubleScalar(value); }

static mxArray *init(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return scalar(vr->InitOpenVRConnection());
}

static mxArray *connected(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return mxCreateLogicalScalar(vr->IsOpenVRConnected());
}

static mxArray *left(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return scalar(vr->GetLeftControllerIndex());
}

static mxArray *right(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return scalar(vr->GetRightControllerIndex());
}

static mxArray *tracker_count(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return scalar(vr->GetNumberOfGenericTrackers());
}

static mxArray *tracker(const HalvexLibrary *vr, int32_t n) {
  return scalar(vr->GetGenericTrackerIndex(n));
}

static mxArray *highest(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  return scalar(vr->GetCurrentHighestGenericTrackerIndex());
}

static mxArray *position(const HalvexLibrary *vr, int32_t device) {
  mxArray *row = mxCreateDoubleMatrix(1, 3, mxREAL);
  double *out = mxGetPr(row);
  out[0] = vr->GetTrackedObjectXPosition(device);
  out[1] = vr->GetTrackedObjectYPosition(device);
  out[2] = vr->GetTrackedObjectZPosition(device);
  return row;
}

static mxArray *quaternion(const HalvexLibrary *vr, int32_t device) {
  mxArray *row = mxCreateDoubleMatrix(1, 4, mxREAL);
  double *out = mxGetPr(row);
  out[0] = vr->GetTrackedObjectQuaternionW(device);
  out[1] = vr->GetTrackedObjectQuaternionX(device);
  out[2] = vr->GetTrackedObjectQuaternionY(device);
  out[3] = vr->GetTrackedObjectQuaternionZ(device);
  return row;
}

/* The library's row-major 3x4 into MATLAB's column-major storage, copied out
 * of its one buffer at once: M(r+1, c+1) is element 4r + c. */
static mxArray *pose(const HalvexLibrary *vr, int32_t device) {
  mxArray *matrix = mxCreateDoubleMatrix(3, 4, mxREAL);
  double *out = mxGetPr(matrix);
  const double *pose = vr->GetTrackedObjectPose(device);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) out[3 * c + r] = pose[4 * r + c];
  }
  return matrix;
}

/* The result exists before the library's array does, so that nothing between
 * taking the array and freeing it can raise an error. */
static mxArray *trigger(const HalvexLibrary *vr, int32_t unused) {
  (void)unused;
  mxArray *row = mxCreateDoubleMatrix(1, 3, mxREAL);
  double *press = vr->GetControllerPositionAtTriggerPress();
  memcpy(mxGetPr(row), press, 3 * sizeof *press);
  vr->release(press);
  return row;
}

typedef enum { NO_ARGUMENT, DEVICE_INDEX, TRACKER_NUMBER } Argument;

typedef struct Command {
  const char *name;
  Argument argument;
  mxArray *(*run)(const HalvexLibrary *vr, int32_t argument);
} Command;

static const Command commands[] = {
    {"init", NO_ARGUMENT, init},
    {"connected", NO_ARGUMENT, connected},
    {"left", NO_ARGUMENT, left},
    {"right", NO_ARGUMENT, right},
    {"tracker_count", NO_ARGUMENT, tracker_count},
    {"tracker", TRACKER_NUMBER, tracker},
    {"highest", NO_ARGUMENT, highest},
    {"position", DEVICE_INDEX, position},
    {"quaternion", DEVICE_INDEX, quaternion},
    {"pose", DEVICE_INDEX, pose},
    {"trigger", NO_ARGUMENT, trigger},
};

#define HALVEX_COMMAND_LIST                                                                     \
  "init, connected, left, right, tracker_count, tracker, highest, position, quaternion, pose, " \
  "trigger"

/* Room for a text argument that can be a name: the longest command and its
 * terminating zero, with space to spare. Anything longer is no command, and
 * is told so by its length alone. */
#define HALVEX_TEXT_ROOM 32
/* The most characters of a wrong text a message quotes, each as at most six
 * (\uNNNN), with "..." after a cut. */
#define HALVEX_QUOTED_CHARACTERS 40
#define HALVEX_QUOTE_ROOM (6 * HALVEX_QUOTED_CHARACTERS + sizeof "...")

/* A text argument as it was given: a char row vector (a MATLAB string is
 * taken as its characters). */
typedef struct Text {
  int is_text;
  size_t length; /* its characters */
  int taken;     /* all of them are in `characters`, terminated */
  char characters[HALVEX_TEXT_ROOM];
  char quoted[HALVEX_QUOTE_ROOM]; /* for a message, see quote() */
} Text;

/* At most HALVEX_QUOTED_CHARACTERS of `chars` for a one-line message: printable
 * ASCII as it is, a backslash doubled, any other character as \xNN (Octave's
 * characters are bytes) or \uNNNN (MATLAB's are UTF-16 units), and "..." when
 * there are more. */
static void quote(const mxChar *chars, size_t length, char *out) {
  static const char hex[] = "0123456789abcdef";
  const size_t shown = length < HALVEX_QUOTED_CHARACTERS ? length : HALVEX_QUOTED_CHARACTERS;
  char *at = out;
  for (size_t i = 0; i < shown; ++i) {
    const unsigned long c = (unsigned long)chars[i] & (sizeof(mxChar) == 1 ? 0xfful : 0xfffful);
    if (c == '\\') {
      *at++ = '\\';
      *at++ = '\\';
    } else if (c >= 0x20 && c < 0x7f) {
      *at++ = (char)c;
    } else {
      const int digits = sizeof(mxChar) == 1 ? 2 : 4;
      *at++ = '\\';
      *at++ = digits == 2 ? 'x' : 'u';
      for (int d = digits - 1; d >= 0; --d) *at++ = hex[(c >> (4 * d)) & 0xf];
    }
  }
  if (shown < length) {
    memcpy(at, "...", 3);
    at += 3;
  }
  *at = '\0';
}

/* Reads `given` into `text`. Its length is known before anything is copied:
 * a text of HALVEX_TEXT_ROOM characters or more is not copied at all, and a
 * text that mxGetString could not copy whole (MATLAB's characters may take
 * more bytes than there are characters) is not taken either. */
static void read_text(const mxArray *given, Text *text) {
  text->is_text = 0;
  text->length = 0;
  text->taken = 0;
  text->characters[0] = '\0';
  text->quoted[0] = '\0';
  mxArray *converted = NULL;
  if (mxIsClass(given, "string")) {
    mxArray *input = (mxArray *)given;
    if (mexCallMATLAB(1, &converted, 1, &input, "char") == 0) given = converted;
  }
  if (mxIsChar(given) && mxGetNumberOfDimensions(given) == 2 && mxGetM(given) <= 1) {
    text->is_text = 1;
    text->length = mxGetNumberOfElements(given);
    if (text->length < sizeof text->characters) {
      text->taken = mxGetString(given, text->characters, sizeof text->characters) == 0;
      /* Whatever mxGetString makes of an embedded zero, `length` says where
       * the text ends: 'init' and a zero after it is no command. */
      if (!text->taken) text->characters[0] = '\0';
    }
    const mxChar *chars = mxGetChars(given);
    if (chars != NULL) quote(chars, text->length, text->quoted);
  }
  if (converted != NULL) mxDestroyArray(converted);
}

/* The command `given` names; raises halvex:badCommand for anything that is
 * not a known command's name. */
static const Command *command_of(const mxArray *given) {
  Text name;
  read_text(given, &name);
  if (!name.is_text) {
    mexErrMsgIdAndTxt(HALVEX_BAD_COMMAND,
                      "the command must be text, e.g. halvex('init'); the commands: %s",
                      HALVEX_COMMAND_LIST);
  }
  if (name.taken) {
    for (size_t i = 0; i < sizeof commands / sizeof commands[0]; ++i) {
      const char *known = commands[i].name;
      if (strlen(known) == name.length && memcmp(known, name.characters, name.length) == 0) {
        return &commands[i];
      }
    }
  }
  if (name.length > HALVEX_QUOTED_CHARACTERS) {
    mexErrMsgIdAndTxt(HALVEX_BAD_COMMAND, "unknown command '%s' (%lu characters); the commands: %s",
                      name.quoted, (unsigned long)name.length, HALVEX_COMMAND_LIST);
  }
  mexErrMsgIdAndTxt(HALVEX_BAD_COMMAND, "unknown command '%s'; the commands: %s", name.quoted,
                    HALVEX_COMMAND_LIST);
  return NULL;
}

/* The index argument as int32_t; raises halvex:badArgument for anything the
 * conversion could not carry exactly. */
static int32_t index_of(const Command *command, const mxArray *given) {
  const char *what = command->argument == TRACKER_NUMBER ? "a tracker number" : "a device index";
  if (!mxIsNumeric(given) || mxIsComplex(given) || mxIsSparse(given) ||
      mxGetNumberOfElements(given) != 1) {
    mexErrMsgIdAndTxt(HALVEX_BAD_ARGUMENT, "'%s' takes %s: one real number, e.g. 0", command->name,
                      what);
  }
  /* Every int32_t value is exact as a double, and rounding a wider integer
   * to double keeps it outside the int32_t range. */
  const double value = mxGetScalar(given);
  if (!isfinite(value) || value != floor(value) || value < -2147483648.0 || value > 2147483647.0) {
    mexErrMsgIdAndTxt(HALVEX_BAD_ARGUMENT,
                      "'%s' takes %s: a whole number from -2147483648 to 2147483647", command->name,
                      what);
  }
  return (int32_t)value;
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) {
    mexErrMsgIdAndTxt(HALVEX_BAD_COMMAND, "no command, e.g. halvex('init'); the commands: %s",
                      HALVEX_COMMAND_LIST);
  }
  const Command *command = command_of(prhs[0]);
  if (nlhs > 1) {
    mexErrMsgIdAndTxt(HALVEX_BAD_COMMAND, "'%s' returns one value", command->name);
  }
  int32_t argument = 0;
  if (command->argument == NO_ARGUMENT) {
    if (nrhs > 1) {
      mexErrMsgIdAndTxt(HALVEX_BAD_ARGUMENT, "'%s' takes no argument", command->name);
    }
  } else {
    if (nrhs != 2) {
      mexErrMsgIdAndTxt(HALVEX_BAD_ARGUMENT, "'%s' takes one argument, e.g. halvex('%s', 0)",
                        command->name, command->name);
    }
    argument = index_of(command, prhs[1]);
  }
  char message[512];
  const HalvexLibrary *vr = halvex_library(message, sizeof message);
  if (vr == NULL) mexErrMsgIdAndTxt(HALVEX_NO_LIBRARY, "%s", message);
  plhs[0] = command->run(vr, argument);
}
