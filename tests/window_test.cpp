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

// Each control's caption and hint, as the user reads them.
struct ControlCase {
  const char* name;
  const char* parent;
  // nullptr skips the text check, while an empty string is a real expectation: the LabelOffset row
  // demands a label with nothing in it before any file is loaded.
  const char* text;  // caption or label text; nullptr where there is none
  const char* hint;  // tooltip; "" where there is none
};

// One body runs for each row below, and each run has a FormTest form of its own, so no row sees
// what another left behind.
class Control : public FormTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Control, IsShownWithItsTextAndHint) {
  const ControlCase& c = GetParam();
  // findChild searches the whole tree under the form, so finding the widget says nothing about
  // which panel holds it; the parent's name is compared separately.
  auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
  EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.hint));
  if (c.text) {
    // QWidget has no text() of its own, so the widget is tried as a button, then as a label. A row
    // that gives a text for another kind of widget fails instead of passing unchecked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
    else if (auto* label = qobject_cast<QLabel*>(widget)) EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    else ADD_FAILURE() << "no text property";
  }
  // isVisible() is true only when every ancestor is shown too, so this also depends on the fixture
  // having shown the form.
  EXPECT_TRUE(widget->isVisible());
}

INSTANTIATE_TEST_SUITE_P(FormTest, Control,
                         ::testing::Values(ControlCase{"Panel1", "Form1", nullptr, ""},
                                           ControlCase{"ButtonLdBas", "Panel1", "基準", "基準データの読込"},
                                           ControlCase{"ButtonLdRvx", "Panel1", "読込", "補正対象データの読込"},
                                           ControlCase{"ButtonSaveRvx", "Panel1", "保存", "補正後のデータ保存"},
                                           ControlCase{"SpeedButtonE", "Panel1", nullptr, "東へ 1m 移動"},
                                           ControlCase{"SpeedButtonW", "Panel1", nullptr, "西へ 1m 移動"},
                                           ControlCase{"SpeedButtonS", "Panel1", nullptr, "南へ 1m 移動"},
                                           ControlCase{"SpeedButtonN", "Panel1", nullptr, "北へ 1m 移動"},
                                           ControlCase{"ComboBox1", "Panel1", nullptr, "移動量"},
                                           ControlCase{"ButtonPath", "Panel1", "コース図", ""},
                                           ControlCase{"Label1", "Panel1", "－：基準", ""},
                                           ControlCase{"Label2", "Panel1", "－：補正対象", ""},
                                           ControlCase{"ButtonMove", "Panel1", "移動...", "東西・南北の移動量を入力して移動 (Ctrl+M)"},
                                           ControlCase{"ButtonUndo", "Panel1", "元に戻す", "直前の移動を取り消す (Ctrl+Z)"},
                                           ControlCase{"ButtonRedo", "Panel1", "やり直し", "取り消した移動をやり直す (Ctrl+Y)"},
                                           ControlCase{"Panel3", "Form1", nullptr, ""},
                                           ControlCase{"ButtonAuto", "Panel3", "自動", "補正対象を基準に自動で重ねる (Ctrl+Shift+A)"},
                                           ControlCase{"ButtonFit", "Panel3", "全体", "全体を表示 (Home、ダブルクリック)"},
                                           ControlCase{"ButtonExportGpx", "Panel3", "GPX書出",
                                                       "補正対象 (なければ基準) を GPX で書き出す (Ctrl+E)"},
                                           ControlCase{"LabelOffset", "Panel3", "", "読込後の移動量 (東・北が正)"},
                                           ControlCase{"Panel2", "Form1", nullptr, ""},
                                           ControlCase{"PaintBox1", "Panel2", nullptr, ""},
                                           ControlCase{"StatusBar1", "Form1", nullptr, ""}),
                         RowName<ControlCase>);

// Every tool row's controls lie inside it, clear of each other, so none
// hides another.
TEST_F(FormTest, ToolRowControlsDoNotOverlap) {
  for (QWidget* row : {static_cast<QWidget*>(form->Panel1), static_cast<QWidget*>(form->Panel3)}) {
    // Geometry is relative to the parent, so only direct children of the same row can be compared
    // with each other and with the row's rect.
    const QList<QWidget*> controls = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // An empty row would pass the loops below without checking anything.
    ASSERT_FALSE(controls.isEmpty());
    for (int i = 0; i < controls.size(); ++i) {
      const QWidget* a = controls[i];
      // isVisibleTo asks whether the control would show once the form does, so a control hidden on
      // purpose may share space with another.
      if (!a->isVisibleTo(form.get())) continue;
      EXPECT_TRUE(row->rect().contains(a->geometry())) << a->objectName().toStdString() << " leaves its row";
      // Starting at i + 1 takes each pair once: three controls give 0-1, 0-2 and 1-2.
      for (int j = i + 1; j < controls.size(); ++j) {
        const QWidget* b = controls[j];
        if (!b->isVisibleTo(form.get())) continue;
        // Neighbours may touch: rects 10 wide at x 0 and x 10 share no pixel, so they don't
        // intersect.
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
      }
    }
  }
}

