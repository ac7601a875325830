// main.cpp - vexo-sequence: runs and checks sequencer sequences without a
// screen, for scripts and test rigs.
#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "commands.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace {

// The signal that asked the run to stop; 0 while none came.
volatile std::sig_atomic_t g_stopSignal = 0;

// Stores only the signal number in a sig_atomic_t, which is all a handler may do here. When
// several signals arrive, the last one is the one reported.
extern "C" void onStopSignal(int signal) {
  g_stopSignal = signal;
}

// The options that take a number: each is checked against its range before
// it is converted, so that no value reaches an undefined conversion.
struct NumberOption {
  // Matched exactly against an argument: "--camera=1" is not recognised.
  const char *name;
  // Inclusive bound, checked before any conversion.
  double minimum;
  double maximum;
  // When set, a value with a fractional part is rejected.
  bool whole;  // a whole number (no fraction)
};

// Minimum 1, so a given device id is never negative; -1 therefore stays free to mean "no
// --camera".
const NumberOption kCameraOption{"--camera", 1, VEXO_OPEN_DEVICE_ID_MASK, true};
const NumberOption kPeriodOption{"--period", 1, 3600000, true};  // up to an hour
// 1e12 and every whole number below it are exact in a double, so the whole-number test and the
// later qint64 conversion see the value as typed.
const NumberOption kFramesOption{"--frames", 1, 1e12, true};
// Zero is allowed and means no time limit, the same as leaving the option out.
const NumberOption kSecondsOption{"--seconds", 0, 1e9, false};
const NumberOption kReconnectWaitOption{"--reconnect-wait", 0, 3600, false};

