/*
 * Puts a bar and a fade into the page as siblings and keeps both at its foot. The constructor
 * fills the layout before it calls place(), which needs the layout's height. After that an event
 * filter on the page calls place() again, so geometry and stacking order are both set in that one
 * function.
 */
#include "Lanternwick/DesignSystem/StudioActionBar.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/CastShadow.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

constexpr double radius = 16;

// The page ground rising behind the bar: clear at the top, solid from 0.55
// of the height down.
class Fade final : public QWidget {
 public:
  explicit Fade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // The clear end is the ground colour itself at alpha 0, so only the opacity changes down the
    // gradient.
    QColor clear = Studio::color(Studio::ground);
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.55, Studio::color(Studio::ground));
    gradient.setColorAt(1, Studio::color(Studio::ground));
    painter.fillRect(rect(), gradient);
  }
};

}  // namespace

StudioActionBar::StudioActionBar(const QString& summary, const QString& caption, QList<QWidget*> actions, QWidget* page)
    : QWidget(page), page_(page), fade_(new Fade(page)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 12, 12, 12);
  row->setSpacing(16);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(new StudioText(summary, Studio::font(13, StudioWeight::semibold), Studio::ink));
  // The caption says what the action will do: it wraps rather than lose its end.
  column->addWidget(
      new StudioText(caption, Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::wrap));
  row->addLayout(column, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // Once the layout is attached, the actions become children of the bar and are deleted with it.
  for (QWidget* action : actions) buttons->addWidget(action, 0, Qt::AlignVCenter);
  row->addLayout(buttons);
  new CastShadow(this, radius, 1.0, 25, QPointF(0, 14));
  setAccessibleName(summary);
  setAccessibleDescription(caption);
  // Without a page there is nothing to watch, and place() returns at once.
  if (page_) page_->installEventFilter(this);
  place();
  appear(fade_, 0.2);
  appear(this, 0.2);
}

// For a page 1000 by 700 and a bar 60 high, the area is 30 + 60 + 18 = 108 high and starts at 592;
// the bar then covers 622 to 682.
QRect StudioActionBar::areaFor(QSize page, int barHeight) {
  const int height = topMargin + barHeight + bottomMargin;
  return QRect(0, page.height() - height, page.width(), height);
}

void StudioActionBar::place() {
  if (!page_) return;
  // A page 1000 wide gives a bar of 944, one 1200 wide is held to 960, and one under 56 gives 0
  // rather than a negative width.
  const int width = std::min(maximumWidth, std::max(0, page_->width() - 2 * sideMargin));
  // The caption wraps, so a narrower bar may need more height than the size hint says. The larger
  // of the two is used.
  const int barHeight = std::max(sizeHint().height(), layout()->heightForWidth(width));
  const QRect area = areaFor(page_->size(), barHeight);
  fade_->setGeometry(area);
  setGeometry(area.left() + (area.width() - width) / 2, area.top() + topMargin, width, barHeight);
  // The order matters: the fade goes above the page's content first, then the bar above the fade.
  fade_->raise();
  raise();
}

bool StudioActionBar::eventFilter(QObject* watched, QEvent* event) {
  // A new child is stacked on top of its siblings, so it would cover the bar until place() raises
  // both again.
  if (watched == page_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                           event->type() == QEvent::ChildAdded)) {
    place();
  }
  // The event is only observed; the page still handles it.
  return false;
}

void StudioActionBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face(rect());
  // No blur behind widgets on every Linux desktop: the glass token alone.
  fillShape(painter, face, radius, Studio::color(Studio::glass));
  studioHairline(painter, face, radius);
}

}  // namespace lanternwick
