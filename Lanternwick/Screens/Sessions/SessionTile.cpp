/*
 * Shows one live session as a card that follows its data and the pointer. A new session or new CPU
 * samples lead to refresh, which has presentSessionTile work out a look, compares it with the one
 * before and changes the child widgets to match. The card, its shadow or glow and its borders are
 * painted by the tile itself beneath those children. Hovering drives lift_, which moves the
 * painted card and the content together. While a waiting tile breathes, paintBreath blends two
 * stored pictures instead of painting the card for each frame.
 */
#include "Lanternwick/Screens/Sessions/SessionTile.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/EvenGridLayout.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/StudioWell.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

constexpr double cardRadius = 16;
constexpr double lift = 2;

// The waiting glow and border through the breath, from 0 to 1.
double glowAt(double phase) { return 0.5 + 0.5 * phase; }
// Gives 0.28 at phase 0, 0.415 at 0.5 and 0.55 at 1, so a tenth of the phase moves it by 0.027.
double borderAt(double phase) { return 0.28 + (0.55 - 0.28) * phase; }

StudioTone studioTone(SessionTileLook::Tone tone) {
  switch (tone) {
    case SessionTileLook::Tone::green: return StudioTone::green;
    case SessionTileLook::Tone::accent: return StudioTone::accent;
    case SessionTileLook::Tone::neutral: return StudioTone::neutral;
  }
  return StudioTone::neutral;
}

StatusPill::Motion pillMotion(SessionTileLook::Motion motion) {
  switch (motion) {
    case SessionTileLook::Motion::levels: return StatusPill::Motion::levels;
    case SessionTileLook::Motion::ping: return StatusPill::Motion::ping;
    case SessionTileLook::Motion::still: return StatusPill::Motion::still;
  }
  return StatusPill::Motion::still;
}

StudioText* capsLabel(const QString& text) {
  auto* label = new StudioText(text, Studio::font(10, StudioWeight::semibold), Studio::ink3);
  label->setLetterSpacing(0.9);
  label->setCapitals(true);
  return label;
}

}  // namespace

SessionTile::SessionTile(const SessionsScreen::Inputs& inputs, LiveSession session, QWidget* parent)
    : QWidget(parent),
      inputs_(inputs),
      session_(std::move(session)),
      breathing_(this,
                 {.periodMilliseconds = 1500,
                  .backAndForth = true,
                  .curve = QEasingCurve(QEasingCurve::InOutSine),
                  // A glow brightening and dimming, drawn again in tenths:
                  // the border's opacity moves by under 0.03 a step.
                  .steps = 10},
                 [this] {
                   // Leaves out the middle of the card, which doesn't change with the breath. In a
                   // tile of 300 by 200 at rest the card is 286 by 186 at (7, 3), and the part
                   // left out is 254 by 154 at (23, 19). An inset of the corner radius keeps the
                   // rounded corners in the ring, and the content, 18 in from the card's edge,
                   // stays out of it.
                   const int inset = static_cast<int>(cardRadius);
                   const QRect card = paintedCardRect().toAlignedRect();
                   return QRegion(rect()) - QRegion(card.adjusted(inset, inset, -inset, -inset));
                 }),
      lift_(this, 0) {
  // The tile as one element for screen readers, named by all its texts, with
  // its Show folder button as its child.
  setAccessibleElement(
      *this, {.role = QAccessible::ListItem, .name = [this] { return qText(look_.spoken); }, .showsControls = true});
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // Stands in no layout of the tile: placeContent sets its geometry, so that it can rise with the
  // card.
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new ToolMark(QString::fromStdString(session_.toolID), ToolMark::Size::large));
  auto* names = new QVBoxLayout;
  names->setSpacing(3);
  folderName_ = new StudioText(QString(), Studio::font(15, StudioWeight::semibold), Studio::ink);
  // Ignored keeps a long name from widening the tile's size hint; the text takes the width the
  // header leaves it. The path and the figures' values do the same.
  folderName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  names->addWidget(folderName_);
  path_ = new StudioText(QString(), Studio::mono(11, StudioWeight::regular), Studio::ink3);
  path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  path_->setElideMode(Qt::ElideMiddle);
  names->addWidget(path_);
  header->addLayout(names, 1);
  header->addSpacing(8);
  // A holder of its own lets refresh swap the pill without searching the header for its place; the
  // sparkline has one for the same reason.
  pillHolder_ = new QWidget;
  new QHBoxLayout(pillHolder_);
  pillHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  header->addWidget(pillHolder_);
  column->addLayout(header);

  auto* well = new StudioWell;
  auto* wellColumn = new QVBoxLayout(well);
  wellColumn->setContentsMargins(12, 10, 12, 8);
  wellColumn->setSpacing(6);
  wellColumn->addWidget(capsLabel(QStringLiteral("CPU, recent")));
  sparklineHolder_ = new QWidget;
  new QVBoxLayout(sparklineHolder_);
  sparklineHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  sparklineHolder_->setFixedHeight(44);
  wellColumn->addWidget(sparklineHolder_);
  column->addWidget(well);

  // The four figures in a line, or two lines of two where a narrow tile
  // would cut their captions.
  auto* figures = new EvenGridLayout(8);
  // The order must match the values array in refresh, which fills the figures by index.
  for (const char* label : {"Started", "Last activity", "CPU", "Memory"}) {
    auto* cellWidget = new QWidget;
    auto* cell = new QVBoxLayout(cellWidget);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(3);
    auto* caption = capsLabel(QString::fromUtf8(label));
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cell->addWidget(caption);
    auto* value = new StudioText(QString(), Studio::mono(13, StudioWeight::regular), Studio::ink);
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    cell->addWidget(value);
    figures_.push_back(value);
    figures->addWidget(cellWidget);
  }
  column->addLayout(figures);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(10);
  waitingLine_ = new StudioText(QString(), Studio::font(12, StudioWeight::medium), Studio::accent);
  bottom->addWidget(waitingLine_);
  bottom->addStretch(1);
  showFolder_ =
      new StudioButton(QStringLiteral("Show folder"), {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small});
  showFolder_->setIcon(symbolIcon(QStringLiteral("folder"), Studio::ink2));
  connect(showFolder_, &QAbstractButton::clicked, this, &SessionTile::revealFolder);
  bottom->addWidget(showFolder_);
  column->addLayout(bottom);

  connect(&lift_, &AnimatedValue::changed, this, &SessionTile::placeContent);
  onChange(inputs_.servers, {ServersArea::Field::cpuHistory}, this, [this] { refresh(); });
  refresh();
}