// Printed verbatim by --help. The ranges it states for MS, N and S are those of the NumberOption
// constants above.
const char kHelp[] =
    "NAME\n"
    "    vexo-sequence - run and check camera sequencer sequences without a screen\n"
    "\n"
    "SYNOPSIS\n"
    "    vexo-sequence list [--json]\n"
    "    vexo-sequence check FILE [--camera ID | --model MODEL] [--period MS] [--json]\n"
    "    vexo-sequence run FILE --camera ID [--frames N | --seconds S] [--period MS]\n"
    "                      [--reconnect-wait S] [--out DIR [--format png|tiff]]\n"
    "    vexo-sequence --help\n"
    "\n"
    "DESCRIPTION\n"
    "    The sequencer editor's engine as a command-line program. A sequence file is the one\n"
    "    the editor saves (File > Save): the sets, their values and the path from set to set.\n"
    "    ID is a camera's device id as `list` and the editor's camera dialog show it. A camera\n"
    "    serves one program at a time: close it in the editor before `run` or `check --camera`.\n"
    "    The program needs no display and no widget library: it runs over ssh, in scripts and\n"
    "    on test rigs without a screen.\n"
    "\n"
    "COMMANDS\n"
    "    list      The connected cameras: device id, camera id, model, serial number and\n"
    "              whether another program has the camera open. --json prints a JSON array of\n"
    "              objects {device_id, camera_id, model, serial, available}.\n"
    "\n"
    "    check     Checks FILE: a well-formed sequence file, made for the camera's model\n"
    "              (--camera) or for MODEL (--model), its path a closed ring from the start\n"
    "              set that reaches every set in the file, and, with --camera, every value\n"
    "              within the camera's ranges while the sequence runs at one frame per\n"
    "              --period: the exposure at most a frame period less the readout margin,\n"
    "              gain, AOI offset and flash within the camera's ranges. With --camera the\n"
    "              file is also loaded into the camera, which has the last word. Each\n"
    "              problem is one line naming the set and the value. --json prints an object\n"
    "              {file, valid, readable, problems}.\n"
    "\n"
    "    run       Loads FILE into the camera and runs it, one software trigger every\n"
    "              --period milliseconds, until N frames (--frames) or S seconds (--seconds)\n"
    "              have passed, or until SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal\n"
    "              closed) or SIGPIPE (the reader of its output went away); with neither\n"
    "              option, until a signal. FILE must be valid for the camera (see check).\n"
    "              With --out every frame is written into DIR as <frame>_set<NN>.png or .tif\n"
    "              (Y8 as 8-bit grey, colour as RGB; TIFF uncompressed) and listed in\n"
    "              DIR/frames.csv:\n"
    "              frame, set, exposure_ms, gain_master, gain_red, gain_green, gain_blue,\n"
    "              camera_timestamp_us, host_time_utc (ISO 8601), file. Numbers use a decimal\n"
    "              point whatever the locale. Frames the disk cannot keep up with are dropped\n"
    "              and counted, never waited for; their numbers stay missing. Progress goes\n"
    "              to standard error: a bar on a terminal, a line a second otherwise; the\n"
    "              summary goes to standard output: frames captured, and with --out how many\n"
    "              were written, dropped and failed (they add up to the frames captured).\n"
    "              At the end, also after a signal, the camera is put back into its editing\n"
    "              state (sequencer mode off, software trigger, 30 frames per second) and\n"
    "              frames.csv is complete.\n"
    "              A camera removed during the run is reported at once on standard error.\n"
    "              The run waits up to --reconnect-wait seconds for it; a camera that comes\n"
    "              back has been power-cycled, so the sequence is written into it again as\n"
    "              at the start and the run goes on from the start set: frames.csv shows the\n"
    "              gap in its camera timestamps (frames taken before the removal may reach\n"
    "              the host after the return), and its frame numbers go on without one.\n"
    "              A camera that does not come back in time ends the run with exit status 1\n"
    "              and the summary of what was written.\n"
    "\n"
    "OPTIONS\n"
    "    --camera ID      the camera by device id\n"
    "    --model MODEL    check: the model the file must be made for (no ranges checked)\n"
    "    --period MS      the trigger period in milliseconds (default 200: 5 frames per\n"
    "                     second, the rate the editor runs sequences at)\n"
    "    --frames N       run: stop after N frames\n"
    "    --seconds S      run: stop after S seconds (decimal point)\n"
    "    --reconnect-wait S\n"
    "                     run: how long to wait for a removed camera to come back, in\n"
    "                     seconds (decimal point; default 10, 0: do not wait)\n"
    "    --out DIR        run: record every frame into DIR (created when missing). A folder\n"
    "                     that already holds a recording (frames.csv or frame images) is\n"
    "                     refused with exit status 2, never added to: give each run a new\n"
    "                     folder. Two runs started on one folder at once: the second is\n"
    "                     refused.\n"
    "    --format F       run: png (default) or tiff\n"
    "    --json           list, check: JSON on standard output\n"
    "    -h, --help       this text\n"
    "    Numbers are checked against their ranges: ID 1 to 32767, MS 1 to 3600000, N 1 to\n"
    "    1000000000000 (whole numbers), S 0 to 1000000000 (--reconnect-wait 0 to 3600); a\n"
    "    number out of range or not a number is an error (exit status 2).\n"
    "\n"
    "EXIT STATUS\n"
    "    0   list: done; check: the file is valid; run: the run ended as asked or by signal,\n"
    "        every frame captured written or counted as dropped\n"
    "    1   check: the file has problems; run: the camera refused the sequence or failed,\n"
    "        was removed and did not come back within --reconnect-wait, or could not be put\n"
    "        back into its editing state at the end\n"
    "    2   the file cannot be read, no such camera, the camera cannot be opened, the\n"
    "        output folder cannot be written or already holds a recording, writing failed\n"
    "        during the run (also for the last frames), the output folder was removed during\n"
    "        the run, or the command line is wrong\n"
    "\n"
    "ENVIRONMENT\n"
    "    VEXO_API_LIBRARY   the camera library to load (default: libvexo_api_64.so beside the\n"
    "                       program or in the installed private library folder)\n"
    "    VEXO_SIM_STATE     the simulator's state directory, when the library is the simulator\n"
    "    VEXO_ARAVIS_INTERFACES\n"
    "                       the cameras the library over Aravis (libvexo_api_64_aravis.so)\n"
    "                       reaches: USB3Vision, GigEVision, Fake or camera IPv4 addresses\n"
    "\n"
    "FILES\n"
    "    DIR/frames.csv                    run --out: one line per written frame, after a header\n"
    "    DIR/<frame>_set<NN>.png, .tif     run --out: the frames; <frame> counts from 000001\n"
    "\n"
    "EXAMPLES\n"
    "    vexo-sequence check hdr.xml --camera 1\n"
    "    vexo-sequence run hdr.xml --camera 1 --frames 300 --period 100 --out run1 --format tiff\n"
    "    VEXO_API_LIBRARY=/usr/lib/vexo/libvexo_api_64_aravis.so \\\n"
    "    VEXO_ARAVIS_INTERFACES=192.168.5.20 vexo-sequence list\n"
    "\n"
    "SEE ALSO\n"
    "    VexoSequencer (the editor that makes sequence files), vexo-sim (plugs and unplugs the\n"
    "    simulated cameras), vexo-aravis-fake (in the build tree: a GigE Vision camera with a\n"
    "    sequencer on 127.0.0.1, device id 1001 with VEXO_ARAVIS_INTERFACES=127.0.0.1)\n";

