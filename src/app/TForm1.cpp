#include "app/TForm1.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <new>
#include <utility>

#include "app/application.h"
#include "app/glyphs.h"
#include "app/run_file_save.h"
#include "app/status_text.h"
#include "app/unit1.h"
#include "common/errors.h"
#include "common/file_name.h"
#include "common/shares.h"
#include "correct/nudge.h"
#include "course/course_map.h"
#include "exchange/course_exchange.h"
#include "view/course_raster.h"
#include "view/layer_key.h"
#include "view/map_paint.h"
#include "view/projection.h"
#include "view/scale_bar.h"
#include "view/track_raster.h"

using namespace velmora;

namespace {

const QString kRunDataFilter = QStringLiteral("走行データファイル|*.rvx");
const QString kGpxFilter = QStringLiteral("GPX ファイル|*.gpx");
const QString kCourseMapFilter =
    QStringLiteral("コース図|*.pth|GPX / KML / GeoJSON|*.gpx *.kml *.geojson *.json");

// The drop-down list's items: fixed height, plain text.
class TFixedHeightItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(16);
    return size;
  }
};

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

void SetUpDialog(TFileDialog& dialog, TFileDialog::Kind kind, const char* name, const QString& filter,
                 TDesktop& desktop, QWidget* owner) {
  dialog.DialogKind = kind;
  dialog.Name = QString::fromLatin1(name);
  dialog.Filter = filter;
  dialog.Desktop = &desktop;
  dialog.Owner = owner;
}

}  // namespace

TForm1::TForm1(TDesktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop) {
  setupUi(this);
  setFont(WindowFont());

  // Label2 keeps its own font of the same face and size, in red.
  Label2->setFont(WindowFont());
  QPalette red = Label2->palette();
  red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
  Label2->setPalette(red);

  QPalette white = Panel2->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel2->setPalette(white);

  SpeedButtonE->setIcon(ArrowGlyph(TArrow::East));
  SpeedButtonW->setIcon(ArrowGlyph(TArrow::West));
  SpeedButtonS->setIcon(ArrowGlyph(TArrow::South));
  SpeedButtonN->setIcon(ArrowGlyph(TArrow::North));

  ComboBox1->setItemDelegate(new TFixedHeightItemDelegate(ComboBox1));
  ComboBox1->setCurrentIndex(2);
  // A wheel turned while the pointer only passes over the closed list would
  // change the step unseen; it neither selects nor focuses the list.
  ComboBox1->setFocusPolicy(Qt::StrongFocus);
  ComboBox1->installEventFilter(this);

  SetUpDialog(OpenDialog1, TFileDialog::Kind::Open, "OpenDialog1", kRunDataFilter, desktop, this);
  SetUpDialog(OpenDialog2, TFileDialog::Kind::Open, "OpenDialog2", kRunDataFilter, desktop, this);
  SetUpDialog(SaveDialog1, TFileDialog::Kind::Save, "SaveDialog1", kRunDataFilter, desktop, this);
  SetUpDialog(OpenDialog3, TFileDialog::Kind::Open, "OpenDialog3", kCourseMapFilter, desktop, this);
  SetUpDialog(SaveDialog2, TFileDialog::Kind::Save, "SaveDialog2", kGpxFilter, desktop, this);

  connect(ButtonLdBas, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonLdBasClick); });
  connect(ButtonLdRvx, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonLdRvxClick); });
  connect(ButtonSaveRvx, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonSaveRvxClick); });
  connect(SpeedButtonE, &QToolButton::clicked, this, [this] { RunCommand(&TForm1::SpeedButtonEClick); });
  connect(SpeedButtonW, &QToolButton::clicked, this, [this] { RunCommand(&TForm1::SpeedButtonWClick); });
  connect(SpeedButtonS, &QToolButton::clicked, this, [this] { RunCommand(&TForm1::SpeedButtonSClick); });
  connect(SpeedButtonN, &QToolButton::clicked, this, [this] { RunCommand(&TForm1::SpeedButtonNClick); });
  connect(ButtonPath, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonPathClick); });
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  SetUpMoveCommands();
  SetUpZoomCommands();
  SetUpExportCommand();

  // The client area the designed panels give, centred on the screen.
  setAcceptDrops(true);
  messageTimer_.setSingleShot(true);
  connect(&messageTimer_, &QTimer::timeout, this, [this] {
    message_.clear();
    ShowStatusLine();
  });

  // The drawing surface keeps its designed 854 x 562; the window grows by
  // every fixed-height row around it.
  int rows = 0;
  for (int i = 0; i < FormLayout->count(); ++i) {
    QWidget* row = FormLayout->itemAt(i)->widget();
    if (row && row != Panel2) rows += row->maximumHeight();
  }
  resize(854, 562 + rows);
  ShowState();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize(), screen->availableGeometry())
             .topLeft());
  }
}

