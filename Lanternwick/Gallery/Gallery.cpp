#include "Lanternwick/Gallery/Gallery.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/KeyCaps.hpp"
#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/DesignSystem/Wordmark.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

// A caption in ink3, painted as plain text.
class Caption final : public QWidget {
 public:
  Caption(QString text, int size = 11, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)), size_(size) {}
  QSize sizeHint() const override {
    const QFontMetrics metrics(Studio::font(size_, StudioWeight::medium));
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(Studio::font(size_, StudioWeight::medium));
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  int size_;
};

// A sheet: the ground colour behind a grid of captioned rows.
class Sheet final : public QWidget {
 public:
  Sheet() : grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(20, 20, 20, 20);
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(12);
  }
  void header(const QStringList& columns) {
    for (int i = 0; i < columns.size(); ++i) grid_->addWidget(new Caption(columns[i]), row_, i + 1);
    ++row_;
  }
  void add(const QString& caption, const QList<QWidget*>& cells) {
    grid_->addWidget(new Caption(caption), row_, 0, Qt::AlignVCenter);
    for (int i = 0; i < cells.size(); ++i) {
      if (cells[i]) grid_->addWidget(cells[i], row_, i + 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ++row_;
  }
  void addWide(const QString& caption, QWidget* cell) {
    grid_->addWidget(new Caption(caption), row_, 0, Qt::AlignVCenter);
    grid_->addWidget(cell, row_, 1, 1, -1);
    ++row_;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Studio::color(Studio::ground));
  }

 private:
  QGridLayout* grid_;
  int row_ = 0;
};

void hover(QWidget* widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(widget, &enter);
}

QWidget* row(const QList<QWidget*>& widgets, int spacing = 10) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
  layout->addStretch();
  return holder;
}

