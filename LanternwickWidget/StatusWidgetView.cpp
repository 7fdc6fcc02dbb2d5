/*
 * Paints the status and turns mouse input into actions. The setters store the entry, the size or
 * the compositing state and ask for a repaint; `paintEvent` then derives the content afresh from
 * the stored entry and family and lays it out with the drawing helpers. A left press followed by
 * enough movement becomes a drag, and one without it becomes a click that opens the link. Menu
 * choices either change the size here or leave as signals for the owner to act on.
 */
#include "LanternwickWidget/StatusWidgetView.hpp"

#include "LanternwickWidget/WidgetLook.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Resources of a static library are linked in only when named once, and
// only from outside a namespace.
static void initialiseWidgetResources() { Q_INIT_RESOURCE(WidgetFonts); }

namespace lanternwick::widget {
namespace {

// Distances and symbol sizes in logical pixels. An inset of 16 on both sides leaves 138 of the
// small width of 170, and 332 of the medium width of 364.
constexpr double inset = 16;
constexpr double cornerRadius = 22;
constexpr int headlinePixels = 15;
constexpr int captionPixels = 12;
constexpr int caption2Pixels = 11;
constexpr double headerSymbolSize = 17;
constexpr double lineSymbolSize = 13;
constexpr double headerSpacing = 6;
constexpr double lineIconSpacing = 5;
constexpr double smallLineSpacing = 8;
constexpr double mediumRowSpacing = 10;
constexpr double gridColumnSpacing = 18;
constexpr double gridRowSpacing = 8;
constexpr double emptySpacing = 6;
// A line's title shrinks to this share of its size before it is cut.
constexpr double smallestTextScale = 0.8;

QFont fontOf(int pixels, QFont::Weight weight = QFont::Normal) { return widgetFont(pixels, weight); }

}  // namespace

// Needs a running QApplication, since both the font database and the default font depend on it.
QFont widgetFont(int pixelSize, QFont::Weight weight) {
  // The app's face, bundled with the widget (which links none of the app):
  // registered once, the first time a text is measured or drawn.
  static const QString family = [] {
    // Must come before the loop: the ":/" font paths don't resolve until the resources are
    // registered.
    initialiseWidgetResources();
    QString registered;
    // Both files are registered so that normal and semi-bold text each have a real face. The
    // family name comes from the last one that loads, so one failing file still leaves the other
    // in use.
    for (const char* face : {"Geist-Regular", "Geist-SemiBold"}) {
      const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/LanternwickWidget/Fonts/%1.ttf").arg(face));
      const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) registered = families.first();
    }
    return registered;
  }();
  // Starting from the application's font gives a usable result when neither face loaded and
  // `family` is empty.
  QFont font = QApplication::font();
  if (!family.isEmpty()) font.setFamilies({family});
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

namespace {

QFont headlineFont() { return fontOf(headlinePixels, QFont::DemiBold); }
QFont captionFont() { return fontOf(captionPixels); }

// Rounded up so that rows take whole pixels and tall glyphs aren't cut.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// The title in at most `width`: smaller down to 80% first, then cut with "…".
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text, QFont font) {
  const int fullPixels = font.pixelSize();
  // Rounded up to keep at or above the 80% limit: 15 pixels may shrink to 12, and 12 pixels to 10
  // (9.6 rounded up).
  const int smallestPixels = static_cast<int>(std::ceil(fullPixels * smallestTextScale));
  QString shown = text;
  // Tries one pixel less each time and leaves `font` at the first size that fits, or at the
  // smallest if none does.
  for (int pixels = fullPixels; pixels >= smallestPixels; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
  }
  const QFontMetricsF metrics(font);
  if (metrics.horizontalAdvance(text) > box.width()) shown = metrics.elidedText(text, Qt::ElideRight, box.width());
  painter.setFont(font);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The width at which `drawLine` shows the text at full size. The extra pixel is slack against
// rounding, so a cell of exactly this width doesn't make `drawFittedText` shrink the text.
double naturalLineWidth(const StatusLine& line) {
  return lineSymbolSize + lineIconSpacing + QFontMetricsF(captionFont()).horizontalAdvance(line.text) + 1;
}

void drawLine(QPainter& painter, const QRectF& box, const StatusLine& line, const WidgetColors& colors) {
  const QRectF symbol(box.left(), box.center().y() - lineSymbolSize / 2, lineSymbolSize, lineSymbolSize);
  paintSymbol(painter, line.symbol, symbol, line.highlighted ? colors.orange : colors.secondary, colors.ground);
  painter.setPen(colors.text);
  // The width is held at zero or more, as a very narrow box could otherwise give a negative one.
  const QRectF text(symbol.right() + lineIconSpacing, box.top(),
                    std::max(0.0, box.right() - symbol.right() - lineIconSpacing), box.height());
  drawFittedText(painter, text, line.text, captionFont());
}

// Returns the header's height.
double drawHeader(QPainter& painter, const QPointF& topLeft, double width, const StatusContent& content,
                  const WidgetColors& colors) {
  // The taller of symbol and title sets the height, and the symbol is centred in it. The medium
  // layout reuses the returned value to align the time and place the grid below.
  const double height = std::max(headerSymbolSize, lineHeight(headlineFont()));
  const QRectF symbol(topLeft.x(), topLeft.y() + (height - headerSymbolSize) / 2, headerSymbolSize, headerSymbolSize);
  paintSymbol(painter, content.headerSymbol, symbol, content.needsLook ? colors.orange : colors.green, colors.ground);
  painter.setPen(colors.text);
  const double textLeft = symbol.right() + headerSpacing;
  drawFittedText(painter, QRectF(textLeft, topLeft.y(), std::max(0.0, topLeft.x() + width - textLeft), height),
                 content.title, headlineFont());
  return height;
}

double headerWidth(const StatusContent& content) {
  return headerSymbolSize + headerSpacing + QFontMetricsF(headlineFont()).horizontalAdvance(content.title) + 1;
}

}  // namespace

// `other` shares the medium size, matching the layout that `statusContent` picks for it.
QSize widgetSize(WidgetFamily family) { return family == WidgetFamily::small ? QSize(170, 170) : QSize(364, 170); }

StatusWidgetView::StatusWidgetView(WidgetFamily family, QWidget* parent)
    : QWidget(parent), family_(family), opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  // A widget sits on the desktop: no frame, no taskbar entry, below the
  // other windows where the window system lets a program ask for it.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
  setAttribute(Qt::WA_TranslucentBackground);
  // Its own name and the app's icon (the app installs it into the icon
  // theme, as the widget's launcher entry names it).
  setWindowTitle(QStringLiteral("Lanternwick Widget"));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("lanternwick")));
  setFixedSize(widgetSize(family));
}