void TForm1::RunCommand(void (TForm1::*handler)()) { RunCommand([this, handler] { (this->*handler)(); }); }

void TForm1::RunCommand(const std::function<void()>& command) {
  QString text;
  fileInUse_.clear();
  try {
    command();
  } catch (const AppError& error) {
    text = QString::fromUtf8(error.what());
  } catch (const std::bad_alloc&) {
    text = QString::fromUtf8(OutOfMemoryError().what());
  }
  ShowState();
  if (text.isNull()) return;
  // The box names the file it is about, full path on a line of its own.
  if (!fileInUse_.isEmpty()) text += u'\n' + fileInUse_;
  fileInUse_.clear();
  desktop_.ShowError(this, ApplicationTitle(), text);
}

// One text at a time, set here only: QStatusBar's own timed messages and
// widgets can show both at once when a message comes before the window.
void TForm1::ShowStatus(const QString& text, int ms) {
  message_ = text;
  messageTimer_.stop();
  if (!text.isEmpty() && ms > 0) messageTimer_.start(ms);
  ShowStatusLine();
}

void TForm1::ShowStatusLine() { StatusBar1->showMessage(message_.isEmpty() ? summary_ : message_); }

QString TForm1::StatusText() const { return StatusBar1->currentMessage(); }

void TForm1::ShowState() {
  QStringList loaded;
  const TLapDtRec& base = Unit1::BaseTrack;
  const TLapDtRec& target = Unit1::TargetTrack;
  if (Unit1::BaseLoaded) loaded << LoadedRunText(QStringLiteral("基準"), FromLocalPath(base.FileName), base.Count);
  if (Unit1::TargetLoaded) {
    loaded << LoadedRunText(QStringLiteral("補正対象"), FromLocalPath(target.FileName), target.Count);
  }
  if (!courseName_.isEmpty()) loaded << LoadedCourseText(courseName_, Unit1::PathCount);
  summary_ = loaded.join(QStringLiteral("  "));
  ShowStatusLine();

  for (QWidget* command : std::initializer_list<QWidget*>{ButtonSaveRvx, SpeedButtonE, SpeedButtonW, SpeedButtonS,
                                                          SpeedButtonN}) {
    command->setEnabled(Unit1::TargetLoaded);
  }
  ButtonExportGpx->setEnabled(Unit1::TargetLoaded || Unit1::BaseLoaded);
  UpdateMoveControls();
  UpdateZoomControls();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBox1 && event->type() == QEvent::Wheel && !ComboBox1->hasFocus()) {
    event->ignore();  // on to the panel, as if the list were not there
    return true;
  }
  if (watched == PaintBox1 && PaintBoxEvent(event)) return true;
  return QWidget::eventFilter(watched, event);
}

void TForm1::Repaint() { PaintBox1->repaint(); }

