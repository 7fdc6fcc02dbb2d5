/*
 * Builds the inventory page and its hook and item rows. A new kind, search text or report leads to
 * refreshList, which filters the report's entries for the current kind and hands them to a keyed
 * list; that list makes, updates or discards row widgets by key. Rows redraw in place: a changed
 * entry gets a new card inside the same row widget, while chips and share status are refreshed on
 * their own. MCP checks take a separate path through askTrust, which opens one dialog at a time
 * before the servers go to the MCP actions. The lists must exist before the first refresh and be
 * cleared when the kind changes.
 */
#include "Lanternwick/Screens/Config/InventoryView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/ClearLayout.hpp"
#include "Lanternwick/DesignSystem/FittingGrid.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Inventory/MCPActions.hpp"
#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Screens/Config/ConfigFilesList.hpp"
#include "Lanternwick/Screens/Config/InventoryShares.hpp"
#include "Lanternwick/Screens/Config/InventorySmallViews.hpp"
#include "Lanternwick/Screens/Config/MCPServerCard.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <cctype>

namespace lanternwick {
namespace {

// A widget that goes stops drawing now; it is deleted once control is back
// in the event loop (it may be the sender of what is running).
void discard(QWidget* widget) {
  widget->hide();
  widget->deleteLater();
}

// The returned function holds `actions` by reference, so the ConfigActions object must outlive
// every button that was given it.
OpenInEditor editorOf(ConfigActions& actions) {
  return [&actions](const QString& path, int line) {
    actions.openInEditor(path.toStdString(), line);
  };
}

// Puts a row's card in its place: a changed row is drawn anew inside the
// same row widget, which the list keeps.
void replaceCard(QWidget* row, QWidget*& card, QWidget* made) {
  // `card` is a reference to the row's own member, null on the first call. The old card leaves the
  // layout at once but lives until the event loop runs, so a click handler inside it can finish
  // even though its row has just been redrawn.
  if (card) {
    row->layout()->removeWidget(card);
    discard(card);
  }
  row->layout()->addWidget(made);
  card = made;
}

StudioText* pathLine(const std::string& text, QWidget* parent) {
  auto* path = new StudioText(qText(text), Studio::mono(11, StudioWeight::regular), Studio::ink2,
                              StudioText::Lines::one, Qt::AlignLeft, parent);
  // With the Ignored policy the path's full length doesn't count as a width the row must offer, so
  // a long path is cut instead of widening the card. The minimum below keeps a little of it
  // visible.
  path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  path->setMinimumWidth(40);
  // A path keeps its start and its end (the file's name) when cut.
  path->setElideMode(Qt::ElideMiddle);
  return path;
}

}  // namespace

// The Files kind is the config files list, filtered by the page's search.
QWidget* makeFilesKindView(ConfigArea& config, ConfigActions& actions, const QString& search, QWidget* parent) {
  auto* list = new ConfigFilesList(config, actions, parent);
  list->setSearch(search);
  return list;
}

// The cast is unchecked: `view` must be a widget that makeFilesKindView returned, as filesView_
// is.
void setFilesKindSearch(QWidget* view, const QString& search) {
  static_cast<ConfigFilesList*>(view)->setSearch(search);
}

// The layout must be set before setHook, because replaceCard adds the card to it. With card_ still
// null, setHook draws the first card whatever the hook holds.
InventoryHookRow::InventoryHookRow(ConfigArea& config, ConfigActions& actions, const Inventory::Hook& hook,
                                   QWidget* parent)
    : QWidget(parent), config_(config), actions_(actions) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setHook(hook);
}