// Every command-line error goes through here, so it always exits with status 2 and leaves standard
// output empty.
int usage(const QString &message) {
  std::fprintf(stderr, "vexo-sequence: %s\nTry `vexo-sequence --help`.\n", qPrintable(message));
  return kExitCannotRun;
}

// Option values: the argument after the option, numbers in C notation.
class Arguments {
 public:
  // Works on its own copy of the list. Each flag or value taken is removed, so rest() ends with
  // only what no option consumed.
  explicit Arguments(QStringList arguments) : m_arguments(std::move(arguments)) {}
  // Removes every occurrence wherever it stands, so "--json --json" is simply set.
  bool flag(const QString &name) { return m_arguments.removeAll(name) > 0; }
  // Takes only the first occurrence. For example, "--period 100 --period 200" takes 100 and leaves
  // "--period 200" in rest(), which main then reports as an unknown option. An absent option
  // returns true and leaves *value untouched.
  bool value(const QString &name, QString *value, QString *error) {
    const int index = m_arguments.indexOf(name);
    if (index < 0) return true;
    // The option is the last argument, so there is no value to take.
    if (index + 1 >= m_arguments.size()) {
      *error = QStringLiteral("%1 needs a value").arg(name);
      return false;
    }
    *value = m_arguments.at(index + 1);
    // Removes the option and its value together, so the value cannot later be read as FILE.
    m_arguments.erase(m_arguments.begin() + index, m_arguments.begin() + index + 2);
    // Recorded so that number() can tell an absent option from one that was given.
    m_given.append(name);
    return true;
  }
  // The option's number, checked against its range; *value stays as it was
  // when the option is not given.
  bool number(const NumberOption &option, double *value, QString *error) {
    const QString name = QString::fromLatin1(option.name);
    QString text;
    // A missing value is reported with the error value() wrote.
    if (!this->value(name, &text, error)) return false;
    // Absent: the caller's default stays in *value.
    if (!m_given.contains(name)) return true;
    bool ok = false;
    // Accepts forms such as "1e3", so "--period 1e3" becomes 1000 and passes the whole-number
    // test.
    const double number = text.toDouble(&ok);  // C notation whatever the locale
    // QString::number with 'g' and a precision of 15 writes the limits with
    // a decimal point whatever the locale and without an exponent up to 1e15.
    const QString range = QStringLiteral("%1 %2 to %3")
                              .arg(option.whole ? QStringLiteral("a whole number from")
                                                : QStringLiteral("a number from"),
                                   QString::number(option.minimum, 'g', 15),
                                   QString::number(option.maximum, 'g', 15));
    if (!ok) {
      *error = QStringLiteral("%1: \"%2\" is not a number (%3)").arg(name, text, range);
      return false;
    }
    // For example, "--camera 0" fails here because 0 is below the minimum of 1.
    if (!(number >= option.minimum && number <= option.maximum)) {  // NaN and infinities too
      *error = QStringLiteral("%1: %2 is out of range (%3)").arg(name, text, range);
      return false;
    }
    // For example, "--frames 2.5" has floor 2, which differs from 2.5, so it is rejected.
    if (option.whole && number != std::floor(number)) {
      *error = QStringLiteral("%1: %2 is not a whole number (%3)").arg(name, text, range);
      return false;
    }
    *value = number;
    return true;
  }
  // What is left once the options are taken.
  const QStringList &rest() const { return m_arguments; }

 private:
  QStringList m_arguments;
  // Names whose values value() has taken, in the order taken. Repeated names are possible when
  // several lookups share a name.
  QStringList m_given;  // the options whose values were taken
};

}  // namespace

// Nonzero as soon as any installed signal has arrived; the flag is never cleared.
bool stopRequested() {
  return g_stopSignal != 0;
}

QString stopSignalName() {
  // Any value other than the four known signals is shown as its number.
  switch (g_stopSignal) {
    case SIGINT:
      return QStringLiteral("SIGINT");
    case SIGTERM:
      return QStringLiteral("SIGTERM");
    case SIGHUP:
      return QStringLiteral("SIGHUP");
    case SIGPIPE:
      return QStringLiteral("SIGPIPE");
    default:
      return QStringLiteral("signal %1").arg(int(g_stopSignal));
  }
}

