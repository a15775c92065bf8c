// What the window asks of the desktop: file dialogs, the error box and a
// yes/no question. The real ones show Qt's dialogs; tests put in their own
// and answer them.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;
class TDesktop;

// A file dialog's settings and the file name it keeps between uses.
struct TFileDialog {
  enum class Kind { Open, Save };

  Kind DialogKind = Kind::Open;
  QString Name;      // the component name, such as "OpenDialog1"
  QString Filter;    // description|pattern, more pairs after further bars
  QString FileName;  // last chosen or assigned, offered next time

  TDesktop* Desktop = nullptr;
  QWidget* Owner = nullptr;

  // Shows the dialog; true with FileName set to the chosen path, false when
  // it was cancelled.
  bool Execute();
};

// "description|pattern|description|pattern" as Qt's name filters, the first
// chosen at the start: "description (pattern)" each.
QStringList QtNameFilters(const QString& filter);

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Returns the chosen full path, or a null string when cancelled.
  virtual QString RunFileDialog(QWidget* owner, const TFileDialog& dialog) = 0;
  virtual void ShowError(QWidget* owner, const QString& title, const QString& text) = 0;
  virtual bool AskYesNo(QWidget* owner, const QString& title, const QString& text) = 0;

  enum class SaveAnswer { Save, Discard, Cancel };
  // 保存 / 破棄 / キャンセル; closing the box is キャンセル.
  virtual SaveAnswer AskSave(QWidget* owner, const QString& title, const QString& text) = 0;
  // A pop-up menu at a screen position; the chosen item's index, or -1.
  virtual int ChooseFromMenu(QWidget* owner, const QPoint& at, const QStringList& items) = 0;
};

// Qt's file dialogs and message boxes.
class TQtDesktop : public TDesktop {
 public:
  QString RunFileDialog(QWidget* owner, const TFileDialog& dialog) override;
  void ShowError(QWidget* owner, const QString& title, const QString& text) override;
  bool AskYesNo(QWidget* owner, const QString& title, const QString& text) override;
  SaveAnswer AskSave(QWidget* owner, const QString& title, const QString& text) override;
  int ChooseFromMenu(QWidget* owner, const QPoint& at, const QStringList& items) override;
};
