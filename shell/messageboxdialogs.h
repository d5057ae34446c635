#pragma once

#include "common/dialogs.h"

namespace shell {

// The program's boxes and questions on the screen (QMessageBox,
// QInputDialog), with Polish buttons. Every box stays above the program's
// other windows, the start window included, and shows the ordinary arrow
// while the start-up's hourglass is on: a question nobody can see or click
// would stop the program.
class MessageBoxDialogs final : public Dialogs {
 public:
  // Unattended (a start by the desktop session under "/AUTOSTART"): the
  // information, warning and error boxes stay on the screen for whoever
  // comes, but the program goes on at once; a question still waits.
  void setUnattended(bool unattended) { unattended_ = unattended; }

  void information(const QString& text, const QString& caption = {}) override;
  void warning(const QString& text, const QString& caption = {}) override;
  void error(const QString& text, const QString& caption = {}) override;
  bool askYesNo(const QString& text, const QString& caption = {}) override;
  Answer askYesNoCancel(const QString& text, const QString& caption = {}) override;
  bool askYesNoDefaultNo(const QString& text, const QString& caption = {}) override;
  std::optional<QString> askText(const QString& prompt, const QString& caption = {}, bool secret = false) override;
  // A box that stays up for whoever comes while the program goes on; the
  // same text told again replaces its earlier box, so a station left alone
  // for weeks does not pile them up.
  void notice(Kind kind, const QString& text, const QString& caption = {}) override;

 private:
  void tell(int icon, const QString& text, const QString& caption);
  static void showWithoutWaiting(int icon, const QString& text, const QString& caption);

  bool unattended_ = false;
};

}  // namespace shell