void InventoryHookRow::setHook(const Inventory::Hook& hook) {
  // An equal hook keeps its card, so a refresh of the list costs nothing for unchanged rows. The
  // test of card_ matters on the first call, when hook_ is default-made and could equal the hook
  // passed in.
  if (card_ && hook == hook_) return;
  hook_ = hook;
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->setAlignment(Qt::AlignTop);
  row->addWidget(inventoryIcon("link", content), 0, Qt::AlignTop);
  auto* stack = new QVBoxLayout;
  stack->setSpacing(6);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(8);
  titleLine->addWidget(new StudioText(qText(displaySafeText(hook.event)), Studio::font(13, StudioWeight::semibold),
                                      Studio::ink, StudioText::Lines::one, Qt::AlignLeft, content));
  titleLine->addWidget(new Chip(qText(config_.toolName(hook.tool)), nullptr, false, content));
  titleLine->addStretch(1);
  stack->addLayout(titleLine);
  // The home folder is shortened first and the result is then made fit for display. The box and
  // commandText() therefore hold this form and not the raw command, while the accessible name
  // below uses the command with its home path unshortened.
  const std::string shownCommand = displaySafeLines(shortenedHome(hook.command, config_.context().home));
  auto* command = new CodeText(qText(shownCommand), 3, content);
  command->setObjectName("hookCommand");
  command_ = command;
  stack->addWidget(command, 0, Qt::AlignLeft);
  const std::string shortPath = displaySafePath(hook.path, config_.context().home);
  stack->addWidget(pathLine(hookPlaceText(hook, config_.context().home), content));
  row->addLayout(stack, 1);
  row->addSpacing(12);
  // The raw path goes in as the file to open, beside the hook's own line number; shortPath is
  // passed separately, as its shortened form no longer has to be a path that can be opened.
  row->addWidget(
      makeOpenFileButton(qText(hook.path), static_cast<int>(hook.line), qText(shortPath), editorOf(actions_), content),
      0, Qt::AlignTop);
  replaceCard(this, card_, cardBackground(content, 16));
  setAccessibleName(
      qText(displaySafeText(hook.event) + ", " + config_.toolName(hook.tool) + ", " + displaySafeText(hook.command)));
}

// command_ is declared as a plain QWidget, and the cast holds because setHook, which the
// constructor runs, stores nothing but a CodeText there.
QString InventoryHookRow::commandText() const { return static_cast<CodeText*>(command_)->text(); }

// build() comes before refresh() because refresh fills containers that build creates. The row
// listens to the shares object as a whole, so a share that starts, ends or fails for one item also
// redraws the others, which have to enable or disable their Share buttons.
InventoryItemRow::InventoryItemRow(ConfigArea& config, ConfigActions& actions, const SessionsArea& sessions,
                                   Desktop& desktop, InventoryShares& shares, Inventory::Item item, Options options,
                                   QWidget* parent)
    : QWidget(parent),
      config_(config),
      actions_(actions),
      sessions_(sessions),
      desktop_(desktop),
      shares_(shares),
      item_(std::move(item)),
      options_(std::move(options)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  build();
  connect(&shares_, &InventoryShares::changed, this, &InventoryItemRow::refresh);
  refresh();
}

// An equal item returns early without a refresh, so a caller that wants new chips or share status
// for an unchanged item must call refresh() itself. After build() the refresh is required: the new
// containers are empty, and duplicate_, use_ and undo_ still point into the old card.
void InventoryItemRow::setItem(Inventory::Item item) {
  if (item == item_) return;
  item_ = std::move(item);
  build();
  refresh();
}