TEST_F(FormTest, WindowCaptionSizeAndFont) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Velmora Ver0.2"));
  // The height is the sum of the stacked parts: 41 for the first tool row, 30 for the second, 562
  // for the surface and 20 for the status line make 653.
  EXPECT_EQ(form->size(), QSize(854, 653)) << "the second tool row and the status line add 30 + 20 px";
  // family() gives the name that was asked for, even where that font isn't installed; the face
  // really used comes from QFontInfo below.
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
  // The white palette colour reaches the screen only because the panel fills its own background;
  // either setting alone would not make it white.
  EXPECT_TRUE(form->Panel2->autoFillBackground());
  EXPECT_EQ(form->Panel2->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(form->PaintBox1->autoFillBackground());
}

// The layout the panels compute: the tool row across the top, the status
// line across the bottom, the white panel filling the width between them and
// the surface filling that panel; a window grown or shrunk gives or takes the
// difference to the surface alone. At the designed size the surface is
// 854 x 562.
struct WindowSizeCase {
  const char* name;
  // The same change is applied to the window and expected of the surface, so it must not push the
  // window below its minimum size.
  int dw, dh;  // change from the window's first size
};

class WindowSize : public FormTest, public ::testing::WithParamInterface<WindowSizeCase> {};

// Worked through for "Smaller": 854 x 653 becomes 800 x 591, the fixed heights 41 + 30 + 20 take
// 91, and the surface is left with 800 x 500.
TEST_P(WindowSize, PanelsAlignAndTheSurfaceTakesTheRest) {
  const WindowSizeCase& c = GetParam();
  const QSize first = form->size();
  form->resize(first + QSize(c.dw, c.dh));
  // Resize and layout events may still be queued; the geometry is read only after they have been
  // delivered.
  QCoreApplication::processEvents();
  const int width = form->width();
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, width, 41));
  EXPECT_EQ(form->Panel3->geometry(), QRect(0, 41, width, 30));
  // QRect::bottom() is the last row inside the rect, here 41 + 30 - 1 = 70, so the panel right
  // below starts at 71.
  EXPECT_EQ(form->Panel2->y(), form->Panel3->geometry().bottom() + 1);
  EXPECT_EQ(form->Panel2->x(), 0);
  EXPECT_EQ(form->Panel2->width(), width);
  // The surface's geometry is in the panel's coordinates, so equality with rect(), which starts at
  // 0,0, means it fills the panel.
  EXPECT_EQ(form->PaintBox1->geometry(), form->Panel2->rect());
  EXPECT_EQ(form->PaintBox1->size(), QSize(854 + c.dw, 562 + c.dh));
  const QRect status = form->StatusBar1->geometry();
  // The status line's height is taken as found and only its place is checked here; the surface
  // size above fixes the height indirectly, since the parts must add up.
  EXPECT_EQ(status, QRect(0, form->height() - status.height(), width, status.height()));
  EXPECT_EQ(form->Panel2->geometry().bottom() + 1, status.y());
}

INSTANTIATE_TEST_SUITE_P(FormTest, WindowSize,
                         ::testing::Values(WindowSizeCase{"Designed", 0, 0}, WindowSizeCase{"Larger", 146, 97},
                                           WindowSizeCase{"Smaller", -54, -62}),
                         RowName<WindowSizeCase>);

TEST_F(FormTest, StepListStartsAtOneMetre) {
  QComboBox* box = form->ComboBox1;
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, (QStringList{"10cm", "50cm", "1m", "5m", "10m", "30m"}));
  // Index 2 is "1m", the distance the four arrow buttons' hints name at the start.
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_FALSE(box->isEditable());
  EXPECT_EQ(box->view()->sizeHintForRow(0), 16);
}

// Each button's dialog as the desktop receives it when the button is
// clicked: its name, whether it opens or saves, and its filter.
struct DialogCase {
  const char* name;
  const char* button;
  // Name, kind and filter joined by single spaces. Inside the filter, bars part each description
  // from its patterns, and spaces part the patterns of one group.
  const char* received;
};

