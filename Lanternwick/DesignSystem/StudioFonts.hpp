#pragma once

// The interface, monospaced and wordmark faces, bundled with the app and
// registered for the process, at fixed pixel sizes. A weight picks a face; a
// face is never emboldened.

#include <QFont>
#include <QString>

#include <optional>

namespace lanternwick {

// Font weights as the interface names them; they pick a face, never embolden.
enum class StudioWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

namespace Studio {

// Registers the seven interface faces from the app's resources (once).
// False when one of them could not be registered.
bool registerFonts();
// The file name of the face a weight picks ("Geist-Medium" and so on).
QString faceName(StudioWeight weight);
QString monoFaceName(StudioWeight weight);
// The interface and monospaced faces at a fixed pixel size.
QFont font(int pixelSize, StudioWeight weight);
QFont mono(int pixelSize, StudioWeight weight);

// The family and style the registered face of a file name resolves to, for
// checking that a font really got its face.
struct FaceIdentity {
  QString family;
  QString style;
};
std::optional<FaceIdentity> registeredFace(const QString& faceName);

}  // namespace Studio

// The wordmark face at a size, or nothing when its file is missing or unreadable.
std::optional<QFont> wordmarkFont(double pixelSize,
                                  const QString& resource = QStringLiteral(":/Fonts/BricolageGrotesque.ttf"));

}  // namespace lanternwick
