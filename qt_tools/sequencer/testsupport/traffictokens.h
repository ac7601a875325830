// traffictokens.h - test helper: the camera calls of the simulator's trace
// that drive a sequence, as short comparable tokens.
#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "vexo_api.h"

// Which calls trafficTokens keeps.
enum class TrafficCalls {
  // The sequencer, trigger-mode and live calls.
  SequencerAndLive,
  // Those, and the frame-rate, exposure-setter and software-trigger calls.
  WithCapture,
};

// The calls of `trace` chosen by `calls` as tokens: "seq <command>
// [<values>]" (file commands without their path), "trigger <mode>" (reads of
// the mode left out), "live on", "live off", and with WithCapture also
// "fps <value>", "exposure <value>", "force". Trace lines read
// "name(arguments) = result"; the first argument is the camera handle.
inline QStringList trafficTokens(const QStringList &trace,
                                 TrafficCalls calls = TrafficCalls::WithCapture) {
  static const QRegularExpression line(QStringLiteral(R"(^(\w+)\(([^)]*)\))"));
  const bool withCapture = calls == TrafficCalls::WithCapture;
  QStringList tokens;
  for (const QString &text : trace) {
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch()) continue;
    const QString name = match.captured(1);
    const QStringList args = match.captured(2).split(QStringLiteral(", "));
    if (name == QLatin1String("cl_sequencer") && args.size() >= 2) {
      QString token = QStringLiteral("seq ") + args[1];
      const int command = args[1].toInt();
      if (args.size() >= 3 && command != VEXO_SEQ_LOAD_FILE && command != VEXO_SEQ_SAVE_FILE)
        token += QLatin1Char(' ') + args.mid(2).join(QLatin1Char(' '));
      tokens << token;
    } else if (name == QLatin1String("cl_set_trigger_mode") && args.size() >= 2) {
      if (args[1].toInt() != VEXO_GET_CURRENT) tokens << QStringLiteral("trigger ") + args[1];
    } else if (name == QLatin1String("cl_start_live") && args.size() >= 2 &&
               args[1].toInt() != VEXO_GET_CURRENT) {
      tokens << QStringLiteral("live on");
    } else if (name == QLatin1String("cl_stop_live")) {
      tokens << QStringLiteral("live off");
    } else if (!withCapture) {
      continue;
    } else if (name == QLatin1String("cl_set_frame_rate") && args.size() >= 2) {
      tokens << QStringLiteral("fps ") + args[1];
    } else if (name == QLatin1String("cl_exposure") && args.size() >= 3 && args[1] == "12") {
      tokens << QStringLiteral("exposure ") + args[2];
    } else if (name == QLatin1String("cl_force_trigger")) {
      tokens << QStringLiteral("force");
    }
  }
  return tokens;
}
