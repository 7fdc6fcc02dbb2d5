/*
 * Builds sample sheets of the interface's widgets in chosen states and turns them into pictures or
 * one long page. gallerySheets pairs a name with a builder function; each builder makes a new
 * Sheet and fills its grid row by row through add and addWide. renderSheet sets the shared
 * appearance, builds one sheet, lays it out off screen and grabs it, while makeGalleryPage stacks
 * live sheets in a scroll area. A widget made without a parent gets one when a layout takes it, so
 * deleting a sheet deletes its samples. The builders create widgets, so a QApplication must exist
 * before they run.
 */
#include "Lanternwick/Gallery/Gallery.hpp"

#include "Lanternwick/DesignSystem/AppIcon.hpp"
#include "Lanternwick/DesignSystem/AppMark.hpp"
#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/FlowLayout.hpp"
#include "Lanternwick/DesignSystem/GroupHeader.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/KeyCaps.hpp"
#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/RoundCheckbox.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StatusPill.hpp"
#include "Lanternwick/DesignSystem/StudioActionBar.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioSheet.hpp"
#include "Lanternwick/DesignSystem/StudioStepper.hpp"
#include "Lanternwick/DesignSystem/StudioTabs.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioToggle.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/DesignSystem/Wordmark.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

// A caption in ink3, painted as plain text.
class Caption final : public QWidget {
 public:
  Caption(QString text, int size = 11, QWidget* parent = nullptr)
      : QWidget(parent), text_(std::move(text)), size_(size) {}
  // Measured with the font paintEvent sets; a change to one must be made in the other or the text
  // is cut. The 2 extra pixels leave room for a glyph that reaches past its advance.
  QSize sizeHint() const override {
    const QFontMetrics metrics(Studio::font(size_, StudioWeight::medium));
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
  }
  // A plain QWidget without a layout reports no minimum, so without this the grid could squeeze a
  // caption narrower than its text.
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
  // Giving the grid this widget as parent installs it as the sheet's layout, so whatever is added
  // to it becomes a child of the sheet. Column 0 holds the row captions and samples start at
  // column 1.
  Sheet() : grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(20, 20, 20, 20);
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(12);
  }
  // Titles go in from column 1, leaving column 0 blank above the row captions, so columns[0]
  // stands over cells[0] of the rows that follow.
  void header(const QStringList& columns) {
    for (int i = 0; i < columns.size(); ++i) grid_->addWidget(new Caption(columns[i]), row_, i + 1);
    ++row_;
  }
  void add(const QString& caption, const QList<QWidget*>& cells) {
    grid_->addWidget(new Caption(caption), row_, 0, Qt::AlignVCenter);
    for (int i = 0; i < cells.size(); ++i) {
      // A null cell is skipped but still counts, so {a, nullptr, c} fills columns 1 and 3. The
      // alignment keeps a sample at its own size instead of stretching it over the column.
      if (cells[i]) grid_->addWidget(cells[i], row_, i + 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ++row_;
  }
  void addWide(const QString& caption, QWidget* cell) {
    grid_->addWidget(new Caption(caption), row_, 0, Qt::AlignVCenter);
    // A column span of -1 runs to the grid's last column, however many columns other rows use.
    // With no alignment given, the cell also fills that width, which is why callers wrap a sample
    // in row or holder, or fix its size, when it should stay narrower.
    grid_->addWidget(cell, row_, 1, 1, -1);
    ++row_;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Painted under the samples because holders are transparent: the shadows cast into them need
    // this colour behind them, both on the live page and in a grabbed picture.
    painter.fillRect(rect(), Studio::color(Studio::ground));
  }

 private:
  QGridLayout* grid_;
  // The next free grid row. header, add and addWide each use it and then move it on by one, so the
  // order of calls is the order from top to bottom.
  int row_ = 0;
};

// Puts a widget in its hovered state without a pointer, by sending it an enter event. sendEvent
// delivers at once and does not take ownership, so the event can live on the stack and the widget
// has handled it on return. No leave event follows, so the state lasts until something else ends
// it.
void hover(QWidget* widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(widget, &enter);
}

// Packs several widgets into one cell of a sheet, each at its own width and centred on the line.
// The holder has no parent yet; the sheet adopts it, and the holder's layout has already adopted
// the widgets. Entries must not be null, as there is no check here like the one in Sheet::add.
QWidget* row(const QList<QWidget*>& widgets, int spacing = 10) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
  // Takes up spare width at the right end; without it the layout would spread the widgets over the
  // whole cell.
  layout->addStretch();
  return holder;
}