// Draws the parts that depend on the item alone. The chips that depend on skill use or name
// counts, and the share status, get empty containers here that refresh() fills and empties later
// without touching the rest of the card.
void InventoryItemRow::build() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(inventoryIcon(options_.symbol, content), 0, Qt::AlignTop);
  auto* stack = new QVBoxLayout;
  stack->setSpacing(4);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(8);
  nameLine->addWidget(new StudioText(qText(displaySafeText(item_.name)), Studio::font(13, StudioWeight::semibold),
                                     Studio::ink, StudioText::Lines::one, Qt::AlignLeft, content));
  for (const std::string& tool : item_.tools)
    nameLine->addWidget(new Chip(qText(config_.toolName(tool)), nullptr, false, content));
  // These chips sit in a widget of their own so that refresh() can clear them while the tool
  // chips, added straight to the name line, stay.
  chips_ = new QWidget(content);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  nameLine->addWidget(chips_);
  nameLine->addStretch(1);
  stack->addLayout(nameLine);
  if (!item_.detail.empty()) {
    auto* detail = new StudioText(qText(displaySafeLines(item_.detail)), Studio::font(13, StudioWeight::regular),
                                  Studio::ink2, StudioText::Lines::wrap, Qt::AlignLeft, content);
    stack->addWidget(detail);
  }
  const std::string shortPath = displaySafePath(item_.path, config_.context().home);
  stack->addWidget(pathLine(shortPath, content));
  // Without sharing, status_, share_ and shareSpinner_ stay null. refresh() relies on the same
  // option and returns before it uses them.
  if (options_.sharing) {
    status_ = new QWidget(content);
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    stack->addWidget(status_);
  }
  row->addLayout(stack, 1);
  row->addSpacing(12);
  if (options_.sharing) {
    share_ = symbolButton("Share", "square.and.arrow.up.on.square", StudioButtonStyle::Kind::glass, content);
    share_->setObjectName("shareButton");
    row->addWidget(share_, 0, Qt::AlignTop);
    shareSpinner_ = new StudioSpinner(16, content);
    row->addWidget(shareSpinner_, 0, Qt::AlignTop);
    // item_ is read at the click and not copied when the button is made. The row passes itself
    // along as the widget the request came from.
    connect(share_, &QAbstractButton::clicked, this, [this] { shares_.requestShare(item_, this); });
  }
  row->addWidget(makeOpenFileButton(qText(item_.path), 1, qText(shortPath), editorOf(actions_), content), 0,
                 Qt::AlignTop);
  replaceCard(this, card_, cardBackground(content, 16));
  setAccessibleName(qText(displaySafeText(item_.name) + ", " + shortPath));
}

void InventoryItemRow::setSameNameCount(int count) {
  if (sameNameCount_ == count) return;
  sameNameCount_ = count;
  refresh();
}

// Rebuilds the changeable parts from scratch on each call, so it can run at any time after build()
// and as often as needed. The pointers are reset together with the widgets they refer to;
// otherwise duplicateText() or useText() could read a chip that is gone.
void InventoryItemRow::refresh() {
  clearLayout(chips_->layout());
  duplicate_ = nullptr;
  use_ = nullptr;
  if (options_.skillExtras) {
    if (sameNameCount_ >= 2) {
      duplicate_ = new Chip(qText(duplicateChipText(sameNameCount_)), &Studio::accent, false, chips_);
      duplicate_->setToolTip(plainToolTip("Skills with the same name in several folders. Only one of them is used."));
      chips_->layout()->addWidget(duplicate_);
    }
    // Two cases differ here. While usage hasn't been loaded no chip appears at all, since nothing
    // is known yet. Once it is loaded, a skill missing from the map is passed on as nullopt and
    // still gets a chip, with the look skillUseChip gives to that case.
    if (const auto& usage = sessions_.skillUsage()) {
      const auto found = usage->find(item_.name);
      const SkillUseChip look =
          skillUseChip(found == usage->end() ? std::nullopt : std::optional<SkillUse>(found->second));
      use_ = new Chip(qText(look.text), look.used ? &Studio::green : nullptr, false, chips_);
      use_->setToolTip(look.help.empty() ? QString() : plainToolTip(qText(look.help)));
      chips_->layout()->addWidget(use_);
    }
  }
  // An empty but visible container would still take its place in the name line along with the
  // spacing around it.
  chips_->setVisible(duplicate_ || use_);
  if (!options_.sharing) return;

  // sharing() is an optional path, so the comparison is false when no share is running. Paths
  // identify items here because several items may have the same name.
  const bool runningHere = shares_.sharing() == item_.path;
  const std::optional<std::string> help = shares_.shareHelp(item_);
  // The row whose share is running shows the spinner instead of its button. Other rows that can be
  // shared keep the button but have it disabled, so these buttons start one share at a time.
  // Without a help text the item offers no Share button.
  share_->setVisible(help.has_value() && !runningHere);
  share_->setEnabled(!shares_.sharing().has_value());
  share_->setToolTip(help ? plainToolTip(qText(*help)) : QString());
  shareSpinner_->setVisible(runningHere);

  clearLayout(status_->layout());
  undo_ = nullptr;
  statusText_.clear();
  const auto error = shares_.shareErrors().find(item_.path);
  const auto shared = config_.recentShares().find(item_.path);
  // A failure wins over an earlier success for the same path: if both maps hold the item, the
  // error shows and Undo is not offered. An entry with an empty list of shares counts as no share.
  if (error != shares_.shareErrors().end()) {
    auto* label = new MarkdownLabel(error->second, Studio::font(12, StudioWeight::regular), Studio::red,
                                    openingIn(desktop_), status_);
    statusText_ = label->shownText();
    status_->layout()->addWidget(label);
  } else if (shared != config_.recentShares().end() && !shared->second.empty()) {
    auto* mark = new QLabel(status_);
    mark->setPixmap(symbolIcon("checkmark.circle.fill", Studio::green).pixmap(12, 12));
    status_->layout()->addWidget(mark);
    statusText_ = qText(sharedText(shared->second));
    status_->layout()->addWidget(new StudioText(statusText_, Studio::font(12, StudioWeight::regular), Studio::green,
                                                StudioText::Lines::one, Qt::AlignLeft, status_));
    undo_ = new StudioButton("Undo", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, status_);
    undo_->setObjectName("undoButton");
    connect(undo_, &QAbstractButton::clicked, this, [this] { shares_.undo(item_); });
    status_->layout()->addWidget(undo_);
    static_cast<QHBoxLayout*>(status_->layout())->addStretch(1);
  }
  // statusText_ also decides visibility, so each branch that adds a status must set it. With
  // neither an error nor a share it is still empty from the clearing above, and the line takes no
  // space.
  status_->setVisible(!statusText_.isEmpty());
}

