#pragma once

// One running agent session in the live grid: its tool's mark, folder and
// state, its recent CPU, four short figures, how long it has waited, and
// "Show folder". A waiting tile gets an accent border with a glow, painted in
// a margin of its own so the grid never moves; the border breathes while the
// tile is shown if the session waited when the tile first appeared. Under the
// pointer the card is painted 2 px higher inside that margin.

#include "Lanternwick/DesignSystem/LoopingMotion.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QImage>
#include <QMargins>
#include <QWidget>

namespace lanternwick {

class StudioMenu;

class Sparkline;
class StatusPill;
class StudioButton;
class StudioText;

class SessionTile final : public QWidget {
  Q_OBJECT
 public:
  // Room for the glow (radius 14, 8 down) and the 2 px lift.
  static constexpr QMargins paintMargin{7, 3, 7, 11};

  SessionTile(const SessionsScreen::Inputs& inputs, LiveSession session, QWidget* parent = nullptr);

  void setSession(LiveSession session);
  const LiveSession& session() const { return session_; }
  const SessionTileLook& look() const { return look_; }

  // The waiting border as painted now: 0 without it.
  double borderOpacity() const;
  double glowOpacity() const;
  bool breathing() const { return breathing_.running(); }
  // The card's outline at rest, and as painted now (lifted while hovered).
  QRectF cardRect() const;
  QRectF paintedCardRect() const;

  // What "Show folder" and the context menu do.
  void revealFolder();
  void copyProcessID();
  void copyFolderPath();
  // The context menu as it would open now; the caller owns it.
  StudioMenu* makeMenu();

  // The parts, for a look from a test.
  StudioText* waitingText() const { return waitingLine_; }
  StudioButton* showFolderButton() const { return showFolder_; }
  StudioText* pathText() const { return path_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();
  void placeContent();
  double breathPhase() const;
  // The card, its glow or shadow and its border, the glow and the border at
  // the given opacities.
  void paintCard(QPainter& painter, double glow, double border) const;
  // A frame of the breath, from the two pictures of the tile at either end of
  // it (made again when the tile, its lift or what lies beneath changes).
  void paintBreath(QPainter& painter, const QRegion& area);

  struct BreathPictures {
    QImage rest;  // phase 0
    QImage full;  // phase 1
    QSize size;
    qreal scale = 0;
    double lift = -1;
    quint64 beneath = 0;
    QRgb surface = 0;
    QRgb accent = 0;
  };

  SessionsScreen::Inputs inputs_;
  LiveSession session_;
  SessionTileLook look_;
  QWidget* content_ = nullptr;
  StudioText* folderName_ = nullptr;
  StudioText* path_ = nullptr;
  QWidget* pillHolder_ = nullptr;
  StatusPill* pill_ = nullptr;
  QWidget* sparklineHolder_ = nullptr;
  Sparkline* sparkline_ = nullptr;
  std::vector<StudioText*> figures_;
  StudioText* waitingLine_ = nullptr;
  StudioButton* showFolder_ = nullptr;
  bool appeared_ = false;
  LoopingMotion breathing_;  // repaints the border and the glow around the card
  BreathPictures breath_;
  AnimatedValue lift_;
};

}  // namespace lanternwick
