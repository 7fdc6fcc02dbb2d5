/*
 * Answers a lookup by parsing the query, matching it against the area's servers and showing either
 * a card of match rows or a card saying nothing was found. Construction and setQuery both end in
 * refresh, which derives everything visible from the stored query and the servers of that moment.
 * Rows are kept by key, so a match that remains can be updated in place. A separate card with
 * fixed content covers the case of no dev servers at all.
 */
#include "Lanternwick/Screens/Servers/PortLookup.hpp"

#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Servers/ListenerApps.hpp"
#include "Lanternwick/Screens/Servers/OtherListeners.hpp"
#include "Lanternwick/Screens/Servers/ServerRow.hpp"

namespace lanternwick {

PortLookup::PortLookup(ServersArea& area, Desktop& desktop, const std::string& query, QWidget* parent)
    : QWidget(parent), area_(area), desktop_(desktop), query_(parseLookup(query)) {
  // In a scroll area a card keeps its height rather than squeeze its rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  label_ = new StudioText(QString(), Studio::font(11, StudioWeight::semibold), Studio::ink3, StudioText::Lines::one,
                          Qt::AlignLeft, this);
  label_->setCapitals(true);
  label_->setLetterSpacing(0.9);
  label_->setContentsMargins(4, 0, 4, 0);
  stack->addWidget(label_);

  auto* matches = new QWidget;
  auto* matchLayout = new QVBoxLayout(matches);
  matchLayout->setContentsMargins(0, 0, 0, 0);
  matchLayout->setSpacing(0);
  rows_ = std::make_unique<KeyedList<DevServer, Key, QWidget, KeyHash>>(
      matchLayout, KeyedList<DevServer, Key, QWidget, KeyHash>::Parts{
                       .key =
                           [](const DevServer& server) {
                             // The kind is part of the key because it decides the row's class. If
                             // the same process changes kind, its key changes too and it gets a
                             // new row, never an update of the wrong class.
                             return Key{server.id(), server.isDevServer};
                           },
                       .make = [this](const DevServer& server, std::size_t) -> QWidget* {
                         if (server.isDevServer) return new ServerRow(area_, desktop_, server);
                         // Each listener is turned into an app of its own, so two processes with
                         // the same name give two rows here, unlike in the card that gathers apps
                         // by name.
                         auto* row = new OtherListenerRow(listenerAppOf(server));
                         // Replaces the row's own margins of 18 and 9 with slightly taller ones
                         // for this card.
                         row->layout()->setContentsMargins(18, 10, 18, 10);
                         return row;
                       },
                       .update =
                           [](QWidget& row, const DevServer& server, std::size_t) {
                             // These casts are unchecked and rely on the kind in the key: make
                             // must create exactly the class that is cast to here.
                             if (server.isDevServer) {
                               static_cast<ServerRow&>(row).setServer(server);
                             } else {
                               static_cast<OtherListenerRow&>(row).setApp(listenerAppOf(server));
                             }
                           },
                       .separators = true,
                       .updateEqualRows = true,
                   });
  matchCard_ = new StudioCard(matches, 16, 0, this);
  stack->addWidget(matchCard_);

  auto* nothing = new QWidget;
  auto* line = new QHBoxLayout(nothing);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  nothingSymbol_ = new SymbolView("checkmark.circle.fill", Studio::green, {22, 22}, 20, StudioWeight::regular, nothing);
  line->addWidget(nothingSymbol_);
  nothingText_ = new StudioText(QString(), Studio::font(13, StudioWeight::regular), Studio::ink,
                                StudioText::Lines::wrap, Qt::AlignLeft, nothing);
  // The stretch gives the text all the width beside the symbol, and it wraps within that.
  line->addWidget(nothingText_, 1);
  nothing_ = cardBackground(nothing, 16, false, false, this);
  stack->addWidget(nothing_);
  // Comes last because it fills the label, both cards and the rows, which must all exist by now.
  refresh();
}

PortLookup::~PortLookup() = default;

void PortLookup::setQuery(const std::string& query) {
  query_ = parseLookup(query);
  refresh();
}

// Nothing in this class listens for changes in the area, so its user has to call this after a new
// scan for the matches to follow.
void PortLookup::refresh() {
  label_->setText(QString::fromStdString(lookupLabel(query_)));
  matches_ = lookupMatches(area_.servers(), query_);
  rows_->show(matches_);
  // Both cards test the same list, so exactly one of them is visible after each refresh.
  matchCard_->setVisible(!matches_.empty());
  nothing_->setVisible(matches_.empty());
  const bool port = query_.kind == LookupQuery::Kind::port;
  // An unused port gets a green check, while a name without matches gets a gray magnifying glass.
  nothingSymbol_->setSymbol(port ? "checkmark.circle.fill" : "magnifyingglass");
  nothingSymbol_->setInk(port ? Studio::green : Studio::ink3);
  nothingText_->setText(QString::fromStdString(lookupNothingText(query_)));
}

QString PortLookup::label() const { return label_->shownText(); }

std::vector<QWidget*> PortLookup::rows() const { return rows_->widgets(); }

// refresh sets the text even when there are matches, so the list decides here whether it counts as
// shown.
QString PortLookup::nothingText() const { return matches_.empty() ? nothingText_->text() : QString(); }

// Its content is fixed at construction; whether it appears is up to the widget that uses it.
EmptyServersCard::EmptyServersCard(QWidget* parent) : QWidget(parent) {
  // In a scroll area a card keeps its height rather than squeeze its rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* content = new QWidget;
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  // The design system draws the outlined check; its filled form has no drawing there.
  line->addWidget(new IconTile("checkmark.circle", StudioTone::green, 40, content));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new StudioText("No dev servers running", Studio::font(13, StudioWeight::semibold), Studio::ink,
                                  StudioText::Lines::one, Qt::AlignLeft, content));
  texts->addWidget(new StudioText("Servers started by Claude Code, Codex, or Cursor show up here within a few seconds.",
                                  Studio::font(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::wrap,
                                  Qt::AlignLeft, content));
  // The texts take the width left by the 40-point tile, which is where the longer second line
  // wraps.
  line->addLayout(texts, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(cardBackground(content, 16));
}

}  // namespace lanternwick