QString InventoryItemRow::duplicateText() const { return duplicate_ ? duplicate_->text() : QString(); }
QString InventoryItemRow::useText() const { return use_ ? use_->text() : QString(); }
QString InventoryItemRow::useHelp() const { return use_ ? use_->toolTip() : QString(); }
QString InventoryItemRow::statusText() const { return statusText_; }

// Null while another kind shows, because clearList resets filesView_ and qobject_cast passes null
// through.
ConfigFilesList* InventoryView::filesList() const { return qobject_cast<ConfigFilesList*>(filesView_); }

// shares_ is built from the inputs_ member, not the parameter, which works because the header
// declares config_ and inputs_ before shares_. Keep that order of declaration.
InventoryView::InventoryView(ConfigArea& config, const ConfigView::Inputs& inputs, QWidget* parent)
    : QWidget(parent), config_(config), inputs_(inputs), shares_(new InventoryShares(config_, inputs_.actions, this)) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);

  // The kinds in one row, or in two where their names wouldn't show whole.
  auto* tileGrid = new FittingGrid(8, content);
  int position = 0;
  for (InventoryKind kind : inventoryKinds) {
    auto* tile = new KindTile(qText(inventoryKindTitle(kind)), 0, qText(inventoryKindSymbol(kind)));
    tiles_[kind] = tile;
    tileGrid->addWidget(tile);
    // The second argument grows by 0.03 per tile: 0 for the first, 0.03 for the second, 0.06 for
    // the third.
    appear(tile, 0.03 * position++);
    connect(tile, &QAbstractButton::clicked, this, [this, kind] { setKind(kind); });
  }
  stack->addWidget(tileGrid);

  auto* toolRow = new QHBoxLayout;
  toolRow->setSpacing(12);
  searchField_ = new SearchField(qText(inventorySearchPrompt(kind_)), QString(), 240, QString("Ctrl+F"), true, content);
  searchField_->setMaximumWidth(QWIDGETSIZE_MAX);
  // Wide enough for its prompt; the note beside it wraps onto more lines first.
  searchField_->setMinimumWidth(240);
  searchField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  toolRow->addWidget(searchField_, 1);
  note_ = new StudioText(
      "Checking starts each local server and calls each remote one, the way your agent would. Only when you click.",
      Studio::font(12, StudioWeight::regular), Studio::ink3, StudioText::Lines::wrap, Qt::AlignLeft, content);
  note_->setMaximumWidth(300);
  note_->setMinimumWidth(160);
  toolRow->addWidget(note_);
  checkAll_ = symbolButton("Check all", "bolt.horizontal", StudioButtonStyle::Kind::glass, content);
  toolRow->addWidget(checkAll_);
  stack->addLayout(toolRow);
  connect(searchField_, &SearchField::textChanged, this, [this](const QString& text) { setSearch(text); });
  connect(checkAll_, &QAbstractButton::clicked, this, &InventoryView::checkAll);

  list_ = new QVBoxLayout;
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(12);
  stack->addLayout(list_);
  // Creates the three keyed lists, which refreshList uses without a null check, so this has to
  // come before the first refresh and before the model's signals are connected.
  makeLists();
  stack->addStretch(1);

  scroll_ = pageScrollArea(new StudioColumn(content, 20, 36), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  // Each field redraws no more than depends on it. A running check changes just the state of the
  // "Check all" button here, and recent shares matter to the two kinds whose rows are made with
  // sharing on.
  connect(&config_, &ConfigArea::changed, this, [this](ConfigArea::Field field) {
    switch (field) {
      case ConfigArea::Field::report:
      case ConfigArea::Field::pack:
        refreshTiles();
        refreshList();
        break;
      case ConfigArea::Field::checkingMCP: refreshTools(); break;
      case ConfigArea::Field::recentShares:
        if (kind_ == InventoryKind::skills || kind_ == InventoryKind::instructions) refreshList();
        break;
      default: break;
    }
  });
  // Summaries that finish loading bring the skill use with them. The items themselves are
  // unchanged then, so the new chips rely on the item list updating equal rows too.
  connect(&inputs_.sessions, &SessionsArea::changed, this, [this](SessionsArea::Field field) {
    if (field == SessionsArea::Field::transcriptSummaries &&
        (kind_ == InventoryKind::skills || kind_ == InventoryKind::instructions))
      refreshList();
  });
  // kind_ starts as mcp, so these refreshes suffice and no skill use has to be loaded yet; setKind
  // does that when skills are chosen.
  refreshTiles();
  refreshTools();
  refreshList();
}

