#pragma once

// The mark of an agent tool: its logo (in its own colours or as a one-colour
// template in ink), a branch symbol for git, or a terminal symbol for any
// other id; small is the bare glyph, medium and large sit on a raised tile.

#include <QString>
#include <QWidget>

namespace lanternwick {

class ToolMark final : public QWidget {
  Q_OBJECT
 public:
  enum class Size { small, medium, large };
  enum class Glyph { asset, branchSymbol, terminalSymbol };

  struct Look {
    Glyph glyph;
    QString asset;   // the image resource, for assets
    bool template_;  // drawn in one colour
  };
  // The glyph of a tool id, compared exactly.
  static Look look(const QString& toolID);
  static double glyphSide(Size size);
  // The tile's side and corner radius; 0 for no tile.
  static double tileSide(Size size);
  static double tileRadius(Size size);

  ToolMark(const QString& toolID, Size size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString toolID_;
  Size size_;
};

}  // namespace lanternwick
