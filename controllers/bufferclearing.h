#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "controllers/tform_proces_infd.h"
#include "link/currentcontroller.h"
#include "link/resultcode.h"

namespace kwzlink {
class TWatekRs;
}
namespace shell {
struct Session;
}
class QWidget;

namespace controllers {

// "Kasowanie bufora rejestracji w sterownikach" for the controller in
// CurrentController when it is made (the device chooser's): confirmed, then run under a
// progress window whose "Anuluj" stops it. The controller's state is read
// first; registrations in its buffer that the PC has not taken yet are
// offered for download before the buffer is cleared (a clearing must not
// lose them unasked). The completion texts name the controller.
class BufferClearing final : public QObject {
  Q_OBJECT
 public:
  enum class Step { Idle, State, Download, Clear, Finished };

  explicit BufferClearing(QObject* parent = nullptr);
  ~BufferClearing() override;

  // The confirmation, then the first step; false when nothing started.
  bool start();
  Step step() const { return step_; }
  bool finished() const { return step_ == Step::Finished; }
  TForm_Proces_Infd* progressWindow() const { return progress_; }

  // Message 1124 of the step under way.
  void stepCompleted(kwzlink::ResultCode result);

 signals:
  void done();

 protected:
  bool event(QEvent* e) override;

 private:
  bool run(Step step, int command);
  void finish(kwzlink::ResultCode result, bool tell = true);
  void gauge(int position);

  kwzlink::CurrentController controller_;
  Step step_ = Step::Idle;
  int command_ = 0;
  QPointer<kwzlink::TWatekRs> worker_;
  QPointer<TForm_Proces_Infd> progress_;
};

// The whole of it over `owner`, from the device chooser on; returns when it
// has ended.
void ClearRegistrationBuffer(QWidget* owner, shell::Session& session);

}  // namespace controllers