// Defined here because the header only forward-declares MCPServerCard, and here the type is
// complete when the lists are destroyed.
InventoryView::~InventoryView() = default;

// The constructor makes a tile for each entry of inventoryKinds; at() throws for a kind outside
// that list.
KindTile* InventoryView::tile(InventoryKind kind) const { return tiles_.at(kind); }

// Clearing before refilling is essential. Skills, subagents and instructions share one keyed list,
// and a row's symbol, skill chips and sharing are fixed when it is made. A file listed under two
// kinds has the same key, so without the clearing its old row would be kept with the wrong
// options. Skill use is requested last, when the rows already show, and its chips follow through
// the sessions signal.
void InventoryView::setKind(InventoryKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  clearList();
  refreshTiles();
  refreshTools();
  refreshList();
  loadSkillUseIfNeeded();
}

// Called both from code and by the field's own signal. search_ is stored before setText, so for
// setSearch("git") the textChanged signal comes back with "git", finds it equal and returns; the
// list is refreshed once.
void InventoryView::setSearch(const QString& text) {
  if (search_ == text) return;
  search_ = text;
  if (searchField_->text() != text) searchField_->setText(text);
  refreshList();
}

// Starts loading when the skills are first chosen. Summaries already present, or a load under way,
// make it return, so switching back and forth doesn't start a second load.
void InventoryView::loadSkillUseIfNeeded() {
  if (kind_ != InventoryKind::skills || inputs_.sessions.transcriptSummaries() || inputs_.sessions.isLoadingUsage())
    return;
  inputs_.sessions.loadUsage();
}

// Counts come from the whole report and not from the search, which is why setSearch leaves the
// tiles alone.
void InventoryView::refreshTiles() {
  for (auto& [kind, tile] : tiles_) {
    tile->setCount(inventoryTileCount(kind, config_.report()));
    tile->setOn(kind == kind_);
  }
}

void InventoryView::refreshTools() {
  searchField_->edit()->setPlaceholderText(qText(inventorySearchPrompt(kind_)));
  searchField_->edit()->setAccessibleName(qText(inventorySearchPrompt(kind_)));
  const bool mcp = kind_ == InventoryKind::mcp;
  note_->setVisible(mcp);
  checkAll_->setVisible(mcp);
  // Disabled as long as a single check is running, whether it was started here or from a card.
  checkAll_->setEnabled(config_.checkingMCP().empty());
}