// The action's flags stay zero, so SA_RESTART is not set: a blocking call may return early with
// EINTR when a signal arrives. Handling SIGPIPE replaces its default termination, so a write to a
// closed pipe fails with EPIPE instead.
void installStopSignals() {
  // A closed terminal (SIGHUP) and a reader that went away (SIGPIPE: the
  // program's output piped into a process that ended) end the run like
  // SIGTERM: the camera is put back and frames.csv completed, rather than
  // the process dying at once.
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // The mask is empty, so no further signals are blocked while the handler runs.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

int main(int argc, char *argv[]) {
  // Also provides the event loop that runSequence's QEventLoop needs.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vexo-sequence"));
  // Drops the program name.
  Arguments arguments(application.arguments().mid(1));
  // Checked before --help, so running with no arguments at all exits with status 2, not with the
  // help text.
  if (arguments.rest().isEmpty()) return usage(QStringLiteral("no command"));
  // --help is honoured anywhere, so for example "vexo-sequence run --help" prints the help and
  // exits 0 without any other checks.
  if (arguments.flag(QStringLiteral("--help")) || arguments.flag(QStringLiteral("-h"))) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  // The command is the first word left, whatever it is. For example, "vexo-sequence --json" ends
  // with "unknown command --json".
  const QString command = arguments.rest().first();
  Arguments options(arguments.rest().mid(1));
  QString error;
  const bool json = options.flag(QStringLiteral("--json"));
  // camera -1 means "not given", because any given value is at least 1. The reconnect wait default
  // comes from RunOptions, so that default lives in one place.
  double camera = -1, period = defaultPeriodMs(), frames = 0, seconds = 0,
         reconnectWait = RunOptions().reconnectWaitSeconds;
  QString model, out, format = QStringLiteral("png");
  // Short-circuits, so only the first failing option's message is shown. The number options are
  // taken before the string options.
  if (!options.number(kCameraOption, &camera, &error) ||
      !options.number(kPeriodOption, &period, &error) ||
      !options.number(kFramesOption, &frames, &error) ||
      !options.number(kSecondsOption, &seconds, &error) ||
      !options.number(kReconnectWaitOption, &reconnectWait, &error) ||
      !options.value(QStringLiteral("--model"), &model, &error) ||
      !options.value(QStringLiteral("--out"), &out, &error) ||
      !options.value(QStringLiteral("--format"), &format, &error))
    return usage(error);
  // Only words beginning with "--" are caught here. A word such as "-x" stays and counts as FILE.
  for (const QString &left : options.rest())
    if (left.startsWith(QLatin1String("--")))
      return usage(QStringLiteral("unknown option %1").arg(left));

  if (command == QLatin1String("list")) {
    // list accepts no positional argument at all. The camera library is loaded only once the
    // command line is known to be good.
    if (!options.rest().isEmpty()) return usage(QStringLiteral("list takes no file"));
    vexo::loadCameraLibraryOrExit();
    return listCameras(json);
  }
  // Runs before the command name is checked. For example, "vexo-sequence foo" exits with "foo
  // needs one FILE", not "unknown command".
  if (options.rest().size() != 1) return usage(QStringLiteral("%1 needs one FILE").arg(command));
  const QString file = options.rest().first();
  if (command == QLatin1String("check")) {
    // camera is nonnegative only when --camera was given.
    if (camera >= 0 && !model.isEmpty())
      return usage(QStringLiteral("--camera or --model, not both"));
    CheckOptions check;
    check.file = file;
    // The conversion is exact, because number() has already checked that the value is whole and
    // within range.
    check.deviceId = int(camera);
    check.model = model;
    check.periodMs = int(period);
    check.json = json;
    // Without --camera, check runs without loading the camera library.
    if (check.deviceId >= 0) vexo::loadCameraLibraryOrExit();
    return checkSequence(check);
  }
  if (command == QLatin1String("run")) {
    // --camera is required for run.
    if (camera < 0) return usage(QStringLiteral("run needs --camera ID"));
    // A --seconds of 0 counts as not given, so "--frames 10 --seconds 0" is accepted.
    if (frames > 0 && seconds > 0) return usage(QStringLiteral("--frames or --seconds, not both"));
    RunOptions run;
    run.file = file;
    run.deviceId = int(camera);
    run.frames = qint64(frames);
    run.seconds = seconds;
    run.periodMs = int(period);
    run.reconnectWaitSeconds = reconnectWait;
    run.outputFolder = out;
    run.format = format;
    // Signals are caught only for run. list and check keep the default behaviour, where Ctrl-C
    // ends the process at once.
    installStopSignals();
    vexo::loadCameraLibraryOrExit();
    return runSequence(run);
  }
  // Reached only by a command other than list, check or run that was given exactly one positional
  // argument.
  return usage(QStringLiteral("unknown command %1").arg(command));
}