// The signal goes out last, so a receiver already sees the new family and size. Setting the same
// family again stays silent, while going from `other` to `medium` counts as a change although the
// size stays the same.
void StatusWidgetView::setFamily(WidgetFamily family) {
  const bool changed = family != family_;
  family_ = family;
  setFixedSize(widgetSize(family));
  update();
  if (changed) emit familyChanged(family);
}

// The attribute and `composited_` have to change together: the first lets the corners be
// see-through, the second makes `paintEvent` leave them unpainted.
void StatusWidgetView::setComposited(bool composited) {
  composited_ = composited;
  setAttribute(Qt::WA_TranslucentBackground, composited);
  update();
}

void StatusWidgetView::setEntry(const StatusEntry& entry) {
  entry_ = entry;
  update();
}

// Builds a new menu from the present state, so the check marks are right at the time of the call
// and aren't updated later. The menu belongs to `parent`; without one, the caller has to delete
// it.
QMenu* StatusWidgetView::makeContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  // An action group is exclusive by default, so checking one size unchecks the other.
  auto* sizes = new QActionGroup(menu);
  const auto addSize = [&](const QString& title, WidgetFamily family) {
    QAction* action = menu->addAction(title, this, [this, family] { setFamily(family); });
    action->setCheckable(true);
    action->setChecked(family_ == family || (family == WidgetFamily::medium && family_ == WidgetFamily::other));
    sizes->addAction(action);
  };
  addSize(QStringLiteral("Small"), WidgetFamily::small);
  addSize(QStringLiteral("Medium"), WidgetFamily::medium);
  menu->addSeparator();
  // `checked` is the state after the click. It goes out as a request, and `keptAtLogin_` stays as
  // it is until `setKeptAtLogin` is called.
  QAction* keep = menu->addAction(QStringLiteral("Keep on Desktop at Login"), this,
                                  [this](bool checked) { emit keepAtLoginRequested(checked); });
  keep->setCheckable(true);
  keep->setChecked(keptAtLogin_);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Close"), this, &StatusWidgetView::removeRequested);
  // Drawn from the widget's own colours, so the menu reads as the widget's
  // whatever the desktop's style.
  const WidgetColors colors = widgetColors(palette());
  QPalette look = menu->palette();
  look.setColor(QPalette::Window, colors.ground);
  look.setColor(QPalette::Base, colors.ground);
  look.setColor(QPalette::WindowText, colors.text);
  look.setColor(QPalette::Text, colors.text);
  look.setColor(QPalette::ButtonText, colors.text);
  look.setColor(QPalette::Highlight, colors.orange);
  look.setColor(QPalette::HighlightedText, colors.ground);
  // Set after the general colours: `setColor` without a group writes all groups and would
  // overwrite these.
  look.setColor(QPalette::Disabled, QPalette::WindowText, colors.secondary);
  look.setColor(QPalette::Disabled, QPalette::Text, colors.secondary);
  menu->setPalette(look);
  return menu;
}

void StatusWidgetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const WidgetColors colors = widgetColors(palette());
  // Half a pixel inwards puts the one-pixel outline on pixel centres, so it is sharp and lies
  // wholly inside the window.
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(colors.edge, 1));
  painter.setBrush(colors.ground);
  if (composited_) {
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
  } else {
    // Every pixel opaque: nothing draws what lies behind the window.
    painter.fillRect(rect(), colors.ground);
    painter.drawRect(bounds);
  }

  const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  const StatusContent content = statusContent(entry_, family_);
  switch (content.layout) {
    case StatusLayout::empty: {
      const double titleHeight = lineHeight(headlineFont());
      painter.setPen(colors.text);
      drawFittedText(painter, QRectF(area.left(), area.top(), area.width(), titleHeight), content.title,
                     headlineFont());
      painter.setPen(colors.secondary);
      painter.setFont(captionFont());
      painter.drawText(QRectF(area.left(), area.top() + titleHeight + emptySpacing, area.width(),
                              area.height() - titleHeight - emptySpacing),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content.caption);
      break;
    }
    case StatusLayout::small: {
      drawHeader(painter, area.topLeft(), area.width(), content, colors);
      // The lines sit at the bottom; the space above them takes the rest.
      const double height = std::max(lineSymbolSize, lineHeight(captionFont()));
      // Counts upwards from the bottom edge. With three lines of height 16 and two gaps of 8, the
      // block is 64 high and starts at 154 - 64 = 90. The size is unsigned, so `size() - 1` relies
      // on there being at least one line; the small layout has three.
      double y = area.bottom() - height * static_cast<double>(content.lines.size()) -
                 smallLineSpacing * static_cast<double>(content.lines.size() - 1);
      for (const StatusLine& line : content.lines) {
        drawLine(painter, QRectF(area.left(), y, area.width(), height), line, colors);
        y += height + smallLineSpacing;
      }
      break;
    }
    case StatusLayout::medium: {
      const QFont caption2 = fontOf(caption2Pixels);
      const double timeWidth = QFontMetricsF(caption2).horizontalAdvance(content.updatedTime) + 1;
      // The time keeps its full width and a gap of 8; a title that doesn't fit beside it shrinks
      // or is cut.
      const double headerHeight = drawHeader(
          painter, area.topLeft(), std::min(headerWidth(content), area.width() - timeWidth - 8), content, colors);
      painter.setPen(colors.secondary);
      painter.setFont(caption2);
      painter.drawText(QRectF(area.right() - timeWidth, area.top(), timeWidth, headerHeight),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, content.updatedTime);

      // Two columns as wide as their widest line, the first given its
      // width first when both don't fit.
      const double available = area.width() - gridColumnSpacing;
      double first = 0;
      double second = 0;
      for (std::size_t i = 0; i < content.lines.size(); ++i) {
        (i % 2 == 0 ? first : second) = std::max(i % 2 == 0 ? first : second, naturalLineWidth(content.lines[i]));
      }
      // The medium size has 332 - 18 = 314 for both columns, so half is 157. Widths of 200 and 150
      // exceed that: the second keeps its 150 and the first gets 164. With 170 and 160, both are
      // over half and each gets 157.
      if (first + second > available) {
        const double half = available / 2;
        if (first <= half)
          second = available - first;
        else if (second <= half)
          first = available - second;
        else
          first = second = half;
      }
      const double height = std::max(lineSymbolSize, lineHeight(captionFont()));
      double y = area.top() + headerHeight + mediumRowSpacing;
      for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const bool left = i % 2 == 0;
        const QRectF cell(left ? area.left() : area.left() + first + gridColumnSpacing, y, left ? first : second,
                          height);
        drawLine(painter, cell, content.lines[i], colors);
        // Even indices go left and odd ones right, so the row advances after the right cell.
        if (!left) y += height + gridRowSpacing;
      }
      break;
    }
  }
}

// Remembers where the pointer and the window were. Whether this is a click or a drag is decided by
// the moves that follow.
void StatusWidgetView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragging_ = false;
  pressGlobal_ = event->globalPosition().toPoint();
  pressWindowPosition_ = window()->pos();
}

void StatusWidgetView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  // Measured from the press, not from the last event, so the window keeps its place under the
  // pointer and errors don't add up.
  const QPoint moved = event->globalPosition().toPoint() - pressGlobal_;
  // Small jitters still count as a click. Once the distance has been reached, `dragging_` stays
  // set, so moving back to the start doesn't turn the drag into a click.
  if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  window()->move(pressWindowPosition_ + moved);
}

void StatusWidgetView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button leaves a left press in progress untouched.
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    emit moved(window()->pos());
    return;
  }
  // Releasing outside the widget cancels the click.
  if (rect().contains(event->position().toPoint())) opener_(QUrl(QString::fromLatin1(overviewLink)));
}

void StatusWidgetView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu(this);
  // `popup` returns at once, so the menu has to delete itself on closing; otherwise each right
  // click would leave one behind as a child of the view.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace lanternwick::widget