// The lists of every kind share the page's column; one kind shows at a time,
// so the others are empty and their rows come first, before the empty state.
void InventoryView::makeLists() {
  // A card stands for a name, not for one entry: servers with the same name are one group. It gets
  // both the entries that match the search and the full set, and an update passes both again.
  cards_ = std::make_unique<KeyedList<MCPCardGroup, std::string, MCPServerCard>>(
      list_, KeyedList<MCPCardGroup, std::string, MCPServerCard>::Parts{
                 .key = [](const MCPCardGroup& group) { return group.name; },
                 .make =
                     [this](const MCPCardGroup& group, std::size_t) {
                       auto* card = new MCPServerCard(config_, inputs_, group.name, group.shown, group.all);
                       // A check started from a card goes through requestChecks as well, so it
                       // meets the same trust questions as "Check all".
                       card->setCheckHandler(
                           [this](std::vector<Inventory::MCPServer> entries) { requestChecks(std::move(entries)); });
                       return card;
                     },
                 .update = [](MCPServerCard& card, const MCPCardGroup& group,
                              std::size_t) { card.setEntries(group.shown, group.all); },
                 .discard = [](MCPServerCard* card) { discard(card); },
             });
  hooks_ = std::make_unique<KeyedList<Inventory::Hook, std::string, InventoryHookRow>>(
      list_, KeyedList<Inventory::Hook, std::string, InventoryHookRow>::Parts{
                 .key = [](const Inventory::Hook& hook) { return hook.id(); },
                 .make = [this](const Inventory::Hook& hook,
                                std::size_t) { return new InventoryHookRow(config_, inputs_.actions, hook); },
                 .update = [](InventoryHookRow& row, const Inventory::Hook& hook, std::size_t) { row.setHook(hook); },
                 .discard = [](InventoryHookRow* row) { discard(row); },
             });
  items_ = std::make_unique<KeyedList<ItemRow, std::string, InventoryItemRow>>(
      list_, KeyedList<ItemRow, std::string, InventoryItemRow>::Parts{
                 .key = [](const ItemRow& row) { return row.item.path; },
                 .make =
                     [this](const ItemRow& row, std::size_t) {
                       // kind_ is read when the row is made and not again later. This holds
                       // because setKind empties the list before another kind fills it.
                       const bool skills = kind_ == InventoryKind::skills;
                       auto* made = new InventoryItemRow(
                           config_, inputs_.actions, inputs_.sessions, inputs_.desktop, *shares_, row.item,
                           {qText(inventoryKindSymbol(kind_)), skills, skills || kind_ == InventoryKind::instructions});
                       made->setSameNameCount(row.sameNameCount);
                       return made;
                     },
                 .update =
                     [](InventoryItemRow& shown, const ItemRow& row, std::size_t) {
                       // setItem does nothing for an equal item, so the explicit refresh is what
                       // brings new skill use and shares into a row whose item stayed the same.
                       // setSameNameCount then redraws once more if the count has changed.
                       shown.setItem(row.item);
                       shown.refresh();
                       shown.setSameNameCount(row.sameNameCount);
                     },
                 .discard = [](InventoryItemRow* row) { discard(row); },
                 // The chips and the share line show the skill use and the
                 // shares, which change without the items.
                 .updateEqualRows = true,
             });
}

// Empties the lists of all kinds, whichever one was showing. The empty state is left in place; the
// refresh that follows removes, keeps or replaces it through showEmpty.
void InventoryView::clearList() {
  cards_->show({});
  hooks_->show({});
  items_->show({});
  if (filesView_) {
    list_->removeWidget(filesView_);
    discard(filesView_);
  }
  filesView_ = nullptr;
}

// Before a report exists each kind gets an empty list instead of an early return, so rows from
// earlier are removed and the empty state appears. The Files kind doesn't read the report here.
void InventoryView::refreshList() {
  switch (kind_) {
    case InventoryKind::mcp: showMCP(); break;
    case InventoryKind::hooks: showHooks(); break;
    case InventoryKind::skills:
      showItems(config_.report() ? config_.report()->inventory.skills : std::vector<Inventory::Item>{});
      break;
    case InventoryKind::subagents:
      showItems(config_.report() ? config_.report()->inventory.subagents : std::vector<Inventory::Item>{});
      break;
    case InventoryKind::instructions:
      showItems(config_.report() ? config_.report()->inventory.instructions : std::vector<Inventory::Item>{});
      break;
    case InventoryKind::files: showFiles(); break;
  }
}