class ClickedDialog : public FormFileTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ClickedDialog, GetsItsKindAndFilter) {
  const DialogCase& c = GetParam();
  auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
  ASSERT_NE(button, nullptr);
  // The save button needs state the other rows don't: a target is loaded first from a file holding
  // a single record.
  if (button == form->ButtonSaveRvx) {
    // Saving asks for a name only with a target loaded.
    Click(form->ButtonLdRvx, Q(File("run.rvx", RecordsToBytes({MakeRecord(0, 35, 139, 0.001, 0.5L)}))));
    ASSERT_TRUE(Unit1::TargetLoaded);
    // Loading the target went through a dialog of its own, which was recorded as well; without
    // clearing, the list would hold two entries.
    desktop.dialogSettings.clear();
  }
  // The settings are recorded even when the dialog is cancelled, so no file has to be read or
  // written.
  Click(button, QString());  // cancelled
  // Comparing the whole list also proves that one click opens exactly one dialog.
  EXPECT_EQ(desktop.dialogSettings, QStringList{QString::fromUtf8(c.received)});
}

INSTANTIATE_TEST_SUITE_P(
    FormTest, ClickedDialog,
    ::testing::Values(DialogCase{"Base", "ButtonLdBas", "OpenDialog1 Open 走行データファイル|*.rvx"},
                      DialogCase{"Target", "ButtonLdRvx", "OpenDialog2 Open 走行データファイル|*.rvx"},
                      DialogCase{"Save", "ButtonSaveRvx", "SaveDialog1 Save 走行データファイル|*.rvx"},
                      DialogCase{"CourseMap", "ButtonPath",
                                 "OpenDialog3 Open コース図|*.pth|GPX / KML / GeoJSON|*.gpx *.kml *.geojson *.json"}),
    RowName<DialogCase>);

TEST_F(FormTest, TabOrderAndFocus) {
  QStringList order;
  QWidget* w = form->ButtonLdBas;
  // The focus chain is a ring that also runs through widgets Tab skips. The step limit ends the
  // walk even if fewer than five stops exist, and the comparison then fails.
  for (int steps = 0; steps < 40 && order.size() < 5; ++steps, w = w->nextInFocusChain()) {
    // TabFocus is one bit of the policy, and StrongFocus contains it, so the bit is tested instead
    // of the whole value.
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
  }
  EXPECT_EQ(order, (QStringList{"ButtonLdBas", "ButtonLdRvx", "ButtonSaveRvx", "ComboBox1", "ButtonPath"}));
  for (QToolButton* b : {form->SpeedButtonE, form->SpeedButtonW, form->SpeedButtonS, form->SpeedButtonN}) {
    // With NoFocus, clicking an arrow leaves the keyboard focus on the control that had it.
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
    // The loops below read a fixed 16 x 16 grid, so any other size must stop the test here.
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_LE(image.colorCount(), 16);
    int firstHalf = 0, secondHalf = 0, black = 0, silver = 0, other = 0;
    // Both start outside 0 to 15, so the first black pixel sets them; with no black at all the
    // span is -17 and the check below fails.
    int minAlong = 16, maxAlong = -1;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QRgb p = image.pixel(x, y);
        // qRgb sets full alpha, so a black pixel that isn't opaque would count under other.
        if (p == qRgb(0, 0, 0)) {
          ++black;
          // Only the position along the arrow's axis matters: x for east and west, y for south and
          // north, with 0 to 7 as the first half.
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
    // East and south need more black in the second half, west and north in the first; equal halves
    // fail, as the arrow would then point nowhere.
    EXPECT_GT(c.towardsEnd ? secondHalf : firstHalf, c.towardsEnd ? firstHalf : secondHalf);
    // A difference of 12 means at least 13 columns or rows from end to end, for example 1 to 13.
    EXPECT_GE(maxAlong - minAlong, 12) << "the arrow spans most of the glyph";
    EXPECT_GT(silver, 0);
    EXPECT_EQ(other, 0);

    const QImage shown = ArrowGlyph(c.direction).toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "white is transparent";
    // Making white transparent must not cost the arrow a pixel: the opaque black in the pixmap has
    // to equal the black counted in the image.
    EXPECT_EQ(black, [&] {
      int opaqueBlack = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (shown.pixel(x, y) == qRgba(0, 0, 0, 255)) ++opaqueBlack;
      return opaqueBlack;
    }());
  }
}

// The directory goes before the dot is looked for, so the dot in /x.y/ cuts nothing and
// Velmora.Tool.bin gives Velmora. An all-capitals name comes back with only its first letter
// large, while an all-small one stays as it is.
TEST(ApplicationTitle, IsTheExecutableNameUpToItsFirstDot) {
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/usr/bin/velmora")), QStringLiteral("velmora"));
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/opt/VELMORA")), QStringLiteral("Velmora"));
  EXPECT_EQ(ApplicationTitle(QStringLiteral("/x.y/Velmora.Tool.bin")), QStringLiteral("Velmora"));
}

TEST(Translations, QtsOwnTextsSpeakJapanese) {
  // translate() returns the source text when no installed translator knows it, so a missing
  // translation shows up here as "Cancel".
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

}  // namespace
}  // namespace velmora::testing
