// The window as the user first sees it: controls, texts, glyphs, focus.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/application.h"
#include "app/glyphs.h"
#include "form_fixture.h"

namespace velmora::testing {
namespace {

struct ControlCase {
  const char* name;
  const char* parent;
  QRect bounds;
  const char* text;  // caption or label text; nullptr where there is none
  const char* hint;  // tooltip; "" where there is none
};

TEST_F(FormTest, EveryControlSitsWhereDesigned) {
  const ControlCase cases[] = {
      {"Panel1", "Form1", {0, 0, 854, 41}, nullptr, ""},
      {"ButtonLdBas", "Panel1", {8, 8, 75, 25}, "基準", "基準データの読込"},
      {"ButtonLdRvx", "Panel1", {88, 8, 75, 25}, "読込", "補正対象データの読込"},
      {"ButtonSaveRvx", "Panel1", {168, 8, 75, 25}, "保存", "補正後のデータ保存"},
      {"SpeedButtonE", "Panel1", {256, 10, 23, 22}, nullptr, "東へ 1m 移動"},
      {"SpeedButtonW", "Panel1", {288, 10, 23, 22}, nullptr, "西へ 1m 移動"},
      {"SpeedButtonS", "Panel1", {320, 10, 23, 22}, nullptr, "南へ 1m 移動"},
      {"SpeedButtonN", "Panel1", {352, 10, 23, 22}, nullptr, "北へ 1m 移動"},
      {"ComboBox1", "Panel1", {384, 10, 65, 22}, nullptr, "移動量"},
      {"ButtonPath", "Panel1", {464, 8, 75, 25}, "コース図", ""},
      {"Label1", "Panel1", {552, 16, 42, 12}, "－：基準", ""},
      {"Label2", "Panel1", {600, 16, 66, 12}, "－：補正対象", ""},
      {"ButtonMove", "Panel1", {676, 8, 50, 25}, "移動...", "東西・南北の移動量を入力して移動 (Ctrl+M)"},
      {"ButtonUndo", "Panel1", {730, 8, 58, 25}, "元に戻す", "直前の移動を取り消す (Ctrl+Z)"},
      {"ButtonRedo", "Panel1", {792, 8, 58, 25}, "やり直し", "取り消した移動をやり直す (Ctrl+Y)"},
      {"Panel3", "Form1", {0, 41, 854, 30}, nullptr, ""},
      {"LabelOffset", "Panel3", {224, 9, 240, 12}, "", "読込後の移動量 (東・北が正)"},
      {"Panel2", "Form1", {0, 71, 854, 562}, nullptr, ""},
      {"PaintBox1", "Panel2", {0, 0, 854, 562}, nullptr, ""},
      {"StatusBar1", "Form1", {0, 633, 854, 20}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
    EXPECT_EQ(widget->geometry(), c.bounds);
    EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.hint));
    if (c.text) {
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
      else if (auto* label = qobject_cast<QLabel*>(widget)) EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
      else ADD_FAILURE() << "no text property";
    }
    EXPECT_TRUE(widget->isVisible());
  }
}

TEST_F(FormTest, WindowCaptionSizeAndFont) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Velmora Ver0.2"));
  EXPECT_EQ(form->size(), QSize(854, 653)) << "the second tool row and the status line add 30 + 20 px";
  EXPECT_EQ(form->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_EQ(form->font().pixelSize(), 12);
  // Where the original face is missing, a metric-compatible gothic stands in.
  const QString used = QFontInfo(form->ButtonLdBas->font()).family();
  EXPECT_TRUE(used == QStringLiteral("ＭＳ Ｐゴシック") || used == QStringLiteral("MS PGothic") ||
              used.contains(QStringLiteral("IPAPGothic")) || used.contains(QStringLiteral("IPA Pゴシック")))
      << used.toStdString();
}

TEST_F(FormTest, LegendColoursAndPanels) {
  EXPECT_EQ(form->Label2->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  EXPECT_EQ(form->Label2->font().family(), form->font().family());
  EXPECT_EQ(form->Label2->font().pixelSize(), 12);
  EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(form->Panel1->frameShadow(), QFrame::Raised);
  EXPECT_EQ(form->Panel2->frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(form->Panel2->autoFillBackground());
  EXPECT_EQ(form->Panel2->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(form->PaintBox1->autoFillBackground());
}

TEST_F(FormTest, PanelsFollowTheWindowSize) {
  form->resize(1000, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 1000, 41));
  EXPECT_EQ(form->Panel3->geometry(), QRect(0, 41, 1000, 30));
  EXPECT_EQ(form->Panel2->geometry(), QRect(0, 71, 1000, 609));
  EXPECT_EQ(form->PaintBox1->size(), QSize(1000, 609));
  EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, 680, 1000, 20));
}

TEST_F(FormTest, StepListStartsAtOneMetre) {
  QComboBox* box = form->ComboBox1;
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{"10cm", "50cm", "1m", "5m", "10m", "30m"}));
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_FALSE(box->isEditable());
  EXPECT_EQ(box->view()->sizeHintForRow(0), 16);
}