void InventoryView::showEmpty(bool empty) {
  const QString title = qText(inventoryEmptyTitle(kind_, search_.toStdString()));
  const QString message = qText(inventoryEmptyMessage(search_.toStdString()));
  if (!empty) {
    if (empty_) {
      list_->removeWidget(empty_);
      discard(empty_);
    }
    empty_ = nullptr;
    emptyTitle_.clear();
    emptyMessage_.clear();
    return;
  }
  // The texts depend on the kind and the search, so typing can change them while the list stays
  // empty. The widget is then made anew; with the same texts it is kept and doesn't flicker at
  // each refresh.
  if (empty_ && (emptyTitle_ != title || emptyMessage_ != message)) {
    list_->removeWidget(empty_);
    discard(empty_);
    empty_ = nullptr;
  }
  if (!empty_) {
    empty_ = new StudioEmptyState(qText(inventoryKindSymbol(kind_)), title, message);
    empty_->setMinimumHeight(320);
    emptyTitle_ = title;
    emptyMessage_ = message;
    list_->addWidget(empty_);
  }
}

void InventoryView::showMCP() {
  const std::vector<Inventory::MCPServer> servers =
      config_.report() ? config_.report()->inventory.mcpServers : std::vector<Inventory::MCPServer>{};
  // Grouping by name and filtering by the search both happen in mcpCardGroups, so an empty result
  // may mean no servers or no match.
  cards_->show(mcpCardGroups(servers, search_.toStdString()));
  showEmpty(cards_->empty());
}

void InventoryView::showHooks() {
  std::vector<Inventory::Hook> shown;
  if (config_.report()) {
    // The search looks at the event, the command and the path. The tool shown as a chip is not
    // among them.
    for (const Inventory::Hook& hook : config_.report()->inventory.hooks)
      if (inventoryMatches(search_.toStdString(), {hook.event, hook.command, hook.path})) shown.push_back(hook);
  }
  hooks_->show(shown);
  showEmpty(hooks_->empty());
}

void InventoryView::showItems(const std::vector<Inventory::Item>& items) {
  // Names are counted over the full list, before the search narrows it. If two folders each hold a
  // skill named "review" and the search matches one of the paths, that single row still gets a
  // count of 2 and its duplicate chip. at() relies on the counts having an entry for every name in
  // `items`.
  const std::map<std::string, int> counts = sameNameCounts(items);
  std::vector<ItemRow> shown;
  for (const Inventory::Item& item : items)
    if (inventoryMatches(search_.toStdString(), {item.name, item.detail, item.path}))
      shown.push_back({item, counts.at(item.name)});
  items_->show(shown);
  showEmpty(items_->empty());
}

void InventoryView::showFiles() {
  // One list for the kind, kept while the search changes.
  if (filesView_) {
    setFilesKindSearch(filesView_, search_);
  } else {
    filesView_ = makeFilesKindView(config_, inputs_.actions, search_, nullptr);
    list_->addWidget(filesView_);
  }
  // The previous kind may have left its empty state in the column, and clearList doesn't remove
  // it.
  showEmpty(false);
}

std::vector<MCPServerCard*> InventoryView::cards() const { return cards_->widgets(); }

std::vector<InventoryHookRow*> InventoryView::hookRows() const { return hooks_->widgets(); }

std::vector<InventoryItemRow*> InventoryView::itemRows() const { return items_->widgets(); }

// Tied to the widget, so these give "" as soon as the empty state is gone.
QString InventoryView::emptyTitle() const { return empty_ ? emptyTitle_ : QString(); }
QString InventoryView::emptyMessage() const { return empty_ ? emptyMessage_ : QString(); }

void InventoryView::checkAll() {
  // Without a report there is nothing to check, so no question is asked either.
  if (!config_.report()) return;
  requestChecks(config_.report()->inventory.mcpServers);
}

// Starts with no project asked about, so a project declined in an earlier check is asked about
// again.
void InventoryView::requestChecks(std::vector<Inventory::MCPServer> servers) { askTrust(std::move(servers), {}); }