namespace {
const QEvent::Type kRepaintEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

// The paint is asked for by a low-priority event, which Qt delivers only
// after the input already queued: a burst of clicks is applied click by
// click and then shown once, never more than one paint behind. (A plain
// update() would not do: each pressed button repaints itself at once, and
// that paints every widget waiting for an update with it.)
void TForm1::RepaintSoon() {
  if (repaintPosted_) return;
  repaintPosted_ = true;
  QCoreApplication::postEvent(this, new QEvent(kRepaintEvent), Qt::LowEventPriority);
}

bool TForm1::event(QEvent* event) {
  if (event->type() != kRepaintEvent) return QWidget::event(event);
  repaintPosted_ = false;
  Repaint();
  return true;
}

void TForm1::LoadBaseTrack(const QString& path) {
  // Every attempt starts a fresh view; a failed one leaves it empty and
  // RefLat as it was.
  ResetExtent(Unit1::ViewExtent);
  Unit1::ViewZoom.Fit();
  fileInUse_ = path;
  ShowStatus(RefusalText(LoadTrack(LocalPath(path), Unit1::BaseTrack, Unit1::BaseLoaded), path));
  if (!Unit1::BaseLoaded) return;
  Unit1::RefLat = Unit1::BaseTrack.Data[0].Lat();
  MergeBounds(Unit1::ViewExtent, Unit1::BaseTrack);
}

void TForm1::LoadTargetTrack(const QString& path) {
  targetPath_ = QFileInfo(path).absoluteFilePath();
  // Each load starts a new history and shows the fit, whether or not the
  // file is taken.
  Unit1::TargetHistory.Clear();
  Unit1::ViewZoom.Fit();
  fileInUse_ = path;
  ShowStatus(RefusalText(LoadTrack(LocalPath(path), Unit1::TargetTrack, Unit1::TargetLoaded), path));
}

void TForm1::RepaintIfItFails(const std::function<void()>& load) {
  try {
    load();
  } catch (...) {
    // The slot or the course map is gone by now; take it off the surface
    // too, or it would stay wherever the error box does not cover it.
    Repaint();
    throw;
  }
}

void TForm1::OpenBase(const QString& path) {
  OpenDialog1.FileName = QFileInfo(path).absoluteFilePath();
  RunCommand(&TForm1::BaseChosen);
}

void TForm1::OpenTarget(const QString& path) {
  RunCommand([this, path] {
    if (!MayDropTheTarget()) return;
    OpenDialog2.FileName = QFileInfo(path).absoluteFilePath();
    TargetChosen();
  });
}

void TForm1::OpenCourse(const QString& path) {
  OpenDialog3.FileName = QFileInfo(path).absoluteFilePath();
  RunCommand(&TForm1::CourseChosen);
}

void TForm1::ButtonLdBasClick() {
  if (OpenDialog1.Execute()) BaseChosen();
}

void TForm1::BaseChosen() {
  RepaintIfItFails([this] { LoadBaseTrack(OpenDialog1.FileName); });
  Repaint();
}

void TForm1::ButtonLdRvxClick() {
  if (MayDropTheTarget() && OpenDialog2.Execute()) TargetChosen();
}

void TForm1::TargetChosen() {
  // Whatever the load makes of the slot, the earlier moves are given up.
  targetMoved_ = false;
  RepaintIfItFails([this] { LoadTargetTrack(OpenDialog2.FileName); });
  // Offered for saving even when the file was not accepted.
  SaveDialog1.FileName = OpenDialog2.FileName;
  Repaint();
}

void TForm1::ButtonSaveRvxClick() {
  // Without a loaded target the slot holds an earlier file's records or none;
  // writing them would replace the file just named with another run.
  if (!Unit1::TargetLoaded) return;
  if (!SaveDialog1.Execute()) return;
  if (!TakeNameWithExtension(SaveDialog1, ".rvx")) return;
  const QString name = SaveDialog1.FileName;
  // Another program may have written to the loaded file since: replacing it
  // would drop that without a word.
  const bool overLoaded = QFileInfo(name).absoluteFilePath() == targetPath_;
  if (overLoaded && QFileInfo::exists(name) && FileStampOf(name) != Unit1::TargetTrack.Source &&
      !desktop_.AskYesNo(this, ApplicationTitle(),
                         QStringLiteral("%1 は読み込み後に変更されています。上書きしますか?")
                             .arg(QFileInfo(name).fileName()))) {
    return;
  }
  fileInUse_ = name;
  const TFileStamp written = SaveRunFile(name, Unit1::TargetTrack);
  if (overLoaded) Unit1::TargetTrack.Source = written;
  ShowStatus(QStringLiteral("保存しました: %1").arg(name));
  targetMoved_ = false;
  emit TargetSaved();
  Unit1::TargetHistory.Mark();
}

bool TForm1::TakeNameWithExtension(TFileDialog& dialog, const char* ext) {
  const QString chosen = dialog.FileName;
  const QString name = FromLocalPath(ChangeFileExt(LocalPath(chosen), ext));
  dialog.FileName = name;
  // The dialog asked only about the name typed; ask again for the one the
  // new extension makes.
  return name == chosen || !QFileInfo::exists(name) ||
         desktop_.AskYesNo(this, ApplicationTitle(),
                           QStringLiteral("%1 は既に存在します。\n置き換えますか?").arg(QFileInfo(name).fileName()));
}

// The arrows move the whole target one step over the ground; the base never
// moves.
void TForm1::SpeedButtonEClick() { MoveTarget(TNudge::East); }
void TForm1::SpeedButtonWClick() { MoveTarget(TNudge::West); }
void TForm1::SpeedButtonSClick() { MoveTarget(TNudge::South); }
void TForm1::SpeedButtonNClick() { MoveTarget(TNudge::North); }

void TForm1::MoveTarget(TNudge direction) {
  if (!Unit1::TargetLoaded) return;
  const TStepMetres step = NudgeMetres(direction, ComboBox1->currentIndex());
  MoveTargetBy(step.East, step.North);
}

bool TForm1::MayDropTheTarget() {
  if (!Unit1::TargetLoaded || !targetMoved_) return true;
  switch (desktop_.AskSave(this, ApplicationTitle(),
                           QStringLiteral("補正対象の移動が保存されていません。保存しますか?"))) {
    case TDesktop::SaveAnswer::Discard: return true;
    case TDesktop::SaveAnswer::Cancel: return false;
    case TDesktop::SaveAnswer::Save: break;
  }
  // A save that fails raises, so the caller stops with the moves kept; one
  // cancelled in its dialog leaves them unsaved, and the caller stops too.
  ButtonSaveRvxClick();
  return !targetMoved_;
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool mayClose = false;
  RunCommand([&] { mayClose = MayDropTheTarget(); });
  if (mayClose) event->accept();
  else event->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  const QPoint at = mapToGlobal(event->position().toPoint());
  for (const QUrl& url : urls) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!url.isLocalFile() || (suffix != u"rvx" && suffix != u"pth" && CourseFormatOf(path) == TCourseFormat::Pth)) {
      ShowStatus(QStringLiteral("読み込めるのは .rvx、コース図 (.pth) と GPX / KML / GeoJSON のファイルです: %1").arg(path));
    } else if (suffix != u"rvx") {
      OpenCourse(path);
    } else {
      switch (desktop_.ChooseFromMenu(this, at, {QStringLiteral("基準として読込"),
                                                 QStringLiteral("補正対象として読込")})) {
        case 0: OpenBase(path); break;
        case 1: OpenTarget(path); break;
        default: break;
      }
    }
  }
}

