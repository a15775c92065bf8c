/*
 * Derives the program's title from its executable name and prepares the font and Japanese texts
 * for Qt. SetUpApplication registers the font fallbacks and then calls SetUpTranslations, which
 * needs only a QCoreApplication and so can also be used without a window.
 */
#include "app/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString ApplicationTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const auto dot = name.indexOf(u'.');
  // The cut is at the first dot, so "VELMORA.test.exe" becomes "Velmora"; a name that starts with
  // a dot leaves an empty title.
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

namespace {
const QString kWindowFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
}

QFont WindowFont() {
  QFont font(kWindowFontFamily);
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

void SetUpApplication(QApplication& app) {
  // Proportional Japanese gothic faces with the same metrics, for machines
  // without the original font; fontconfig does not alias it by itself.
  QFont::insertSubstitutions(kWindowFontFamily, {
      QStringLiteral("MS PGothic"),
      QStringLiteral("IPAPGothic"),
      QStringLiteral("IPA Pゴシック"),
      QStringLiteral("VL PGothic"),
      QStringLiteral("Noto Sans CJK JP"),
  });

  SetUpTranslations(app);
}

void SetUpTranslations(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // Owned by the application, so it outlives this function. If the load fails it is not installed,
  // and Qt's own texts stay untranslated.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}