// A fixed-size swatch of one token over the ground, with its name.
class Swatch final : public QWidget {
 public:
  explicit Swatch(const StudioToken& token, QString label = {})
      : token_(token), label_(label.isEmpty() ? QString::fromLatin1(token.name).mid(7) : std::move(label)) {
    setFixedSize(150, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip(0, 0, 56, 40);
    // A checker shows how see-through a token is.
    for (int y = 0; y < 40; y += 8)
      for (int x = 0; x < 56; x += 8)
        if ((x / 8 + y / 8) % 2 == 0) painter.fillRect(QRectF(x, y, 8, 8), QColor(128, 128, 128, 40));
    fillShape(painter, chip, 8, Studio::color(token_));
    innerBorder(painter, chip, 8, 1, Studio::color(Studio::line));
    painter.setFont(Studio::mono(10, StudioWeight::regular));
    painter.setPen(Studio::color(Studio::ink2));
    painter.drawText(QRectF(62, 0, 88, 20), Qt::AlignLeft | Qt::AlignVCenter, label_);
    const QColor c = Studio::color(token_);
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRectF(62, 18, 88, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     c.name(QColor::HexRgb).toUpper() + QStringLiteral(" %1").arg(c.alphaF(), 0, 'g', 3));
  }

 private:
  const StudioToken& token_;
  QString label_;
};

// A line of sample text in a font, with the face that font resolved to.
class TypeSample final : public QWidget {
 public:
  TypeSample(QString label, QFont font) : label_(std::move(label)), font_(std::move(font)) { setFixedHeight(34); }
  QSize sizeHint() const override { return {620, 34}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(QRectF(0, 0, 330, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    const QFontInfo info(font_);
    painter.setFont(Studio::mono(10, StudioWeight::regular));
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRectF(340, 0, 280, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 · %2 · %3px").arg(info.family(), info.styleName()).arg(info.pixelSize()));
  }

 private:
  QString label_;
  QFont font_;
};

QWidget* tokensSheet() {
  auto* sheet = new Sheet;
  QList<QWidget*> line;
  for (const StudioToken* token : Studio::tokens) {
    line.append(new Swatch(*token));
    if (line.size() == 4) {
      sheet->add(QString(), line);
      line.clear();
    }
  }
  if (!line.isEmpty()) sheet->add(QString(), line);
  QList<QWidget*> tones;
  const std::pair<StudioTone, const char*> toneNames[] = {
      {StudioTone::neutral, "neutral → ink2"}, {StudioTone::muted, "muted → ink3"}, {StudioTone::accent, "accent"},
      {StudioTone::green, "green"}, {StudioTone::red, "red"}, {StudioTone::blue, "blue"}, {StudioTone::ink, "ink"}};
  for (const auto& [tone, name] : toneNames) tones.append(new Swatch(Studio::token(tone), QString::fromUtf8(name)));
  sheet->add(QStringLiteral("tones"), tones.mid(0, 4));
  sheet->add(QString(), tones.mid(4));
  return sheet;
}

QWidget* typeSheet() {
  auto* sheet = new Sheet;
  const struct {
    const char* label;
    QFont font;
  } samples[] = {
      {"Header title 24 semibold", Studio::font(24, StudioWeight::semibold)},
      {"Interface 13 regular", Studio::font(13, StudioWeight::regular)},
      {"Interface 13 medium", Studio::font(13, StudioWeight::medium)},
      {"Interface 13 bold", Studio::font(13, StudioWeight::bold)},
      {"Interface 12 heavy picks bold", Studio::font(12, StudioWeight::heavy)},
      {"Interface 12 light picks regular", Studio::font(12, StudioWeight::light)},
      {"Mono 13 regular 0123456789", Studio::mono(13, StudioWeight::regular)},
      {"Mono 13 medium 0123456789", Studio::mono(13, StudioWeight::medium)},
      {"Mono 12 bold picks semibold", Studio::mono(12, StudioWeight::bold)},
  };
  for (const auto& sample : samples) sheet->addWide(QString(), new TypeSample(QString::fromLatin1(sample.label), sample.font));
  sheet->add(QStringLiteral("wordmark 34"), {new Wordmark(34)});
  sheet->add(QStringLiteral("wordmark 18"), {new Wordmark(18)});
  return sheet;
}

QWidget* buttonsSheet() {
  using Kind = StudioButtonStyle::Kind;
  using Size = StudioButtonStyle::Size;
  auto* sheet = new Sheet;
  sheet->header({QStringLiteral("rest"), QStringLiteral("hover"), QStringLiteral("pressed"), QStringLiteral("disabled")});
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::glass, "glass"}, {Kind::primary, "primary"}, {Kind::accent, "accent"}, {Kind::ghost, "ghost"}};
  for (Size size : {Size::regular, Size::small}) {
    for (const auto& [kind, name] : kinds) {
      QList<QWidget*> cells;
      for (int state = 0; state < 4; ++state) {
        auto* button = new StudioButton(QStringLiteral("Stop server"), {kind, size});
        cells.append(button);
      }
      sheet->add(QStringLiteral("%1 %2").arg(QLatin1String(name), size == Size::regular ? "regular" : "small"), cells);
      hover(cells[1]);
      hover(cells[2]);
      static_cast<StudioButton*>(cells[2])->setDown(true);
      cells[3]->setEnabled(false);
      hover(cells[3]);
    }
  }
  auto* longTitle = new StudioButton(QStringLiteral("A small button with a very long title stays on one line"),
                                     {Kind::glass, Size::small});
  sheet->addWide(QStringLiteral("long title"), row({longTitle}));
  return sheet;
}

QWidget* controlsSheet() {
  auto* sheet = new Sheet;
  auto* off = new StudioToggle(QStringLiteral("Stop servers left behind"));
  auto* on = new StudioToggle(QStringLiteral("Notify when an agent waits"));
  on->setChecked(true);
  auto* disabled = new StudioToggle(QStringLiteral("Launch at login"));
  disabled->setEnabled(false);
  for (StudioToggle* toggle : {off, on, disabled}) toggle->setFixedWidth(320);
  sheet->add(QStringLiteral("toggle off"), {off});
  sheet->add(QStringLiteral("toggle on"), {on});
  sheet->add(QStringLiteral("toggle disabled"), {disabled});
  const StepperUnit days{QStringLiteral("day"), QStringLiteral("days")};
  sheet->add(QStringLiteral("stepper"), {new StudioStepper(1, 1, 30, days), new StudioStepper(7, 1, 30, days),
                                          new StudioStepper(30, 1, 30, days), new StudioStepper(5, 5, 5, days)});
  const QList<TabOption> ranges{{0, QStringLiteral("7 days")}, {1, QStringLiteral("30 days")}, {2, QStringLiteral("All time")}};
  sheet->add(QStringLiteral("tabs"), {new StudioTabs(ranges, 0), new StudioTabs(ranges, 2)});
  sheet->add(QStringLiteral("tabs, no match"), {new StudioTabs(ranges, 9)});
  return sheet;
}

QWidget* marksSheet() {
  auto* sheet = new Sheet;
  const std::pair<StudioTone, const char*> tones[] = {
      {StudioTone::neutral, "neutral"}, {StudioTone::muted, "muted"}, {StudioTone::accent, "accent"},
      {StudioTone::green, "green"},     {StudioTone::red, "red"},     {StudioTone::blue, "blue"},
      {StudioTone::ink, "ink"}};
  QList<QWidget*> dots;
  for (const auto& [tone, name] : tones) dots.append(new LiveDot(tone, true));
  sheet->add(QStringLiteral("live dots"), {row(dots, 4)});
  sheet->add(QStringLiteral("level bars"), {row({new LevelBars([] { return Studio::color(Studio::green); }),
                                                 new LevelBars([] { return Studio::color(Studio::accent); })})});
  sheet->add(QStringLiteral("status pills"),
             {row({new StatusPill(QStringLiteral("Working"), StudioTone::green, StatusPill::Motion::levels),
                   new StatusPill(QStringLiteral("Waiting on you"), StudioTone::accent, StatusPill::Motion::ping),
                   new StatusPill(QStringLiteral("Idle"), StudioTone::neutral, StatusPill::Motion::still),
                   new StatusPill(QStringLiteral("Left behind"), StudioTone::red, StatusPill::Motion::still),
                   new StatusPill(QStringLiteral("Running"), StudioTone::blue, StatusPill::Motion::ping)})});
  const auto spark = [](std::vector<double> values, StudioTone tone, bool fill) {
    auto* line = new Sparkline(std::move(values), tone, fill);
    line->setFixedSize(100, 28);
    return line;
  };
  sheet->add(QStringLiteral("sparklines"),
             {row({spark({}, StudioTone::muted, true), spark({0.3}, StudioTone::neutral, false),
                   spark({40}, StudioTone::blue, false), spark({10, 10.4, 10.2}, StudioTone::ink, true),
                   spark({0, 10}, StudioTone::green, true), spark({80, 90, 100}, StudioTone::accent, true),
                   spark({-5, -1}, StudioTone::red, false),
                   spark({2, 8, 5, 12, 30, 22, 26, 14, 18, 9}, StudioTone::green, true)})});
  for (ToolMark::Size size : {ToolMark::Size::small, ToolMark::Size::medium, ToolMark::Size::large}) {
    QList<QWidget*> marks;
    for (const char* id : {"claude-code", "codex", "cursor", "gemini-cli", "antigravity", "devin", "opencode", "git",
                           "Claude", "unknown"}) {
      marks.append(new ToolMark(QString::fromLatin1(id), size));
    }
    sheet->add(size == ToolMark::Size::small ? QStringLiteral("tool marks small")
               : size == ToolMark::Size::medium ? QStringLiteral("tool marks medium")
                                                : QStringLiteral("tool marks large"),
               {row(marks, 8)});
  }
  sheet->add(QStringLiteral("key caps"), {row({new KeyCaps({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("L")}),
                                               new KeyCaps({QStringLiteral("Super"), QStringLiteral("⇧"), QStringLiteral("Space")})})});
  sheet->add(QStringLiteral("wordmark"), {new Wordmark(28)});
  return sheet;
}

// A card with a title and a line of text, as the overview's summary cards.
QWidget* cardContent(const QString& title, const QString& text) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(6);
  auto* heading = new Caption(title, 13);
  layout->addWidget(heading);
  layout->addWidget(new StatusPill(text, StudioTone::green, StatusPill::Motion::still));
  content->setMinimumWidth(170);
  return content;
}

QWidget* pageSheet() {
  auto* cards = new QWidget;
  auto* grid = new QHBoxLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(16);
  const std::pair<bool, bool> states[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const char* names[] = {"Card at rest", "Hovered", "Selected", "Selected, hovered"};
  for (int i = 0; i < 4; ++i) {
    auto* card = new StudioCard(cardContent(QString::fromLatin1(names[i]), QStringLiteral("3 servers")), 16, 0);
    card->setSelected(states[i].first);
    card->setHovering(states[i].second);
    grid->addWidget(card, 1, Qt::AlignTop);
  }
  auto* column = new StudioColumn(cards, 20, 36);
  const QList<TabOption> ranges{{0, QStringLiteral("Live")}, {1, QStringLiteral("Usage")}, {2, QStringLiteral("Search")}};
  auto* refresh = new StudioButton(QStringLiteral("Refresh"), {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular});
  auto* stopAll = new StudioButton(QStringLiteral("Stop all"), {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular});
  auto* page = new StudioPage(QStringLiteral("Sessions"), QStringLiteral("2 agents working · 1 waiting on you"), column,
                              new StudioTabs(ranges, 0), {refresh, stopAll});
  page->setFixedSize(1100, 250);
  auto* wrapper = new Sheet;
  wrapper->addWide(QString(), page);
  auto* empty = new StudioPage(QStringLiteral("Settings"), QString(), new QWidget);
  empty->setFixedSize(1100, 90);
  wrapper->addWide(QString(), empty);
  return wrapper;
}

}  // namespace

const std::vector<GallerySheet>& gallerySheets() {
  static const std::vector<GallerySheet> sheets{
      {QStringLiteral("tokens"), tokensSheet},     {QStringLiteral("type"), typeSheet},
      {QStringLiteral("buttons"), buttonsSheet},   {QStringLiteral("controls"), controlsSheet},
      {QStringLiteral("marks"), marksSheet},       {QStringLiteral("page"), pageSheet},
  };
  return sheets;
}

QImage renderSheet(const GallerySheet& sheet, bool dark) {
  Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
  QWidget* widget = sheet.make();
  widget->setAttribute(Qt::WA_DontShowOnScreen);
  widget->show();
  // Not adjustSize: a window never grows past the screen, a sheet may.
  widget->resize(widget->sizeHint().expandedTo(widget->minimumSizeHint()));
  QCoreApplication::processEvents();
  const QImage image = widget->grab().toImage();
  delete widget;
  return image;
}

QWidget* makeGalleryPage() {
  auto* list = new QWidget;
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setContentsMargins(8, 0, 8, 0);
  for (const GallerySheet& sheet : gallerySheets()) layout->addWidget(sheet.make(), 0, Qt::AlignLeft);
  layout->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(list);
  return new StudioPage(QStringLiteral("Design system"),
                        QStringLiteral("The app's colours, faces and controls; its screens are not built yet."), scroll);
}

}  // namespace lanternwick