void TForm1::ButtonPathClick() {
  if (OpenDialog3.Execute()) CourseChosen();
}

void TForm1::CourseChosen() {
  // Other track tools' files are read under the name chosen; every other
  // name is one of our own course maps, under the .pth extension.
  const TCourseFormat format = CourseFormatOf(OpenDialog3.FileName);
  if (format != TCourseFormat::Pth) {
    LoadSharedCourseMap(OpenDialog3.FileName, format);
    return;
  }
  const QString name = FromLocalPath(ChangeFileExt(LocalPath(OpenDialog3.FileName), ".pth"));
  OpenDialog3.FileName = name;
  const QString path = QFileInfo(name).absoluteFilePath();
  bool replaced = false;
  // The full path goes into the text of an open failure.
  RepaintIfItFails([&] {
    fileInUse_ = path;
    // A failed read leaves no course map, so no name either.
    const QString kept = std::exchange(courseName_, QString());
    replaced = LoadCourseMap(LocalPath(path), Unit1::Paths, Unit1::PathCount);
    courseName_ = replaced ? QFileInfo(path).fileName() : kept;
  });
  if (replaced) Repaint();
  else ShowStatus(PathRefusalText(KindOfPath(LocalPath(path)), path));
}

void TForm1::LoadSharedCourseMap(const QString& name, TCourseFormat format) {
  // Read whole before the old course map goes: a file that is not
  // well-formed, or has no line in it, leaves the old one on show.
  const QString path = QFileInfo(name).absoluteFilePath();
  fileInUse_ = path;
  const TCourseLoad load = Unit1::Paths.Reload(
      [&](TPaths& paths, TPathLayout&) { return LoadCourseExchange(path, format, paths, Unit1::PathCount); });
  switch (load) {
    case TCourseLoad::Loaded:
      courseName_ = QFileInfo(path).fileName();
      Repaint();
      break;
    case TCourseLoad::NoLine:
      ShowStatus(QStringLiteral("線がないのでコース図にしませんでした: %1").arg(path));
      break;
    case TCourseLoad::NoFile:
      ShowStatus(PathRefusalText(KindOfPath(LocalPath(path)), path));
      break;
  }
}

