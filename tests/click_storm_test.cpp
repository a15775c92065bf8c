// Clicks that arrive faster than the surface can be painted: each is applied,
// in order, and the surface is painted once they are all in.
#include <QMouseEvent>
#include <QToolButton>
#include <cstring>
#include <random>

#include "correct/nudge.h"
#include "form_fixture.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

class ClickStormTest : public FormFileTest {};

void PostClick(QToolButton* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

TEST_F(ClickStormTest, QueuedClicksAreAppliedInOrderAndPaintedOnce) {
  // A million records: a nudge and a paint each take longer than clicks
  // arrive, as they do on a long run.
  constexpr int kRecords = 1'000'000;
  constexpr int kClicks = 2000;
  std::vector<TRunDtRec> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(MakeRecord(i, 35 + (i % 1000) * 1e-5L, 139 + (i % 777) * 1e-5L, 0.001 + i * 1e-6));
  }
  desktop.answers.push_back(Q(File("big.rvx", RecordsToBytes(records))));
  form->ButtonLdRvx->click();
  ASSERT_TRUE(TargetLoaded);
  form->ComboBox1->setCurrentIndex(5);
  QCoreApplication::processEvents();

  // Mixed directions: an east step depends on the first latitude, which the
  // north and south clicks before it have moved, so the order shows.
  const TNudge directions[] = {TNudge::East, TNudge::West, TNudge::South, TNudge::North};
  QToolButton* arrows[] = {form->SpeedButtonE, form->SpeedButtonW, form->SpeedButtonS, form->SpeedButtonN};
  std::mt19937 random(18);
  std::vector<int> order;
  for (int i = 0; i < kClicks; ++i) order.push_back(static_cast<int>(random() % 4));

  TLapDtRec expected = TrackOf(records);
  for (int arrow : order) NudgeTrack(expected, directions[arrow], 5);

  PaintCounter counter(form->PaintBox1);
  for (int arrow : order) PostClick(arrows[arrow]);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  EXPECT_TRUE(desktop.errors.isEmpty());
  ASSERT_EQ(TargetTrack.Count, kRecords);
  EXPECT_TRUE(testing::TrackBytes(TargetTrack) == testing::TrackBytes(expected))
      << "not the bytes of the 2,000 nudges one after another";
  EXPECT_EQ(TargetTrack.MinLat, expected.MinLat);
  EXPECT_EQ(TargetTrack.MaxLon, expected.MaxLon);
  EXPECT_EQ(counter.paints, 1);
}

}  // namespace
}  // namespace velmora::testing
