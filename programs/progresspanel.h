#pragma once

#include <QWidget>

namespace programs {

// A status bar panel drawn as a progress bar: the whole panel in the
// button-face colour, the left percentage of it in lime.
class ProgressPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressPanel(QWidget* parent = nullptr);
  void setPercent(int percent);
  int percent() const { return percent_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int percent_ = 0;
};

}  // namespace programs
