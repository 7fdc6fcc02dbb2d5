/*
 * Shows one card per recent tool update, with its release notes and a button to dismiss it.
 * refresh asks the presenter for the looks and, if they differ from those on display, throws all
 * cards away and builds new ones, using noteView for each note. Dismissing goes to the model,
 * whose change signal leads back to refresh, so the cards never edit themselves.
 */
#include "Lanternwick/Screens/Config/ToolUpdateCards.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"

#include <QBoxLayout>
#include <QPainter>

namespace lanternwick {
namespace {

// The small filled dot before each note entry.
class NoteDot final : public QWidget {
 public:
  // The fixed height of 18 centres the dot: painted from y 6 with a size of 6, its middle lies at
  // 9. The caller aligns it to the top so that it stays beside the first line of a wrapped entry.
  explicit NoteDot(QWidget* parent) : QWidget(parent) { setFixedSize(10, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, "circle.fill", QRectF(2, 6, 6, 6), Studio::color(Studio::ink3));
  }
};

// Builds one release note: the version, a source link if there is one, then a dotted line per
// entry. The desktop is kept by reference in the link's handler, so it must outlive the view.
QWidget* noteView(const ReleaseNoteLook& note, Desktop& desktop, QWidget* parent) {
  auto* view = new QWidget(parent);
  auto* stack = new QVBoxLayout(view);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(6);
  heading->addWidget(new StudioText(qText(note.version), Studio::mono(12, StudioWeight::medium), Studio::ink2,
                                    StudioText::Lines::one, Qt::AlignLeft, view));
  if (note.sourceURL) {
    auto* link = symbolButton(QString(), "arrow.up.right", StudioButtonStyle::Kind::ghost, view);
    // sourceButtons finds the links by this name, as dismissButtons finds "gotIt"; change both
    // places together.
    link->setObjectName("noteSource");
    link->setToolTip(plainToolTip(qText(*note.sourceURL)));
    link->setAccessibleName(qText(note.sourceName));
    // The URL is copied because the note belongs to the looks, which a later refresh replaces.
    // With the view as context the connection ends when the view does.
    QObject::connect(link, &QAbstractButton::clicked, view,
                     [&desktop, url = *note.sourceURL] { desktop.openURL(url); });
    heading->addWidget(link);
  }
  heading->addStretch(1);
  stack->addLayout(heading);
  for (const std::string& entry : note.entries) {
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new NoteDot(view), 0, Qt::AlignTop);
    line->addWidget(
        new MarkdownLabel(entry, Studio::font(13, StudioWeight::regular), Studio::ink, openingIn(desktop), view), 1);
    stack->addLayout(line);
  }
  return view;
}

}  // namespace

ToolUpdateCards::ToolUpdateCards(ConfigArea& config, Desktop& desktop, QWidget* parent)
    : QWidget(parent), config_(config), desktop_(desktop) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  // The first cards are built here, since onChange reports only later changes.
  refresh();
  onChange(config_, {ConfigArea::Field::pack, ConfigArea::Field::toolUpdates, ConfigArea::Field::dismissedUpdates},
           this, [this] { refresh(); });
}

void ToolUpdateCards::refresh() {
  // The time is read on each refresh and handed to the presenter, but no timer runs here: as time
  // passes, the cards stay as they are until one of the watched fields changes.
  const Date now = config_.context().clock.now();
  std::vector<ToolUpdateCardLook> looks = presentToolUpdateCards(
      config_.pack(), config_.recentToolUpdates(), [this](std::string_view id) { return config_.toolName(id); }, now);
  // Before the first build looks_ is empty, so an empty list would compare equal and return early.
  // built_ lets that first run through, and the widget gets hidden.
  if (built_ && looks == looks_) return;
  built_ = true;
  looks_ = std::move(looks);
  QLayout* stack = layout();
  // takeAt hands over the layout item, and deleting that doesn't delete its widget, so both are
  // deleted. The loop ends when takeAt(0) returns null.
  while (QLayoutItem* item = stack->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  setVisible(!looks_.empty());
  for (const ToolUpdateCardLook& look : looks_) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ToolMark(qText(look.toolID), ToolMark::Size::medium, content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StudioText(qText(look.headline), Studio::font(15, StudioWeight::semibold), Studio::ink,
                                    StudioText::Lines::one, Qt::AlignLeft, content));
    texts->addWidget(new StudioText(qText(look.detail), Studio::font(12, StudioWeight::regular), Studio::ink3,
                                    StudioText::Lines::one, Qt::AlignLeft, content));
    top->addLayout(texts, 1);
    auto* gotIt = new StudioButton("Got it", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, content);
    gotIt->setObjectName("gotIt");
    // The handler gets its own copy of the id, because look refers into looks_, which the next
    // refresh replaces.
    const std::string id = look.id;
    connect(gotIt, &QAbstractButton::clicked, this, [this, id] {
      for (const ToolUpdate& update : config_.recentToolUpdates())
        if (update.id() == id) config_.dismissToolUpdate(update);
    });
    top->addWidget(gotIt);
    column->addLayout(top);
    // The presenter sets this text when there is a sentence to show about missing notes; it may
    // wrap, unlike the headline and detail.
    if (look.noNotesText) {
      column->addWidget(new StudioText(qText(*look.noNotesText), Studio::font(13, StudioWeight::regular), Studio::ink2,
                                       StudioText::Lines::wrap, Qt::AlignLeft, content));
    }
    for (const ReleaseNoteLook& note : look.notes) column->addWidget(noteView(note, desktop_, content));
    QWidget* card = cardBackground(content, 16, false, false, this);
    stack->addWidget(card);
    appear(card, 0);
  }
}

// Searches the widget tree on each call, nested cards included, so no list has to follow the
// rebuilds. The pointers are good only until the next rebuild.
std::vector<StudioButton*> ToolUpdateCards::dismissButtons() const {
  const auto found = findChildren<StudioButton*>("gotIt");
  return {found.begin(), found.end()};
}

// Holds one button per note with a source URL, so it can be shorter than the list of notes.
std::vector<StudioButton*> ToolUpdateCards::sourceButtons() const {
  const auto found = findChildren<StudioButton*>("noteSource");
  return {found.begin(), found.end()};
}

}  // namespace lanternwick
