#pragma once

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <functional>

namespace report_testing {

// A paged device of A4 paper that refuses what a printer can refuse: the
// next page (a printer gone offline or out of paper in the middle of a
// job), or the end of the document (a job its spooler would not take). It
// keeps no picture; it counts the pages started and what was drawn after a
// refused page, which nobody would ever see.
class RefusingDevice : public QPdfWriter {
 public:
  enum class Refuse { Nothing, SecondPage, End };

  explicit RefusingDevice(Refuse refuse) : QPdfWriter(QString()), refuse_(refuse) {
    setResolution(600);
    setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    engine_.refuseEnd = refuse == Refuse::End;
  }

  bool newPage() override {
    if (refuse_ == Refuse::SecondPage) {
      engine_.refused = true;
      return false;
    }
    ++pages_;
    return true;
  }
  QPaintEngine* paintEngine() const override { return &engine_; }

  int pagesStarted() const { return pages_; }
  int drawnAfterRefusal() const { return engine_.drawnAfterRefusal; }

 private:
  // Draws nothing, so the printout's own logic is all that is tried.
  struct Engine final : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return !refuseEnd; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { drawn(); }
    void drawTextItem(const QPointF&, const QTextItem&) override { drawn(); }
    void drawPath(const QPainterPath&) override { drawn(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { drawn(); }
    void drawLines(const QLineF*, int) override { drawn(); }
    void drawRects(const QRectF*, int) override { drawn(); }
    Type type() const override { return QPaintEngine::User; }
    void drawn() {
      if (refused) ++drawnAfterRefusal;
    }
    bool refuseEnd = false;
    bool refused = false;
    int drawnAfterRefusal = 0;
  };

  Refuse refuse_;
  int pages_ = 1;
  mutable Engine engine_;
};

// Prints on a device that refuses nothing, which must take more than one
// page, and then on devices that refuse its second page or the finished
// job: each of those must end in a failure, with nothing drawn on a page
// that never started.
inline void expectRefusalsToFail(const std::function<bool(QPagedPaintDevice&)>& print) {
  RefusingDevice whole(RefusingDevice::Refuse::Nothing);
  ASSERT_TRUE(print(whole));
  ASSERT_GT(whole.pagesStarted(), 1) << "the printout must need a second page";
  struct Case {
    const char* what;
    RefusingDevice::Refuse refuse;
    int pagesStarted;
  };
  const Case cases[] = {{"the second page refused", RefusingDevice::Refuse::SecondPage, 1},
                        {"the finished job refused", RefusingDevice::Refuse::End, whole.pagesStarted()}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RefusingDevice device(k.refuse);
    EXPECT_FALSE(print(device));
    EXPECT_EQ(device.pagesStarted(), k.pagesStarted);
    EXPECT_EQ(device.drawnAfterRefusal(), 0);
  }
}

}  // namespace report_testing