// A fixed-size swatch of one token over the ground, with its name.
class Swatch final : public QWidget {
 public:
  // Without a label, the token's name from its eighth character on is used, since mid(7) drops the
  // first seven. A name of seven characters or fewer would leave the label empty.
  explicit Swatch(const StudioToken& token, QString label = {})
      : token_(token), label_(label.isEmpty() ? QString::fromLatin1(token.name).mid(7) : std::move(label)) {
    // Room for the chip, 56 wide, a gap of 6, and a text column 88 wide from 62 to 150. The
    // painting uses these numbers directly, so they have to change together.
    setFixedSize(150, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 56 by 40 is exactly 7 by 5 checker squares of 8, so no square sticks out past the chip's
    // bounds.
    const QRectF chip(0, 0, 56, 40);
    // A checker shows how see-through a token is.
    for (int y = 0; y < 40; y += 8)
      for (int x = 0; x < 56; x += 8)
        if ((x / 8 + y / 8) % 2 == 0) painter.fillRect(QRectF(x, y, 8, 8), QColor(128, 128, 128, 40));
    // Drawn after the checker, so an opaque token hides the squares inside its shape and a
    // see-through one lets them show; the border comes last to stay on top of both.
    fillShape(painter, chip, 8, Studio::color(token_));
    innerBorder(painter, chip, 8, 1, Studio::color(Studio::line));
    painter.setFont(Studio::mono(10, StudioWeight::regular));
    painter.setPen(Studio::color(Studio::ink2));
    painter.drawText(QRectF(62, 0, 88, 20), Qt::AlignLeft | Qt::AlignVCenter, label_);
    const QColor c = Studio::color(token_);
    painter.setPen(Studio::color(Studio::ink3));
    // HexRgb leaves the alpha out, so it is written after the hex value with three significant
    // digits. The checker's own colour, grey 128 with alpha 40, would read #808080 0.157, as 40 /
    // 255 is 0.1569.
    painter.drawText(QRectF(62, 18, 88, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     c.name(QColor::HexRgb).toUpper() + QStringLiteral(" %1").arg(c.alphaF(), 0, 'g', 3));
  }

 private:
  // Held by reference, so the token must outlive the swatch. The colour is looked up at paint time
  // rather than stored, which lets a repaint pick up a changed one.
  const StudioToken& token_;
  QString label_;
};

// A line of sample text in a font, with the face that font resolved to.
class TypeSample final : public QWidget {
 public:
  // The height is fixed here and the width of 620 comes from sizeHint. paintEvent splits that
  // width into the sample up to 330 and the description from 340 to 620.
  TypeSample(QString label, QFont font) : label_(std::move(label)), font_(std::move(font)) { setFixedHeight(34); }
  QSize sizeHint() const override { return {620, 34}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(QRectF(0, 0, 330, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    // QFontInfo reports the font that was matched, not the one asked for, so a replaced family,
    // style or size shows up in the text at the right.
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
    // The tokens are reached through pointers in Studio::tokens, so the reference the swatch keeps
    // is to the token itself and not to the loop variable.
    line.append(new Swatch(*token));
    // Four swatches make a row, and the list is emptied for the next one. Ten tokens would give
    // rows of 4, 4 and 2, the last one added after the loop.
    if (line.size() == 4) {
      sheet->add(QString(), line);
      line.clear();
    }
  }
  // Nothing is left over when the count is a multiple of four, and the test then avoids a row
  // without swatches.
  if (!line.isEmpty()) sheet->add(QString(), line);
  QList<QWidget*> tones;
  const std::pair<StudioTone, const char*> toneNames[] = {{StudioTone::neutral, "neutral → ink2"},
                                                          {StudioTone::muted, "muted → ink3"},
                                                          {StudioTone::accent, "accent"},
                                                          {StudioTone::green, "green"},
                                                          {StudioTone::red, "red"},
                                                          {StudioTone::blue, "blue"},
                                                          {StudioTone::ink, "ink"}};
  // Read as UTF-8 because two of the names contain an arrow, which fromLatin1 would turn into
  // several wrong characters. The swatch shows the token that Studio::token gives for the tone,
  // next to the name written by hand above.
  for (const auto& [tone, name] : toneNames) tones.append(new Swatch(Studio::token(tone), QString::fromUtf8(name)));
  // The seven tones are split 4 and 3 to match the four columns of the token rows; the second row
  // has an empty caption, so it reads as a continuation of this one.
  sheet->add(QStringLiteral("tones"), tones.mid(0, 4));
  sheet->add(QString(), tones.mid(4));
  return sheet;
}

QWidget* typeSheet() {
  auto* sheet = new Sheet;
  // The labels are plain text and are not checked against the fonts beside them. Where one says
  // that a weight picks another, the description TypeSample paints at the right shows what was
  // really matched, so a label and its font must be edited together.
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
  for (const auto& sample : samples)
    sheet->addWide(QString(), new TypeSample(QString::fromLatin1(sample.label), sample.font));
  // Two sizes side by side show the tracking at work, since Wordmark scales it with the size.
  sheet->add(QStringLiteral("wordmark 34"), {new Wordmark(34)});
  sheet->add(QStringLiteral("wordmark 18"), {new Wordmark(18)});
  // The app's icon (launcher, windows, notifications) at the sizes a desktop
  // asks for most: the same in both appearances.
  QList<QWidget*> icons;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    auto* icon = new QLabel;
    // The image is asked for at each size rather than scaled from one large picture, so the row
    // shows what appIconImage gives at 16 as well as at 128.
    icon->setPixmap(QPixmap::fromImage(appIconImage(size)));
    icons << icon;
  }
  sheet->add(QStringLiteral("app icon"), icons);
  return sheet;
}

QWidget* buttonsSheet() {
  using Kind = StudioButtonStyle::Kind;
  using Size = StudioButtonStyle::Size;
  auto* sheet = new Sheet;
  sheet->header(
      {QStringLiteral("rest"), QStringLiteral("hover"), QStringLiteral("pressed"), QStringLiteral("disabled")});
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::glass, "glass"}, {Kind::primary, "primary"}, {Kind::accent, "accent"}, {Kind::ghost, "ghost"}};
  // Two sizes times four kinds give eight rows, each with the same button in the four states named
  // by the header. The order of the cells must match the order of those titles.
  for (Size size : {Size::regular, Size::small}) {
    for (const auto& [kind, name] : kinds) {
      QList<QWidget*> cells;
      for (int state = 0; state < 4; ++state) {
        auto* button = new StudioButton(QStringLiteral("Stop server"), {kind, size});
        cells.append(button);
      }
      sheet->add(QStringLiteral("%1 %2").arg(QLatin1String(name), size == Size::regular ? "regular" : "small"), cells);
      // The buttons are made alike and get their states only here, by position: cell 0 is left at
      // rest, 1 is hovered, 2 is pressed and 3 is disabled.
      hover(cells[1]);
      // The pressed button is hovered as well, because a press with the mouse happens with the
      // pointer over the button.
      hover(cells[2]);
      // The list holds plain QWidget pointers, so the cast is needed to reach setDown; it holds
      // because the loop above puts nothing but StudioButtons into cells.
      static_cast<StudioButton*>(cells[2])->setDown(true);
      cells[3]->setEnabled(false);
      // An enter event after disabling shows how a disabled button looks with the pointer over it.
      hover(cells[3]);
    }
  }
  auto* longTitle = new StudioButton(QStringLiteral("A small button with a very long title stays on one line"),
                                     {Kind::glass, Size::small});
  // The row around the button keeps it at its natural width. Passed to addWide directly it would
  // be stretched to the width of the sheet, and the picture would no longer show how wide the
  // title makes it.
  sheet->addWide(QStringLiteral("long title"), row({longTitle}));
  return sheet;
}

// The control as Tab leaves it, ring and all. A window has one focus, so
// each is focused in a window of its own and shown as its picture.
QWidget* focused(QWidget* control) {
  // The window lives on the stack and the layout makes the control its child, so the control is
  // destroyed when this function returns. It must therefore be made with new, and the caller must
  // not use it afterwards; only the picture is left.
  QWidget window;
  // Has to be set before show. The window then goes through layout and showing as usual, but
  // nothing appears on the screen.
  window.setAttribute(Qt::WA_DontShowOnScreen);
  auto* layout = new QHBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control);
  window.show();
  // Keyboard focus belongs to the active window, and a window that never appears on screen cannot
  // count on the window system to activate it.
  QApplication::setActiveWindow(&window);
  // Activation focused it already, not by the keyboard.
  control->clearFocus();
  // A widget that already has the focus ignores setFocus, so without the clearing above the Tab
  // reason would not reach it.
  control->setFocus(Qt::TabFocusReason);
  // Lets pending layout and focus events be handled before the control is grabbed.
  QCoreApplication::processEvents();
  auto* picture = new QLabel;
  // grab paints the control into a pixmap of its own, so the picture does not depend on the
  // control once the window is gone.
  picture->setPixmap(control->grab());
  return picture;
}