// Asks about one project per pass and calls itself again after each answer. With two projects A
// and B not allowed yet, the first pass asks about A; if the answer is no, the second skips A,
// which is now in `asked`, and asks about B; the third finds no question left and starts the
// check. Without `asked`, a no would bring the same dialog back without end.
void InventoryView::askTrust(std::vector<Inventory::MCPServer> servers, std::set<std::string> asked) {
  // A request made while a question is open is dropped, not queued.
  if (trustConfirmation_) return;
  for (TrustQuestion& question : trustQuestions(servers, inputs_.trustedProjects())) {
    if (asked.contains(question.project)) continue;
    asked.insert(question.project);
    QStringList lines;
    for (const std::vector<std::string>& entry : question.entries) {
      for (const std::string& line : entry) lines << qText(line);
    }
    trustConfirmation_ = new StudioDialog(this);
    trustConfirmation_->setTitle(qText(projectTrustQuestion(question.project, config_.context().home)));
    trustConfirmation_->setLines(lines);
    QAbstractButton* allow = trustConfirmation_->addButton("Run Them", StudioDialog::Role::confirm);
    // Running a project's commands takes a deliberate choice, so the default button is the one
    // that declines.
    trustConfirmation_->setDefaultButton(trustConfirmation_->addButton("Don't Run", StudioDialog::Role::cancel));
    StudioDialog* box = trustConfirmation_;
    // What a yes allows is what was shown: an entry changed while the
    // question was open is asked about again at the next check.
    connect(box, &QDialog::finished, this,
            [this, box, allow, question = std::move(question), servers = std::move(servers),
             asked = std::move(asked)]() mutable {
              // Closing the dialog without pressing the confirm button counts as a no.
              const bool allowed = box->clickedButton() == allow;
              box->deleteLater();
              // Must be reset before the next askTrust. deleteLater hasn't deleted the dialog yet,
              // so the QPointer would still be set and askTrust would return at its first line,
              // ending the check silently.
              trustConfirmation_ = nullptr;
              if (allowed) {
                // Stored before the next pass, which reads the trusted projects again and so no
                // longer raises this question.
                inputs_.setTrustedProjects(allowing(inputs_.trustedProjects(), question));
              }
              askTrust(std::move(servers), std::move(asked));
            });
    // open() returns at once, so everything that depends on the answer has to be in the finished
    // handler.
    trustConfirmation_->open();
    // The question, the servers and `asked` have been moved into the handler, so the loop must not
    // take another step.
    return;
  }
  // Declined projects' servers are still in the list; the trusted projects are passed along, read
  // afresh so that they include what was just allowed.
  inputs_.mcp.checkMCPServers(servers, inputs_.trustedProjects());
}

#ifdef LW_DEMO
bool InventoryView::showDemoTab(std::string_view tab) { return tab == "inventory"; }

DemoKeyOutcome InventoryView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "kind") {
    // The kind's key is put in lower case before the comparison, so the given value must be in
    // lower case itself. "mcp" is accepted for its kind whatever its key looks like.
    for (InventoryKind kind : inventoryKinds) {
      std::string name(inventoryKindKey(kind));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == value || (kind == InventoryKind::mcp && value == "mcp")) {
        setKind(kind);
        return DemoKeyOutcome::applied(nullptr, 700);
      }
    }
    return DemoKeyOutcome::badValue("No kind is called " + std::string(value) +
                                    "; use mcp, hooks, skills, subagents, instructions or files.");
  }
  if (key == "search") {
    setSearch(qText(value));
    return DemoKeyOutcome::applied(nullptr, 300);
  }
  if (key == "copy") {
    // cards() holds what the list shows now, so a copy needs the MCP kind to be chosen and the
    // card to match the search; otherwise the answer is that no such card exists.
    for (MCPServerCard* card : cards()) {
      if (card->name() != value) continue;
      const auto choices = card->syncChoices();
      if (choices.empty()) return DemoKeyOutcome::badValue("The card " + std::string(value) + " offers no copy.");
      card->choose(choices.front());
      return DemoKeyOutcome::applied(card->confirmation(), 300);
    }
    return DemoKeyOutcome::badValue("No MCP server card is called " + std::string(value) + ".");
  }
  return DemoKeyOutcome::unknown();
}
#endif

// Null when no question is open, including the moment between one answer and the next dialog.
StudioDialog* InventoryView::trustConfirmation() const { return trustConfirmation_.data(); }

}  // namespace lanternwick
