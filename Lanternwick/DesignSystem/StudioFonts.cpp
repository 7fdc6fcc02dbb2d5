#include "Lanternwick/DesignSystem/StudioFonts.hpp"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

// Resources of a static library are linked in only when named once.
static void initialiseResources() { Q_INIT_RESOURCE(Resources); }

namespace lanternwick {
namespace {

constexpr std::array<const char*, 7> faceFiles{"Geist-Regular",     "Geist-Medium",      "Geist-SemiBold",
                                               "Geist-Bold",        "GeistMono-Regular", "GeistMono-Medium",
                                               "GeistMono-SemiBold"};

QHash<QString, Studio::FaceIdentity>& registeredFaces() {
  static QHash<QString, Studio::FaceIdentity> faces;
  return faces;
}

QFont faceFont(const QString& face, int pixelSize) {
  Studio::registerFonts();
  QFont font;
  if (auto identity = Studio::registeredFace(face)) {
    font.setFamilies({identity->family});
    font.setStyleName(identity->style);
  }
  font.setPixelSize(std::max(1, pixelSize));
  // The sizes are fixed pixels; hinting would move glyphs between sizes.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

}  // namespace

namespace Studio {

bool registerFonts() {
  static const bool registered = [] {
    initialiseResources();
    bool all = true;
    for (const char* file : faceFiles) {
      const QString face = QString::fromLatin1(file);
      const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/%1.ttf").arg(face));
      const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
      if (families.isEmpty()) {
        all = false;
        continue;
      }
      // A static face of a larger family is registered under the family name
      // with its weight as the style; the file name's tail names that style.
      const QString family = families.first();
      const QStringList styles = QFontDatabase::styles(family);
      QString style = face.section(QLatin1Char('-'), 1);
      if (!styles.contains(style) && !styles.isEmpty()) style = styles.first();
      registeredFaces().insert(face, {family, style});
    }
    return all;
  }();
  return registered;
}

std::optional<FaceIdentity> registeredFace(const QString& faceName) {
  registerFonts();
  auto found = registeredFaces().constFind(faceName);
  if (found == registeredFaces().constEnd()) return std::nullopt;
  return *found;
}

QString faceName(StudioWeight weight) {
  switch (weight) {
    case StudioWeight::bold:
    case StudioWeight::heavy:
    case StudioWeight::black: return QStringLiteral("Geist-Bold");
    case StudioWeight::semibold: return QStringLiteral("Geist-SemiBold");
    case StudioWeight::medium: return QStringLiteral("Geist-Medium");
    default: return QStringLiteral("Geist-Regular");
  }
}

QString monoFaceName(StudioWeight weight) {
  switch (weight) {
    case StudioWeight::semibold:
    case StudioWeight::bold:
    case StudioWeight::heavy:
    case StudioWeight::black: return QStringLiteral("GeistMono-SemiBold");
    case StudioWeight::medium: return QStringLiteral("GeistMono-Medium");
    default: return QStringLiteral("GeistMono-Regular");
  }
}

QFont font(int pixelSize, StudioWeight weight) { return faceFont(faceName(weight), pixelSize); }

QFont mono(int pixelSize, StudioWeight weight) { return faceFont(monoFaceName(weight), pixelSize); }

}  // namespace Studio

std::optional<QFont> wordmarkFont(double pixelSize, const QString& resource) {
  Studio::registerFonts();
  // Qt cannot set a variable font's axes, so the file holds the one instance
  // the wordmark uses; it is read once per file and then looked up.
  static QHash<QString, QString> families;
  auto found = families.constFind(resource);
  if (found == families.constEnd()) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    found = families.insert(resource, names.isEmpty() ? QString() : names.first());
  }
  if (found->isEmpty()) return std::nullopt;
  QFont font;
  font.setFamilies({*found});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace lanternwick