// The tool mark is made once, in the constructor, and isn't renewed here, so the new session
// should belong to the same tool.
void SessionTile::setSession(LiveSession session) {
  session_ = std::move(session);
  refresh();
}

void SessionTile::refresh() {
  const SessionTileLook previous = look_;
  look_ = presentSessionTile(session_, inputs_.servers.cpuHistory(), inputs_.context.home, inputs_.context.clock.now());
  // A pass of the live loop that changes nothing the tile shows repaints
  // nothing; one that does repaints the pieces it changed.
  const bool first = pill_ == nullptr;
  // The first pass goes on even if the look equals a default one, because the pill and the
  // sparkline have yet to be made.
  if (!first && look_ == previous) return;
  folderName_->setText(QString::fromStdString(look_.folderName));
  path_->setText(QString::fromStdString(look_.pathLine.value_or("")));
  path_->setVisible(look_.pathLine.has_value());
  if (!pill_ || previous.pillText != look_.pillText || previous.tone != look_.tone) {
    // Does nothing on the first pass, when there is no pill. Later it also takes the old pill out
    // of the holder's layout, so the new one stands there alone.
    delete pill_;
    pill_ = new StatusPill(qText(look_.pillText), studioTone(look_.tone), pillMotion(look_.motion));
    pillHolder_->layout()->addWidget(pill_);
  }
  // The tone is given to the sparkline when it is made, so a new tone needs a new one, while new
  // samples just replace the values.
  if (!sparkline_ || previous.tone != look_.tone) {
    delete sparkline_;
    sparkline_ = new Sparkline(look_.cpuHistory, studioTone(look_.tone), true);
    sparklineHolder_->layout()->addWidget(sparkline_);
  } else {
    sparkline_->setValues(look_.cpuHistory);
  }
  const std::string* values[] = {&look_.started, &look_.lastActivity, &look_.cpu, &look_.memory};
  for (std::size_t index = 0; index < figures_.size(); ++index) figures_[index]->setText(qText(*values[index]));
  waitingLine_->setText(qText(look_.waitingLine.value_or("")));
  waitingLine_->setVisible(look_.waitingLine.has_value());
  showFolder_->setVisible(look_.folder.has_value());
  showFolder_->setAccessibleName(qText(look_.revealName));
  // Breathing starts only when the tile appears waiting; a session that
  // stops waiting ends it, and one that waits again rests.
  if (!look_.waiting) breathing_.setWanted(false);
  setAccessibleName(qText(look_.spoken));
  // Showing or hiding the path, the waiting line or the button can change the height, which the
  // fixed vertical policy takes from sizeHint; the parent layout has to ask again.
  updateGeometry();
  // The tile itself paints only its card, and its glow while waiting.
  if (first || previous.waiting != look_.waiting) update();
}

