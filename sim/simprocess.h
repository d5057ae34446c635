#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// kwz-sim run as a child process, for tests and benchmarks that need
// controller lines on real terminal devices:
//
//   sim::SimProcess sim(testing_support::binary("sim/kwz-sim"), dir.path("lines"));
//   ASSERT_TRUE(sim.start({"--controller", "addr=1,type=pvx372,chamber=80.5"}));
//   ... open sim.linkPath("COM1") as a serial port ...
//   sim.command("set COM1 1 chamber=70");   // "ok"
namespace sim {

class SimProcess {
 public:
  SimProcess(QString program, QString linkDir);
  ~SimProcess();  // stops it if still running
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts kwz-sim with `--dir linkDir` and `args`, and waits until it has
  // printed "ready" (its links exist then). False when it did not get there;
  // errorOutput() says why.
  bool start(const QStringList& args, int timeoutMs = 10000);
  // linkDir/NAME, the path a program opens for line NAME.
  QString linkPath(const QString& line) const;
  // /dev/pts/N behind line NAME, as kwz-sim reported it.
  QString devicePath(const QString& line) const { return devices_.value(line); }
  // One control command; its answer ("ok" or "błąd: ...").
  QString command(const QString& text, int timeoutMs = 5000);
  // SIGTERM and wait: true when it ended by itself with status 0.
  bool stop(int timeoutMs = 5000);
  QString errorOutput();
  QProcess& process() { return process_; }

 private:
  QString program_;
  QString linkDir_;
  QProcess process_;
  QMap<QString, QString> devices_;
  QByteArray pendingOutput_;
  QString errors_;
};

}  // namespace sim