TEST_F(FormTest, DialogsAndTheirFilters) {
  const struct {
    const TFileDialog* dialog;
    const char* name;
    TFileDialog::Kind kind;
    const char* filter;
  } cases[] = {
      {&form->OpenDialog1, "OpenDialog1", TFileDialog::Kind::Open, "走行データファイル|*.rvx"},
      {&form->OpenDialog2, "OpenDialog2", TFileDialog::Kind::Open, "走行データファイル|*.rvx"},
      {&form->SaveDialog1, "SaveDialog1", TFileDialog::Kind::Save, "走行データファイル|*.rvx"},
      {&form->OpenDialog3, "OpenDialog3", TFileDialog::Kind::Open, "コース図|*.pth"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.dialog->Name, QString::fromLatin1(c.name));
    EXPECT_EQ(c.dialog->DialogKind, c.kind) << c.name;
    EXPECT_EQ(c.dialog->Filter, QString::fromUtf8(c.filter)) << c.name;
    EXPECT_TRUE(c.dialog->FileName.isEmpty()) << c.name;
  }
}

TEST_F(FormTest, TabOrderAndFocus) {
  QStringList order;
  QWidget* w = form->ButtonLdBas;
  for (int steps = 0; steps < 40 && order.size() < 5; ++steps, w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
  }
  EXPECT_EQ(order, (QStringList{"ButtonLdBas", "ButtonLdRvx", "ButtonSaveRvx", "ComboBox1", "ButtonPath"}));
  for (QToolButton* b : {form->SpeedButtonE, form->SpeedButtonW, form->SpeedButtonS, form->SpeedButtonN}) {
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
    EXPECT_TRUE(b->autoRaise());
    EXPECT_FALSE(b->icon().isNull());
  }
}

// Black pixels in each half of the glyph: the head makes the pointing half
// the heavier one.
TEST(Glyphs, ArrowsPointTheirWayWithAShadowOnWhite) {
  const struct {
    TArrow direction;
    const char* name;
    bool horizontal;
    bool towardsEnd;  // right or down
  } cases[] = {{TArrow::East, "east", true, true},
               {TArrow::West, "west", true, false},
               {TArrow::South, "south", false, true},
               {TArrow::North, "north", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = ArrowGlyphImage(c.direction);
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_LE(image.colorCount(), 16);
    int firstHalf = 0, secondHalf = 0, black = 0, silver = 0, other = 0;
    int minAlong = 16, maxAlong = -1;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QRgb p = image.pixel(x, y);
        if (p == qRgb(0, 0, 0)) {
          ++black;
          const int along = c.horizontal ? x : y;
          (along < 8 ? firstHalf : secondHalf)++;
          minAlong = std::min(minAlong, along);
          maxAlong = std::max(maxAlong, along);
        } else if (p == qRgb(0xC0, 0xC0, 0xC0)) {
          ++silver;
        } else if (p != qRgb(0xFF, 0xFF, 0xFF)) {
          ++other;
        }
      }
    }
    EXPECT_GT(c.towardsEnd ? secondHalf : firstHalf, c.towardsEnd ? firstHalf : secondHalf);
    EXPECT_GE(maxAlong - minAlong, 12) << "the arrow spans most of the glyph";
    EXPECT_GT(silver, 0);
    EXPECT_EQ(other, 0);

    const QImage shown = ArrowGlyph(c.direction).toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "white is transparent";
    EXPECT_EQ(black, [&] {
      int opaqueBlack = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (shown.pixel(x, y) == qRgba(0, 0, 0, 255)) ++opaqueBlack;
      return opaqueBlack;
    }());
  }
}

TEST(ApplicationTitle, IsTheExecutableNameUpToItsFirstDot) {
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/usr/bin/velmora")), QStringLiteral("velmora"));
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/opt/VELMORA")), QStringLiteral("Velmora"));
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/x.y/Velmora.Tool.bin")), QStringLiteral("Velmora"));
}

TEST(Translations, QtsOwnTextsSpeakJapanese) {
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

}  // namespace
}  // namespace velmora::testing