// A waiting tile that doesn't breathe rests at phase 0, with a border of 0.28 and a glow of 0.5,
// unless reduced motion sets its own values.
double SessionTile::breathPhase() const { return breathing_.wanted() ? breathing_.phase() : 0.0; }

double SessionTile::borderOpacity() const {
  if (!look_.waiting) return 0;
  if (motionReduced()) return 0.4;
  return borderAt(breathPhase());
}

double SessionTile::glowOpacity() const {
  if (!look_.waiting) return 0;
  if (motionReduced()) return 0.5;
  return glowAt(breathPhase());
}

QRectF SessionTile::cardRect() const { return QRectF(rect().marginsRemoved(paintMargin)); }

// At full hover the card's top goes from 3 to 1, still inside the tile, and its size stays the
// same.
QRectF SessionTile::paintedCardRect() const { return cardRect().translated(0, -lift * lift_.value()); }

// The 36 is the 18 on either side that placeContent takes off, so the two must change together.
// Content of 200 by 150 gives 250 by 200, with 14 each way for the margins.
QSize SessionTile::sizeHint() const {
  const QSize content = content_->sizeHint();
  return {content.width() + 36 + paintMargin.left() + paintMargin.right(),
          content.height() + 36 + paintMargin.top() + paintMargin.bottom()};
}

// Lets a grid make the tile narrower than its content would like, but not lower.
QSize SessionTile::minimumSizeHint() const { return {120, sizeHint().height()}; }

void SessionTile::placeContent() {
  content_->setGeometry(paintedCardRect().adjusted(18, 18, -18, -18).toAlignedRect());
  update();
}

void SessionTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeContent();
}

void SessionTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!appeared_) {
    appeared_ = true;
    // Decided once, at the first show: a tile hidden and shown again, or one that starts to wait
    // later, doesn't begin to breathe here.
    breathing_.setWanted(look_.waiting && !motionReduced());
  }
}

void SessionTile::enterEvent(QEnterEvent*) { lift_.animateTo(1, 200, easeOut()); }

void SessionTile::leaveEvent(QEvent*) { lift_.animateTo(0, 200, easeOut()); }

void SessionTile::revealFolder() {
  if (look_.folder) inputs_.desktop.reveal(*look_.folder);
}

void SessionTile::copyProcessID() { inputs_.desktop.copyText(look_.processIDText); }

void SessionTile::copyFolderPath() {
  if (look_.folder) inputs_.desktop.copyText(*look_.folder);
}

// Items are matched by their text, so the two names here must be spelled as the look spells them.
// The slots read look_ when an item is chosen, not when the menu opens, so a refresh in between
// counts.
StudioMenu* SessionTile::makeMenu() {
  auto* menu = new StudioMenu(this);
  for (const std::string& item : look_.menu) {
    QAction* action = menu->addAction(qText(item));
    if (item == "Copy Process ID") connect(action, &QAction::triggered, this, &SessionTile::copyProcessID);
    if (item == "Copy Folder Path") connect(action, &QAction::triggered, this, &SessionTile::copyFolderPath);
  }
  return menu;
}

void SessionTile::contextMenuEvent(QContextMenuEvent* event) {
  StudioMenu* menu = makeMenu();
  // popup returns at once, so the menu has to delete itself on closing; as a child of the tile it
  // would otherwise stay until the tile goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void SessionTile::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (breathing_.running()) {
    paintBreath(painter, event->region());
    return;
  }
  breath_ = {};  // a still tile keeps no pictures
  paintCard(painter, glowOpacity(), borderOpacity());
}