QWidget* controlsSheet() {
  auto* sheet = new Sheet;
  auto* off = new StudioToggle(QStringLiteral("Stop servers left behind"));
  auto* on = new StudioToggle(QStringLiteral("Notify when an agent waits"));
  on->setChecked(true);
  auto* disabled = new StudioToggle(QStringLiteral("Launch at login"));
  disabled->setEnabled(false);
  // One width for the three toggles, whose titles differ in length, so the rows line up.
  for (StudioToggle* toggle : {off, on, disabled}) toggle->setFixedWidth(320);
  sheet->add(QStringLiteral("toggle off"), {off});
  sheet->add(QStringLiteral("toggle on"), {on});
  sheet->add(QStringLiteral("toggle disabled"), {disabled});
  const StepperUnit days{QStringLiteral("day"), QStringLiteral("days")};
  // The steppers cover the ends of a range and the space between: 1 at the bottom of 1 to 30, 7
  // inside it, 30 at the top, and 5 in a range from 5 to 5 that leaves no other value. The first
  // one also shows the unit for a count of one, day instead of days.
  sheet->add(QStringLiteral("stepper"), {new StudioStepper(1, 1, 30, days), new StudioStepper(7, 1, 30, days),
                                         new StudioStepper(30, 1, 30, days), new StudioStepper(5, 5, 5, days)});
  const QList<TabOption> ranges{
      {0, QStringLiteral("7 days")}, {1, QStringLiteral("30 days")}, {2, QStringLiteral("All time")}};
  sheet->add(QStringLiteral("tabs"), {new StudioTabs(ranges, 0), new StudioTabs(ranges, 2)});
  // The options carry the values 0, 1 and 2, so 9 belongs to none of them and the tabs are shown
  // without a match.
  sheet->add(QStringLiteral("tabs, no match"), {new StudioTabs(ranges, 9)});
  auto* focusedToggle = new StudioToggle(QStringLiteral("Launch at login"));
  focusedToggle->setFixedWidth(200);
  // These cells are pictures made by focused, not live controls, so they do not react on the
  // gallery page. Each call opens and closes its own window before the next starts, which is why
  // several controls can appear focused side by side.
  sheet->add(QStringLiteral("keyboard focus"),
             {row({focused(new StudioButton(QStringLiteral("Stop server"), {})),
                   focused(new FilterPill(QStringLiteral("Protected"), 2, false, {}, [] {})),
                   focused(new StudioTabs(ranges, 1)), focused(focusedToggle)})});
  sheet->add(QStringLiteral(""), {row({focused(new StudioCheckbox(QStringLiteral("Include caches"))),
                                       focused(new MiniRow(
                                           QStringLiteral("api"), QStringLiteral("3 servers"), [] {}, nullptr))})});
  return sheet;
}

