#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "sim/line.h"

// Serves simulated lines on pseudo-terminals, one per line, each reachable
// through a stable symlink (DIR/NAME -> /dev/pts/N). A program opens the
// symlink as it opens a serial port; what it writes reaches the line's
// controllers and their answers come back, with the line's timing. A
// pseudo-terminal does not carry parity, so the controllers do not judge
// the ninth bit there; the speed and stop bits the program set are read
// from the terminal and do count.
namespace sim {

class PtyServer {
 public:
  PtyServer();
  ~PtyServer();  // closes the terminals and removes the symlinks
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens a pseudo-terminal for `line` (which must outlive the server) and
  // links `linkPath` to it. Returns an error text, empty on success.
  QString serve(Line& line, const QString& linkPath);
  QString devicePath(int index) const;
  QString linkPath(int index) const;
  int lineCount() const { return static_cast<int>(lines_.size()); }

  // One round: waits at most `maxWaitMs` for traffic (less when an answer
  // byte is due sooner), passes what the programs wrote to the lines and
  // what the lines answered back to the programs. `extraFd`, when not -1,
  // is watched too; `onExtra` is called when it is readable.
  void pump(int maxWaitMs, int extraFd = -1, const std::function<void()>& onExtra = {});
  // Runs rounds until `stop` says so (checked after every round).
  void run(const std::function<bool()>& stop, int extraFd = -1, const std::function<void()>& onExtra = {});

  void removeLinks();

 private:
  struct Served;
  void readFrom(Served& s);
  void writeTo(Served& s);
  std::vector<std::unique_ptr<Served>> lines_;
};

}  // namespace sim