// The whole surface, bottom up: grid, course map with the base, base, target.
// The view extent is brought up to date here, at every paint, not where a
// track loads or moves; one projection of it then serves every layer.
void TForm1::PaintBox1Paint() {
  UpdateExtent(Unit1::ViewExtent, Unit1::BaseTrack, Unit1::BaseLoaded, Unit1::TargetTrack, Unit1::TargetLoaded);
  const int width = PaintBox1->width();
  const int height = PaintBox1->height();
  paintFit_.emplace(Unit1::ViewExtent, Unit1::RefLat, width, height);
  paintProjection_.emplace(Unit1::ViewZoom.View(*paintFit_));
  // The layers under the target stay as drawn while all they are drawn from
  // stays the same: a nudge then draws the target alone.
  const TLayerKey layers =
      LayerKey(width, height, *paintProjection_, Unit1::BaseLoaded, Unit1::BaseTrack, Unit1::Paths);
  // The threads of the tracks and of a course map to be drawn wake while
  // the grid goes down, and take their part of the grid and the copies too.
  const std::int64_t longest = std::max(Unit1::BaseLoaded ? Unit1::BaseTrack.Count : 0,
                                        Unit1::TargetLoaded ? Unit1::TargetTrack.Count : 0);
  int shares = TrackShares(longest);
  if (Unit1::BaseLoaded && !Unit1::Paths.empty() && !PaintBox1->KeepsLayers(layers)) {
    shares = std::max(shares, CourseShares(Unit1::Paths));
  }
  WakeShares(shares);
  PaintBox1->ShareCopies(shares);
  if (!PaintBox1->RestoreLayers(layers)) {
    PaintBox1->PaintGrid(paintProjection_->Grid());
    if (Unit1::BaseLoaded) DrawTrack(PaintBox1, Unit1::BaseTrack, kBaseColor, true);
    PaintBox1->KeepLayers(layers);
  }
  if (Unit1::TargetLoaded) DrawTrack(PaintBox1, Unit1::TargetTrack, kTargetColor, false);
  // Over everything, while there is ground to measure.
  if (Unit1::BaseLoaded || Unit1::TargetLoaded) {
    DrawScaleBar(*PaintBox1->Canvas(), height, ScaleBarFor(paintProjection_->MetresPerPixel()));
  }
}

void TForm1::DrawTrack(TPaintBox* box, const TLapDtRec& track, TColor color, bool withCourse) {
  if (withCourse) DrawCourse(*box->Canvas(), *paintProjection_, Unit1::Paths, Unit1::Paths.Layout());
  DrawTrackLine(*box->Canvas(), *paintProjection_, track, color);
}