QWidget* marksSheet() {
  auto* sheet = new Sheet;
  const std::pair<StudioTone, const char*> tones[] = {{StudioTone::neutral, "neutral"}, {StudioTone::muted, "muted"},
                                                      {StudioTone::accent, "accent"},   {StudioTone::green, "green"},
                                                      {StudioTone::red, "red"},         {StudioTone::blue, "blue"},
                                                      {StudioTone::ink, "ink"}};
  QList<QWidget*> dots;
  for (const auto& [tone, name] : tones) dots.append(new LiveDot(tone, true));
  sheet->add(QStringLiteral("live dots"), {row(dots, 4)});
  // LevelBars is given a function instead of a colour, so the token can be looked up when the bars
  // need it and not just once while the sheet is built.
  sheet->add(QStringLiteral("level bars"), {row({new LevelBars([] { return Studio::color(Studio::green); }),
                                                 new LevelBars([] { return Studio::color(Studio::accent); })})});
  sheet->add(QStringLiteral("status pills"),
             {row({new StatusPill(QStringLiteral("Working"), StudioTone::green, StatusPill::Motion::levels),
                   new StatusPill(QStringLiteral("Waiting on you"), StudioTone::accent, StatusPill::Motion::ping),
                   new StatusPill(QStringLiteral("Idle"), StudioTone::neutral, StatusPill::Motion::still),
                   new StatusPill(QStringLiteral("Left behind"), StudioTone::red, StatusPill::Motion::still),
                   new StatusPill(QStringLiteral("Running"), StudioTone::blue, StatusPill::Motion::ping)})});
  // Makes a line at one fixed size, so series from no points up to ten can be compared at the same
  // scale. The values are taken by value and moved on, as the caller has no use for them.
  const auto spark = [](std::vector<double> values, StudioTone tone, bool fill) {
    auto* line = new Sparkline(std::move(values), tone, fill);
    line->setFixedSize(100, 28);
    return line;
  };
  // The series are chosen for their edge cases: no points, a single point (0.3 and 40) where the
  // range is zero, a very small range from 10 to 10.4, a start at exactly zero, values well above
  // zero, and negative values only. The last is an ordinary series for comparison.
  sheet->add(QStringLiteral("sparklines"),
             {row({spark({}, StudioTone::muted, true), spark({0.3}, StudioTone::neutral, false),
                   spark({40}, StudioTone::blue, false), spark({10, 10.4, 10.2}, StudioTone::ink, true),
                   spark({0, 10}, StudioTone::green, true), spark({80, 90, 100}, StudioTone::accent, true),
                   spark({-5, -1}, StudioTone::red, false),
                   spark({2, 8, 5, 12, 30, 22, 26, 14, 18, 9}, StudioTone::green, true)})});
  for (ToolMark::Size size : {ToolMark::Size::small, ToolMark::Size::medium, ToolMark::Size::large}) {
    QList<QWidget*> marks;
    // Ids are compared exactly, so "Claude" is not taken for "claude-code" and shows what a
    // different spelling gets. "git" is there for the branch symbol and "unknown" for the terminal
    // symbol.
    for (const char* id : {"claude-code", "codex", "cursor", "gemini-cli", "antigravity", "devin", "opencode", "git",
                           "Claude", "unknown"}) {
      marks.append(new ToolMark(QString::fromLatin1(id), size));
    }
    // The caption follows from the size by a chain of two tests; a fourth size added to the loop
    // would be labelled large unless a test for it is added too.
    sheet->add(size == ToolMark::Size::small    ? QStringLiteral("tool marks small")
               : size == ToolMark::Size::medium ? QStringLiteral("tool marks medium")
                                                : QStringLiteral("tool marks large"),
               {row(marks, 8)});
  }
  sheet->add(QStringLiteral("key caps"),
             {row({new KeyCaps({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("L")}),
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
  // The text is set in a still green pill rather than as a bare line, so a card shows a coloured
  // element in its four states.
  layout->addWidget(new StatusPill(text, StudioTone::green, StatusPill::Motion::still));
  // Keeps a card from shrinking to the width of a short text when it shares a row with others.
  content->setMinimumWidth(170);
  return content;
}

QWidget* pageSheet() {
  auto* cards = new QWidget;
  auto* grid = new QHBoxLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(16);
  // Each pair is selected first, then hovering, and has its name at the same index in names:
  // {true, false} is "Selected". The two arrays and the loop's count of 4 must stay in step.
  const std::pair<bool, bool> states[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  const char* names[] = {"Card at rest", "Hovered", "Selected", "Selected, hovered"};
  for (int i = 0; i < 4; ++i) {
    auto* card = new StudioCard(cardContent(QString::fromLatin1(names[i]), QStringLiteral("3 servers")), 16, 0);
    card->setSelected(states[i].first);
    // The state is set directly and needs no enter event, unlike the samples that go through
    // hover.
    card->setHovering(states[i].second);
    // An equal stretch of 1 shares the width evenly among the four cards, and the top alignment
    // leaves each at its own height.
    grid->addWidget(card, 1, Qt::AlignTop);
  }
  auto* column = new StudioColumn(cards, 20, 36);
  const QList<TabOption> ranges{
      {0, QStringLiteral("Live")}, {1, QStringLiteral("Usage")}, {2, QStringLiteral("Search")}};
  auto* refresh =
      new StudioButton(QStringLiteral("Refresh"), {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular});
  auto* stopAll = new StudioButton(QStringLiteral("Stop all"),
                                   {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular});
  auto* page = new StudioPage(QStringLiteral("Sessions"), QStringLiteral("2 agents working · 1 waiting on you"), column,
                              new StudioTabs(ranges, 0), {refresh, stopAll});
  // A sheet takes its size from the hints of its cells, so a page meant to fill a window is given
  // a definite size here.
  page->setFixedSize(1100, 250);
  auto* wrapper = new Sheet;
  wrapper->addWide(QString(), page);
  // The same page with an empty subtitle and without tabs or buttons, to show the header when the
  // optional parts are left out.
  auto* empty = new StudioPage(QStringLiteral("Settings"), QString(), new QWidget);
  empty->setFixedSize(1100, 90);
  wrapper->addWide(QString(), empty);
  return wrapper;
}

// A transparent holder with room around its content, so the shadows blocks
// cast into their parent show on the sheet's ground.
QWidget* holder(QWidget* content, int width = -1, int height = -1, int margin = 14) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  // With the default margin there are 14 pixels on three sides and 22 below. Neighbouring holders
  // in a row are therefore 28 pixels apart before any spacing, which is why rows of them are built
  // with a spacing of 0.
  layout->setContentsMargins(margin, margin, margin, margin + 8);
  layout->addWidget(content);
  // A width or height of zero or less leaves that side to the content; -1 is the default. When
  // just a width is given and the content wraps, its height is worked out once for that width, so
  // the content must be complete before it is passed in: text changed later would not change the
  // fixed height.
  if (width > 0) content->setFixedWidth(width);
  if (height > 0) content->setFixedHeight(height);
  // A sheet is sized from its size hints, which know nothing of wrapping.
  if (width > 0 && height <= 0 && content->hasHeightForWidth()) content->setFixedHeight(content->heightForWidth(width));
  return box;
}

StudioButton* smallButton(const QString& title, StudioButtonStyle::Kind kind) {
  return new StudioButton(title, {kind, StudioButtonStyle::Size::small});
}

QWidget* blocksSheet() {
  using Kind = StudioButtonStyle::Kind;
  auto* sheet = new Sheet;
  const std::pair<StudioTone, const char*> tones[] = {{StudioTone::neutral, "checkmark"},
                                                      {StudioTone::muted, "clock"},
                                                      {StudioTone::accent, "exclamationmark.triangle"},
                                                      {StudioTone::green, "checkmark.circle"},
                                                      {StudioTone::red, "xmark"},
                                                      {StudioTone::blue, "info.circle"},
                                                      {StudioTone::ink, "bolt"}};
  // Three sizes times seven tones; the symbol goes with the tone, so a column differs in size
  // alone.
  for (double size : {28.0, 44.0, 52.0}) {
    QList<QWidget*> tiles;
    for (const auto& [tone, symbol] : tones) tiles.append(new IconTile(QString::fromLatin1(symbol), tone, size));
    sheet->add(QStringLiteral("icon tiles %1").arg(size), {row(tiles, 10)});
  }
  QList<QWidget*> symbols;
  for (const QString& name : knownSymbols()) symbols.append(new IconTile(name, StudioTone::ink, 32));
  // A made-up name after the known ones, in a muted tone, shows what a tile does with a name it is
  // not expected to find.
  symbols.append(new IconTile(QStringLiteral("no.such.symbol"), StudioTone::muted, 32));
  sheet->add(QStringLiteral("every symbol"), {row(symbols, 6)});

  // The same ten values for each tone, at a size small enough to sit in a corner of a readout, so
  // the lines differ in colour alone.
  const auto spark = [](StudioTone tone) {
    auto* line = new Sparkline({2, 8, 5, 12, 30, 22, 26, 14, 18, 9}, tone, true);
    line->setFixedSize(64, 22);
    return line;
  };
  auto* changing = new Readout(QStringLiteral("CPU"), QStringLiteral("12"), QStringLiteral("%"),
                               QStringLiteral("after a change"), StudioTone::blue, spark(StudioTone::blue));
  // Built with 12 and then set to 37, so this sample goes through setValue instead of showing only
  // what the constructor was given.
  changing->setValue(QStringLiteral("37"));
  // Each readout is held at 240 wide, so they compare at one width whatever their text. The three
  // differ in what they carry at the side: an icon tile, a live dot and a sparkline, the last
  // without a detail text.
  sheet->add(QStringLiteral("readouts"),
             {row({holder(new Readout(QStringLiteral("Findings"), QStringLiteral("14"), QString(),
                                      QStringLiteral("in 6 files"), StudioTone::neutral,
                                      new IconTile(QStringLiteral("checkmark"), StudioTone::neutral, 20)),
                          240),
                   holder(new Readout(QStringLiteral("Waiting"), QStringLiteral("2"), QStringLiteral("agents"),
                                      QStringLiteral("need your answer"), StudioTone::accent,
                                      new LiveDot(StudioTone::accent, true)),
                          240),
                   holder(new Readout(QStringLiteral("Left behind"), QStringLiteral("3"), QStringLiteral("servers"),
                                      QString(), StudioTone::red, spark(StudioTone::red)),
                          240)},
                  0)});
  // The first two leave out the side widget, and the second has a dash for a figure. The empty
  // caption makes this row continue the one above.
  sheet->add(QString(), {row({holder(new Readout(QStringLiteral("Healthy"), QStringLiteral("98"), QStringLiteral("%"),
                                                 QStringLiteral("green"), StudioTone::green),
                                     240),
                              holder(new Readout(QStringLiteral("Muted"), QStringLiteral("—"), QString(),
                                                 QStringLiteral("nothing yet"), StudioTone::muted),
                                     240),
                              holder(changing, 240)},
                             0)});
  // Two figures too long for 240 pixels at full size, one of 7 digits and one of 14. They stand
  // side by side to show the two steps their own texts describe, shrinking first and cutting after
  // that.
  sheet->add(QStringLiteral("long figures"),
             {row({holder(new Readout(QStringLiteral("Shrinks"), QStringLiteral("1,234,567"), QStringLiteral("tokens"),
                                      QStringLiteral("to 0.6 at most"), StudioTone::ink),
                          240),
                   holder(new Readout(QStringLiteral("Then cut"), QStringLiteral("12,345,678,901,234"),
                                      QStringLiteral("tokens"), QStringLiteral("past 0.6 it is cut with an ellipsis"),
                                      StudioTone::ink),
                          240)},
                  0)});

  // The buttons go into the banner before holder sees it, because holder works out the height for
  // 760 pixels from the finished content.
  sheet->addWide(QStringLiteral("banner accent"),
                 holder(new StudioBanner(QStringLiteral("sparkles"), QStringLiteral("3 fixes are ready"),
                                         QStringLiteral("Apply them all at once; each file is saved to history first."),
                                         StudioTone::accent,
                                         {smallButton(QStringLiteral("Review"), Kind::glass),
                                          smallButton(QStringLiteral("Apply all"), Kind::primary)}),
                        760));
  sheet->addWide(
      QStringLiteral("banner red"),
      holder(new StudioBanner(QStringLiteral("exclamationmark.triangle"), QStringLiteral("The rule pack didn't load"),
                              QStringLiteral("Checks are paused until a valid pack is installed."), StudioTone::red,
                              {smallButton(QStringLiteral("Retry"), Kind::glass)}),
             760));
  // Narrower than the other banners, 560 instead of 760, so the long message has to wrap and the
  // height comes from the wrapped text.
  sheet->addWide(
      QStringLiteral("banner long message"),
      holder(new StudioBanner(QStringLiteral("info.circle"), QStringLiteral("Watching 4 folders"),
                              QStringLiteral("A long message wraps onto as many lines as it needs and makes the banner "
                                             "taller, while the actions at the right stay centred on its height. "
                                             "<b>Markup</b> shows as written."),
                              StudioTone::blue, {smallButton(QStringLiteral("Settings"), Kind::glass)}),
             560));

  auto* rows = new QWidget;
  auto* rowLayout = new QVBoxLayout(rows);
  rowLayout->setContentsMargins(16, 8, 16, 8);
  rowLayout->setSpacing(0);
  // This row gets a function that does nothing, while the next two pass an empty one and the last
  // leaves it out, so rows with and without an action can be compared. The pointer is kept because
  // the row is hovered after the list is complete.
  auto* hovered = new MiniRow(
      QStringLiteral("claude-code in ~/src/app"), QStringLiteral("2h 5m"), [] {},
      new ToolMark(QStringLiteral("claude-code"), ToolMark::Size::small));
  MiniRow::addTo(*rowLayout, hovered);
  MiniRow::addTo(*rowLayout, new MiniRow(QStringLiteral("vite on :5173"), QStringLiteral("48 MB"), {},
                                         new LiveDot(StudioTone::green, false)));
  MiniRow::addTo(*rowLayout,
                 new MiniRow(QStringLiteral("A very long title that cannot fit the row is cut at its end"),
                             QStringLiteral("12"), {}, new IconTile(QStringLiteral("folder"), StudioTone::muted, 14)));
  MiniRow::addTo(*rowLayout, new MiniRow(QStringLiteral("No value, no mark"), QString()));
  hover(hovered);
  // cardBackground wraps the rows in a card, and holder fixes that card at 340 and adds the margin
  // its shadow needs. The third title is longer than this width, so it shows the cut.
  sheet->add(QStringLiteral("mini rows\n(first hovered)"), {holder(cardBackground(rows, 0), 340)});

  auto* groups = new QWidget;
  auto* groupLayout = new QVBoxLayout(groups);
  groupLayout->setContentsMargins(0, 0, 0, 0);
  groupLayout->setSpacing(0);
  auto* withPath = new GroupHeader;
  // The path is long on purpose: with the name and the count beside it, it does not fit the 420
  // pixels of the card below.
  withPath->setGroup(QStringLiteral("shop"), QStringLiteral("~/src/clients/acme/storefront/shop"),
                     QStringLiteral("2 servers"));
  withPath->addTrailing(smallButton(QStringLiteral("Stop all"), Kind::ghost));
  groupLayout->addWidget(withPath);
  groupLayout->addWidget(new Hairline);
  auto* withoutPath = new GroupHeader;
  // nullopt means there is no path at all, for a group that belongs to no project.
  withoutPath->setGroup(QStringLiteral("No project"), std::nullopt, QStringLiteral("1 server"));
  groupLayout->addWidget(withoutPath);
  sheet->add(QStringLiteral("group headers\n(path cut in the middle)"), {holder(cardBackground(groups, 0), 420)});

  auto* page = new QWidget;
  // Stands for a page with content behind the bar; the fixed size gives the bar a definite area to
  // sit in.
  page->setFixedSize(880, 230);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(28, 12, 28, 12);
  for (int i = 0; i < 6; ++i) {
    // The sizes only need to differ: 120 + i * 37 gives 120, 157, 194, 231, 268 and 305 MB.
    MiniRow::addTo(*pageLayout, new MiniRow(QStringLiteral("node_modules in ~/src/project-%1").arg(i),
                                            QStringLiteral("%1 MB").arg(120 + i * 37)));
  }
  // The result of new is not kept and the bar is not added to pageLayout here. page is its parent,
  // which owns it and deletes it.
  new StudioActionBar(
      QStringLiteral("4 items selected · 1.2 GB"), QStringLiteral("They go to the Trash; you can put them back."),
      {smallButton(QStringLiteral("Clear"), Kind::ghost), smallButton(QStringLiteral("Move to Trash"), Kind::primary)},
      page);
  sheet->addWide(QStringLiteral("action bar"), page);

  auto* empty =
      new StudioEmptyState(QStringLiteral("tray"), QStringLiteral("Nothing to clean"),
                           QStringLiteral("No leftovers were found in the watched folders. A longer message wraps "
                                          "into centred lines no wider than 380 points."));
  // Given a size of its own because an empty state would otherwise take just what its hints ask
  // for. At 460 it has more room than the 380 its message names, so the lines end at that limit
  // and not at the widget's edge.
  empty->setFixedSize(460, 280);
  auto* loading = new StudioLoading(QStringLiteral("Scanning the disk…"));
  loading->setFixedSize(300, 280);
  sheet->add(QStringLiteral("empty, loading"), {row({empty, loading}, 16)});
  return sheet;
}

QWidget* viewsSheet() {
  using Kind = StudioButtonStyle::Kind;
  auto* sheet = new Sheet;
  // Takes the place of real work for the refresh buttons: it is handed a function to call when
  // done and calls it at once, so a click on the live page finishes immediately. The function
  // passed in must not be empty, since calling an empty std::function throws.
  const auto instant = [](std::function<void()> finished) {
    finished();
  };
  auto* hoveredRefresh = new RefreshButton(QStringLiteral("Refresh"), false, true, instant);
  // The five buttons cover the four combinations of the two flags; the pair false, true appears
  // twice so that one of them can be hovered.
  sheet->add(QStringLiteral("refresh"),
             {row({new RefreshButton(QStringLiteral("Check now"), false, true, instant), hoveredRefresh,
                   new RefreshButton(QStringLiteral("Check now"), true, true, instant),
                   new RefreshButton(QStringLiteral("Refresh"), false, false, instant),
                   new RefreshButton(QStringLiteral("Refresh"), true, false, instant)},
                  12)});
  // The event goes to the inner button, because Qt does not pass an enter event sent to a widget
  // on to its children.
  hover(hoveredRefresh->button());
  // Most chips name a token by its address, while the one labelled #7A5AF8 has a fixed colour that
  // no appearance changes. QColor built from a QRgb ignores the alpha byte, so 0x7A5AF8 is opaque
  // although that byte is zero.
  sheet->add(QStringLiteral("chips"),
             {row({new Chip(QStringLiteral("secondary")), new Chip(QStringLiteral("accent"), &Studio::accent),
                   new Chip(QStringLiteral("green"), &Studio::green), new Chip(QStringLiteral("red"), &Studio::red),
                   new Chip(QStringLiteral("main · mono"), &Studio::blue, true),
                   new Chip(QStringLiteral("#7A5AF8"), QColor(0x7A5AF8)), new Chip(QStringLiteral("<b>plain</b>"))},
                  8)});
  // The four boxes run through both values of both flags.
  sheet->add(QStringLiteral("round checkbox"), {row({new RoundCheckbox(false, true), new RoundCheckbox(false, false),
                                                     new RoundCheckbox(true, true), new RoundCheckbox(true, false)},
                                                    16)});
  auto* ticked = new StudioCheckbox(QStringLiteral("Include first saved copies"));
  ticked->setChecked(true);
  auto* disabledBox = new StudioCheckbox(QStringLiteral("Disabled"));
  disabledBox->setEnabled(false);
  // Ticked and disabled together, because neither of the other samples shows what becomes of the
  // tick when the box is greyed out.
  auto* disabledTicked = new StudioCheckbox(QStringLiteral("Disabled, ticked"));
  disabledTicked->setChecked(true);
  disabledTicked->setEnabled(false);
  sheet->add(
      QStringLiteral("checkbox"),
      {row({new StudioCheckbox(QStringLiteral("Delete the stale worktrees")), ticked, disabledBox, disabledTicked},
           16)});
  auto* tokenLabel = new TokenLabel(Studio::ink2);
  tokenLabel->setText(QStringLiteral("A label in ink2 with <b>markup</b> shown as written"));
  sheet->add(QStringLiteral("token label"), {tokenLabel});
  auto* sectionCard = new QWidget;
  auto* sectionLayout = new QVBoxLayout(sectionCard);
  sectionLayout->setContentsMargins(0, 0, 0, 0);
  sectionLayout->setSpacing(18);
  // The two headers differ in their optional parts: this one has a detail line and a button at the
  // end, the next has no detail and a chip in the button's place.
  sectionLayout->addWidget(new CardSectionHeader(QStringLiteral("Development servers"),
                                                 QStringLiteral("3 running · 1 left behind"),
                                                 smallButton(QStringLiteral("Stop all"), Kind::glass)));
  sectionLayout->addWidget(
      new CardSectionHeader(QStringLiteral("No detail"), std::nullopt, new Chip(QStringLiteral("2"))));
  sheet->add(QStringLiteral("section headers"), {holder(cardBackground(sectionCard, 18), 520)});

  QList<QWidget*> cards;
  // Selected first, then hovered, in the order cardBackground is given them below; the names are
  // matched by index, so {false, true} is "hovered".
  const std::pair<bool, bool> states[] = {{false, false}, {false, true}, {true, false}};
  const char* names[] = {"rest", "hovered", "selected"};
  for (int i = 0; i < 3; ++i) {
    cards.append(holder(
        cardBackground(new Caption(QString::fromLatin1(names[i]), 13), 16, states[i].first, states[i].second), 150));
  }
  sheet->add(QStringLiteral("card background"), {row(cards, 0)});

  auto* flow = new QWidget;
  // Passing flow as the parent installs the layout on it, so the chips added below become its
  // children.
  auto* flowLayout = new FlowLayout(8, flow);
  for (const char* text : {"node_modules", ".next", "target", "DerivedData", "__pycache__", ".venv", "dist", "build",
                           ".gradle", "Pods", ".turbo"}) {
    flowLayout->addWidget(new Chip(QString::fromLatin1(text), &Studio::ink2, true));
  }
  flow->setFixedWidth(300);
  // Must come after the chips are added, since the height depends on how many lines they need at
  // 300 pixels. The sheet sizes its rows from hints that do not follow wrapping, so the result is
  // fixed here.
  flow->setFixedHeight(flowLayout->heightForWidth(300));
  sheet->add(QStringLiteral("flow layout\n300 wide"), {flow});

  const auto noAction = [] {
  };
  // Kept in a variable because the hover is sent further down, after the pill has joined the row.
  auto* hoveredPill = new FilterPill(QStringLiteral("Warnings"), 4, false, {}, noAction);
  // The pills vary the count, the chosen state and the mark. One has a count of 0, and "Claude
  // Code" is given both a tool and a dot, which shows what is drawn when two marks are set at
  // once.
  sheet->add(QStringLiteral("filter pills"),
             {row({new FilterPill(QStringLiteral("All"), 12, true, {}, noAction), hoveredPill,
                   new FilterPill(QStringLiteral("Errors"), 0, false, {.dot = StudioTone::red}, noAction),
                   new FilterPill(QStringLiteral("Errors"), 3, true, {.dot = StudioTone::red}, noAction),
                   new FilterPill(QStringLiteral("Claude Code"), 5, false,
                                  {.tool = QStringLiteral("claude-code"), .dot = StudioTone::red}, noAction),
                   new FilterPill(QStringLiteral("Codex"), 2, true, {.tool = QStringLiteral("codex")}, noAction),
                   new FilterPill(QStringLiteral("Pinned"), 1, false,
                                  {.symbol = QStringLiteral("bolt"), .symbolColor = &Studio::accent}, noAction),
                   new FilterPill(QStringLiteral("Recent"), 7, true, {.symbol = QStringLiteral("clock")}, noAction)},
                  8)});
  hover(hoveredPill);
  // An empty field with a shortcut hint, one without a hint, and one that already holds text, at
  // two widths.
  sheet->add(QStringLiteral("search"),
             {row({new SearchField(QStringLiteral("Search sessions"), QString(), 260, QStringLiteral("Ctrl F"), true),
                   new SearchField(QStringLiteral("Filter servers"), QString(), 220),
                   new SearchField(QStringLiteral("Search sessions"), QStringLiteral("migration"), 260,
                                   QStringLiteral("Ctrl F"))},
                  12)});
  // Given no optional text, in contrast to the other button in the row, and hovered once both are
  // in place.
  auto* hoveredOpen = makeOpenFileButton(QStringLiteral("/p/a.json"), 12, std::nullopt, {});
  sheet->add(
      QStringLiteral("open file"),
      {row({makeOpenFileButton(QStringLiteral("/p/a.json"), 12, QStringLiteral("~/p/a.json"), {}), hoveredOpen}, 12)});
  hover(hoveredOpen);

  auto* markdown = new QLabel;
  // The sample tells the reader what to look for: bold code, emphasis and a web link are
  // formatted, while the heading mark, the HTML tags and the file link should be seen as plain
  // text.
  showMarkdown(*markdown,
               QStringLiteral("Set **`permissions.deny`** for *secrets*; see [the guide](https://a.example/guide).\n"
                              "# stays literal, <b>HTML</b> too, and [a file link](file:///etc/passwd) is text."));
  markdown->setFont(Studio::font(13, StudioWeight::regular));
  markdown->setFixedWidth(620);
  sheet->add(QStringLiteral("markdown"), {markdown});
  // A fixed moment, 480,000 hours or 20,000 days after the zero point of Date, instead of the
  // current time. The texts below then depend only on the differences, and the picture is the same
  // whenever it is made.
  const auto now = Date{} + std::chrono::hours(24 * 20000);
  QStringList texts;
  // Chosen around the changes of unit: 59 seconds is just short of a minute, 3660 is an hour and a
  // minute, and 90000 is 25 hours, a day and an hour.
  for (long seconds : {59L, 3660L, 90000L}) {
    texts << qText(compactDuration(now - std::chrono::seconds(seconds), now) + " · " +
                   compactAgo(now - std::chrono::seconds(seconds), now));
  }
  // Taken from the default QLocale, so the two numbers follow the language the program runs in,
  // and a picture of this sheet can differ between locales.
  const std::string locale = QLocale().name().toStdString();
  texts << qText(compactNumberText(1234, locale)) << qText(compactNumberText(1500000, locale));
  sheet->add(QStringLiteral("compact texts"), {new StudioText(texts.join(QStringLiteral("   ")),
                                                              Studio::mono(12, StudioWeight::regular), Studio::ink2)});
  return sheet;
}

// A dialog laid out in the sheet rather than in a window of its own.
QWidget* inlineDialog(StudioDialog* dialog) {
  // Changing the type to Qt::Widget makes the dialog an ordinary child that the grid can place. It
  // must also stop being modal, or it could block input to the rest of the gallery page.
  dialog->setWindowFlags(Qt::Widget);
  dialog->setWindowModality(Qt::NonModal);
  return dialog;
}

QWidget* dialogsSheet() {
  auto* sheet = new Sheet;
  auto* trust = new StudioDialog(nullptr);
  trust->setTitle(QStringLiteral("Run these commands from ~/code/shop to check them?"));
  trust->setLines({QStringLiteral("'<b>npx</b>' -y @scope/server"), QStringLiteral("sh -c $'true\\nrm -rf ~'"),
                   QStringLiteral("node $'ok\\u202Eexe.js'"), QStringLiteral("Contacts http://127.0.0.1:8080")});
  trust->addButton(QStringLiteral("Run Them"), StudioDialog::Role::confirm);
  // addButton returns the button it made, which lets the cancelling one be made the default in the
  // same step, so the default choice is not to run the commands.
  trust->setDefaultButton(trust->addButton(QStringLiteral("Don't Run"), StudioDialog::Role::cancel));
  sheet->add(QStringLiteral("confirmation\nwith a list"), {inlineDialog(trust)});

  auto* stop = new StudioDialog(nullptr);
  stop->setTitle(QStringLiteral("Stop 3 servers?"));
  stop->setMessage(QStringLiteral("Unsaved work in them is lost. <i>Markup</i> shows as written."));
  stop->addButton(QStringLiteral("Stop All"), StudioDialog::Role::destructive);
  // The default is again the cancelling button, so the destructive one has to be chosen
  // deliberately.
  stop->setDefaultButton(stop->addButton(QStringLiteral("Cancel"), StudioDialog::Role::cancel));
  sheet->add(QStringLiteral("destructive"), {inlineDialog(stop)});

  auto* copy = new StudioDialog(nullptr);
  copy->setTitle(QStringLiteral("Use Claude Code's setup in Codex"));
  // This setter is used because the message has a part in backquotes; the other dialogs call
  // setMessage, whose text has no such spans.
  copy->setMessageWithCodeSpans(
      QStringLiteral("Codex's entry in ~/.codex/config.toml is replaced with `codex mcp add`. "
                     "A copy of each file is saved in Config History first."));
  copy->addButton(QStringLiteral("Copy Setup"), StudioDialog::Role::confirm);
  copy->setDefaultButton(copy->addButton(QStringLiteral("Cancel"), StudioDialog::Role::cancel));
  sheet->add(QStringLiteral("code spans"), {inlineDialog(copy)});

  auto* alert = new StudioDialog(nullptr);
  alert->setTitle(QStringLiteral("Something went wrong"));
  alert->setMessage(QStringLiteral("Couldn't write ~/.codex/config.toml: the file is read-only."));
  alert->addButton(QStringLiteral("OK"), StudioDialog::Role::cancel);
  sheet->add(QStringLiteral("alert"), {inlineDialog(alert)});

  auto* menu = new StudioMenu;
  // A menu is normally a popup window of its own; as a plain widget it can sit in the grid like
  // the dialogs above.
  menu->setWindowFlags(Qt::Widget);
  QAction* reveal = menu->addAction(QStringLiteral("Show in Folder"));
  menu->addAction(QStringLiteral("Open in Terminal"))->setEnabled(false);
  menu->addSeparator();
  QAction* chosen = menu->addAction(QStringLiteral("Copy to Codex"));
  // An action is not checkable by default, and the tick needs both this call and the next.
  chosen->setCheckable(true);
  chosen->setChecked(true);
  menu->addAction(symbolIcon(QStringLiteral("doc.on.doc"), Studio::ink2), QStringLiteral("Copy Path"));
  // Highlights the first entry as if the pointer were on it, so the picture shows an active, a
  // disabled and a ticked entry together.
  menu->setActiveAction(reveal);
  sheet->add(QStringLiteral("menu"), {menu});

  auto* recent = new StudioSheet(QStringLiteral("Recently cleaned"), 460);
  // The same two steps as in inlineDialog, written out because that function takes a StudioDialog.
  recent->setWindowFlags(Qt::Widget);
  recent->setWindowModality(Qt::NonModal);
  recent->body()->addWidget(
      new StudioText(QStringLiteral("What went to the Trash can be put back until you empty the Trash."),
                     Studio::font(13, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap));
  recent->addFooterButton(
      new StudioButton(QStringLiteral("Done"), {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular}));
  sheet->add(QStringLiteral("sheet"), {recent});
  return sheet;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid and may be kept. It holds functions and not widgets: no sheet exists until its make is
// called, and every call makes a new one. The order here is the order on the gallery page.
const std::vector<GallerySheet>& gallerySheets() {
  static const std::vector<GallerySheet> sheets{
      {QStringLiteral("tokens"), tokensSheet},   {QStringLiteral("type"), typeSheet},
      {QStringLiteral("buttons"), buttonsSheet}, {QStringLiteral("controls"), controlsSheet},
      {QStringLiteral("marks"), marksSheet},     {QStringLiteral("page"), pageSheet},
      {QStringLiteral("blocks"), blocksSheet},   {QStringLiteral("views"), viewsSheet},
      {QStringLiteral("dialogs"), dialogsSheet},
  };
  return sheets;
}

// Makes one sheet, paints it into an image and throws the sheet away, so the caller owns nothing
// but the image. It changes the shared appearance for the whole program and leaves it on the mode
// asked for; a caller that also shows windows has to set its own mode again.
QImage renderSheet(const GallerySheet& sheet, bool dark) {
  // Must come before the sheet is built, because focused grabs its pictures during building and
  // they keep the colours of that moment.
  Appearance::shared().setMode(dark ? AppearanceMode::dark : AppearanceMode::light);
  QWidget* widget = sheet.make();
  // Set before show, so the sheet is laid out as a visible window would be without appearing on
  // the screen.
  widget->setAttribute(Qt::WA_DontShowOnScreen);
  widget->show();
  // Not adjustSize: a window never grows past the screen, a sheet may.
  widget->resize(widget->sizeHint().expandedTo(widget->minimumSizeHint()));
  // Handles the layout and resize events still waiting, so the grab below sees the widgets in
  // their final places.
  QCoreApplication::processEvents();
  const QImage image = widget->grab().toImage();
  // The image is a copy, so the sheet can go. It has no parent that would delete it, and its
  // samples are deleted with it as its children.
  delete widget;
  return image;
}

QWidget* makeGalleryPage() {
  auto* list = new QWidget;
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setContentsMargins(8, 0, 8, 0);
  // The sheets are built here in the appearance of the moment. Live samples can repaint later, but
  // the pictures made by focused and the app icons are pixmaps and stay as they are. The left
  // alignment keeps each sheet at its own width.
  for (const GallerySheet& sheet : gallerySheets()) layout->addWidget(sheet.make(), 0, Qt::AlignLeft);
  layout->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list grow with the visible area; the stretch at its end then takes the extra height,
  // so the sheets stay packed at the top. setWidget hands the list over to the scroll area.
  scroll->setWidgetResizable(true);
  scroll->setWidget(list);
  // Returned without a parent, so the caller has to place it in a window or delete it.
  return new StudioPage(QStringLiteral("Design system"),
                        QStringLiteral("The app's colours, faces and controls; its screens are not built yet."),
                        scroll);
}

}  // namespace lanternwick