// The glow's layered fills cover most of the tile, and through the ring a
// frame repaints they go span by span (handed round the raster engine's
// threads): some 10 ms a frame. Two pictures made once and laid over each
// other one rectangle of the ring at a time are plain image copies. The
// layers' overlap makes the glow a little less than linear in its opacity,
// which no eye tells apart in a breath.
void SessionTile::paintBreath(QPainter& painter, const QRegion& area) {
  const qreal scale = devicePixelRatioF();
  const quint64 beneath = breathing_.beneathVersion();
  const QRgb surface = Studio::color(Studio::surface).rgba();
  const QRgb accent = Studio::color(Studio::accent).rgba();
  // The pictures are made again when one of these differs. The stored lift starts at -1, outside
  // the 0 to 1 that hovering runs through, and while the card is rising or sinking each new lift
  // value means new pictures.
  if (breath_.size != size() || breath_.scale != scale || breath_.lift != lift_.value() || breath_.beneath != beneath ||
      breath_.surface != surface || breath_.accent != accent) {
    const auto picture = [&](double phase) {
      QImage image(size() * scale, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(scale);
      image.fill(Qt::transparent);
      QPainter onto(&image);
      // What lies under the tile goes into the picture too, because the first copy below replaces
      // the pixels on screen instead of blending with them.
      breathing_.paintBeneath(onto, QRegion(rect()));
      paintCard(onto, glowAt(phase), borderAt(phase));
      return image;
    };
    breath_ = {picture(0), picture(1), size(), scale, lift_.value(), beneath, surface, accent};
  }
  const double phase = breathPhase();
  for (const QRect& part : area) {
    // The source is counted in the image's own pixels: at a scale of 2, a part of 30 by 40 at (10,
    // 20) is read as 60 by 80 at (20, 40).
    const QRectF source(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale);
    painter.setClipRect(part);
    // Source mode at full opacity lays down the resting picture; the full one then goes over it by
    // the phase. At 0.3 an opaque pixel ends as 0.7 of the first and 0.3 of the second. Mode and
    // opacity are set again for each part, as the one before leaves them changed.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1);
    painter.drawImage(part, breath_.rest, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(phase);
    painter.drawImage(part, breath_.full, source);
  }
}

void SessionTile::paintCard(QPainter& painter, double glowOpacity, double borderOpacity) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = paintedCardRect();
  const double hover = lift_.value();

  if (look_.waiting) {
    // The glow: thin layers of the accent's glow, each a little wider and
    // lower, so it fades out towards the edge of the margin and falls below
    // the card.
    const QColor glow = Studio::color(Studio::accentGlow, glowOpacity);
    constexpr int layers = 8;
    const double side = paintMargin.left();
    const double below = paintMargin.bottom();
    // Goes from the widest layer to the narrowest. Layer 4 has t = 0.5 and reaches 3.5 to the
    // sides, 1.4 up and 5.5 down, with a radius of 19.5. Next to the card the layers add up, while
    // the outer edge gets just one, which makes the fade.
    for (int layer = layers; layer >= 1; --layer) {
      const double t = static_cast<double>(layer) / layers;
      QColor shade = glow;
      shade.setAlphaF(glow.alphaF() * 0.45f);
      QPainterPath halo;
      halo.addRoundedRect(card.adjusted(-side * t, -side * t * 0.4, side * t, below * t), cardRadius + side * t,
                          cardRadius + side * t);
      painter.fillPath(halo, shade);
    }
  } else {
    QPainterPath shadow;
    // The shadow sinks from the card as the card rises: 1 px below it at rest, 2 px at full hover,
    // with the opacity going from 0.35 to 0.7.
    shadow.addRoundedRect(card.translated(0, 1 + hover), cardRadius, cardRadius);
    painter.fillPath(shadow, Studio::color(Studio::shadow, 0.35 + 0.35 * hover));
  }

  QPainterPath shape;
  shape.addRoundedRect(card, cardRadius, cardRadius);
  painter.fillPath(shape, Studio::color(Studio::surface));
  painter.setPen(QPen(Studio::mix(Studio::color(Studio::line), Studio::color(Studio::lineStrong), hover), 1));
  // A 1 px pen is centred on its path, so the half pixel inset keeps the line inside the card's
  // edge.
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);

  if (look_.waiting) {
    painter.setPen(QPen(Studio::color(Studio::accent, borderOpacity), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
  }
}

}  // namespace lanternwick
